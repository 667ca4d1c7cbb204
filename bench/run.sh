#!/usr/bin/env bash
# Runs every measurement of plovis against its floors and prints the table (also written to
# bench/out/results.md, with the raw numbers in bench/out/results.json):
#   - the compiler's macro-expansion pass on the generated benchmark crates under plovis, an
#     identity macro, a token-walk macro and a syn-based macro, in instructions (callgrind) and
#     time (-Z time-passes), with macros built by default and with opt-level 3; the largest
#     crate's bound in instructions also without incremental compilation;
#   - the clean build of each macro crate with its dependencies, CPU and wall seconds with
#     cargo's default jobs and at -j 2, the macros taking turns;
#   - Google Benchmark on the C++ core (lex, wire, parse, expand, print, the whole call, and
#     the growth on one large body and on a trait of many methods).
#
#   bench/run.sh [measure.py options]      e.g. --sizes 20x10,200x10 --core-levels 0,1,2,3,s
#   bench/run.sh --runtime [runtime.sh options]   only the run-time cost of a call (runtime.sh)
#   bench/run.sh --check [check_cost.py options]
#                                          what a user's `cargo check` pays for the generated
#                                          code instead: crates of 10 to 300 handlers as plovis,
#                                          native `async fn` and the leanest hand-written form,
#                                          rustc's instructions and pass times for each
#
# plovis is measured as committed (git HEAD, or --rev REV); --rev worktree takes the work tree
# as it is. Needs valgrind, cmake, Google Benchmark (libbenchmark-dev) and a Rust toolchain;
# -Z time-passes runs on the stable compiler through RUSTC_BOOTSTRAP=1.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --runtime ]; then
  shift
  exec bash bench/runtime.sh "$@"
fi
# The check cost needs only the compiler and valgrind.
if [ "${1:-}" = "--check" ]; then
  shift
  exec python3 bench/tools/check_cost.py "$@"
fi

# Crates come from the root's .cargo/config.toml (scripts/setup.sh writes it where crates.io
# cannot be reached); the floors need syn, quote and proc-macro2 on top.
if [ ! -f .cargo/config.toml ]; then
  bash scripts/setup.sh
fi
if [ -f .cargo/config.toml ] && grep -q debian-packages .cargo/config.toml; then
  for p in 'librust-syn-dev' 'librust-syn+full-dev' 'librust-syn+visit-mut-dev' librust-quote-dev librust-proc-macro2-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
  done
  if [ -n "${missing:-}" ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
  fi
fi
for tool in valgrind callgrind_annotate cmake python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 1; }
done

exec python3 bench/tools/measure.py --gbench-build "$PWD/build-bench" "$@"
