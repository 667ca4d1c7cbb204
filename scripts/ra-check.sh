#!/usr/bin/env bash
# Checks that rust-analyzer can expand #[plovis]:
#
# 1. The toolchain's proc-macro server (`libexec/rust-analyzer-proc-macro-srv` in the sysroot,
#    the program rust-analyzer runs to expand proc macros) loads the plovis dylib: it is sent
#    a version check and a ListMacros request in its newline-delimited JSON protocol, and must
#    list `plovis` as an attribute macro, and nothing else.
# 2. Where a rust-analyzer binary can be had (on PATH, $RA_BIN, or Debian's rust-web-analyzer,
#    which this script installs when it may: RA_INSTALL=0 stops it), `rust-analyzer
#    diagnostics` on the lint crate (tests/lint, every feature of the attribute in editions
#    2018, 2021 and 2024) must start the toolchain's server, load plovis through it and report
#    no error; and on a probe crate with `#[plovis]` on a struct it must report the macro's own
#    error, which shows that expansion errors would be seen.
# 3. With the same binary as a language server (scripts/ra-hover.py), hover in a rewritten
#    `&self` method of a probe crate: on the method's name it must show the rewritten signature,
#    which shows that the attribute was expanded; on `self` in the body it must show the
#    receiver, `self: &'life0 Store` (or `self: &Store`): the body captures it without renaming.
#
# rust-analyzer needs the standard library's sources. Without the rust-src component (which
# rustup cannot fetch offline) they come from Debian's rust-web-src, whose library workspace
# `cargo metadata` cannot resolve offline as it is: prepare_sysroot below makes a copy that can.
#
# Prints one line per check and closes with "ra-check: N passed, N failed, N skipped"; exits
# non-zero if a check failed. A step that cannot run here (no rust-analyzer binary to be had)
# is skipped, and says why.
#
#   CARGO_TARGET_DIR  builds go to $CARGO_TARGET_DIR/ra-check (default: target/ra-check)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

export CARGO_BUILD_JOBS=${JOBS:-$(n=$(nproc 2>/dev/null || echo 2); [ "$n" -gt 6 ] && n=6; echo "$n")}
bash scripts/setup.sh >/dev/null || { echo "ra-check: setup failed"; exit 1; }
if ! command -v cargo >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "ra-check: python3 is needed to speak the server's JSON protocol"
  exit 1
fi

OUT="${CARGO_TARGET_DIR:-$ROOT/target}/ra-check"
# Crates and files made here must lie inside the work tree, below the git-ignored /target, so
# that cargo finds the project's .cargo/config.toml from them.
WORK="$ROOT/target/ra-check"
mkdir -p "$OUT" "$WORK"

passed=0
failed=0
skipped=0
pass() { passed=$((passed + 1)); echo "== ra-check: ok: $*"; }
fail() { failed=$((failed + 1)); echo "== ra-check: FAILED: $*"; }
skip() { skipped=$((skipped + 1)); echo "== ra-check: skipped: $*"; }

summary() {
  echo
  echo "ra-check: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
  exit
}

# --- 1. The proc-macro server ----------------------------------------------------------------
SYSROOT=$(rustc --print sysroot)
SERVER="$SYSROOT/libexec/rust-analyzer-proc-macro-srv"
echo "== ra-check: proc-macro server: $SERVER"
echo "== ra-check: building the plovis dylib"
build_log="$OUT/build.json"
if ! CARGO_TARGET_DIR="$OUT/target" cargo build --lib --message-format=json >"$build_log"; then
  fail "cargo build of the plovis dylib"
  summary
fi
# The artifact record of the proc-macro target names the dylib.
DYLIB=$(python3 - "$build_log" <<'EOF'
import json, sys
for line in open(sys.argv[1]):
    try:
        msg = json.loads(line)
    except ValueError:
        continue
    if msg.get("reason") == "compiler-artifact" and "proc-macro" in msg["target"]["kind"]:
        print(msg["filenames"][0])
EOF
)
echo "== ra-check: dylib: $DYLIB"

if [ ! -x "$SERVER" ]; then
  fail "the toolchain has no proc-macro server at $SERVER"
elif [ -z "$DYLIB" ] || [ ! -f "$DYLIB" ]; then
  fail "no plovis dylib in the build output"
else
  # The server refuses to run unless this variable says the caller knows its API is unstable.
  if RUST_ANALYZER_INTERNALS_DO_NOT_USE="this is unstable" python3 - "$SERVER" "$DYLIB" <<'EOF'
import json, subprocess, sys

