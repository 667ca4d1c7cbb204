#!/usr/bin/env bash
# Compares the C++ text lexer with the compiler itself: each file is wrapped in a call of a
# small proc macro (scripts/lex-oracle/dump.rs) that dumps the tokens rustc hands it, and
# that dump must equal `plovis-expand --dump-tokens` of the file, spans and positions included.
#
#   scripts/lex-oracle.sh FILE...        or, with no files, every .rs file of the registry
#
# Needs rustc. PLOVIS_EXPAND names the plovis-expand binary (default build-corpus/). Prints
# one `DIFF file` line per disagreeing file, keeping both dumps in $OUT_DIR (default a
# temporary directory), and exits 1 if there was any. Files without tokens (all comments) are
# counted as agreeing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${PLOVIS_EXPAND:-$root/build-corpus/plovis-expand}
registry=${REGISTRY:-/usr/share/cargo/registry}
jobs=${JOBS:-6}
out=${OUT_DIR:-$(mktemp -d)}
mkdir -p "$out"

rustc --edition 2021 --crate-type proc-macro "$root/scripts/lex-oracle/dump.rs" -o "$out/libdump.so"

check_one() {
  local f=$1 out=$2 tool=$3
  local id
  id=$(printf '%s' "$f" | md5sum | cut -c1-12)
  # The macro's input starts on line 2; dump.rs takes one off every line. A shebang line is
  # blanked, since inside the macro it would be tokens.
  {
    echo 'dump::dump!{'
    if head -c 2 "$f" | grep -q '^#!' && ! sed -n '1p' "$f" | grep -q '^#!\s*\['; then
      echo; sed '1d' "$f"
    else
      sed '1s/^\xEF\xBB\xBF//' "$f"
    fi
    printf '\n}\n'
  } > "$out/$id.wrap.rs"
  : > "$out/$id.rustc"
  DUMP_OUT=$out/$id.rustc rustc --edition 2021 --crate-name x --crate-type lib --emit=metadata \
    --extern dump="$out/libdump.so" "$out/$id.wrap.rs" -o "$out/$id.rmeta" > /dev/null 2> "$out/$id.err" || true
  "$tool" --dump-tokens "$f" > "$out/$id.ours" 2>&1 || true
  if cmp -s "$out/$id.rustc" "$out/$id.ours"; then
    rm -f "$out/$id".*
  else
    echo "DIFF $f ($out/$id.rustc vs $out/$id.ours)"
  fi
}
export -f check_one

# With no files named: the registry, less the files scripts/corpus-invalid.txt lists.
list=$out/files.txt
if [ $# -gt 0 ]; then
  printf '%s\n' "$@" > "$list"
else
  grep -v -e '^#' -e '^[[:space:]]*$' "$root/scripts/corpus-invalid.txt" |
    awk -v r="$registry" '{ print r "/" $1 }' > "$out/skip.txt"
  find "$registry" -name '*.rs' -type f | LC_ALL=C sort | grep -v -x -F -f "$out/skip.txt" > "$list" || true
fi
tr '\n' '\0' < "$list" | xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2" "$3"' _ {} "$out" "$tool" > "$out/diffs.txt"
total=$(wc -l < "$list")
differ=$(wc -l < "$out/diffs.txt")
cat "$out/diffs.txt"
echo "lex-oracle: $total files, $differ differ from rustc"
[ "$differ" = 0 ]
