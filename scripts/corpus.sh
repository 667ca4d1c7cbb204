#!/usr/bin/env bash
# Checks the C++ core on real Rust: every .rs file of the crates Debian packages as sources
# under /usr/share/cargo/registry goes through plovis-expand in one or more modes.
#
#   scripts/corpus.sh [--install] [--lex] [--parse]
#
#   --install   first install the crate packages listed in scripts/corpus-packages.txt
#   --lex       lexer and wire codec on every file (plovis-expand --lex-roundtrip); the
#               default when no mode is named
#   --parse     parser and printer on every file: each parses as a whole file and prints
#               back the same tokens and spans (plovis-expand --roundtrip)
#
# A mode is one row of mode_flag below: the plovis-expand flag it runs. That flag takes files
# as arguments, prints one `file:line:col: message` line per failing file on stdout, exits
# non-zero if any file failed and, with --stats, prints `files N tokens M failed K` on stderr.
#
# scripts/lex-oracle.sh checks the lexer on the same files against rustc's own tokens.
#
# Files listed in scripts/corpus-invalid.txt (a path relative to the registry, then the reason)
# are not Rust the compiler accepts, and are left out.
#
# Environment: BUILD_DIR (default build-corpus) is where plovis-expand is built, in Release
# with the check of every parsed node's roles against its kind's declaration turned on;
# PLOVIS_EXPAND names an already built binary instead. REGISTRY, JOBS (6) and BATCH (files per
# process, 200) tune the run; LOG_DIR (default $BUILD_DIR/corpus) keeps the failure lists.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
registry=${REGISTRY:-/usr/share/cargo/registry}
jobs=${JOBS:-6}
batch=${BATCH:-200}
build_dir=${BUILD_DIR:-$root/build-corpus}

# The plovis-expand flag of each mode.
mode_flag() {
  case "$1" in
    lex) echo --lex-roundtrip ;;
    parse) echo --roundtrip ;;
    *) return 1 ;;
  esac
}

install=0
modes=()
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --help | -h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    --*)
      if mode_flag "${arg#--}" > /dev/null; then
        modes+=("${arg#--}")
      else
        echo "corpus.sh: unknown option $arg" >&2
        exit 2
      fi
      ;;
    *) echo "corpus.sh: unexpected argument $arg" >&2; exit 2 ;;
  esac
done
[ ${#modes[@]} -gt 0 ] || modes=(lex)

if [ "$install" = 1 ]; then
  mapfile -t packages < <(grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/corpus-packages.txt")
  echo "corpus: installing ${#packages[@]} crate packages" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" > /dev/null
fi

if [ -n "${PLOVIS_EXPAND:-}" ]; then
  tool=$PLOVIS_EXPAND
else
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPLOVIS_CHECK_ROLES=ON > /dev/null
  cmake --build "$build_dir" --target plovis-expand -j "$jobs" > /dev/null
  tool=$build_dir/plovis-expand
fi
log_dir=${LOG_DIR:-$build_dir/corpus}
mkdir -p "$log_dir"

# The files to check, without those known not to be valid Rust.
list=$log_dir/files.txt
skip=$log_dir/skip.txt
: > "$skip"
if [ -f "$root/scripts/corpus-invalid.txt" ]; then
  grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/corpus-invalid.txt" |
    awk -v r="$registry" '{ print r "/" $1 }' > "$skip"
fi
find "$registry" -name '*.rs' -type f | LC_ALL=C sort | grep -v -x -F -f "$skip" > "$list" || true
skipped=$(wc -l < "$skip")

status=0
for mode in "${modes[@]}"; do
  flag=$(mode_flag "$mode")
  failures=$log_dir/$mode-failures.txt
  stats=$log_dir/$mode-stats.txt
  rc=0
  tr '\n' '\0' < "$list" | xargs -0 -n "$batch" -P "$jobs" "$tool" "$flag" --stats \
    > "$failures" 2> "$stats" || rc=$?
  # xargs gives 123 when some batch had failures; anything else is the tool breaking.
  if [ "$rc" != 0 ] && [ "$rc" != 123 ]; then
    echo "corpus: $mode: plovis-expand stopped with status $rc" >&2
    cat "$stats" >&2
    status=1
    continue
  fi
  read -r files tokens failed < <(awk '
    match($0, /files [0-9]+ tokens [0-9]+ failed [0-9]+/) {
      split(substr($0, RSTART, RLENGTH), f, " "); files += f[2]; tokens += f[4]; failed += f[6]
    }
    END { print files + 0, tokens + 0, failed + 0 }' "$stats")
  echo "corpus: $mode: $files files, $tokens tokens, $failed failed ($skipped known invalid files skipped)"
  if [ "$failed" != 0 ]; then
    head -n 50 "$failures"
    [ "$failed" -le 50 ] || echo "... all failures in $failures"
    status=1
  fi
done
exit "$status"
