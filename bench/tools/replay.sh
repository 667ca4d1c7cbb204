#!/usr/bin/env bash
# Replays a compilation recorded by record-rustc.sh:
#   replay.sh RECORD [LAUNCHER...] -- [EXTRA RUSTC ARGS...]
# LAUNCHER (valgrind and its options, say) runs rustc. Incremental compilation goes to a
# fresh directory per replay, so replays can run side by side and never reuse a session;
# with BENCH_NO_INCREMENTAL=1 it is off.
set -euo pipefail
record=$1
shift
launcher=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  launcher+=("$1")
  shift
done
[ $# -gt 0 ] && shift
mapfile -d '' -t saved <"$record"
dir=${saved[0]}
rustc=${saved[1]}
incr=$(mktemp -d)
trap 'rm -rf "$incr"' EXIT
args=()
for a in "${saved[@]:2}"; do
  case $a in
    incremental=*)
      # BENCH_NO_INCREMENTAL=1 compiles without incremental compilation: the option goes,
      # with the `-C` before it.
      if [ -n "${BENCH_NO_INCREMENTAL:-}" ]; then
        unset 'args[${#args[@]}-1]'
        continue
      fi
      a="incremental=$incr"
      ;;
  esac
  args+=("$a")
done
cd "$dir"
RUSTC_BOOTSTRAP=1 "${launcher[@]}" "$rustc" "${args[@]}" "$@"
