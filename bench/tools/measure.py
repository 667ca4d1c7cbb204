#!/usr/bin/env python3
"""Measures plovis against its floors and prints the comparison table (see bench/run.sh).

For each benchmark crate size, each macro (identity, tokenwalk, synwalk, plovis) and each way
of building the macros (cargo's default, unoptimised, and opt-level 3 for build dependencies),
plus the macro-free native and hand-expanded crates:
  - instructions of the compiler's macro-expansion pass (`MacroExpander::expand_crate`,
    inclusive) and of its parse pass, under callgrind;
  - the time of the same passes from `-Z time-passes`, the median of several runs;
  - the clean build of each macro crate with its dependencies, CPU and wall seconds at -j 2.
Then Google Benchmark on the core, and optionally the C++ core's optimisation level sweep.
"""

import argparse
import concurrent.futures as futures
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH)
OUT = os.path.join(BENCH, "out")
TOOLS = os.path.join(BENCH, "tools")

MACROS = {
    "identity": os.path.join(BENCH, "floors", "identity"),
    "tokenwalk": os.path.join(BENCH, "floors", "tokenwalk"),
    "synwalk": os.path.join(BENCH, "floors", "synwalk"),
    "plovis": ROOT,
}
# Macros are built as a user's build builds them: cargo's default for build dependencies, and
# with `opt-level = 3` for them.
PROFILES = {
    "default": [],
    "O3": ["--config", "profile.dev.build-override.opt-level=3"],
}
EXPAND_FN = "<rustc_expand::expand::MacroExpander>::expand_crate"
PARSE_FN = "rustc_interface::passes::parse"
# What the bound on the expansion is made of, measured once more without incremental
# compilation.
BOUND_MACROS = ("plovis", "tokenwalk", "native", "expanded")


def log(*a):
    print("measure:", *a, file=sys.stderr, flush=True)


def run(cmd, **kw):
    kw.setdefault("check", True)
    return subprocess.run(cmd, **kw)


# ---- crates

def generate(size, variant, macro=None, macro_path=None):
    n, m = size
    name = f"{variant if macro is None else macro}-{n}x{m}"
    out = os.path.join(OUT, "crates", name)
    cmd = [sys.executable, os.path.join(BENCH, "gen", "gen.py"), "--traits", str(n),
           "--methods", str(m), "--name", f"bench-{name}", "--out", out,
           "--variant", variant]
    if macro_path:
        cmd += ["--macro-path", macro_path]
    run(cmd)
    return out


def consumer(macro, macro_path):
    """A crate that only depends on the macro: its clean check is the macro's clean build."""
    out = os.path.join(OUT, "consumers", macro)
    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    with open(os.path.join(out, "Cargo.toml"), "w") as f:
        f.write(f"""[package]
name = "consume-{macro}"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
attr = {{ path = "{macro_path}", package = "{package_name(macro_path)}" }}

[workspace]
""")
    with open(os.path.join(out, "src", "lib.rs"), "w") as f:
        f.write("use attr as _;\n")
    return out


def package_name(path):
    with open(os.path.join(path, "Cargo.toml")) as f:
        for line in f:
            m = re.match(r'\s*name\s*=\s*"([^"]+)"', line)
            if m:
                return m.group(1)
    raise SystemExit(f"no package name in {path}")


def record(crate, profile):
    """Checks `crate` with cargo (building its macro), keeping the crate's own rustc command."""
    target = os.path.join(OUT, "target", profile)
    rec = os.path.join(OUT, "records", f"{os.path.basename(crate)}.{profile}.rec")
    os.makedirs(os.path.dirname(rec), exist_ok=True)
    # A touched source makes cargo run the crate's rustc again, so the record is fresh.
    os.utime(os.path.join(crate, "src", "lib.rs"))
    env = dict(os.environ, BENCH_RECORD=rec,
               RUSTC_WORKSPACE_WRAPPER=os.path.join(TOOLS, "record-rustc.sh"))
    run(["cargo", "check", "-q", "-j", "6", "--manifest-path", os.path.join(crate, "Cargo.toml"),
         "--target-dir", target] + PROFILES[profile], env=env)
    return rec


