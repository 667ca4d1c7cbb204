#!/usr/bin/env bash
# What a #[plovis] method costs at run time against the same method boxed by hand with
# `Box::pin(async move { … })`: time per call, bytes allocated per call and the future's size,
# through `&dyn`, `Arc<dyn>` and generics (bench/runtime, a release build; see bench/README.md).
# Prints the table (also bench/out/runtime/results.md).
#
#   bench/runtime.sh [--rev REV] [--calls N] [--rounds R]
#
# --rev takes plovis as committed at REV (a snapshot from git, built in a target directory of
# its own); without it, the work tree as it is. The benchmark crate is always the work tree's.
# Times depend on the machine's load: the header shows the load average before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

rev=
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=${2:?--rev needs a revision}; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

[ -f .cargo/config.toml ] || bash scripts/setup.sh
if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

OUT=$ROOT/bench/out/runtime
mkdir -p "$OUT"
if [ -z "$rev" ]; then
  name=worktree
  manifest=$ROOT/bench/runtime/Cargo.toml
  described="the work tree at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src cpp build.rs buildscript || echo ' with changes')"
else
  name=$(git rev-parse --short "$rev^{commit}")
  snapshot=$OUT/snapshot-$name
  rm -rf "$snapshot"
  mkdir -p "$snapshot/plovis"
  git archive "$name" | tar -x -C "$snapshot/plovis"
  cp -r bench/runtime "$snapshot/runtime"
  sed -i 's|path = "../.."|path = "../plovis"|' "$snapshot/runtime/Cargo.toml"
  manifest=$snapshot/runtime/Cargo.toml
  described="$name ($rev)"
fi

echo "== runtime: building against plovis at $described" >&2
cargo build --release --quiet --manifest-path "$manifest" --target-dir "$OUT/target-$name"

{
  echo "Measured $(date -u +%Y-%m-%dT%H:%M) on $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(uname -sr), $(rustc -V); plovis at $described."
  echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  "$OUT/target-$name/release/bench-runtime" "${args[@]}"
  echo
  echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
} | tee "$OUT/results.md"
