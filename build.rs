// Compiles the C++ expander core (every .cpp under cpp/src) into one static library that the
// proc-macro shim links. A user needs nothing but a C++17 compiler: `cc` finds it and the
// matching C++ runtime for the target.

use std::fs;
use std::path::{Path, PathBuf};

const CORE_DIR: &str = "cpp/src";

fn main() {
    // Cargo rescans a directory given here recursively, so new and edited sources both count.
    println!("cargo:rerun-if-changed={CORE_DIR}");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=PLOVIS_INJECT_FAULTS");

    let sources = cpp_sources(Path::new(CORE_DIR));
    assert!(!sources.is_empty(), "no C++ sources found under {CORE_DIR}");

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
        .include(CORE_DIR)
        // Users cannot act on the core's warnings; the core's own CMake build shows them.
        .warnings(false)
        // Fixed rather than taken from the cargo profile: the expander runs inside every
        // compilation of a user's crate, debug builds included. Measured on the 200x10
        // benchmark crate (bench/): -O1 builds in 150 CPU s against 199 at -O2 and expands
        // within 3 % of it; -O0 expands 3x slower, -Os and -O3 gain nothing.
        .opt_level(1)
        // Debug info for the core would double its build time and helps no user.
        .debug(false)
        .files(&sources)
        .compile("plovis_core");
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
