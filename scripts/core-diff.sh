#!/usr/bin/env bash
# Compares two builds of the C++ core on real Rust: the work tree's against a git revision's
# (default HEAD). A change that should not move the output (a refactoring, a speed-up) must
# leave both unchanged:
#   - trees: every .rs file of the crates under /usr/share/cargo/registry parsed as a whole
#     file (tree-hash: the same tree dump, or the same error at the same place);
#   - expansions: every trait and impl of those files, of tests/ and examples/ and of a
#     generated benchmark crate, expanded as `#[plovis]` and as `#[plovis(?Send)]`
#     (expand-dump: every output token with its span and origin, or the same error, and a
#     hash of the answer the C ABI hands the compiler shim).
#
#   scripts/core-diff.sh [REV]
#
# Prints `trees: files N same M differ K` and `expansions: ...`, then the first differing
# files with the first differing lines; exits non-zero if anything differs. Files listed in
# scripts/corpus-invalid.txt are left out, as for scripts/corpus.sh.
#
# Environment: BUILD_DIR (default build-core-diff) holds both builds (Release) and the logs;
# REGISTRY, JOBS (6), BATCH (files per process, 100), SHOW (differing files shown, 5) and
# DIFF_LINES (20) tune the run. TREE_ROLES=1 compares the trees' roles too, for a revision whose
# tree-hash knows `--roles`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
registry=${REGISTRY:-/usr/share/cargo/registry}
jobs=${JOBS:-6}
batch=${BATCH:-100}
show=${SHOW:-5}
diff_lines=${DIFF_LINES:-20}
build_dir=${BUILD_DIR:-$root/build-core-diff}
rev=${1:-HEAD}

case "$rev" in
  --help | -h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
esac

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
log=$build_dir/build.log
: > "$log"

# Builds both tools from the sources in $1 into $2.
build_tools() {
  if ! { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$2" --target tree-hash expand-dump -j "$jobs"; } >> "$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "core-diff: the build of $1 failed (all of it in $log)" >&2
    exit 2
  fi
}

base_src=$build_dir/base-src
git -C "$root" worktree remove --force "$base_src" > /dev/null 2>&1 || rm -rf "$base_src"
git -C "$root" worktree add --detach "$base_src" "$rev" >> "$log" 2>&1
trap 'git -C "$root" worktree remove --force "$base_src" > /dev/null 2>&1 || true' EXIT
build_tools "$base_src" "$build_dir/base"
build_tools "$root" "$build_dir/head"

work=$build_dir/run
rm -rf "$work"
mkdir -p "$work/batches"

# The inputs: the registry's files (whole-file trees and expansions), this crate's own tests
# and examples, and a benchmark crate of 200 traits of 10 methods.
list=$work/files.txt
skip=$work/skip.txt
: > "$skip"
if [ -f "$root/scripts/corpus-invalid.txt" ]; then
  grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/corpus-invalid.txt" |
    awk -v r="$registry" '{ print r "/" $1 }' > "$skip"
fi
python3 "$root/bench/gen/gen.py" --traits 200 --methods 10 --variant native --name core_diff \
  --out "$work/bench" > /dev/null
{
  find "$registry" -name '*.rs' -type f 2> /dev/null | LC_ALL=C sort | grep -v -x -F -f "$skip" || true
  find "$root/tests" "$root/examples" -name '*.rs' -type f | LC_ALL=C sort
  find "$work/bench" -name '*.rs' -type f
} > "$list"

split -l "$batch" -d -a 5 "$list" "$work/batches/"
tree_flags=
[ "${TREE_ROLES:-0}" = 1 ] && tree_flags=--roles
export tree_flags
# The flags of each tool.
tool_flags() {
  case "$1" in
    *tree-hash) echo $tree_flags ;;
  esac
}
run_batch() {
  local tool=$1 batch_file=$2 out=$3
  # shellcheck disable=SC2046
  tr '\n' '\0' < "$batch_file" | xargs -0 "$tool" $(tool_flags "$tool") > "$out" 2>&1
}
export -f tool_flags run_batch
find "$work/batches" -type f ! -name '*.*' | LC_ALL=C sort |
  xargs -P "$jobs" -I{} bash -c '
    for tool in tree-hash expand-dump; do
      run_batch "$1/$tool" "$3" "$3.$tool.base" || true
      run_batch "$2/$tool" "$3" "$3.$tool.head" || true
    done' _ "$build_dir/base" "$build_dir/head" {}

status=0
files=$(wc -l < "$list")
for tool in tree-hash expand-dump; do
  differing=$work/$tool.differ.txt
  : > "$differing"
  for b in $(find "$work/batches" -type f ! -name '*.*' | LC_ALL=C sort); do
    cmp -s "$b.$tool.base" "$b.$tool.head" && continue
    # Narrow a differing batch down to its files.
    while IFS= read -r file; do
      # shellcheck disable=SC2046
      cmp -s <("$build_dir/base/$tool" $(tool_flags "$tool") "$file" 2>&1) \
        <("$build_dir/head/$tool" $(tool_flags "$tool") "$file" 2>&1) ||
        echo "$file" >> "$differing"
    done < "$b"
  done
  count=$(wc -l < "$differing")
  name=trees
  [ "$tool" = tree-hash ] || name=expansions
  echo "$name: files $files same $((files - count)) differ $count"
  [ "$count" = 0 ] && continue
  status=1
  head -n "$show" "$differing" | while IFS= read -r file; do
    echo "== $file"
    flag=
    [ "$tool" = tree-hash ] && flag="$tree_flags --dump"
    diff <("$build_dir/base/$tool" $flag "$file" 2>&1) <("$build_dir/head/$tool" $flag "$file" 2>&1) |
      head -n "$diff_lines" || true
  done
done
exit $status
