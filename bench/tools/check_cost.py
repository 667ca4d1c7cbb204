#!/usr/bin/env python3
"""What a user's `cargo check` pays for the code plovis generates.

Compiles the crates of bench/gen/check_gen.py (handlers of every receiver shape; variants
native, attr, lean) and, with --bench-crate, the expansion benchmark's crates of
bench/gen/gen.py (native, expanded, attr), with `rustc --emit=metadata` as `cargo check` runs
it, and reports for each:
  - the compiler's instructions under callgrind, the whole process (exact, so one run);
  - the seconds of macro expansion, type checking, borrow checking and the total from
    `-Z time-passes` (RUSTC_BOOTSTRAP=1), medians of --reps runs taken in rounds, every crate
    one run a round, so that a slow stretch of the machine falls on all of them.

  check_cost.py [--sizes 10,30,100,300] [--shape mixed|handler] [--bench-crate 20x10]
                [--plovis LIB] [--also NAME=LIB]

`--shape handler` measures crates of plain structs implementing one `&self` async method
instead of the mixed receiver shapes (check_gen.py --shape handler), as `handler-N`.

LIB is a built plovis (`target/debug/libplovis.so`); by default the work tree is built with
`cargo build --lib`. Each --also measures the attr variants with another build as well, shown
as `attr@NAME`, for a before/after table. The table goes to stdout and bench/out/check/results.md.
"""

import argparse
import concurrent.futures as cf
import json
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "bench", "out", "check")
# The compiler itself, not rustup's proxy, which would run it as a child callgrind does not see.
RUSTC = subprocess.run(["rustc", "--print", "sysroot"], stdout=subprocess.PIPE, text=True,
                       check=True).stdout.strip() + "/bin/rustc"
PASSES = ["macro_expand_crate", "type_check_crate", "MIR_borrow_checking", "total"]


def log(*a):
    print("check-cost:", *a, file=sys.stderr, flush=True)


def run(cmd, **kw):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if p.returncode != 0:
        raise SystemExit(f"failed: {' '.join(cmd)}\n{p.stderr[-3000:]}")
    return p


class Crate:
    def __init__(self, key, variant, source, macro, extern_name):
        self.key = key          # e.g. "check-300"
        self.variant = variant  # "native", "attr", "lean", "expanded", "attr@base"
        self.source = source
        self.macro = macro
        self.extern_name = extern_name

    def rustc(self, extra=()):
        cmd = [RUSTC, "--edition", "2021", "--crate-type", "lib",
               "--crate-name", re.sub(r"\W", "_", f"{self.key}_{self.variant}"),
               "--emit=metadata", "-o", os.path.join(OUT, "meta", f"{self.key}-{self.variant}.rmeta"),
               "-C", "debuginfo=2", self.source]
        if self.macro:
            cmd += ["--extern", f"{self.extern_name}={self.macro}"]
        return cmd + list(extra)


def instructions(crate):
    out = os.path.join(OUT, "callgrind", f"{crate.key}-{crate.variant}.out")
    run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + crate.rustc())
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise SystemExit(f"no total in {out}")


def time_passes(crate):
    p = run(crate.rustc(["-Ztime-passes"]), env=dict(os.environ, RUSTC_BOOTSTRAP="1"))
    got = {}
    for line in p.stderr.splitlines():
        m = re.match(r"time:\s+([0-9.]+);.*\t(\S+)$", line)
        if m and m.group(2) in PASSES and m.group(2) not in got:
            got[m.group(2)] = float(m.group(1))
    return got


def build_worktree():
    log("building the work tree's plovis (cargo build --lib)")
    run(["cargo", "build", "--lib", "--quiet"], cwd=ROOT,
        env=dict(os.environ, CARGO_BUILD_JOBS=os.environ.get("CARGO_BUILD_JOBS", "3")))
    return os.path.join(ROOT, "target", "debug", "libplovis.so")


