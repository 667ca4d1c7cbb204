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
pub trait Store {
    async fn get(&self, key: u32) -> Option<Entry>;
    async fn put(&mut self, entry: Entry) -> bool;
}

pub struct Memory(Vec<Entry>);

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


def registry():
    """A directory registry of Debian's crates, plovis as `cargo package` packs it and the syn
    floor."""
    reg = os.path.join(OUT, "registry")
    shutil.rmtree(reg, ignore_errors=True)
    os.makedirs(reg)
    for entry in os.listdir(DEBIAN_REGISTRY):
        os.symlink(os.path.join(DEBIAN_REGISTRY, entry), os.path.join(reg, entry))
    pkg = os.path.join(OUT, "package")
    shutil.rmtree(pkg, ignore_errors=True)
    run(["cargo", "package", "--no-verify", "--allow-dirty", "--quiet", "--target-dir", pkg],
        cwd=ROOT)
    crate, = glob.glob(os.path.join(pkg, "package", "plovis-*.crate"))
    with tarfile.open(crate) as t:
        t.extractall(reg)
    unpacked = os.path.join(reg, os.path.basename(crate)[:-len(".crate")])
    shutil.copytree(os.path.join(BENCH, "floors", "synwalk"), os.path.join(reg, "floor-synwalk-0.0.0"))
    for crate_dir in (unpacked, os.path.join(reg, "floor-synwalk-0.0.0")):
        with open(os.path.join(crate_dir, ".cargo-checksum.json"), "w") as f:
            json.dump({"files": {}, "package": None}, f)
    return reg


def project(variant, reg):
    """The project's variant, with cargo's sources pointed at `reg`."""
    out = os.path.join(OUT, f"app-{variant}")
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
{DEPENDENCY[variant]}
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
    attr = "" if variant == "none" else "#[plovis::plovis]"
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
    ap.add_argument("--json", default=os.path.join(OUT, "results.json"))
    ap.add_argument("--table", default=os.path.join(OUT, "results.md"))
    a = ap.parse_args()
    setups = [s for s in SETUPS if s in a.setups.split(";")]
    if not setups:
        raise SystemExit(f"project: no such setup; there are: {'; '.join(SETUPS)}")
    if not os.path.isdir(DEBIAN_REGISTRY):
        raise SystemExit("project: needs Debian's crate sources in " + DEBIAN_REGISTRY)
    reg = registry()
    apps = {v: project(v, reg) for v in VARIANTS}
    runs = {(s, v): [] for s in setups for v in VARIANTS}
    for r in range(a.rounds):
        for s in setups:
            order = VARIANTS[r % len(VARIANTS):] + VARIANTS[:r % len(VARIANTS)]
            log(f"round {r + 1} of {a.rounds}: {s}, {' '.join(order)}")
            for v in order:
                runs[(s, v)].append(clean_build(apps[v], s))
    rev = run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], capture_output=True,
              text=True).stdout.strip()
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
    lines = [f"Measured {r['date']}, plovis at {r['plovis']}, {r['cpus']} CPUs, load average "
             f"{r['load'][0]:.1f} at the end; {len(runs[(setups[0], 'none')])} rounds.", "",
             "| build | no macro: wall s, CPU s | plovis adds: wall, CPU | syn floor adds: wall, CPU |",
             "|---|---|---|---|"]
    for s in setups:
        base = runs[(s, "none")]
        cells = [f"{med(base, 'wall'):.2f}, {med(base, 'cpu'):.2f}"]
        for v in ("plovis", "syn"):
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
