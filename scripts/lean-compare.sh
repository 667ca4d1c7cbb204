#!/usr/bin/env bash
# Compares the uniform-tree parser with the typed one on real Rust: every .rs file of the
# crates under /usr/share/cargo/registry is parsed as a whole file by tree-hash-old and by
# tree-hash-lean, and the two must print the same line for it (the same tree hash, or the same
# error at the same place).
#
#   scripts/lean-compare.sh [FILE...]
#
# With FILE arguments, only those files are compared. Prints `files N same M differ K`, then
# for the first differing files both lines and the first differing lines of the two dumps
# (`--dump`). The exit status is non-zero if any file differs.
#
# Files listed in scripts/corpus-invalid.txt (as for scripts/corpus.sh) are left out.
#
# Environment: BUILD_DIR (default build-lean-compare) is where both tools are built, in
# Release. REGISTRY, JOBS (6), BATCH (files per process, 100), SHOW (differing files shown,
# 10) and DUMP_LINES (diff lines shown per file, 30) tune the run; LOG_DIR (default
# $BUILD_DIR/compare) keeps the file list and both outputs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
registry=${REGISTRY:-/usr/share/cargo/registry}
jobs=${JOBS:-6}
batch=${BATCH:-100}
show=${SHOW:-10}
dump_lines=${DUMP_LINES:-30}
build_dir=${BUILD_DIR:-$root/build-lean-compare}

case "${1:-}" in
  --help | -h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
esac

mkdir -p "$build_dir"
build_log=$build_dir/build.log
if ! { cmake -S "$root" -B "$build_dir" -DPLOVIS_LEAN=ON -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build_dir" --target tree-hash-old tree-hash-lean -j "$jobs"; } > "$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "lean-compare: the build failed (all of it in $build_log)" >&2
  exit 2
fi
old=$build_dir/tree-hash-old
lean=$build_dir/tree-hash-lean
log_dir=${LOG_DIR:-$build_dir/compare}
rm -rf "$log_dir"
mkdir -p "$log_dir/batches"

list=$log_dir/files.txt
if [ $# -gt 0 ]; then
  printf '%s\n' "$@" > "$list"
else
  skip=$log_dir/skip.txt
  : > "$skip"
  if [ -f "$root/scripts/corpus-invalid.txt" ]; then
    grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/corpus-invalid.txt" |
      awk -v r="$registry" '{ print r "/" $1 }' > "$skip"
  fi
  find "$registry" -name '*.rs' -type f | LC_ALL=C sort | grep -v -x -F -f "$skip" > "$list" || true
fi

# One output file per batch and tool: lines of processes running side by side never mix.
split -l "$batch" -d -a 5 "$list" "$log_dir/batches/"
run_batch() {
  local tool=$1 batch_file=$2 out=$3
  tr '\n' '\0' < "$batch_file" | xargs -0 "$tool" > "$out"
}
export -f run_batch
find "$log_dir/batches" -type f ! -name '*.*' | LC_ALL=C sort |
  xargs -P "$jobs" -I{} bash -c \
    's=0; run_batch "$1" "$3" "$3.old" || s=1; run_batch "$2" "$3" "$3.lean" || s=1; exit $s' \
    _ "$old" "$lean" {} ||
  echo "lean-compare: a tool stopped abnormally; its files count as differing" >&2

cat "$log_dir"/batches/*.old 2> /dev/null | LC_ALL=C sort > "$log_dir/old.txt" || true
cat "$log_dir"/batches/*.lean 2> /dev/null | LC_ALL=C sort > "$log_dir/lean.txt" || true

# A file differs when its two lines differ, or when a tool printed none for it.
differ=$log_dir/differ.txt
awk -v old="$log_dir/old.txt" -v lean="$log_dir/lean.txt" '
  FILENAME == old { o[$1] = $0; next }
  FILENAME == lean { l[$1] = $0; next }
  {
    files++
    if (($0 in o) && ($0 in l) && o[$0] == l[$0]) { same++; next }
    print $0 > "/dev/stderr"
  }
  END { printf "files %d same %d differ %d\n", files, same, files - same }
' "$log_dir/old.txt" "$log_dir/lean.txt" "$list" 2> "$differ"

count=$(wc -l < "$differ")
[ "$count" != 0 ] || exit 0
head -n "$show" "$differ" | while IFS= read -r file; do
  echo
  echo "== $file"
  for side in old lean; do
    line=$(awk -v f="$file" '$1 == f { print; exit }' "$log_dir/$side.txt")
    printf '%-5s %s\n' "$side:" "${line:-(no output)}"
  done
  diff <("$old" --dump "$file" 2>&1) <("$lean" --dump "$file" 2>&1) | head -n "$dump_lines" || true
done
[ "$count" -le "$show" ] || echo "... all $count differing files in $differ"
exit 1