server, dylib = sys.argv[1], sys.argv[2]
requests = [{"ApiVersionCheck": {}}, {"ListMacros": {"dylib_path": dylib}}]
text = "".join(json.dumps(r) + "\n" for r in requests)
try:
    done = subprocess.run([server], input=text, capture_output=True, text=True, timeout=120)
except subprocess.TimeoutExpired:
    sys.exit("the server did not answer within 120 s")
for line in done.stdout.splitlines():
    print("   server: " + line)
if done.stderr.strip():
    print("   server stderr: " + done.stderr.strip())
answers = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
if len(answers) != 2:
    sys.exit("expected 2 answers, got %d (exit status %d)" % (len(answers), done.returncode))
version = answers[0].get("ApiVersionCheck")
if not isinstance(version, int):
    sys.exit("no version in the answer to ApiVersionCheck")
listed = answers[1].get("ListMacros", {})
if "Ok" not in listed:
    sys.exit("ListMacros failed: %s" % json.dumps(listed))
if listed["Ok"] != [["plovis", "Attr"]]:
    sys.exit("expected exactly [[\"plovis\", \"Attr\"]], got %s" % json.dumps(listed["Ok"]))
print("   protocol version %d; the dylib exports plovis as an attribute macro" % version)
EOF
  then
    pass "the proc-macro server loads the dylib and lists plovis as an attribute macro"
  else
    fail "the proc-macro server's ListMacros answer"
  fi
fi

