#!/usr/bin/env python3
"""Writes the fuzzers' seeds into cpp/fuzz/corpus/pipeline and cpp/fuzz/corpus/large.

Pipeline seeds are the inputs of the golden tests (cpp/testdata/**/*.txt, the text of each case
before its first section) and trait and impl blocks cut out of the Debian crate sources in
/usr/share/cargo/registry, with some of their methods made `async` so the rewriting has work
to do. Each seed is `ARGS\\nITEM`, the form pipeline_fuzz.cpp reads. The set stays small: a
few hundred files of at most 4 KiB, picked in a fixed order so reruns give the same files.

Large seeds are the insides of the expansion's golden items and a few methods whose rewriting
adds nodes (arguments with attributes, arguments of the item's type parameters), each behind
the two control bytes large_fuzz.cpp reads, with a spread of method counts, parameter counts
and kinds of generated method.

  make_seeds.py [--target pipeline|large|both] [--registry DIR] [--max N]
"""

import argparse
import glob
import hashlib
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAX_BYTES = 4096


def golden_inputs(kind="**"):
    for path in sorted(glob.glob(os.path.join(ROOT, "cpp", "testdata", kind, "*.txt"), recursive=True)):
        case = None
        for line in open(path, encoding="utf-8", errors="replace"):
            if line.startswith("=== "):
                if case:
                    yield "\n".join(case)
                case = []
            elif line.startswith("--- "):
                if case:
                    yield "\n".join(case)
                case = None
            elif case is not None:
                case.append(line.rstrip("\n"))
        if case:
            yield "\n".join(case)


CHAR = re.compile(r"'(?:[^'\\\n]|\\(?:x[0-9a-fA-F]{2}|u\{[0-9a-fA-F]{1,6}\}|.))'")


def skip(text, i):
    """The index after a string, char literal or comment starting at i, else i."""
    if text.startswith("//", i):
        j = text.find("\n", i)
        return len(text) if j < 0 else j
    if text.startswith("/*", i):
        depth, j = 0, i
        while j < len(text):
            if text.startswith("/*", j):
                depth, j = depth + 1, j + 2
            elif text.startswith("*/", j):
                depth, j = depth - 1, j + 2
                if depth == 0:
                    return j
            else:
                j += 1
        return len(text)
    if text[i] == '"':
        j = i + 1
        while j < len(text) and text[j] != '"':
            j += 2 if text[j] == "\\" else 1
        return j + 1
    if text[i] == "'":
        m = CHAR.match(text, i)
        if m:
            return m.end()
    return i


def blocks(text):
    """Trait and impl blocks at the start of a line, cut at their matching brace. Raw strings
    are not understood: blocks holding them may come out cut short, which only makes them
    seeds of a different kind."""
    for m in re.finditer(r"^[ \t]*(?:pub(?:\([^)]*\))? +)?(?:unsafe +)?(trait|impl)\b[^;{]*\{", text, re.M):
        depth = 0
        i = m.end() - 1
        while i < len(text):
            j = skip(text, i)
            if j != i:
                i = j
                continue
            c = text[i]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    yield text[m.start():i + 1]
                    break
            i += 1


def registry_blocks(registry):
    for path in sorted(glob.glob(os.path.join(registry, "*", "src", "**", "*.rs"), recursive=True)):
        try:
            text = open(path, encoding="utf-8").read()
        except (OSError, UnicodeDecodeError):
            continue
        for b in blocks(text):
            if " for " in b.split("{", 1)[0] or b.lstrip().startswith(("trait", "pub trait", "unsafe trait", "pub unsafe trait")):
                yield b


def make_async(block, salt):
    """Turns every other `fn` of a block into `async fn`."""
    n = [salt]

    def sub(m):
        n[0] += 1
        return m.group(1) + ("async fn" if n[0] % 2 else "fn")

    return re.sub(r"(^|[\s;{}])fn\b", sub, block)


