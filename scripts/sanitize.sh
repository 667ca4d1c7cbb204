#!/usr/bin/env bash
# Runs the whole C++ test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan) and under ThreadSanitizer (build-tsan); the threads test is the one that
# matters for the latter, the rest comes along for free. The AddressSanitizer build's arrays
# move on every growth and ignore reservations, and it also expands every `#[plovis]` item of
# the project's Rust sources.
#
#   scripts/sanitize.sh [asan|tsan]...     both when none is named
#
# CXX picks the compiler (clang++ if present, else g++); JOBS the build parallelism (6).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-6}
if [ -z "${CXX:-}" ]; then
  if command -v clang++ >/dev/null 2>&1; then CXX=clang++; else CXX=g++; fi
fi
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

# A sanitizer report fails the test that triggered it. Not detect_stack_use_after_return: its
# frames live off the thread's stack, where the parser's stack guard (which measures the
# addresses of its own locals) cannot see how deep it is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Every `#[plovis]` item of the project's Rust sources (the integration, UI and diagnostics
# tests, the examples, the crate's docs, a benchmark crate) expanded by the sanitized core. A
# file's own compile errors are expected (the UI tests'); a sanitizer report, an internal
# error of the core, or any other exit fails the run.
expand_sources() {
  local dir=$1 scratch files file status bad=0
  cmake --build "$dir" --target plovis-expand -j "$JOBS"
  scratch=$(mktemp -d)
  python3 bench/gen/gen.py --traits 20 --methods 10 --variant attr --macro-path . \
    --name sanitize-bench --out "$scratch/bench" >/dev/null
  mapfile -t files < <(git ls-files '*.rs' | xargs grep -l '#\[plovis' | grep -v '^bench/')
  files+=("$scratch/bench/src/lib.rs")
  for file in "${files[@]}"; do
    # No rustfmt on PATH: the text is not what is checked, and formatting it costs a process.
    status=0
    PATH=/usr/bin:/bin "$dir/plovis-expand" "$file" >/dev/null 2>"$scratch/err" || status=$?
    if [ "$status" -gt 1 ] || grep -qE 'Sanitizer|runtime error|internal error in plovis' "$scratch/err"; then
      echo "sanitize: $file: exit $status"
      head -n 40 "$scratch/err"
      bad=$((bad + 1))
    fi
  done
  rm -rf "$scratch"
  echo "sanitize: ${#files[@]} files expanded through the sanitized core, $bad of them with a fault"
  [ "$bad" -eq 0 ]
}

for kind in "${kinds[@]}"; do
  case $kind in
    # Arrays that move on every growth and no reservations: a pointer held into one across an
    # append is then a use-after-free at once.
    asan) dir=build-asan; options=(-DPLOVIS_SANITIZE=ON -DPLOVIS_MOVE_ON_GROWTH=ON) ;;
    tsan) dir=build-tsan; options=(-DPLOVIS_TSAN=ON) ;;
    *) echo "sanitize.sh: unknown kind '$kind' (asan or tsan)" >&2; exit 2 ;;
  esac
  echo "sanitize: $kind in $dir with $CXX"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$CXX" "${options[@]}" >/dev/null
  cmake --build "$dir" --target plovis_tests -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS")
  if [ "$kind" = asan ]; then expand_sources "$dir"; fi
done