# --- 2. rust-analyzer itself -----------------------------------------------------------------
# A rustup proxy named rust-analyzer exists without the component; it fails on --version.
find_ra() {
  local candidate
  for candidate in "${RA_BIN:-}" "$(command -v rust-analyzer 2>/dev/null)" /usr/bin/rust-analyzer; do
    if [ -n "$candidate" ] && [ -x "$candidate" ] && "$candidate" --version >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# Installs Debian packages when allowed to; quiet about it when it may not.
apt_install() {
  [ "${RA_INSTALL:-1}" != 0 ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || return 1
  echo "== ra-check: apt-get install $*"
  apt-get install -y --no-install-recommends "$@" >"$OUT/apt.log" 2>&1 ||
    { apt-get update >>"$OUT/apt.log" 2>&1 &&
      apt-get install -y --no-install-recommends "$@" >>"$OUT/apt.log" 2>&1; }
}

RA=$(find_ra) || { apt_install rust-web-analyzer && RA=$(find_ra); } || RA=
if [ -z "$RA" ]; then
  skip "rust-analyzer: no binary on PATH, in \$RA_BIN or from apt (rust-web-analyzer)"
  summary
fi
echo "== ra-check: rust-analyzer: $RA ($("$RA" --version 2>/dev/null | tail -n 1))"

# The standard library's sources: the rust-src component, or Debian's made loadable offline.
# Makes $2/library from the library workspace $1: a tree of links to its files, with its own
# manifests rewritten without their dev-dependency tables (test-only crates that are not
# vendored), and $2/vendor, the vendored crates plus an empty stand-in for each crate that
# `cargo metadata` still misses (build dependencies), named by `cargo` one at a time.
prepare_sysroot() {
  python3 - "$1" "$2" <<'EOF'
import os, re, shutil, subprocess, sys

src, prep = sys.argv[1], sys.argv[2]
lib, vendor = os.path.join(prep, "library"), os.path.join(prep, "vendor")
shutil.rmtree(prep, ignore_errors=True)
for root, dirs, files in os.walk(src):
    here = os.path.join(lib, os.path.relpath(root, src))
    os.makedirs(here, exist_ok=True)
    for name in files:
        os.symlink(os.path.join(root, name), os.path.join(here, name))


def rewrite(path, edit):
    with open(path) as f:
        text = f.read()
    os.remove(path)
    with open(path, "w") as f:
        f.write(edit(text))


def drop_dev_dependencies(text):
    out, skipping = [], False
    for line in text.splitlines(keepends=True):
        if line.startswith("["):
            skipping = "dev-dependencies" in line
        if not skipping:
            out.append(line)
    return "".join(out)


for root, dirs, files in os.walk(lib):
    if os.path.relpath(root, lib).split(os.sep)[0] == "vendor":
        continue
    if "Cargo.toml" in files:
        rewrite(os.path.join(root, "Cargo.toml"), drop_dev_dependencies)
rewrite(os.path.join(lib, "Cargo.lock"), lambda text: text)

os.makedirs(vendor)
for name in os.listdir(os.path.join(src, "vendor")):
    os.symlink(os.path.join(src, "vendor", name), os.path.join(vendor, name))
os.makedirs(os.path.join(prep, ".cargo"))
with open(os.path.join(prep, ".cargo", "config.toml"), "w") as f:
    f.write('[source.crates-io]\nreplace-with = "sysroot-vendor"\n\n'
            '[source.sysroot-vendor]\ndirectory = "%s"\n\n[net]\noffline = true\n' % vendor)

# rust-analyzer reads a nightly library workspace with this override; so does the check.
env = dict(os.environ, __CARGO_TEST_CHANNEL_OVERRIDE_DO_NOT_USE_THIS="nightly")
for attempt in range(20):
    done = subprocess.run(["cargo", "metadata", "--format-version", "1"], cwd=lib, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode == 0:
        sys.exit(0)
    missing = re.search(r"searched package name: `([^`]+)`", done.stderr)
    if not missing:
        sys.exit("cargo metadata on the library copy failed:\n" + done.stderr)
    name = missing.group(1)
    lock_path = os.path.join(lib, "Cargo.lock")
    blocks = open(lock_path).read().split("\n[[package]]\n")
    version = None
    for i, block in enumerate(blocks):
        if re.search(r'^name = "%s"$' % re.escape(name), block, re.M) and "source = " in block:
            version = re.search(r'^version = "([^"]+)"$', block, re.M).group(1)
            # The stand-in has no checksum, so the lock entry must not have one either.
            blocks[i] = "\n".join(l for l in block.split("\n") if not l.startswith("checksum = "))
    if version is None:
        sys.exit("cargo misses %s, which the library's lock file does not name" % name)
    with open(lock_path, "w") as f:
        f.write("\n[[package]]\n".join(blocks))
    stub = os.path.join(vendor, "%s-%s" % (name, version))
    os.makedirs(os.path.join(stub, "src"))
    with open(os.path.join(stub, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "%s"\nversion = "%s"\nedition = "2018"\n' % (name, version))
    open(os.path.join(stub, "src", "lib.rs"), "w").close()
    with open(os.path.join(stub, ".cargo-checksum.json"), "w") as f:
        f.write('{"files":{},"package":null}')
    print("   stand-in for %s %s" % (name, version))
sys.exit("cargo metadata on the library copy still fails after 20 stand-ins")
EOF
}

ra_env=()
if [ -f "$SYSROOT/lib/rustlib/src/rust/library/Cargo.toml" ]; then
  echo "== ra-check: standard library sources: the rust-src component"
else
  newest_src() { find /usr/src -maxdepth 2 -path '/usr/src/rustc-*/library' 2>/dev/null | sort -V | tail -n 1; }
  debian_src=$(newest_src)
  if [ -z "$debian_src" ] && apt_install rust-web-src; then
    debian_src=$(newest_src)
  fi
  if [ -z "$debian_src" ]; then
    skip "rust-analyzer: no standard library sources (rust-src component or rust-web-src)"
    summary
  fi
  echo "== ra-check: standard library sources: a loadable copy of $debian_src"
  if ! prepare_sysroot "$debian_src" "$WORK/sysroot"; then
    fail "preparing the standard library sources for rust-analyzer"
    summary
  fi
  ra_env=(RUST_SRC_PATH="$WORK/sysroot/library")
fi

# Runs `rust-analyzer diagnostics` on crate directory $1; output in $2.out, log in $2.log.
run_ra() {
  (cd "$1" && env "${ra_env[@]}" CARGO_TARGET_DIR="$OUT/target" RA_LOG=info \
    timeout 900 "$RA" diagnostics . >"$2.out" 2>"$2.log")
  # It exits non-zero when it found an error; the output tells which.
  # Each finding follows a progress line drawn with backspaces on the same line.
  tr -d '\b' <"$2.out" | sed -E 's/^.*(at crate )/\1/' | grep -E '^at crate ' >"$2.diag"
}

echo "== ra-check: rust-analyzer diagnostics tests/lint"
run_ra "$ROOT/tests/lint" "$OUT/lint"
sed 's/^/   /' "$OUT/lint.diag"
server_line=$(grep -m1 'Proc-macro server started' "$OUT/lint.log")
loaded_line=$(grep -m1 -E 'Loaded proc-macros for .*plovis.*\["plovis"\]' "$OUT/lint.log")
echo "   log: ${server_line#*INFO }"
echo "   log: ${loaded_line#*INFO }"
if [[ "$server_line" == *"path=$SERVER"* ]] && [ -n "$loaded_line" ]; then
  pass "rust-analyzer started the toolchain's proc-macro server and loaded plovis through it"
else
  fail "rust-analyzer did not load plovis through the toolchain's server (see $OUT/lint.log)"
fi
# The lint crate's own findings: an error or a warning of any kind fails (a macro-expansion
# error first of all); weak warnings and hints, such as cfg(test) code being inactive, do not.
# Each of the three packages reports at least that one, which shows it was analysed.
lint_diag=$(grep -E '^at crate plovis_lint_' "$OUT/lint.diag")
editions=$(grep -oE '^at crate plovis_lint_[0-9]+' <<<"$lint_diag" | sort -u | wc -l)
bad=$(grep -E ': (Error|Warning) ' <<<"$lint_diag")
if [ "$editions" -ne 3 ]; then
  fail "rust-analyzer analysed $editions of the 3 lint packages (see $OUT/lint.log)"
elif [ -n "$bad" ]; then
  fail "rust-analyzer reports errors or warnings in the lint crate:"$'\n'"$bad"
else
  pass "no error or warning in the lint crate in editions 2018, 2021, 2024"
fi

# The probe: the attribute on a struct must come back as rust-analyzer's macro-error with the
# attribute's own message, so errors in expansion are not lost on the way.
probe="$WORK/probe"
mkdir -p "$probe/src"
cat >"$probe/Cargo.toml" <<EOF
[package]
name = "ra-probe"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
plovis = { path = "$ROOT" }

[workspace]
EOF
cat >"$probe/src/lib.rs" <<'EOF'
//! Written by scripts/ra-check.sh: one misplaced attribute.
use plovis::plovis;

#[plovis]
struct Misplaced;
EOF
echo "== ra-check: rust-analyzer diagnostics on a probe with #[plovis] on a struct"
run_ra "$probe" "$OUT/probe"
sed 's/^/   /' "$OUT/probe.diag"
# shellcheck disable=SC2016 # the backquotes are the message's own
if grep -qE '^at crate ra_probe, .*Error Ra\("macro-error".*expected one of: `unsafe`, `pub`, `trait`, `impl`' "$OUT/probe.diag"; then
  pass "the probe's misplaced attribute is reported as a macro error with the attribute's message"
else
  fail "the probe's misplaced attribute was not reported as a macro error"
fi

# --- 3. Hover --------------------------------------------------------------------------------
hover="$WORK/hover"
mkdir -p "$hover/src"
sed 's/^name = "ra-probe"/name = "ra-hover"/' "$probe/Cargo.toml" >"$hover/Cargo.toml"
cat >"$hover/src/lib.rs" <<'EOF'
//! Written by scripts/ra-check.sh: hover inside a rewritten `&self` method.
use plovis::plovis;

pub struct Store {
    pub n: u32,
}

#[plovis]
pub trait Get {
    async fn get(&self, k: u32) -> u32;
}

#[plovis]
impl Get for Store {
    async fn get(&self, k: u32) -> u32 {
        self.n + k
    }
}
EOF
name_at='async fn get(&self, k: u32) -> u32 {|get'
self_at='self.n + k|self'
k_at='self.n + k|k'
echo "== ra-check: rust-analyzer hover in a rewritten &self method"
if env "${ra_env[@]}" CARGO_TARGET_DIR="$OUT/target" HOVER_LOG="$OUT/hover.log" \
  python3 scripts/ra-hover.py "$RA" "$hover" "$hover/src/lib.rs" 900 \
  "$name_at" "$self_at" "$k_at" >"$OUT/hover.json"; then
  # The hover text at place $1, from the answers in hover.json.
  hover_at() {
    python3 -c 'import json, sys
for line in open(sys.argv[1]):
    answer = json.loads(line)
    if answer["at"] == sys.argv[2]:
        print(answer["hover"])' "$OUT/hover.json" "$1"
  }
  name_hover=$(hover_at "$name_at")
  self_hover=$(hover_at "$self_at")
  echo "   on the method's name: $(tr '\n' ' ' <<<"$name_hover")"
  echo "   on self in the body: $(tr '\n' ' ' <<<"$self_hover")"
  echo "   on k in the body: $(hover_at "$k_at" | tr '\n' ' ')"
  if [[ "$name_hover" == *"fn get<"*"Pin<Box<dyn "*"Future<Output = u32>"* ]]; then
    pass "hover on the method's name shows the rewritten signature"
  else
    fail "hover on the method's name does not show the rewritten signature"
  fi
  # The receiver carries the rewritten signature's lifetime: `self: &'life0 Store`.
  if [[ "$self_hover" =~ self:\ \&(\'[A-Za-z0-9_]+\ )?Store && "$self_hover" != *__self* ]]; then
    pass "hover on self in the body shows the receiver self: &Store"
  else
    fail "hover on self in the body does not show the receiver self: &Store"
  fi
else
  fail "no hover from rust-analyzer (see $OUT/hover.log)"
fi

summary
