#!/usr/bin/env python3
"""What plovis adds to the clean build of a realistic project (see bench/project.sh).

The project is a binary using tokio (`rt-multi-thread`, `macros`) and serde (`derive`) with one
trait and its impl, in three variants: the trait under `#[plovis]`, under the syn + quote floor
macro (floors/synwalk, which parses, walks and prints the item), and with no macro (the
language's own `async fn`). plovis comes as users get it: packed by `cargo package` and taken,
like every other crate, from a local directory registry. Each round builds every variant once
in every setup, from a fresh target directory, in an order that turns with the round; the table
gives the medians and, for each macro, the median of its round-by-round differences to the
variant without a macro (and their range), in wall and CPU seconds (user + system of the whole
tree of processes).
"""

import argparse
import datetime
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import tempfile

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH)
OUT = os.path.join(BENCH, "out", "project")
DEBIAN_REGISTRY = "/usr/share/cargo/registry"

VARIANTS = ["none", "syn", "plovis"]
NAMES = {"plovis": "plovis", "plovis-before": "plovis before", "syn": "syn floor"}
DEPENDENCY = {
    "none": "",
    "syn": 'plovis = { package = "floor-synwalk", version = "0.0.0" }\n',
    "plovis": 'plovis = "0.1"\n',
}

MAIN = """use serde::{Deserialize, Serialize};

#[derive(Serialize, Deserialize, Debug, Clone, PartialEq)]
pub struct Entry {
    pub key: u32,
    pub value: String,
}

ATTR
trait Store {
    async fn get(&self, key: u32) -> Option<Entry>;
    async fn put(&mut self, entry: Entry) -> bool;
}

struct Memory(Vec<Entry>);

ATTR
impl Store for Memory {
    async fn get(&self, key: u32) -> Option<Entry> {
        self.0.iter().find(|e| e.key == key).cloned()
    }

    async fn put(&mut self, entry: Entry) -> bool {
        let fresh = self.get(entry.key).await.is_none();
        self.0.push(entry);
        fresh
    }
}

#[tokio::main]
async fn main() {
    let mut store = Memory(Vec::new());
    let found = tokio::spawn(async move {
        store.put(Entry { key: 1, value: "one".into() }).await;
        store.get(1).await
    });
    println!("{:?}", found.await.unwrap());
}
"""

# name -> (cargo arguments, CPUs to pin to or None)
SETUPS = {
    "dev, default jobs": ([], None),
    "release, -j 2": (["--release", "-j", "2"], None),
    "dev, -j 2 on 2 CPUs": (["-j", "2"], 2),
    "release, -j 2 on 2 CPUs": (["--release", "-j", "2"], 2),
}


def log(msg):
    print(f"project: {msg}", file=sys.stderr, flush=True)


def run(cmd, **kw):
    kw.setdefault("check", True)
    return subprocess.run(cmd, **kw)


def registry(name, plovis_src):
    """A directory registry of Debian's crates, plovis from `plovis_src` as `cargo package`
    packs it, and the syn floor."""
    reg = os.path.join(OUT, f"registry-{name}")
    shutil.rmtree(reg, ignore_errors=True)
    os.makedirs(reg)
    for entry in os.listdir(DEBIAN_REGISTRY):
        os.symlink(os.path.join(DEBIAN_REGISTRY, entry), os.path.join(reg, entry))
    pkg = os.path.join(OUT, f"package-{name}")
    shutil.rmtree(pkg, ignore_errors=True)
    run(["cargo", "package", "--no-verify", "--allow-dirty", "--quiet", "--target-dir", pkg],
        cwd=plovis_src)
    crate, = glob.glob(os.path.join(pkg, "package", "plovis-*.crate"))
    with tarfile.open(crate) as t:
        t.extractall(reg)
    unpacked = os.path.join(reg, os.path.basename(crate)[:-len(".crate")])
    floor = os.path.join(reg, "floor-synwalk-0.0.0")
    shutil.copytree(os.path.join(BENCH, "floors", "synwalk"), floor)
    for crate_dir in (unpacked, floor):
        with open(os.path.join(crate_dir, ".cargo-checksum.json"), "w") as f:
            json.dump({"files": {}, "package": None}, f)
    return reg


def snapshot(rev):
    """The repository at `rev`, for packing plovis as it was then (inside the repository, so
    that cargo finds its .cargo/config.toml)."""
    dst = os.path.join(OUT, f"src-{rev}")
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    archive = run(["git", "-C", ROOT, "archive", "--format=tar", rev], capture_output=True).stdout
    run(["tar", "-x", "-C", dst], input=archive)
    with open(os.path.join(dst, "Cargo.toml"), "a") as f:
        f.write("\n[workspace]\n")
    return dst


