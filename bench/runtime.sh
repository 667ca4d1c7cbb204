#!/usr/bin/env bash
# What a #[plovis] method costs at run time against the same method boxed by hand with
# `Box::pin(async move { … })`: time per call, bytes allocated per call and the future's size,
# through `&dyn`, `Arc<dyn>` and generics (bench/runtime, a release build; see bench/README.md).
# Prints the table (also bench/out/runtime/results.md).
#
#   bench/runtime.sh [--rev REV] [--before REV] [--calls N] [--rounds R]
#
# --rev takes plovis as committed at REV (a snapshot from git, built in a target directory of
# its own); without it, the work tree as it is. The benchmark crate is always the work tree's.
# --before REV also builds plovis at REV and runs the two builds in turns, one round each at a
# time, and the table compares them (bench/tools/runtime_compare.py).
# Times depend on the machine's load: the header shows the load average before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

rev=
before=
calls=2000000
rounds=9
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=${2:?--rev needs a revision}; shift 2 ;;
    --before) before=${2:?--before needs a revision}; shift 2 ;;
    --calls) calls=${2:?--calls needs a number}; shift 2 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift 2 ;;
    *) echo "runtime.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

[ -f .cargo/config.toml ] || bash scripts/setup.sh
if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

OUT=$ROOT/bench/out/runtime
mkdir -p "$OUT"

# Builds the benchmark against plovis at revision $1 (empty: the work tree); sets $binary and
# $described.
build() {
  local name manifest
  if [ -z "$1" ]; then
    name=worktree
    manifest=$ROOT/bench/runtime/Cargo.toml
    described="the work tree at $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src cpp build.rs buildscript || echo ' with changes')"
  else
    name=$(git rev-parse --short "$1^{commit}")
    local snapshot=$OUT/snapshot-$name
    rm -rf "$snapshot"
    mkdir -p "$snapshot/plovis"
    git archive "$name" | tar -x -C "$snapshot/plovis"
    cp -r bench/runtime "$snapshot/runtime"
    sed -i 's|path = "../.."|path = "../plovis"|' "$snapshot/runtime/Cargo.toml"
    manifest=$snapshot/runtime/Cargo.toml
    described="$name ($1)"
  fi
  echo "== runtime: building against plovis at $described" >&2
  cargo build --release --quiet --manifest-path "$manifest" --target-dir "$OUT/target-$name"
  binary=$OUT/target-$name/release/bench-runtime
}

build "$rev"
after_binary=$binary
after_described=$described
if [ -n "$before" ]; then
  build "$before"
  before_binary=$binary
  before_described=$described
fi

{
  echo "Measured $(date -u +%Y-%m-%dT%H:%M) on $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores, $(uname -sr), $(rustc -V); plovis at $after_described${before:+, against $before_described}; $calls calls × $rounds rounds."
  echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  if [ -z "$before" ]; then
    "$after_binary" --calls "$calls" --rounds "$rounds"
  else
    raw=$OUT/raw.tsv
    : >"$raw"
    for ((round = 0; round < rounds; round++)); do
      # The builds take turns in an order that turns with the round.
      if ((round % 2 == 0)); then order=(before after); else order=(after before); fi
      for build in "${order[@]}"; do
        if [ "$build" = before ]; then bin=$before_binary; else bin=$after_binary; fi
        "$bin" --calls "$calls" --rounds 1 --offset "$round" --raw |
          sed "s/^/$build\t$round\t/" >>"$raw"
      done
    done
    python3 bench/tools/runtime_compare.py "$raw"
  fi
  echo
  echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
} | tee "$OUT/results.md"
