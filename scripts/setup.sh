#!/usr/bin/env bash
# Makes this checkout buildable and testable; safe to run again and again.
#
# - C++ tools for the core's own test suite (g++, cmake, GoogleTest, pkg-config), from apt when
#   they are missing.
# - Crates: where crates.io is reachable nothing is needed. Where it is not, the crates come
#   from Debian's packaged crate sources in /usr/share/cargo/registry: the packages are
#   installed and a git-ignored .cargo/config.toml at the project root points cargo there. It
#   has to be at the root, because trybuild runs a nested cargo below target/, which finds the
#   file by walking up from its directory. Delete the file to go back to crates.io.
set -euo pipefail
cd "$(dirname "$0")/.."

log() { echo "setup: $*"; }

if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

SUDO=
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
fi

APT_UPDATED=
# Installs those of the given Debian packages that are not installed yet; runs `apt-get
# update` at most once. Without apt it only says what is missing.
apt_install() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    log "no apt-get here; please install the equivalents of: ${missing[*]}"
    return 1
  fi
  if [ -z "$APT_UPDATED" ]; then
    log "apt-get update"
    $SUDO apt-get update
    APT_UPDATED=1
  fi
  log "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
}

# C++ tools for cmake/ctest. Only checked through dpkg where there is one; elsewhere the
# commands themselves tell.
if command -v dpkg-query >/dev/null 2>&1; then
  apt_install g++ make cmake pkg-config libgtest-dev
else
  for tool in c++ cmake; do
    command -v "$tool" >/dev/null 2>&1 || log "warning: $tool not found; the C++ tests need it"
  done
fi

if ! command -v cargo >/dev/null 2>&1; then
  log "cargo not found: install a Rust toolchain (1.85 or newer) first"
  exit 1
fi

# The crate's build dependency (cc) and the tests' crates. The tokio package carries all of
# its features' dependencies.
DEBIAN_CRATES=(librust-cc-dev librust-tokio-dev librust-tokio-macros-dev librust-trybuild-dev)

if [ -f .cargo/config.toml ]; then
  log ".cargo/config.toml exists; leaving cargo's sources as they are"
  # A machine set up before a crate was added still needs its package.
  if grep -q debian-packages .cargo/config.toml; then
    apt_install "${DEBIAN_CRATES[@]}"
  fi
  exit 0
fi

# Reaching crates.io means resolving the dependencies against its index.
if CARGO_NET_RETRY=0 timeout 60 cargo generate-lockfile --quiet >/dev/null 2>&1; then
  log "crates.io is reachable; nothing more to do"
  exit 0
fi

log "crates.io is not reachable: using Debian's packaged crates"
apt_install "${DEBIAN_CRATES[@]}"

mkdir -p .cargo
cat > .cargo/config.toml <<'EOF'
# Written by scripts/setup.sh because crates.io was not reachable: crates come from Debian's
# packaged crate sources. Delete this file to use crates.io again.
[source.crates-io]
replace-with = "debian-packages"

[source.debian-packages]
directory = "/usr/share/cargo/registry"

[net]
offline = true
EOF
log "wrote .cargo/config.toml"

# A lock file resolved against crates.io names versions Debian may not have.
rm -f Cargo.lock
cargo generate-lockfile
log "dependencies resolve against /usr/share/cargo/registry"
