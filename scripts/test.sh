#!/usr/bin/env bash
# Runs every test: the C++ core's suite (CMake + CTest) and the Rust crate's (`cargo test`:
# integration tests, compile-fail UI tests, examples, doc tests). Both run even when one fails;
# the output ends with each runner's summary and a total, and the exit status is non-zero if
# anything failed.
#
#   BUILD_DIR  CMake build directory (default: build)
#   JOBS       parallel build and test jobs (default: the number of cores, at most 6)
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${JOBS:-}" ]; then
  JOBS=$(nproc 2>/dev/null || echo 2)
  [ "$JOBS" -gt 6 ] && JOBS=6
fi
export CARGO_BUILD_JOBS=$JOBS

LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT

bash scripts/setup.sh || { echo "test: setup failed"; exit 1; }
if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

passed=0
failed=0
skipped=0
status=0

# --- C++ -------------------------------------------------------------------------------------
echo "== C++: configure and build in $BUILD_DIR"
cpp_summary="ctest: not run, the C++ build failed"
if cmake -S . -B "$BUILD_DIR" && cmake --build "$BUILD_DIR" -j "$JOBS"; then
  echo "== C++: ctest"
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" 2>&1 | tee "$LOGS/ctest.log"
  ctest_status=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 42"
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$LOGS/ctest.log" | tail -n 1)
  if [ -n "$line" ]; then
    cpp_summary="ctest: $line"
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  else
    cpp_summary="ctest: no summary (exit status $ctest_status)"
  fi
  if [ "$ctest_status" -ne 0 ]; then
    status=1
    [ -z "$line" ] && failed=$((failed + 1))
  fi
else
  status=1
  failed=$((failed + 1))
fi

# --- Rust ------------------------------------------------------------------------------------
# Sums the numbers before WORD in cargo's result lines on stdin.
count() { grep -oE "[0-9]+ $1" | awk '{ n += $1 } END { print n + 0 }'; }

# `--all-targets` leaves out doc tests, hence the second run. `--no-fail-fast` runs every test
# binary even after one has failed.
run_cargo() {
  local name=$1
  shift
  echo "== Rust: cargo $*"
  cargo "$@" 2>&1 | tee "$LOGS/$name.log"
  local code=${PIPESTATUS[0]}
  # "test result: ok. 6 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; ..."
  local results
  results=$(grep -E '^test result: ' "$LOGS/$name.log")
  if [ -n "$results" ]; then
    passed=$((passed + $(count passed <<<"$results")))
    failed=$((failed + $(count failed <<<"$results")))
    skipped=$((skipped + $(count ignored <<<"$results")))
  fi
  if [ "$code" -ne 0 ]; then
    status=1
    # A build failure prints no results; count it so the total cannot look clean.
    grep -qE '^test result: FAILED' "$LOGS/$name.log" || failed=$((failed + 1))
  fi
}
run_cargo targets test --all-targets --no-fail-fast
run_cargo doc test --doc --no-fail-fast
# The core built with its fault-injection hook, in a target directory of its own.
PLOVIS_INJECT_FAULTS=1 run_cargo faults test --test faults --target-dir target/faults --no-fail-fast \
  -- --include-ignored
# The core built by clang, which build.rs must not give GCC's pass flags, in a target directory
# of its own.
if command -v clang++ >/dev/null 2>&1; then
  CXX=clang++ run_cargo clang test --test echo --target-dir target/clang --no-fail-fast
fi
# The whole suite with the core built by clang++ against libc++, whose runtime the macro then
# links instead of libstdc++'s, in a target directory of its own.
if command -v clang++ >/dev/null 2>&1 && echo '#include <cstddef>' |
  clang++ -stdlib=libc++ -x c++ -fsyntax-only - 2>/dev/null; then
  CXX=clang++ CXXFLAGS=-stdlib=libc++ run_cargo libcxx test --all-targets --target-dir target/libcxx \
    --no-fail-fast
  CXX=clang++ CXXFLAGS=-stdlib=libc++ run_cargo libcxx-doc test --doc --target-dir target/libcxx \
    --no-fail-fast
fi
# The core built by each other GCC on the machine (g++-11, say), which build.rs must give only
# the pass flags its version knows.
default_gcc=$(readlink -f "$(command -v g++ 2>/dev/null)" 2>/dev/null)
for cxx in $(compgen -c g++- | grep -E '^g\+\+-[0-9]+$' | sort -u); do
  [ "$(readlink -f "$(command -v "$cxx")")" = "$default_gcc" ] && continue
  CXX=$cxx run_cargo "$cxx" test --test echo --target-dir "target/$cxx" --no-fail-fast
done

# --- What users meet: lint-clean output, platforms, rust-analyzer ------------------------------
# Each script closes with "NAME: N passed, N failed[, N skipped]".
run_script() {
  local name=$1
  echo "== $name"
  bash "scripts/$name.sh" 2>&1 | tee "$LOGS/$name.log"
  local code=${PIPESTATUS[0]}
  local line
  line=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed" "$LOGS/$name.log" | tail -n 1)
  if [ -n "$line" ]; then
    passed=$((passed + $(count passed <<<"$line")))
    failed=$((failed + $(count failed <<<"$line")))
    skipped=$((skipped + $(count skipped <<<"$line")))
    script_summaries+=("$line")
  else
    script_summaries+=("$name: no summary (exit status $code)")
  fi
  if [ "$code" -ne 0 ]; then
    status=1
    [ -n "$line" ] || failed=$((failed + 1))
  fi
}
script_summaries=()
run_script lint-check
# The build off the default setup: launchers, cross-compiling, the C++ runtime, MinGW-w64.
run_script platforms
# Installing a rust-analyzer is for CI and for developers who ask for it with RA_INSTALL=1.
if [ -z "${RA_INSTALL:-}" ]; then
  if [ -n "${CI:-}" ]; then RA_INSTALL=1; else RA_INSTALL=0; fi
fi
export RA_INSTALL
run_script ra-check

# --- Summary ---------------------------------------------------------------------------------
echo
echo "== summary"
echo "$cpp_summary"
# A missing log (no other GCC on this machine) must not fail the pipeline under pipefail.
{ cat "$LOGS/targets.log" "$LOGS/doc.log" "$LOGS/faults.log" "$LOGS"/clang.log "$LOGS"/libcxx*.log "$LOGS"/g++-*.log 2>/dev/null || true; } |
  grep -E '^test result: ' || echo "cargo test: no results"
printf '%s\n' "${script_summaries[@]}"
echo "total: $passed passed, $failed failed, $skipped skipped"
exit "$status"
