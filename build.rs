// Compiles the C++ expander core (every .cpp under cpp/src) into one static library that the
// proc-macro shim links. A user needs nothing but a C++17 compiler.
//
// The compiler is run directly rather than through a build-dependency: a proc macro's build
// script and its dependencies are built before anything else in every clean build of every
// user, and a crate to find the compiler costs more than the three commands it would run. The
// compiler is `$CXX` (or `$CXX_<target>`), else `c++`, or `cl.exe` for MSVC targets; extra flags
// come from `$CXXFLAGS`; the archiver is `$AR`, else `ar`, or `lib.exe` for MSVC.
//
// The core is compiled as a few unity ("jumbo") translation units, each #including a run of the
// core's files, rather than file by file: a unit pays for the headers its files share once. The
// core's files are written to be included together (no clashing internal names, no macros left
// defined); the CMake build still compiles them one by one.

use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command};

const CORE_DIR: &str = "cpp/src";
const LIBRARY: &str = "plovis_core";

// Measured on 2026-12-24 with g++ 12 on the uniform-tree core (the whole of cpp/src at 9163a01,
// a shared 15-core machine, so +-15 %): the core as one unit takes 5.45 s at -O1, 3.70 s at -Og,
// 4.17 s at -O0 and 9.02 s at -O2; as two units 3.06 s each at -O1. Two units cost 0.7 CPU
// seconds more than one but use cargo's second job, which is free at the default -j and at
// -j 2 (nothing else is left to build by then), and save 2.4 s of wall time. A unit's cost is
// mostly what its files share, so more units only add CPU time. (The typed tree of before took
// 17 s a unit.) Measured again at 102ab70, in compiler instructions with the flags below: one
// unit 14.17G, two 15.54G; the 9 % is not worth the second job's wall time. And at 16d79d1,
// with the lighter headers: one unit 13.89G, two 7.25G and 7.66G (7.3 % more in all, the larger
// unit 55 % of one).
const UNITS: usize = 2;

// Fixed rather than taken from the cargo profile: the expander runs inside every compilation of
// a user's crate, debug builds included. The core's own work on the 200x10 benchmark crate
// (bench/; callgrind on plovis-expand, the calls of the C ABI entry, at 9163a01) is 571M
// instructions at -O1, 913M at -Og, 4,770M at -O0 and 515M at -O2: -Og would save a third of
// the core's compile time for 1.6 times the work in every expansion, -O2 saves a tenth of the
// work for 1.7 times the compile time. Mixing them does no better (measured the same day, with
// the changes since 9163a01): the first unit (the expander and part of the parser) at -Og
// compiles in 1.96 s instead of 3.15 s, and the core's work grows from 377M to 437M.
const GNU_OPT: &str = "-O1";
const MSVC_OPT: &str = "/O1";

// GCC only: -O1 passes that cost the compile more than they give the expansion. Measured on
// 2026-12-24 with g++ 12 (callgrind instruction counts of the compiler on the two units, and of
// rustc's expansion of the 20x10 benchmark crate): these first sixteen and the one below cut the
// compile's work by 17.5 % (18.84G to 15.54G instructions) and add 0.35 % to the expansion
// (171.9M to 172.5M).
// Also turning off the loop optimiser would save 2.7 % more for a third more expansion cost;
// the dominator pass, loop header copying, branch probabilities, block reordering and
// scalar replacement of aggregates each pay for themselves. Measured again on 2026-12-31,
// on the two units of the lean core: points-to analysis costs 5.0 % of the compile (15.11G to
// 14.36G instructions) for 0.1 % of the core's work on the 200x10 crate (300.2M to 300.4M);
// of twelve other -O1 passes measured then (bench/RESULTS.md), none saves more than 0.7 % of
// the compile without costing the expansion more than that.
const GCC_PASSES_OFF: &[&str] = &[
    "-fno-tree-fre",
    "-fno-tree-ccp",
    "-fno-tree-bit-ccp",
    "-fno-tree-copy-prop",
    "-fno-if-conversion",
    "-fno-if-conversion2",
    "-fno-ssa-phiopt",
    "-fno-tree-sink",
    "-fno-tree-dse",
    "-fno-dse",
    "-fno-move-loop-invariants",
    "-fno-forward-propagate",
    "-fno-cprop-registers",
    "-fno-combine-stack-adjustments",
    "-fno-compare-elim",
    "-fno-auto-inc-dec",
    "-fno-tree-pta",
];

// The same for a pass that GCC 12 added: an older GCC refuses a flag it does not know. The
// other flags here are all older than GCC 8.
const GCC_12_PASSES_OFF: &[&str] = &["-fno-move-loop-stores"];
const GCC_12: u32 = 12;

