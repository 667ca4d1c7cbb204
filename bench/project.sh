#!/usr/bin/env bash
# What plovis adds to the clean build of a realistic project: a binary with tokio
# (rt-multi-thread, macros), serde (derive) and one trait, under #[plovis] (packed with
# `cargo package`, from a local registry), under a syn + quote floor macro, and without a macro;
# dev and release builds, at cargo's default jobs and at -j 2, also pinned to 2 CPUs (taskset).
# Prints the table (also bench/out/project/results.md; raw numbers in results.json).
#
#   bench/project.sh [--rounds N] [--setups "dev, default jobs;release, -j 2"]
#
# The registry is Debian's crate sources (/usr/share/cargo/registry), as on a machine without
# crates.io; scripts/setup.sh installs them, and the floor's syn, quote and proc-macro2 come with
# serde's and tokio's macros.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f .cargo/config.toml ] || bash scripts/setup.sh
for p in librust-serde-dev librust-serde-derive-dev librust-tokio-dev librust-tokio-macros-dev \
  'librust-syn+full-dev' 'librust-syn+visit-mut-dev' librust-quote-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
for tool in taskset python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "project.sh: $tool is needed" >&2; exit 1; }
done
exec python3 bench/tools/project.py "$@"
