#!/usr/bin/env bash
# Builds plovis the ways users off the default Linux + g++ setup do, and checks that each one
# gives a macro that loads and expands (tests/cross, a no_std crate using the attribute, is the
# user's crate):
#   - the macro loads no shared C++ library, with libstdc++ and with clang++ + libc++;
#   - a changed CXX_<host> rebuilds the core with that compiler;
#   - CXX with a launcher ("ccache g++"), which then compiles the core;
#   - CXXSTDLIB names the C++ library that is linked, and a static support library that cannot
#     go into a shared object gives way to the shared C++ library;
#   - cross-compiling (a target that is not the host, Debian's rustc-web with its BPF standard
#     library) with CXX for the target, the wrong one for the macro, and HOST_CXX for the host;
#   - the crate under a path with a space and non-ASCII characters;
#   - the core compiled by the MinGW-w64 cross compiler, as a smoke test of Windows;
#   - the core built for 32-bit x86, with an unsigned char (as on Linux for ARM), and for
#     aarch64 and big-endian s390x (run under qemu), expanding every test file as the x86-64
#     build does;
#   - no C++ compiler: the build stops with what to install.
# scripts/test.sh runs the whole Rust suite with clang++ + libc++. A check whose tool is not
# installed is skipped (.ci/run installs them all). Prints one line per check and closes with
# "platforms: N passed, N failed, N skipped"; the exit status is non-zero if a check failed.
#
#   CARGO_TARGET_DIR  builds go to $CARGO_TARGET_DIR/platforms and .../cross (default: target)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