// GCC only: -O2 passes that pay for themselves at -O1. Measured on 2026-12-24 with g++ 12, as
// above, the core's work on the 200x10 crate (plovis-expand under callgrind) went from 342.6M
// to 331.9M instructions (-3.1 %) for 0.4 % more compile work: strict aliasing -3.1M, store
// merging -3.5M, CSE across jumps -4.0M, sibling calls -0.7M, caller-saves -0.4M. The -O2
// passes left out cost far more to compile: expensive-optimizations -3.8M for +14 %, GCSE
// -2.4M for +11 %, VRP -2.0M for +6 %; the rest gave nothing.
const GCC_PASSES_ON: &[&str] = &[
    "-fstrict-aliasing",
    "-fstore-merging",
    "-fcse-follow-jumps",
    "-foptimize-sibling-calls",
    "-fcaller-saves",
];

fn main() {
    // Cargo rescans a directory given here recursively, so new and edited sources both count.
    println!("cargo:rerun-if-changed={CORE_DIR}");
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["PLOVIS_INJECT_FAULTS", "CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let manifest_dir = PathBuf::from(env_var("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env_var("OUT_DIR"));
    let target = env_var("TARGET").into_string().unwrap_or_default();
    let core_dir = manifest_dir.join(CORE_DIR);

    let sources = cpp_sources(&core_dir);
    assert!(
        !sources.is_empty(),
        "no C++ sources found under {}",
        core_dir.display()
    );
    let units = write_units(&sources, UNITS, &out_dir);

    let toolchain = Toolchain::for_target(&target);
    let objects = compile_all(&toolchain, &units, &core_dir);
    let library = toolchain.archive(&objects, &out_dir);
    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    if let Some(runtime) = cxx_runtime(&target) {
        println!("cargo:rustc-link-lib={runtime}");
    }
    assert!(library.exists(), "{} was not made", library.display());
}

fn env_var(name: &str) -> OsString {
    env::var_os(name).unwrap_or_else(|| panic!("cargo did not set {name}"))
}

/// The C++ compiler and archiver for the target, and how to call them.
struct Toolchain {
    compiler: OsString,
    archiver: OsString,
    msvc: bool,
    // GCC itself, not clang or another compiler that takes GNU-style flags: its major version
    // (0 when it does not tell).
    gcc: Option<u32>,
    // The target asks for the static C runtime (`-C target-feature=+crt-static`): MSVC objects
    // must then be compiled against it too.
    static_crt: bool,
    // An ELF target on Linux, where calls into the C and C++ runtime can skip the PLT.
    linux: bool,
    extra_flags: Vec<String>,
}

impl Toolchain {
    fn for_target(target: &str) -> Toolchain {
        let msvc = target.contains("msvc");
        let underscored = target.replace('-', "_");
        let compiler = [
            format!("CXX_{target}"),
            format!("CXX_{underscored}"),
            "CXX".into(),
        ]
        .iter()
        .find_map(|name| env::var_os(name).filter(|v| !v.is_empty()))
        .unwrap_or_else(|| if msvc { "cl.exe" } else { "c++" }.into());
        let archiver = env::var_os("AR")
            .filter(|v| !v.is_empty())
            .unwrap_or_else(|| if msvc { "lib.exe" } else { "ar" }.into());
        let extra_flags = env::var("CXXFLAGS")
            .map(|flags| flags.split_whitespace().map(String::from).collect())
            .unwrap_or_default();
        let static_crt = env::var("CARGO_CFG_TARGET_FEATURE")
            .map(|features| features.split(',').any(|f| f == "crt-static"))
            .unwrap_or(false);
        let gcc = if msvc { None } else { gcc_version(&compiler) };
        Toolchain {
            compiler,
            archiver,
            msvc,
            gcc,
            static_crt,
            linux: target.contains("linux"),
            extra_flags,
        }
    }

    /// The command that compiles `source` into `object`.
    fn compile_command(&self, source: &Path, object: &Path, include: &Path) -> Command {
        let mut cmd = Command::new(&self.compiler);
        if self.msvc {
            cmd.args(["/nologo", "/std:c++17", "/EHsc", MSVC_OPT, "/W0"]);
            cmd.arg(if self.static_crt { "/MT" } else { "/MD" });
            cmd.arg(format!("/I{}", include.display()));
            if fault_injection() {
                cmd.arg("/DPLOVIS_FAULT_INJECTION");
            }
            cmd.args(&self.extra_flags);
            cmd.arg("/c")
                .arg(source)
                .arg(format!("/Fo{}", object.display()));
        } else {
            // Users cannot act on the core's warnings (`-w`); the core's own CMake build shows
            // them. Position-independent code, since the proc macro is a shared library, and
            // hidden symbols, since nothing outside it calls into the core but the shim: the
            // compiler may then assume no other definition replaces a function of the core
            // (1.5M of the 200x10 crate's 1,574M expansion instructions, 2026-12-31).
            cmd.args(["-std=c++17", GNU_OPT, "-fPIC", "-w", "-fvisibility=hidden"]);
            if self.linux {
                // The core calls memcpy, memcmp and the allocator through the GOT directly
                // rather than through a PLT stub each time (0.9M of the 200x10 crate's 1,565M
                // expansion instructions, 2026-12-31).
                cmd.arg("-fno-plt");
            }
            if let Some(major) = self.gcc {
                cmd.args(GCC_PASSES_OFF).args(GCC_PASSES_ON);
                if major >= GCC_12 {
                    cmd.args(GCC_12_PASSES_OFF);
                }
            }
            cmd.arg("-I").arg(include);
            if fault_injection() {
                cmd.arg("-DPLOVIS_FAULT_INJECTION");
            }
            cmd.args(&self.extra_flags);
            cmd.arg("-c").arg(source).arg("-o").arg(object);
        }
        cmd
    }

