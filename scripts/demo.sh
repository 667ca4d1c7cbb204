#!/usr/bin/env bash
# The main demonstration: sets the checkout up, runs examples/demo.rs, then shows the code that
# #[plovis] makes of the example's trait and of one of its impls, printed by the plovis-expand
# tool (built here from cpp/ with CMake, or with the C++ compiler alone where there is no CMake).
#
#   BUILD_DIR  CMake build directory for plovis-expand (default: build, as scripts/test.sh)
#   JOBS       parallel build jobs (default: the number of cores, at most 6)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${JOBS:-}" ]; then
  JOBS=$(nproc 2>/dev/null || echo 2)
  [ "$JOBS" -gt 6 ] && JOBS=6
fi
export CARGO_BUILD_JOBS=$JOBS

bash scripts/setup.sh
if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

echo "== cargo run --example demo"
cargo run --quiet --example demo

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Builds plovis-expand without its build chatter, which is shown only when the build fails,
# and prints the tool's path. CMake is tried first; without CMake, or where its configure step
# fails (it also looks for GoogleTest, which only the C++ tests need), the C++ compiler alone
# builds the tool: it is the core's sources plus one file.
build_expand_tool() {
  if command -v cmake >/dev/null 2>&1; then
    if cmake -S . -B "$BUILD_DIR" >"$WORK/build.log" 2>&1 &&
      cmake --build "$BUILD_DIR" -j "$JOBS" --target plovis-expand >>"$WORK/build.log" 2>&1; then
      echo "$BUILD_DIR/plovis-expand"
      return 0
    fi
    tail -n 20 "$WORK/build.log" >&2
    echo "(the CMake build failed, its end above; trying the C++ compiler alone)" >&2
  fi
  local cxx=${CXX:-c++} sources=()
  echo "(compiling with $cxx alone, which takes a few minutes)" >&2
  while IFS= read -r f; do sources+=("$f"); done < <(find cpp/src cpp/dev -name '*.cpp' | sort)
  if "$cxx" -std=c++17 -O1 -Icpp/src -Icpp/dev -Icpp/tools "${sources[@]}" cpp/tools/plovis_expand.cpp \
    -o "$WORK/plovis-expand" >"$WORK/build.log" 2>&1; then
    echo "$WORK/plovis-expand"
    return 0
  fi
  cat "$WORK/build.log" >&2
  return 1
}

echo
echo "== Building plovis-expand"
if ! tool=$(build_expand_tool); then
  echo "demo: could not build plovis-expand (output above); the demonstration itself ran" >&2
  exit 1
fi

# The trait and the first impl, each with the #[plovis] line before it, as written in the
# example (rustfmt-formatted: every item ends with a `}` in the first column).
awk '
  /^#\[plovis\]/ { held = $0; next }
  held != "" && /^(trait Store|impl Store for Memory)[ :{]/ { printing = 1; print held }
  { held = "" }
  printing { print }
  printing && /^}/ { printing = 0; print "" }
' examples/demo.rs >"$WORK/store.rs"
if [ ! -s "$WORK/store.rs" ]; then
  echo "demo: found no \`trait Store\` under #[plovis] in examples/demo.rs" >&2
  exit 1
fi

echo
echo "== What #[plovis] makes of \`trait Store\` and \`impl Store for Memory\` in examples/demo.rs:"
echo
"$tool" "$WORK/store.rs"
