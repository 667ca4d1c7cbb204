#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, ASan + UBSan, arrays that move on every
# growth, the whole core instrumented for coverage) and runs them, each on a scratch copy of
# its seeds so the committed corpus stays small. Findings land in $WORK/<target>/art;
# minimise one with
#   build-fuzz/<target> -minimize_crash=1 -runs=100000 -exact_artifact_path=cpp/fuzz/regressions/NAME FILE
#
#   cpp/fuzz/run.sh [SECONDS [JOBS]]       default 600 s, 3 jobs per target
#   TARGETS="wire_fuzz" cpp/fuzz/run.sh    one target only
#   JOBS_large_fuzz=2 cpp/fuzz/run.sh      another number of jobs for one target
#
# A run may last hours: its workers' memory stays flat (a few hundred MB, about 1.2 GB for
# large_fuzz, whose items fill the sanitizer's quarantine). Rerunning with the same WORK goes on
# from the corpus the last run grew.
set -euo pipefail
cd "$(dirname "$0")/../.."

SECONDS_EACH=${1:-600}
JOBS=${2:-3}
WORK=${WORK:-/tmp/plovis-fuzz}
TARGETS=${TARGETS:-pipeline_fuzz wire_fuzz large_fuzz}

# -fsanitize=fuzzer-no-link on every object, so libFuzzer sees coverage inside the core and
# not only in the target's own file. The core's arrays move on every growth and ignore
# reservations, so that a pointer held into one across an append is a finding at once.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLOVIS_FUZZ=ON -DPLOVIS_SANITIZE=ON -DPLOVIS_MOVE_ON_GROWTH=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# shellcheck disable=SC2086
cmake --build build-fuzz --target $TARGETS -j "${BUILD_JOBS:-6}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for target in $TARGETS; do
  seeds=cpp/fuzz/corpus/${target%_fuzz}
  dir=$WORK/$target
  mkdir -p "$dir/corpus" "$dir/art"
  cp -n "$seeds"/* "$dir/corpus/" 2>/dev/null || true
  rm -f "$dir"/fuzz-*.log
  jobs_of_target=JOBS_$target
  jobs=${!jobs_of_target:-$JOBS}
  # An item of 500 methods takes seconds under the sanitizer and the moving arrays.
  timeout=10
  [ "$target" = large_fuzz ] && timeout=30
  (cd "$dir" && "$OLDPWD/build-fuzz/$target" -jobs="$jobs" -workers="$jobs" \
     -max_total_time="$SECONDS_EACH" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix="$dir/art/" corpus >"$dir/run.log" 2>&1) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done
for target in $TARGETS; do
  dir=$WORK/$target
  # Each worker's last status line counts its runs, also when it stopped on a finding.
  runs=0
  for log in "$dir"/fuzz-*.log; do
    [ -f "$log" ] || continue
    n=$(grep -ao '^#[0-9][0-9]*' "$log" | tail -n 1 | tr -d '#')
    runs=$((runs + ${n:-0}))
  done
  found=$(find "$dir/art" -type f | wc -l)
  echo "fuzz: $target: $runs runs, $found findings in $dir/art"
done
