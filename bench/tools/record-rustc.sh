#!/usr/bin/env bash
# RUSTC_WORKSPACE_WRAPPER for the benchmark crates: runs rustc as asked and, for the crate
# being measured, keeps its directory, the rustc binary and the exact arguments in
# $BENCH_RECORD (NUL-separated, in that order), so the measurements can replay the very same
# compilation without cargo around it (see bench/tools/replay.sh).
set -euo pipefail
rustc=$1
shift
if [ -n "${BENCH_RECORD:-}" ]; then
  for arg in "$@"; do
    if [ "$arg" = "src/lib.rs" ]; then
      printf '%s\0' "$PWD" "$rustc" "$@" >"$BENCH_RECORD"
      break
    fi
  done
fi
exec "$rustc" "$@"