def crates(a, plovis, also):
    out = []
    gen = os.path.join(ROOT, "bench", "gen")
    for n in a.sizes:
        key = f"{'check' if a.shape == 'mixed' else a.shape}-{n}"
        for variant in ["native", "lean", "attr"]:
            src = os.path.join(OUT, "src", f"{key}-{variant}.rs")
            run([sys.executable, os.path.join(gen, "check_gen.py"), "--impls", str(n),
                 "--variant", variant, "--shape", a.shape, "--out", src])
            out.append(Crate(key, variant, src, plovis if variant == "attr" else None, "plovis"))
            if variant == "attr":
                out += [Crate(key, f"attr@{name}", src, lib, "plovis") for name, lib in also]
    for size in a.bench_crate:
        t, m = size.split("x")
        key = f"bench-{size}"
        for variant in ["native", "expanded", "attr"]:
            d = os.path.join(OUT, "bench", f"{key}-{variant}")
            args = [sys.executable, os.path.join(gen, "gen.py"), "--traits", t, "--methods", m,
                    "--variant", variant, "--name", f"b_{variant}", "--out", d]
            if variant == "attr":
                args += ["--macro-path", ROOT]
            run(args)
            src = os.path.join(d, "src", "lib.rs")
            out.append(Crate(key, variant, src, plovis if variant == "attr" else None, "attr"))
            if variant == "attr":
                out += [Crate(key, f"attr@{name}", src, lib, "attr") for name, lib in also]
    return out


def table(results, keys):
    lines = ["| crate | variant | instructions | × ref | expansion s | type check s | "
             "borrow check s | total s |", "|---|---|---:|---:|---:|---:|---:|---:|"]
    for key in keys:
        rows = [r for r in results if r["key"] == key]
        ref = next((r for r in rows if r["variant"] in ("lean", "expanded")), None)
        for r in rows:
            ratio = f"{r['ir'] / ref['ir']:.3f}" if ref and r.get("ir") else ""
            t = r.get("time", {})
            cells = [f"{t[p]:.3f}" if p in t else "" for p in PASSES]
            ir = f"{r['ir'] / 1e6:,.0f}M" if r.get("ir") else ""
            lines.append(f"| {key} | {r['variant']} | {ir} | {ratio} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sizes", default="10,30,100,300", help="handlers per check-cost crate")
    ap.add_argument("--shape", choices=["mixed", "handler"], default="mixed",
                    help="the check-cost crates' methods (see bench/gen/check_gen.py)")
    ap.add_argument("--bench-crate", default="", help="expansion benchmark sizes, e.g. 20x10,1x1")
    ap.add_argument("--plovis", help="a built libplovis.so (default: build the work tree)")
    ap.add_argument("--also", action="append", default=[], metavar="NAME=LIB",
                    help="another built libplovis.so, measured beside it as attr@NAME")
    ap.add_argument("--reps", type=int, default=5, help="time-passes runs per crate (median)")
    ap.add_argument("--jobs", type=int, default=3, help="parallel callgrind runs")
    ap.add_argument("--skip-callgrind", action="store_true")
    a = ap.parse_args()
    a.sizes = [int(s) for s in a.sizes.split(",") if s]
    a.bench_crate = [s for s in a.bench_crate.split(",") if s]
    for d in ("src", "meta", "callgrind", "bench"):
        os.makedirs(os.path.join(OUT, d), exist_ok=True)
    plovis = os.path.abspath(a.plovis) if a.plovis else build_worktree()
    also = [(n, os.path.abspath(lib)) for n, lib in (x.split("=", 1) for x in a.also)]
    todo = crates(a, plovis, also)
    results = [{"key": c.key, "variant": c.variant} for c in todo]
    if not a.skip_callgrind:
        log(f"callgrind on {len(todo)} compilations, {a.jobs} at a time")
        with cf.ThreadPoolExecutor(a.jobs) as pool:
            for r, ir in zip(results, pool.map(instructions, todo)):
                r["ir"] = ir
    log(f"-Z time-passes, {a.reps} rounds of {len(todo)} compilations")
    runs = [[] for _ in todo]
    for _ in range(a.reps):
        for i, c in enumerate(todo):
            runs[i].append(time_passes(c))
    for r, rs in zip(results, runs):
        r["time"] = {p: statistics.median(x[p] for x in rs if p in x) for p in PASSES if any(p in x for x in rs)}
    keys = list(dict.fromkeys(c.key for c in todo))
    text = table(results, keys)
    print(text)
    with open(os.path.join(OUT, "results.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(OUT, "results.json"), "w") as f:
        json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