def project(variant, reg):
    """The project's variant, with cargo's sources pointed at `reg`."""
    out = os.path.join(OUT, f"app-{variant}")
    macro = "plovis" if variant.startswith("plovis") else variant
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "src"))
    os.makedirs(os.path.join(out, ".cargo"))
    with open(os.path.join(out, "Cargo.toml"), "w") as f:
        f.write(f"""[package]
name = "app-{variant}"
version = "0.1.0"
edition = "2021"
publish = false

[dependencies]
tokio = {{ version = "1", features = ["rt-multi-thread", "macros"] }}
serde = {{ version = "1", features = ["derive"] }}
{DEPENDENCY[macro]}
[workspace]
""")
    with open(os.path.join(out, ".cargo", "config.toml"), "w") as f:
        f.write(f"""[source.crates-io]
replace-with = "bench-registry"

[source.bench-registry]
directory = "{reg}"

[net]
offline = true
""")
    attr = "" if macro == "none" else "#[plovis::plovis]"
    with open(os.path.join(out, "src", "main.rs"), "w") as f:
        f.write(MAIN.replace("ATTR\n", f"{attr}\n" if attr else ""))
    run(["cargo", "generate-lockfile", "--quiet"], cwd=out)
    return out


def pinned_cpus(count):
    """The last `count` CPUs this process may run on."""
    cpus = sorted(os.sched_getaffinity(0))
    return ",".join(map(str, cpus[-count:]))


def clean_build(app, setup):
    args, cpus = SETUPS[setup]
    target = tempfile.mkdtemp(prefix="bench-project-")
    try:
        tfile = os.path.join(target, "time")
        cmd = ["cargo", "build", "-q"] + args + ["--target-dir", os.path.join(target, "t")]
        if cpus:
            cmd = ["taskset", "-c", pinned_cpus(cpus)] + cmd
        run(["/usr/bin/time", "-f", "%e %U %S", "-o", tfile] + cmd, cwd=app)
        e, u, s = map(float, open(tfile).read().split()[-3:])
        return {"wall": e, "cpu": u + s}
    finally:
        shutil.rmtree(target, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--setups", default=";".join(SETUPS),
                    help="which setups, by name, separated by semicolons")
    ap.add_argument("--before", default="",
                    help="also plovis at this git revision, as the variant plovis-before")
    ap.add_argument("--json", default=os.path.join(OUT, "results.json"))
    ap.add_argument("--table", default=os.path.join(OUT, "results.md"))
    a = ap.parse_args()
    setups = [s for s in SETUPS if s in a.setups.split(";")]
    if not setups:
        raise SystemExit(f"project: no such setup; there are: {'; '.join(SETUPS)}")
    if not os.path.isdir(DEBIAN_REGISTRY):
        raise SystemExit("project: needs Debian's crate sources in " + DEBIAN_REGISTRY)
    reg = registry("now", ROOT)
    variants = list(VARIANTS)
    apps = {v: project(v, reg) for v in variants}
    if a.before:
        before = run(["git", "-C", ROOT, "rev-parse", "--short", a.before], capture_output=True,
                     text=True).stdout.strip()
        variants.append("plovis-before")
        apps["plovis-before"] = project("plovis-before", registry("before", snapshot(before)))
    runs = {(s, v): [] for s in setups for v in variants}
    for r in range(a.rounds):
        for s in setups:
            order = variants[r % len(variants):] + variants[:r % len(variants)]
            log(f"round {r + 1} of {a.rounds}: {s}, {' '.join(order)}")
            for v in order:
                runs[(s, v)].append(clean_build(apps[v], s))
    rev = run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True,
              text=True).stdout.strip()
    if a.before:
        rev += f", plovis-before at {before}"
    results = {"date": datetime.datetime.now().isoformat(timespec="minutes"), "plovis": rev,
               "cpus": os.cpu_count(), "load": os.getloadavg(),
               "runs": [{"setup": s, "variant": v, "builds": b} for (s, v), b in runs.items()]}
    os.makedirs(os.path.dirname(a.json), exist_ok=True)
    with open(a.json, "w") as f:
        json.dump(results, f, indent=1)
    table = report(results)
    with open(a.table, "w") as f:
        f.write(table)
    print(table)


def report(r):
    runs = {(x["setup"], x["variant"]): x["builds"] for x in r["runs"]}
    setups = list(dict.fromkeys(x["setup"] for x in r["runs"]))
    macros = [v for v in ("plovis", "plovis-before", "syn") if (setups[0], v) in runs]
    lines = [f"Measured {r['date']}, plovis at {r['plovis']}, {r['cpus']} CPUs, load average "
             f"{r['load'][0]:.1f} at the end; {len(runs[(setups[0], 'none')])} rounds.", "",
             "| build | no macro: wall s, CPU s | " +
             " | ".join(f"{NAMES[v]} adds: wall, CPU" for v in macros) + " |",
             "|---|---|" + "---|" * len(macros)]
    for s in setups:
        base = runs[(s, "none")]
        cells = [f"{med(base, 'wall'):.2f}, {med(base, 'cpu'):.2f}"]
        for v in macros:
            cells.append(f"{diff(runs[(s, v)], base, 'wall')}, {diff(runs[(s, v)], base, 'cpu')} CPU")
        lines.append(f"| {s} | " + " | ".join(cells) + " |")
    lines.append("")
    lines.append("Differences are medians of the round-by-round differences to the build without "
                 "a macro, their range in brackets.")
    return "\n".join(lines) + "\n"


def med(builds, key):
    return statistics.median(b[key] for b in builds)


def diff(builds, base, key):
    d = [b[key] - c[key] for b, c in zip(builds, base)]
    return f"{statistics.median(d):+.2f} s ({min(d):+.2f} to {max(d):+.2f})"


if __name__ == "__main__":
    main()