bash scripts/setup.sh >/dev/null || { echo "platforms: setup failed"; exit 1; }
if [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi
export CARGO_BUILD_JOBS=${JOBS:-3}
BASE=${CARGO_TARGET_DIR:-$ROOT/target}
unset CARGO_TARGET_DIR CXX CXXFLAGS CXXSTDLIB HOST_CXX TARGET_CXX AR
TARGET_DIR=$BASE/platforms
HOST=$(rustc -vV | sed -n 's/^host: //p')
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

passed=0
failed=0
skipped=0
results=()

# Runs one check, a shell function, with its output in a log shown when it fails.
check() {
  local name=$1
  shift
  echo "== platforms: $name"
  if "$@" >"$WORK/log" 2>&1; then
    passed=$((passed + 1))
    results+=("ok      $name")
  else
    failed=$((failed + 1))
    results+=("FAILED  $name")
    cat "$WORK/log"
  fi
}
skip() {
  skipped=$((skipped + 1))
  results+=("skipped $1 ($2)")
}

# Builds the user's crate for the host with the given environment (NAME=VALUE...).
user_build() {
  (cd tests/cross && env "$@" cargo check --target-dir "$TARGET_DIR")
}
# A pipeline's test: grep reads all its input, since with -q it would stop at the first match
# and, under pipefail, fail the pipeline through the writer's SIGPIPE.
has() { grep "$@" >/dev/null; }
# What the last build's build script ran (cc prints each command).
script_output() { cat "$TARGET_DIR"/debug/build/plovis-*/output 2>/dev/null; }
# The shared libraries the last built macro needs.
macro_needs() {
  local so
  so=$(ls -t "$TARGET_DIR"/debug/deps/libplovis-*.so | head -n 1)
  readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
needs_no_cxx_library() {
  ! macro_needs | tee /dev/stderr | grep -E 'libstdc\+\+|libc\+\+'
}

default_runtime() {
  user_build && needs_no_cxx_library
}
check "libstdc++: the macro loads no shared C++ library" default_runtime

host_compiler_changed() {
  user_build "CXX_$HOST=clang++" && script_output | has '^running: "clang++"'
}
if command -v clang++ >/dev/null; then
  check "a changed CXX_$HOST rebuilds the core with it" host_compiler_changed
else
  skip "CXX_$HOST" "no clang++"
fi

libcxx_runtime() {
  user_build CXX=clang++ CXXFLAGS=-stdlib=libc++ && needs_no_cxx_library
}
if command -v clang++ >/dev/null && echo '#include <cstddef>' |
  clang++ -stdlib=libc++ -x c++ -fsyntax-only - 2>/dev/null; then
  check "clang++ + libc++: the macro loads no shared C++ library" libcxx_runtime
else
  skip "clang++ + libc++" "no clang++ with libc++"
fi

launcher() {
  export CCACHE_DIR=$WORK/ccache
  user_build "CXX=ccache g++" || return 1
  # Both units went through the launcher.
  ccache --print-stats | tee /dev/stderr | awk '$1 == "cache_miss" && $2 >= 2 { ok = 1 } END { exit !ok }'
}
if command -v ccache >/dev/null; then
  check "CXX=\"ccache g++\"" launcher
else
  skip "CXX with a launcher" "no ccache"
fi

named_library() {
  user_build CXXSTDLIB=stdc++ && macro_needs | has '^libstdc++\.so'
}
check "CXXSTDLIB=stdc++ links libstdc++" named_library

# A compiler whose libsupc++.a is not position-independent code, as some distributions may ship
# it: it cannot go into the macro, a shared object, which links the shared library instead.
not_pic_runtime() {
  cat >"$WORK/not-pic.cpp" <<'EOF'
#include <cstddef>
int allocations;
void* operator new(std::size_t) { return &allocations; }
EOF
  g++ -fno-pic -O1 -c "$WORK/not-pic.cpp" -o "$WORK/not-pic.o" &&
    ar crs "$WORK/libsupc++.a" "$WORK/not-pic.o" || return 1
  cat >"$WORK/g++-not-pic" <<EOF
#!/bin/sh
for arg; do
  [ "\$arg" = -print-file-name=libsupc++.a ] && { echo "$WORK/libsupc++.a"; exit 0; }
done
exec g++ "\$@"
EOF
  chmod +x "$WORK/g++-not-pic"
  user_build "CXX=$WORK/g++-not-pic" && macro_needs | has '^libstdc++\.so'
}
check "a static runtime that is not PIC: the shared one instead" not_pic_runtime

# The crate where a user's cargo unpacks it may lie under any path: here one with a space and
# non-ASCII characters, which no generated file may need to spell out.
odd_path() {
  local crate="$WORK/dépôt ünï/plovis"
  mkdir -p "$crate" "$WORK/user/src" &&
    git archive HEAD Cargo.toml build.rs buildscript src cpp/src | tar -x -C "$crate" &&
    cp tests/cross/src/lib.rs "$WORK/user/src/" || return 1
  sed "s|^plovis = .*|plovis = { path = \"$crate\" }|" tests/cross/Cargo.toml >"$WORK/user/Cargo.toml"
  # Cargo's sources as set up for this checkout (scripts/setup.sh), if it has its own.
  if [ -f .cargo/config.toml ]; then
    mkdir -p "$WORK/user/.cargo" && cp .cargo/config.toml "$WORK/user/.cargo/"
  fi
  (cd "$WORK/user" && cargo check --target-dir "$TARGET_DIR")
}
check "a crate under a path with a space and non-ASCII characters" odd_path

# Debian's rustc-web is a toolchain of its own (/usr/bin), with a standard library for BPF.
cross() {
  (cd tests/cross &&
    CXX=x86_64-w64-mingw32-g++ HOST_CXX=g++ RUSTC=/usr/bin/rustc \
      /usr/bin/cargo check --target bpfel-unknown-none --target-dir "$BASE/cross")
}
if [ -d /usr/lib/rustlib/bpfel-unknown-none ] && [ -x /usr/bin/cargo ] &&
  command -v x86_64-w64-mingw32-g++ >/dev/null; then
  check "cross: --target bpfel-unknown-none, CXX for another target, HOST_CXX=g++" cross
else
  skip "cross-compiling" "no rustc-web with BPF's standard library, or no MinGW-w64 g++"
fi

# The core as build.rs compiles it: all its files in one unit.
mingw() {
  local f
  for f in $(cd cpp/src && find . -name '*.cpp' | sort); do echo "#include \"${f#./}\""; done >"$WORK/core.cpp"
  x86_64-w64-mingw32-g++ -std=c++17 -O1 -w -I cpp/src -c "$WORK/core.cpp" -o "$WORK/core.o" &&
    x86_64-w64-mingw32-ar crs "$WORK/libplovis_core.a" "$WORK/core.o" &&
    x86_64-w64-mingw32-objdump -f "$WORK/core.o" | has 'pe-x86-64'
}
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  check "MinGW-w64: the core compiles for Windows" mingw
else
  skip "MinGW-w64" "no x86_64-w64-mingw32-g++"
fi

# The core and its expander tool built for the machine, and again with other flags: each other
# build must expand every test file exactly as the first (rustfmt kept off PATH, so that both
# print the raw expansion).
expander() {
  local compiler=${EXPANDER_CXX:-g++} sources
  sources="$(find cpp/src cpp/dev -name '*.cpp' | sort) cpp/tools/plovis_expand.cpp"
  # shellcheck disable=SC2086
  "$compiler" -std=c++17 -O1 -w -I cpp/src -I cpp/dev -I cpp/tools "$@" $sources
}
expands_alike() {
  local tool=$1 f n=0 ours theirs
  mkdir -p "$WORK/no-tools"
  [ -x "$WORK/expand" ] || expander -o "$WORK/expand" || return 1
  for f in $(grep -rl --include='*.rs' 'plovis' tests examples | sort); do
    ours=$(PATH="$WORK/no-tools" "$WORK/expand" "$f" 2>&1)
    theirs=$(PATH="$WORK/no-tools" "$tool" "$f" 2>&1)
    if [ "$ours" != "$theirs" ]; then
      echo "the expansion differs: $f"
      diff <(echo "$ours") <(echo "$theirs") | head -20
      return 1
    fi
    n=$((n + 1))
  done
  echo "$n files expanded alike"
  [ "$n" -gt 0 ]
}
# 32-bit x86, a host Rust supports as fully as x86-64: Debian's cross compiler (g++-multilib
# cannot be installed beside the other cross compilers), linked statically to run here.
i686() {
  EXPANDER_CXX=i686-linux-gnu-g++ expander -static -o "$WORK/expand32" &&
    file "$WORK/expand32" | has 'ELF 32-bit' && expands_alike "$WORK/expand32"
}
if command -v i686-linux-gnu-g++ >/dev/null; then
  check "32-bit x86: the core expands every test file as on x86-64" i686
else
  skip "32-bit x86" "no i686-linux-gnu-g++"
fi
# `char` is unsigned on Linux for ARM (aarch64, the host of many machines), PowerPC and s390x.
unsigned_char() {
  expander -funsigned-char -o "$WORK/expand_unsigned" && expands_alike "$WORK/expand_unsigned"
}
check "an unsigned char (Linux on ARM): the core expands every test file alike" unsigned_char
# A host of another architecture: the expander built by Debian's cross compiler for it, linked
# statically and run under qemu's user-mode emulation.
emulated() {
  local arch=$1 tool="$WORK/expand_$1"
  EXPANDER_CXX=$arch-linux-gnu-g++ expander -static -o "$tool" &&
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$(command -v "qemu-$arch")" "$tool" \
      >"$tool.sh" &&
    chmod +x "$tool.sh" && expands_alike "$tool.sh"
}
emulated_check() {
  local arch=$1 name=$2
  if command -v "$arch-linux-gnu-g++" >/dev/null && command -v "qemu-$arch" >/dev/null; then
    check "$name (under qemu): the core expands every test file alike" emulated "$arch"
  else
    skip "$name" "no $arch-linux-gnu-g++ or qemu-$arch"
  fi
}
# Linux on 64-bit ARM, where `char` is unsigned, and big-endian s390x (IBM Z).
emulated_check aarch64 "aarch64"
emulated_check s390x "big-endian s390x"

no_compiler() {
  ! user_build CXX=/nonexistent/c++ >"$WORK/out" 2>&1
  local status=$?
  cat "$WORK/out"
  [ "$status" -eq 0 ] && grep -q 'plovis needs a C++17 compiler' "$WORK/out" &&
    grep -q 'apt install g++' "$WORK/out"
}
check "no C++ compiler: what to install" no_compiler

echo
printf 'platforms: %s\n' "${results[@]}"
echo "platforms: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
