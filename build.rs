// Compiles the C++ expander core (every .cpp under cpp/src) into one static library that the
// proc-macro shim links. A user needs nothing but a C++17 compiler: `cc` finds it and the
// matching C++ runtime for the target.
//
// The core is compiled as a few unity ("jumbo") translation units, each #including a run of the
// core's files, rather than file by file: most of a file's compile time goes to the syntax
// tree's templates that every file instantiates again, and a unit instantiates them once. The
// core's files are written to be included together (no clashing internal names, no macros left
// defined); the CMake build still compiles them one by one.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};

const CORE_DIR: &str = "cpp/src";

// Measured on 2026-12-22 with g++ 12 on a shared machine (load 5 to 12, so +-10 %): clean
// `cargo check -j 2` of a crate depending only on plovis, fresh target directory, CPU = user +
// system of the whole process tree, best of two unless said:
//   file by file (40 units)  156 to 183 CPU s, 80 to 93 s wall (three runs)
//   1 unit                    35 CPU s, 34 s wall
//   2 units                   40 CPU s, 21 s wall   (each unit 17 s at -O1)
//   3 units                   41 CPU s, 25 s wall
//   2 units at -O2            50 CPU s, 27 s wall
// One unit is cheapest, but nothing else runs beside it; two units use cargo's second job and
// cut the wall time by a third for 5 CPU seconds. A unit's cost is mostly what its files share,
// so more units only add CPU time. Measured again later that day, once the syntax tree used the
// core's own variant and optional (util/variant.h, util/optional.h): 2 units 25.5 CPU s, 14.7 s
// wall (median of three, beside 8.2 CPU s and 6.1 s for syn + quote + proc-macro2); 1 unit
// 0.83 times the CPU and 1.36 times the wall of 2 units. -O0 would save only a third of the
// core's compile time and makes its work 2.3 times as long.
const UNITS: usize = 2;

fn main() {
    // Cargo rescans a directory given here recursively, so new and edited sources both count.
    println!("cargo:rerun-if-changed={CORE_DIR}");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=PLOVIS_INJECT_FAULTS");

    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let core_dir = manifest_dir.join(CORE_DIR);

    let sources = cpp_sources(&core_dir);
    assert!(
        !sources.is_empty(),
        "no C++ sources found under {}",
        core_dir.display()
    );
    let units = write_units(&sources, UNITS, &out_dir);

    let mut build = cc::Build::new();
    // Tests only (tests/faults.rs): identifiers that make the core throw, to show that a fault
    // inside it reaches the user as a compile error.
    if std::env::var_os("PLOVIS_INJECT_FAULTS").is_some() {
        build.define("PLOVIS_FAULT_INJECTION", None);
    }
    build
        .cpp(true)
        .flag_if_supported("-std=c++17")
        .flag_if_supported("/std:c++17")
        .include(&core_dir)
        // Users cannot act on the core's warnings; the core's own CMake build shows them.
        .warnings(false)
        // Fixed rather than taken from the cargo profile: the expander runs inside every
        // compilation of a user's crate, debug builds included. On the 200x10 benchmark crate
        // (bench/) the core's own work under callgrind (the plovis_expand calls of
        // plovis-expand) is 1,849M instructions at -O1 in two units and 1,742M at -O2, 6 %
        // less for 25 % more build CPU (above); file by file it was 1,827M at -O1. Earlier
        // sweeps: -O0 expands 3x slower, -Os and -O3 gain nothing.
        .opt_level(1)
        // Debug info for the core would double its build time and helps no user.
        .debug(false)
        .files(&units)
        .compile("plovis_core");
}

/// Splits `sources` (sorted) into `count` runs of consecutive files of about equal size and
/// writes one unity source per run to `out_dir`; returns their paths, the largest first so
/// that it starts first when cc compiles them in parallel.
fn write_units(sources: &[PathBuf], count: usize, out_dir: &Path) -> Vec<PathBuf> {
    let sizes: Vec<u64> = sources
        .iter()
        .map(|s| {
            fs::metadata(s)
                .unwrap_or_else(|e| panic!("cannot read {}: {e}", s.display()))
                .len()
        })
        .collect();
    let total: u64 = sizes.iter().sum();
    let count = count.clamp(1, sources.len());

    // A file goes to the next run once the runs so far, with half of it, pass their share.
    let mut runs: Vec<(u64, Vec<&Path>)> = vec![(0, Vec::new())];
    let mut done: u64 = 0;
    for (source, &size) in sources.iter().zip(&sizes) {
        let cut = total * runs.len() as u64 / count as u64;
        if runs.len() < count && !runs.last().unwrap().1.is_empty() && 2 * done + size > 2 * cut {
            runs.push((0, Vec::new()));
        }
        let run = runs.last_mut().unwrap();
        run.0 += size;
        run.1.push(source);
        done += size;
    }

    let mut units: Vec<(u64, PathBuf)> = Vec::new();
    for (i, (size, files)) in runs.iter().enumerate() {
        let mut text =
            String::from("// Generated by plovis's build.rs: one unit of the C++ core.\n");
        for file in files {
            writeln!(text, "#include \"{}\"", include_path(file)).unwrap();
        }
        let unit = out_dir.join(format!("plovis_core_unit{i}.cpp"));
        // Left alone when unchanged, so its timestamp says when its contents last changed.
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text)
                .unwrap_or_else(|e| panic!("cannot write {}: {e}", unit.display()));
        }
        units.push((*size, unit));
    }
    units.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(&b.1)));
    units.into_iter().map(|(_, unit)| unit).collect()
}

/// `path` as the text of an #include: forward slashes, which every compiler accepts on Windows
/// too, and nothing the directive cannot carry.
fn include_path(path: &Path) -> String {
    let text = path
        .to_str()
        .unwrap_or_else(|| panic!("not UTF-8: {}", path.display()));
    assert!(!text.contains(['"', '\n', '\r']), "cannot #include {text}");
    text.replace('\\', "/")
}

/// Every `.cpp` file below `root`, in a stable order so rebuilds produce the same archive.
fn cpp_sources(root: &Path) -> Vec<PathBuf> {
    let mut found = Vec::new();
    let mut pending = vec![root.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries =
            fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
        for entry in entries {
            let path = entry
                .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
                .path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().is_some_and(|ext| ext == "cpp") {
                found.push(path);
            }
        }
    }
    found.sort();
    found
}