    /// Archives `objects` into the static library; returns its path.
    fn archive(&self, objects: &[PathBuf], out_dir: &Path) -> PathBuf {
        let library = out_dir.join(if self.msvc {
            format!("{LIBRARY}.lib")
        } else {
            format!("lib{LIBRARY}.a")
        });
        // An archive is only ever added to: start from nothing so no stale member stays.
        let _ = fs::remove_file(&library);
        let mut cmd = Command::new(&self.archiver);
        if self.msvc {
            cmd.arg("/nologo")
                .arg(format!("/OUT:{}", library.display()));
        } else {
            cmd.arg("crs").arg(&library);
        }
        cmd.args(objects);
        run(cmd, "archive the C++ core");
        library
    }
}

/// GCC's major version when `compiler` is GCC, by what it says of itself: clang also answers
/// to `c++` and takes GNU-style flags, but not GCC's pass flags. A compiler that cannot say
/// gets none of them.
fn gcc_version(compiler: &OsString) -> Option<u32> {
    let says = |flag: &str| {
        let out = Command::new(compiler)
            .arg(flag)
            .env("LC_ALL", "C")
            .output()
            .ok()?;
        out.status
            .success()
            .then(|| String::from_utf8_lossy(&out.stdout).into_owned())
    };
    let text = says("--version")?;
    if text.contains("clang") || !text.contains("Free Software Foundation") {
        return None;
    }
    // "12" from GCC 7 on, "6.3.0" before.
    let version = says("-dumpversion").unwrap_or_default();
    let major = version.trim().split('.').next().unwrap_or("");
    Some(major.parse().unwrap_or(0))
}

/// Tests only (tests/faults.rs): identifiers that make the core throw, to show that a fault
/// inside it reaches the user as a compile error.
fn fault_injection() -> bool {
    env::var_os("PLOVIS_INJECT_FAULTS").is_some()
}

/// Compiles every unit, as many at once as cargo allows this build script (`NUM_JOBS`).
fn compile_all(tool: &Toolchain, units: &[PathBuf], include: &Path) -> Vec<PathBuf> {
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|unit| unit.with_extension(if tool.msvc { "obj" } else { "o" }))
        .collect();
    let mut running: Vec<(Child, String)> = Vec::new();
    for (unit, object) in units.iter().zip(&objects) {
        if running.len() >= jobs {
            let (child, what) = running.remove(0);
            wait(child, &what);
        }
        let mut cmd = tool.compile_command(unit, object, include);
        let what = format!("compile {}", unit.display());
        let child = cmd
            .spawn()
            .unwrap_or_else(|e| no_compiler(&tool.compiler, &e));
        running.push((child, what));
    }
    for (child, what) in running {
        wait(child, &what);
    }
    objects
}

fn no_compiler(compiler: &OsString, error: &std::io::Error) -> ! {
    panic!(
        "plovis needs a C++17 compiler to build its expander, and `{}` could not be run ({error}). \
         Install one (g++ or clang++; MSVC's cl.exe from a developer prompt on Windows), or name \
         it in the CXX environment variable.",
        compiler.to_string_lossy()
    )
}

fn wait(mut child: Child, what: &str) {
    let status = child
        .wait()
        .unwrap_or_else(|e| panic!("could not {what}: {e}"));
    assert!(
        status.success(),
        "could not {what}: the compiler exited with {status}"
    );
}

fn run(mut cmd: Command, what: &str) {
    let status = cmd
        .status()
        .unwrap_or_else(|e| panic!("could not {what}: cannot run {:?}: {e}", cmd.get_program()));
    assert!(
        status.success(),
        "could not {what}: {:?} exited with {status}",
        cmd.get_program()
    );
}

/// The C++ standard library to link, as the platform's compiler driver would.
fn cxx_runtime(target: &str) -> Option<&'static str> {
    if target.contains("msvc") {
        None
    } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
        Some("c++")
    } else if target.contains("android") {
        Some("c++_shared")
    } else {
        Some("stdc++")
    }
}

/// Splits `sources` (sorted) into `count` runs of consecutive files of about equal size and
/// writes one unity source per run to `out_dir`; returns their paths, the largest first so
/// that it starts first when they are compiled in parallel.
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