# Methods whose rewriting adds nodes and child lists while it walks the signature or body.
LARGE_TAILS = [
    "async fn m(&self, a: P0, b: P1, c: P2, d: P3);",
    "async fn m(&self, #[expect(unused_variables)] a: u8, b: u8) {}",
    "async fn m(&self, #[expect(unused_variables)] a: P0, #[allow(unused)] mut b: P1, (c, d): (u8, P2)) -> P0 { a }",
    "async fn m<'a, Q: Send>(&'a self, x: &Q, y: impl Into<P0> + Send, _: &mut [P1]) -> &'a P1 { todo!() }",
    "async fn m(self: Box<Self>, #[cfg(all())] a: &P0, b: &dyn Fn(&u8) -> &u8) where P0: Sync { let _ = (a, b); }",
    "type Out = u8;\nasync fn m(&self) -> impl Sized { Self::Out::default() }",
]


# (methods, control byte 1, tail): shapes under which the expansion once read freed memory
# when its arrays grew mid-walk, with the arrays growing as in a release build.
LARGE_REGRESSIONS = [(n, 4, LARGE_TAILS[0]) for n in (105, 106, 107, 108)] + [
    (n, 0, LARGE_TAILS[1]) for n in (96, 97)]


def inside(item):
    """The text between an item's outermost braces, or None."""
    first, last = item.find("{"), item.rfind("}")
    return item[first + 1:last] if 0 <= first < last else None


def large_seeds():
    """(control bytes, tail) pairs: every tail under a few shapes picked by its index."""
    methods = [0, 4, 93, 100, 103, 255, 300]
    tails = LARGE_TAILS + [t for t in (inside(g) for g in golden_inputs("expand")) if t and t.strip()]
    for i, tail in enumerate(tails):
        shapes = 3 if i < len(LARGE_TAILS) else 1
        for j in range(shapes):
            n = methods[(i + 3 * j) % len(methods)]
            params = 4 if i < len(LARGE_TAILS) else (i + j) % 8
            flags = params | (8 if (i + j) % 2 else 0)
            flags |= 0x10 if (i + j) % 3 == 0 else 0
            flags |= 0x20 if n >= 256 else 0
            flags |= ((i + j) % 4) << 6
            yield bytes([n % 256, flags]) + tail.strip().encode()
    for n, flags, tail in LARGE_REGRESSIONS:
        yield bytes([n % 256, flags | (0x20 if n >= 256 else 0)]) + tail.encode()


def write_large(out):
    os.makedirs(out, exist_ok=True)
    written = 0
    for data in large_seeds():
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        written += 1
    print(f"make_seeds: {written} seeds in {out}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--target", choices=("pipeline", "large", "both"), default="both")
    ap.add_argument("--registry", default="/usr/share/cargo/registry")
    ap.add_argument("--max", type=int, default=400)
    ap.add_argument("--out", default=os.path.join(HERE, "corpus", "pipeline"))
    a = ap.parse_args()
    if a.target != "pipeline":
        write_large(os.path.join(HERE, "corpus", "large"))
    if a.target == "large":
        return
    os.makedirs(a.out, exist_ok=True)
    # The expansion's own golden cases first, under both arguments; the parser's and lexer's
    # cases (fragments rather than items) last.
    seeds = []
    for text in golden_inputs("expand"):
        seeds.append("\n" + text)
        seeds.append("?Send\n" + text)
    picked = 0
    for i, b in enumerate(registry_blocks(a.registry)):
        if len(b) > MAX_BYTES - 16 or "fn" not in b:
            continue
        # Every fourth block, in file order: a spread over the crates rather than the first.
        if i % 4:
            continue
        seeds.append(("?Send\n" if picked % 3 == 0 else "\n") + make_async(b, picked))
        picked += 1
    for kind in ("parse", "lex"):
        seeds.extend("\n" + text for text in golden_inputs(kind))
    written = 0
    for s in seeds:
        data = s.encode()
        if len(data) > MAX_BYTES or written >= a.max:
            continue
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(a.out, name), "wb") as f:
            f.write(data)
        written += 1
    print(f"make_seeds: {written} seeds in {a.out}")


if __name__ == "__main__":
    main()