# ---- measurements

def replay(rec, launcher=(), extra=(), **kw):
    return run([os.path.join(TOOLS, "replay.sh"), rec, *launcher, "--", *extra], **kw)


# The pass is the same in a full check and in `-Z unpretty=expanded`, which stops right after
# expansion and so spares the type checker's time under valgrind.
STOP_AFTER_EXPANSION = ["-Zunpretty=expanded"]


def callgrind(rec, key, reuse=False, incremental=True):
    out = os.path.join(OUT, "callgrind", f"{key}.out")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if not (reuse and os.path.exists(out)):
        env = None if incremental else dict(os.environ, BENCH_NO_INCREMENTAL="1")
        replay(rec, ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"],
               STOP_AFTER_EXPANSION, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    text = run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
               capture_output=True, text=True).stdout
    costs = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+\S*?:(.*?) \[", line)
        if not m:
            continue
        fn = m.group(2)
        for want, label in ((EXPAND_FN, "expand"), (PARSE_FN, "parse")):
            if fn == want:
                costs[label] = int(m.group(1).replace(",", ""))
    if "expand" not in costs:
        raise SystemExit(f"no {EXPAND_FN} in {out}")
    return costs


def in_rounds(what, items, reps, measure):
    """Measures each of `items` once a round for `reps` rounds, so that a change in the
    machine's speed during the measurement falls on all of them alike rather than on the ones
    measured while it lasted. For each item, every quantity `measure` returns, by round."""
    runs = [{} for _ in items]
    for i in range(reps):
        log(f"{what}, round {i + 1} of {reps}")
        for item, r in zip(items, runs):
            for k, v in measure(item).items():
                r.setdefault(k, []).append(v)
    return runs


def summary(runs):
    """Each quantity's median over the rounds that gave it, and its values by round, None
    where a round gave none (as `<quantity>_runs`, for ratios taken round by round)."""
    out = {}
    for k, v in runs.items():
        got = [x for x in v if x is not None]
        if got:
            out[k] = statistics.median(got)
            out[f"{k}_runs"] = v
    return out


def time_pass(rec):
    """One `-Z time-passes` run of `rec`: its expansion and parse seconds, None for a pass it
    did not report."""
    p = replay(rec, (), ["-Ztime-passes"] + STOP_AFTER_EXPANSION,
               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seen = {"expand": None, "parse": None}
    for line in p.stderr.splitlines():
        m = re.match(r"time:\s+([\d.]+);.*\t(\S+)$", line)
        if m and m.group(2) == "macro_expand_crate":
            seen["expand"] = float(m.group(1))
        elif m and m.group(2) == "parse_crate":
            seen["parse"] = float(m.group(1))
    return seen


def time_passes(recs, reps):
    """The seconds of each record's passes, in rounds."""
    return [summary(r) for r in in_rounds("time-passes", recs, reps, time_pass)]


# The clean builds' parallelism: cargo's own default (a job per core), and two jobs.
BUILD_JOBS = {"default": [], "-j 2": ["-j", "2"]}


def clean_build(crate, profile, jobs):
    """CPU and wall seconds of one clean `cargo check` of a consumer of the macro."""
    # The consumer names the macro by path, and cargo compiles path dependencies incrementally,
    # which a user's build of a macro from a registry never is (its build script alone takes
    # twice as long so). Incremental compilation is off here to build it as users do.
    env = dict(os.environ, CARGO_INCREMENTAL="0")
    target = tempfile.mkdtemp(prefix="bench-clean-")
    try:
        tfile = os.path.join(target, "time")
        run(["/usr/bin/time", "-f", "%e %U %S", "-o", tfile, "cargo", "check", "-q"] +
            BUILD_JOBS[jobs] + ["--manifest-path", os.path.join(crate, "Cargo.toml"),
                                "--target-dir", os.path.join(target, "t")] + PROFILES[profile],
            env=env)
        e, u, s = map(float, open(tfile).read().split()[-3:])
        return {"cpu": u + s, "wall": e}
    finally:
        shutil.rmtree(target, ignore_errors=True)


def clean_builds(crates, profile, jobs, reps):
    """Clean builds of each consumer in `crates` (macro -> crate), in rounds: each macro's CPU
    and wall seconds."""
    runs = in_rounds(f"clean builds ({profile}, jobs {jobs})", list(crates.values()), reps,
                     lambda crate: clean_build(crate, profile, jobs))
    return {macro: summary(r) for macro, r in zip(crates, runs)}


# ---- plovis as committed, and the C++ core's own optimisation level

# The crate, and the CMake build of the core's benchmarks.
PLOVIS_FILES = ["Cargo.toml", "build.rs", "buildscript", "src", "cpp", "CMakeLists.txt"]


def plovis_snapshot(rev, dst):
    """The crate's files at git revision `rev` in `dst`, as a workspace of its own; the work
    tree's uncommitted edits stay out of the measurement. An extraction of the same revision is
    kept, so cargo does not rebuild it."""
    stamp = os.path.join(dst, ".bench-rev")
    if os.path.exists(stamp) and open(stamp).read() == rev:
        return dst
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    archive = subprocess.run(["git", "-C", ROOT, "archive", "--format=tar", rev] + PLOVIS_FILES,
                             check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", dst], input=archive, check=True)
    # The archive gives each file its commit's time, which may be older than what cargo built
    # from the snapshot before (of a later revision, say): cargo would keep that build. Files
    # as new as the extraction make it build this one.
    for folder, _, files in os.walk(dst):
        for name in files:
            os.utime(os.path.join(folder, name))
    with open(os.path.join(dst, "Cargo.toml"), "a") as f:
        f.write("\n[workspace]\n")
    with open(stamp, "w") as f:
        f.write(rev)
    return dst


def plovis_copy(rev, level):
    """A snapshot of the plovis crate whose build script compiles the core at `level`."""
    dst = os.path.join(OUT, "plovis-core", f"O{level}")
    if os.path.exists(os.path.join(dst, ".bench-rev")) and open(os.path.join(dst, ".bench-rev")).read() == rev:
        return dst
    plovis_snapshot(rev, dst)
    build = open(os.path.join(dst, "build.rs")).read()
    arg = f'"{level}"' if level in ("s", "z") else level
    patched, count = re.subn(r"\.opt_level(_str)?\([^)]*\)",
                             f".opt_level_str({arg})" if level in ("s", "z") else f".opt_level({arg})",
                             build)
    if count != 1:
        raise SystemExit("build.rs: expected exactly one opt_level call to patch")
    with open(os.path.join(dst, "build.rs"), "w") as f:
        f.write(patched)
    return dst


# ---- report

def fmt_ir(v):
    return f"{v / 1e6:,.1f}M"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"


def median_range(values):
    """The median of `values`, and their smallest and largest."""
    return statistics.median(values), min(values), max(values)


def paired(runs, base):
    """The median of the round-by-round ratios of `runs` to `base`, and their range."""
    return median_range([x / y for x, y in zip(runs, base) if y])


def build_report(builds):
    """The clean-build tables, one per parallelism, and the build targets against syn."""
    # Results written before the builds ran at both parallelisms ran at -j 2 only.
    b = {(x["macro"], x["profile"], x.get("jobs", "-j 2")): x for x in builds}
    lines = ["Clean build of each macro crate with its dependencies (a `cargo check` of a crate "
             "that only depends on it, fresh target directory, incremental compilation off as for "
             "a dependency from a registry). The macros take turns, one build each a round; the "
             "seconds are medians, and \"paired\" is the median of the per-round ratios to syn, "
             "with their range.", ""]
    targets = []
    for jobs in BUILD_JOBS:
        rows = [(m, p) for m, p, j in b if j == jobs]
        if not rows:
            continue
        lines.append("| macro | macros built | jobs | CPU s | ×syn | paired | wall s | ×syn | paired |")
        lines.append("|---|---|---|---:|---:|---:|---:|---:|---:|")
        for mac, p in rows:
            x, sy = b[(mac, p, jobs)], b.get(("synwalk", p, jobs), {})
            cells = []
            for k in ("cpu", "wall"):
                pr = "n/a"
                if sy and x.get(f"{k}_runs") and mac != "synwalk":
                    med, lo, hi = paired(x[f"{k}_runs"], sy[f"{k}_runs"])
                    pr = f"{med:.2f} ({lo:.2f}-{hi:.2f})"
                cells.append(f"{x[k]:.2f} | {ratio(x[k], sy.get(k))} | {pr}")
            lines.append(f"| {mac} | {p} | {jobs} | {cells[0]} | {cells[1]} |")
        lines.append("")
        pl, sy = b.get(("plovis", "default", jobs)), b.get(("synwalk", "default", jobs))
        if pl and sy:
            for k, what in (("cpu", "CPU"), ("wall", "wall")):
                if pl.get(f"{k}_runs") and sy.get(f"{k}_runs"):
                    med, lo, hi = paired(pl[f"{k}_runs"], sy[f"{k}_runs"])
                    verdict = "met" if med < 1 else "NOT met"
                    how = f"paired {med:.2f} x syn ({lo:.2f} to {hi:.2f})"
                else:
                    verdict = "met" if pl[k] < sy[k] else "NOT met"
                    how = "medians only"
                targets.append(f"- {what}, jobs {jobs}: plovis {pl[k]:.2f} s, syn {sy[k]:.2f} s; "
                               f"{how}: {verdict}")
    if targets:
        lines.append("Target: plovis's clean build below syn's, side by side:")
        lines.append("")
        lines += targets
        lines.append("")
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--sizes", default="20x10,200x10")
    ap.add_argument("--reps", type=int, default=5, help="time-passes runs per crate (median)")
    ap.add_argument("--build-reps", type=int, default=3, help="clean builds per macro (median)")
    ap.add_argument("--jobs", type=int, default=6, help="parallel callgrind runs")
    ap.add_argument("--core-levels", default="", help="C++ core levels to sweep, e.g. 0,1,2,3,s")
    ap.add_argument("--macros", default=",".join(MACROS), help="which macros to measure")
    ap.add_argument("--profiles", default=",".join(PROFILES), help="which macro builds to measure")
    ap.add_argument("--rev", default="HEAD", help="git revision of plovis to measure, or 'worktree'")
    ap.add_argument("--skip-builds", action="store_true")
    ap.add_argument("--skip-callgrind", action="store_true")
    ap.add_argument("--reuse-callgrind", action="store_true",
                    help="read the callgrind files a previous run of the same revision left")
    ap.add_argument("--gbench-build", default="",
                    help="CMake build directory for the core's Google Benchmark, built from the "
                         "same plovis sources as the rest")
    ap.add_argument("--json", default=os.path.join(OUT, "results.json"))
    ap.add_argument("--table", default=os.path.join(OUT, "results.md"))
    a = ap.parse_args()
    sizes = [tuple(map(int, s.split("x"))) for s in a.sizes.split(",")]

    macros = {k: v for k, v in MACROS.items() if k in a.macros.split(",")}
    for k in [p for p in PROFILES if p not in a.profiles.split(",")]:
        del PROFILES[k]
    rev = a.rev
    if rev != "worktree":
        rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", a.rev], check=True,
                             capture_output=True, text=True).stdout.strip()
        snapshot = plovis_snapshot(rev, os.path.join(OUT, "plovis-snapshot"))
        if "plovis" in macros:
            macros["plovis"] = snapshot
    for level in filter(None, a.core_levels.split(",")):
        if rev == "worktree":
            raise SystemExit("--core-levels needs a git revision")
        macros[f"plovis-core-O{level}"] = plovis_copy(rev, level)

    # crate records: key -> (record file, size, macro, profile)
    jobs = []
    for size in sizes:
        for variant in ("native", "expanded"):
            crate = generate(size, variant)
            jobs.append((record(crate, "default"), size, variant, "-"))
        for macro, path in macros.items():
            crate = generate(size, "attr", macro, path)
            for profile in PROFILES:
                log(f"building {macro} ({profile}) for {size[0]}x{size[1]}")
                jobs.append((record(crate, profile), size, macro, profile))

    results = {"rows": [], "builds": [], "date": datetime.datetime.now().isoformat(timespec="minutes"),
               "machine": machine(), "plovis": rev}
    cg = {}
    if not a.skip_callgrind:
        log(f"callgrind on {len(jobs)} compilations, {a.jobs} at a time")
        with futures.ThreadPoolExecutor(a.jobs) as pool:
            fut = {pool.submit(callgrind, rec, f"{m}-{s[0]}x{s[1]}.{p}", a.reuse_callgrind): (s, m, p)
                   for rec, s, m, p in jobs}
            # The largest crate's bound once more without incremental compilation, under which
            # the compiler gives the macro's call-site spans no parent to track.
            fut.update({pool.submit(callgrind, rec, f"{m}-{s[0]}x{s[1]}.{p}.noinc", a.reuse_callgrind,
                                    False): (s, m, p + " noinc")
                        for rec, s, m, p in jobs
                        if s == sizes[-1] and p in ("default", "-") and m in BOUND_MACROS})
            for f in futures.as_completed(fut):
                cg[fut[f]] = f.result()
    results["noinc"] = [{"size": f"{s[0]}x{s[1]}", "macro": m, "expand_ir": c.get("expand"),
                         "parse_ir": c.get("parse")}
                        for (s, m, p), c in cg.items() if p.endswith(" noinc")]
    times = time_passes([rec for rec, _, _, _ in jobs], a.reps)
    for (rec, s, m, p), t in zip(jobs, times):
        c = cg.get((s, m, p), {})
        results["rows"].append({"size": f"{s[0]}x{s[1]}", "macro": m, "profile": p,
                                "expand_ir": c.get("expand"), "parse_ir": c.get("parse"),
                                "expand_s": t.get("expand"), "parse_s": t.get("parse"),
                                "expand_s_runs": t.get("expand_runs"),
                                "parse_s_runs": t.get("parse_runs")})
    save(a, results)
    if not a.skip_builds:
        crates = {macro: consumer(macro, path) for macro, path in macros.items()}
        for profile in PROFILES:
            for jobs in BUILD_JOBS:
                for macro, b in clean_builds(crates, profile, jobs, a.build_reps).items():
                    results["builds"].append({"macro": macro, "profile": profile, "jobs": jobs, **b})
                save(a, results)
    if a.gbench_build:
        log("Google Benchmark")
        src = ROOT if rev == "worktree" else snapshot
        cache = os.path.join(a.gbench_build, "CMakeCache.txt")
        # The build directory follows the sources measured; a cache made for others goes, and
        # so does one made for an earlier snapshot: a snapshot's files carry their commit's
        # times, older than the objects built from the one before, which make would keep.
        if os.path.exists(cache) and (src != ROOT or
                                      f"CMAKE_HOME_DIRECTORY:INTERNAL={src}\n" not in open(cache).read()):
            shutil.rmtree(a.gbench_build)
        run(["cmake", "-S", src, "-B", a.gbench_build, "-DCMAKE_BUILD_TYPE=Release",
             "-DPLOVIS_BENCH=ON"], stdout=subprocess.DEVNULL)
        run(["cmake", "--build", a.gbench_build, "--target", "plovis_bench", "-j", "6"],
            stdout=subprocess.DEVNULL)
        p = run([os.path.join(a.gbench_build, "plovis_bench"), "--benchmark_counters_tabular=true"],
                capture_output=True, text=True)
        results["gbench"] = p.stdout
    save(a, results)
    table = report(results, sizes)
    with open(a.table, "w") as f:
        f.write(table)
    print(table)


def save(a, results):
    os.makedirs(os.path.dirname(a.json), exist_ok=True)
    with open(a.json, "w") as f:
        json.dump(results, f, indent=1)


def machine():
    cpu = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    rustc = subprocess.run(["rustc", "--version"], capture_output=True, text=True).stdout.strip()
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, {rustc}"


def expansion_bound(tw, nat, exp, e, p):
    """The extra cost of re-reading the larger expanded code (what the hand-expanded crate costs
    more than the native one in parsing and expansion together, both without macros) and the
    bound on plovis's pass, 1.15 x the token walk plus that: rows keyed by `e` (expansion) and
    `p` (parse)."""
    extra = (exp[e] + exp[p]) - (nat[e] + nat[p])
    return extra, 1.15 * tw[e] + extra


def report(r, sizes):
    rows = {(x["size"], x["macro"], x["profile"]): x for x in r["rows"]}
    lines = [f"Measured {r['date']} on {r['machine']}; plovis at {r.get('plovis', '?')}.", ""]
    lines.append("Macro-expansion pass of the benchmark crate (callgrind instructions, inclusive "
                 "`MacroExpander::expand_crate`; time from `-Z time-passes`, median). Ratios are "
                 "to the token-walk and syn floors built the same way.")
    lines.append("")
    lines.append("| crate | macro | macros built | expansion Ir | ×tokenwalk | ×syn | expansion ms | ×tokenwalk | ×syn | parse Ir |")
    lines.append("|---|---|---|---:|---:|---:|---:|---:|---:|---:|")
    macros = sorted({x["macro"] for x in r["rows"]} - {"native", "expanded"},
                    key=lambda k: list(MACROS).index(k) if k in MACROS else 99)
    for n, m in sizes:
        size = f"{n}x{m}"
        for v in ("native", "expanded"):
            x = rows.get((size, v, "-"))
            if x:
                lines.append(f"| {size} | none ({v}) | - | {fmt_ir(x['expand_ir']) if x['expand_ir'] else 'n/a'} | | | "
                             f"{x['expand_s'] * 1e3:.1f} | | | {fmt_ir(x['parse_ir']) if x['parse_ir'] else 'n/a'} |")
        for p in PROFILES:
            tw = rows.get((size, "tokenwalk", p), {})
            sy = rows.get((size, "synwalk", p), {})
            for mac in macros:
                x = rows.get((size, mac, p))
                if not x:
                    continue
                ir = x["expand_ir"]
                lines.append(
                    f"| {size} | {mac} | {p} | {fmt_ir(ir) if ir else 'n/a'} | {ratio(ir, tw.get('expand_ir'))} | "
                    f"{ratio(ir, sy.get('expand_ir'))} | {x['expand_s'] * 1e3:.1f} | "
                    f"{ratio(x['expand_s'], tw.get('expand_s'))} | {ratio(x['expand_s'], sy.get('expand_s'))} | "
                    f"{fmt_ir(x['parse_ir']) if x['parse_ir'] else 'n/a'} |")
    lines.append("")
    # Targets on the largest crate, default build.
    big = f"{sizes[-1][0]}x{sizes[-1][1]}"
    pl, tw, sy = (rows.get((big, k, "default")) for k in ("plovis", "tokenwalk", "synwalk"))
    nat, exp = rows.get((big, "native", "-")), rows.get((big, "expanded", "-"))
    if pl and tw and sy and nat and exp:
        lines.append(f"Targets on {big}, macros built by default:")
        lines.append("")
        for unit, key in (("instructions", "ir"), ("seconds", "s")):
            e, p = f"expand_{key}", f"parse_{key}"
            if not all(x.get(e) is not None and x.get(p) is not None for x in (pl, tw, sy, nat, exp)):
                continue
            extra, bound = expansion_bound(tw, nat, exp, e, p)
            show = fmt_ir if key == "ir" else (lambda v: f"{v * 1e3:.1f} ms")
            of_bound, of_syn = pl[e] / bound, pl[e] / sy[e]
            paired_bound = paired_syn = ""
            if key == "s" and all(x.get(f"{e}_runs") and x.get(f"{p}_runs") for x in (pl, tw, sy, nat, exp)):
                # Seconds move with the machine: the ratios of each round, whose runs came one
                # after another, decide, and the medians' ratios are shown beside them.
                rounds = zip(pl[f"{e}_runs"], tw[f"{e}_runs"], sy[f"{e}_runs"], nat[f"{e}_runs"],
                             nat[f"{p}_runs"], exp[f"{e}_runs"], exp[f"{p}_runs"])
                to_bound, to_syn = [], []
                for pl_r, tw_r, sy_r, nat_e, nat_p, exp_e, exp_p in rounds:
                    if None in (pl_r, tw_r, sy_r, nat_e, nat_p, exp_e, exp_p):
                        continue
                    to_bound.append(pl_r / (1.15 * tw_r + (exp_e + exp_p) - (nat_e + nat_p)))
                    to_syn.append(pl_r / sy_r)
                if to_bound:
                    of_bound, lo, hi = median_range(to_bound)
                    paired_bound = f"; paired, round by round, {of_bound:.2f} ({lo:.2f} to {hi:.2f})"
                    of_syn, lo, hi = median_range(to_syn)
                    paired_syn = f"; paired, round by round, {of_syn:.2f} x syn ({lo:.2f} to {hi:.2f})"
            lines.append(f"- {unit}: plovis {show(pl[e])} <= 1.15 x tokenwalk {show(tw[e])} + extra {show(extra)} = "
                         f"{show(bound)}: {'met' if of_bound <= 1 else 'NOT met'} ({pl[e] / bound:.2f} of the bound"
                         f"{paired_bound})")
            lines.append(f"- {unit}: plovis {show(pl[e])} <= 0.45 x syn {show(sy[e])} = {show(0.45 * sy[e])}: "
                         f"{'met' if of_syn <= 0.45 else 'NOT met'} ({pl[e] / sy[e]:.2f} x syn{paired_syn})")
        ni = {x["macro"]: x for x in r.get("noinc", []) if x["size"] == big}
        if all(ni.get(k, {}).get("expand_ir") and ni.get(k, {}).get("parse_ir") for k in BOUND_MACROS):
            pl_n, tw_n = ni["plovis"]["expand_ir"], ni["tokenwalk"]["expand_ir"]
            extra, bound = expansion_bound(ni["tokenwalk"], ni["native"], ni["expanded"], "expand_ir",
                                           "parse_ir")
            lines.append(f"- instructions, incremental compilation off (the compiler then tracks no parent "
                         f"of the call-site spans the macro's own tokens carry): plovis {fmt_ir(pl_n)} <= "
                         f"1.15 x tokenwalk {fmt_ir(tw_n)} + extra {fmt_ir(extra)} = {fmt_ir(bound)}: "
                         f"{'met' if pl_n <= bound else 'NOT met'} ({pl_n / bound:.2f} of the bound)")
        lines.append("")
    if r["builds"]:
        lines += build_report(r["builds"])
    if r.get("gbench"):
        lines.append("Core throughput (Google Benchmark, build-bench, Release):")
        lines.append("")
        lines.append("```")
        lines.append(r["gbench"].rstrip())
        lines.append("```")
        lines.append("")
    return "\n".join(lines)


if __name__ == "__main__":
    main()
