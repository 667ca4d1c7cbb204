// Compiles the C++ expander core (every .cpp under cpp/src) into one static library that the
// proc-macro shim links. A user needs nothing but a C++17 compiler.
//
// The `cc` crate finds and runs the compiler as for every other crate with C or C++ inside:
// `CXX`, `CXX_<target>`, `HOST_CXX`, a launcher in `CXX` ("ccache g++"), `CXXFLAGS`, `AR`,
// MSVC's tools without a developer prompt. The compiles themselves run in the job slots of
// cargo's jobserver (buildscript/jobs.rs), so that they take their turn with the rest of the
// build: `cc` does that with its `parallel` feature, but through the `jobserver` and `libc`
// crates, which put 0.43 s before the core's compile starts in a clean build of a crate that
// uses plovis alone (of 2.51 s, cargo --timings, 2027-01-04).
//
// The core is compiled as a few unity ("jumbo") translation units, each #including a run of the
// core's files, rather than file by file: a unit pays for the headers its files share once. The
// core's files are written to be included together (no clashing internal names, no macros left
// defined); the CMake build still compiles them one by one.
//
// Of a C++ runtime the core uses only operator new/delete and the exception runtime, which
// every one provides under the same names. The macro takes them from the runtime's static
// support library (libsupc++, or libc++ with libc++abi) on Linux, where the compiler has one
// that links into a shared object, so that it loads no shared C++ library into the compiler
// (a one-method crate's expansion: 3.5M instructions instead of 6.3M, 2027-01-04); elsewhere
// it links the platform's C++ library as usual.
// `CXXSTDLIB` names another one, or none when empty.

use std::env;
use std::fmt::Write as _;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

#[path = "buildscript/jobs.rs"]
mod jobs;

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
const OPT_LEVEL: u32 = 1;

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

// What `cc` reads from the environment, each also as `NAME_<target>` and `HOST_NAME` (or
// `TARGET_NAME` when cross-compiling): a change to any of them must rebuild the core. Newer
// versions of `cc` declare them too; 1.0.73, Debian's, does not.
const CC_VARIABLES: &[&str] = &["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"];
const CC_PLAIN_VARIABLES: &[&str] = &["CRATE_CC_NO_DEFAULTS", "CROSS_COMPILE", "RUSTC_WRAPPER"];

fn main() {
    // Cargo rescans a directory given here recursively, so new and edited sources both count.
    println!("cargo:rerun-if-changed={CORE_DIR}");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=buildscript");
    println!("cargo:rerun-if-env-changed=PLOVIS_INJECT_FAULTS");
    let target = env_var("TARGET");
    let host = env_var("HOST");
    for name in CC_VARIABLES {
        for form in variable_forms(name, &target, &host) {
            println!("cargo:rerun-if-env-changed={form}");
        }
    }
    for name in CC_PLAIN_VARIABLES {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let manifest_dir = PathBuf::from(env_var("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env_var("OUT_DIR"));
    let core_dir = manifest_dir.join(CORE_DIR);

    let sources = cpp_sources(&core_dir);
    assert!(
        !sources.is_empty(),
        "no C++ sources found under {}",
        core_dir.display()
    );
    let units = write_units(&sources, &core_dir, UNITS, &out_dir);

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .opt_level(OPT_LEVEL)
        // Neither the profile's debug info nor cc's warnings: users cannot act on the core's
        // warnings (its own CMake build shows them), and debug info only slows the compile.
        .debug(false)
        .warnings(false)
        // The runtime is linked below.
        .cpp_link_stdlib(None)
        // The core calls memcpy, memcmp and the allocator through the GOT directly rather than
        // through a PLT stub each time (0.9M of the 200x10 crate's 1,565M expansion
        // instructions, 2026-12-31); ELF only.
        .use_plt(false)
        .include(&core_dir);
    if env::var_os("PLOVIS_INJECT_FAULTS").is_some() {
        // Tests only (tests/faults.rs): identifiers that make the core throw, to show that a
        // fault inside it reaches the user as a compile error.
        build.define("PLOVIS_FAULT_INJECTION", None);
    }
    let compiler = build
        .try_get_compiler()
        .unwrap_or_else(|e| no_compiler(&target, &e.to_string()));
    let probe = if compiler.is_like_msvc() {
        check_runs(&compiler, &target);
        // /utf-8: the core's sources are UTF-8, whatever the code page of the machine.
        for flag in ["/std:c++17", "/EHsc", "/W0", "/utf-8"] {
            build.flag(flag);
        }
        None
    } else {
        let probe = Probe::run(&compiler, &target, &out_dir);
        // Hidden symbols, since nothing outside the macro calls into the core but the shim:
        // the compiler may then assume no other definition replaces a function of the core
        // (1.5M of the 200x10 crate's 1,574M expansion instructions, 2026-12-31).
        for flag in ["-std=c++17", "-w", "-fvisibility=hidden"] {
            build.flag(flag);
        }
        if let Some(major) = probe.gcc {
            for flag in GCC_PASSES_OFF.iter().chain(GCC_PASSES_ON) {
                build.flag(flag);
            }
            if major >= GCC_12 {
                for flag in GCC_12_PASSES_OFF {
                    build.flag(flag);
                }
            }
        }
        Some(probe)
    };
    let compiler = build
        .try_get_compiler()
        .unwrap_or_else(|e| no_compiler(&target, &e.to_string()));
    let objects = compile_units(&compiler, &units, &target);
    for object in &objects {
        build.object(object);
    }
    // Archives the objects and tells cargo to link the archive.
    build
        .try_compile(LIBRARY)
        .unwrap_or_else(|e| panic!("plovis could not build its C++ core: {e}"));
    link_runtime(
        &compiler,
        probe.as_ref(),
        &objects,
        &out_dir,
        &target,
        &host,
    );
}

/// Compiles each unit into an object beside it; returns the objects.
fn compile_units(compiler: &cc::Tool, units: &[PathBuf], target: &str) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = units.iter().map(|u| u.with_extension("o")).collect();
    let commands = units
        .iter()
        .zip(&objects)
        .map(|(unit, object)| {
            let mut cmd = compiler.to_command();
            if compiler.is_like_msvc() {
                cmd.arg(format!("-Fo{}", object.display()));
            } else {
                cmd.arg("-o").arg(object);
            }
            cmd.arg("-c").arg(unit);
            println!("running: {cmd:?}");
            cmd
        })
        .collect::<Vec<Command>>();
    for (unit, status) in units.iter().zip(jobs::run_all(commands)) {
        match status {
            Ok(status) if status.success() => {}
            Ok(status) => panic!(
                "plovis could not compile its C++ core ({}): the compiler exited with {status}",
                unit.display()
            ),
            Err(e) if e.kind() == std::io::ErrorKind::NotFound => {
                no_compiler(target, &format!("`{}`: {e}", compiler.path().display()))
            }
            Err(e) => panic!(
                "plovis could not compile its C++ core ({}): {e}",
                unit.display()
            ),
        }
    }
    objects
}

fn env_var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| panic!("cargo did not set {name}"))
}

/// The names under which `cc` looks `name` up, most specific first.
fn variable_forms(name: &str, target: &str, host: &str) -> [String; 4] {
    let kind = if target == host { "HOST" } else { "TARGET" };
    [
        format!("{name}_{target}"),
        format!("{name}_{}", target.replace('-', "_")),
        format!("{kind}_{name}"),
        name.to_string(),
    ]
}

/// The first of `name`'s forms that is set, as `cc` reads it.
fn cc_variable(name: &str, target: &str, host: &str) -> Option<String> {
    variable_forms(name, target, host)
        .iter()
        .find_map(|form| env::var(form).ok())
}

fn no_compiler(target: &str, why: &str) -> ! {
    let install = if target.contains("windows-msvc") {
        "On Windows, install Visual Studio's C++ build tools (the \"Desktop development with \
         C++\" workload of Visual Studio or of the Build Tools for Visual Studio, which Rust's \
         MSVC toolchain needs for linking anyway); no developer prompt is needed."
    } else if target.contains("windows") {
        "On Windows with the GNU toolchain, install MinGW-w64's g++ (MSYS2: `pacman -S \
         mingw-w64-ucrt-x86_64-gcc`) and put it on PATH."
    } else if target.contains("apple") {
        "On macOS, install the command line tools: `xcode-select --install`."
    } else {
        "Install g++ or clang++ (Debian, Ubuntu: `apt install g++`; Fedora: `dnf install \
         gcc-c++`; Alpine: `apk add g++`)."
    };
    panic!(
        "plovis needs a C++17 compiler to build its expander, and none could be run ({why}). \
         {install} Or name one in the CXX environment variable."
    )
}

/// Fails with the install hint when the compiler cannot be started at all.
fn check_runs(compiler: &cc::Tool, target: &str) {
    let started = compiler
        .to_command()
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status();
    if let Err(e) = started {
        no_compiler(target, &format!("`{}`: {e}", compiler.path().display()));
    }
}

/// What the compiler says of itself when it preprocesses a file that includes a C++ standard
/// header, with every flag the core will be compiled with: which compiler (GCC gets its pass
/// flags, clang and others do not) and which C++ library its headers belong to.
struct Probe {
    // GCC itself, not clang or another compiler that defines __GNUC__ too: its major version.
    gcc: Option<u32>,
    library: Library,
}

#[derive(Clone, Copy, PartialEq)]
enum Library {
    Libstdcxx,
    Libcxx,
    Other,
}

impl Probe {
    fn run(compiler: &cc::Tool, target: &str, out_dir: &Path) -> Probe {
        let source = out_dir.join("plovis_probe.cpp");
        fs::write(&source, "#include <cstddef>\n")
            .unwrap_or_else(|e| panic!("cannot write {}: {e}", source.display()));
        let output = compiler
            .to_command()
            .args(["-E", "-dM"])
            .arg(&source)
            .stdin(Stdio::null())
            .output()
            .unwrap_or_else(|e| {
                no_compiler(target, &format!("`{}`: {e}", compiler.path().display()))
            });
        assert!(
            output.status.success(),
            "plovis needs a C++17 compiler to build its expander, and `{}` could not \
             preprocess a file that includes <cstddef> ({}):\n{}",
            compiler.path().display(),
            output.status,
            String::from_utf8_lossy(&output.stderr)
        );
        Probe::read(&String::from_utf8_lossy(&output.stdout))
    }

    /// Reads `#define NAME VALUE` lines.
    fn read(defines: &str) -> Probe {
        let value = |name: &str| {
            defines.lines().find_map(|line| {
                let rest = line.strip_prefix("#define ")?.strip_prefix(name)?;
                (rest.is_empty() || rest.starts_with(' ')).then(|| rest.trim())
            })
        };
        let other_compiler = [
            "__clang__",
            "__INTEL_COMPILER",
            "__INTEL_LLVM_COMPILER",
            "__NVCOMPILER",
        ]
        .iter()
        .any(|name| value(name).is_some());
        let gcc = match value("__GNUC__") {
            Some(major) if !other_compiler => Some(major.parse().unwrap_or(0)),
            _ => None,
        };
        let library = if value("_LIBCPP_VERSION").is_some() {
            Library::Libcxx
        } else if value("__GLIBCXX__").is_some() {
            Library::Libstdcxx
        } else {
            Library::Other
        };
        Probe { gcc, library }
    }
}

/// Links what the core needs of a C++ runtime: see the top of this file.
fn link_runtime(
    compiler: &cc::Tool,
    probe: Option<&Probe>,
    objects: &[PathBuf],
    out_dir: &Path,
    target: &str,
    host: &str,
) {
    if let Some(named) = cc_variable("CXXSTDLIB", target, host) {
        if !named.is_empty() {
            println!("cargo:rustc-link-lib={named}");
        }
        return;
    }
    // MSVC's objects name their runtime themselves.
    let Some(probe) = probe else { return };
    let support: &[&str] = match probe.library {
        Library::Libstdcxx => &["supc++"],
        // libc++ defines operator new and delete, libc++abi the exception runtime.
        Library::Libcxx => &["c++", "c++abi"],
        Library::Other => &[],
    };
    let archives: Option<Vec<PathBuf>> = support
        .iter()
        .map(|name| static_archive(compiler, name))
        .collect();
    match archives {
        Some(archives)
            if !archives.is_empty()
                && target.contains("linux")
                && links_into_shared_object(compiler, objects, &archives, out_dir) =>
        {
            for (name, archive) in support.iter().zip(&archives) {
                let dir = archive.parent().expect("an archive's path has a directory");
                println!("cargo:rustc-link-search=native={}", dir.display());
                println!("cargo:rustc-link-lib=static={name}");
            }
        }
        _ => println!(
            "cargo:rustc-link-lib={}",
            shared_runtime(target, probe.library)
        ),
    }
}

/// Whether the core's objects and the runtime's archives link into a shared object, as the
/// proc macro is one: an archive built without position-independent code does not (Debian's
/// do). Symbols that only the final link provides are left unresolved here.
fn links_into_shared_object(
    compiler: &cc::Tool,
    objects: &[PathBuf],
    archives: &[PathBuf],
    out_dir: &Path,
) -> bool {
    compiler
        .to_command()
        .arg("-shared")
        .arg("-o")
        .arg(out_dir.join("plovis_runtime_check.so"))
        .args(objects)
        .args(archives)
        .args(["-nodefaultlibs", "-Wl,--unresolved-symbols=ignore-all"])
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null())
        .status()
        .is_ok_and(|status| status.success())
}

/// The static archive `lib<name>.a` where the compiler's own driver would find it: it prints
/// the bare name when it has none.
fn static_archive(compiler: &cc::Tool, name: &str) -> Option<PathBuf> {
    let output = compiler
        .to_command()
        .arg(format!("-print-file-name=lib{name}.a"))
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output()
        .ok()?;
    let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
    (output.status.success() && path.is_absolute() && path.is_file()).then_some(path)
}

/// The shared C++ library to link when there is no static support library, as the platform's
/// compiler driver would.
fn shared_runtime(target: &str, library: Library) -> &'static str {
    if target.contains("android") {
        "c++_shared"
    } else if library == Library::Libcxx
        || target.contains("apple")
        || target.contains("freebsd")
        || target.contains("openbsd")
    {
        "c++"
    } else {
        "stdc++"
    }
}

/// Splits `sources` (sorted) into `count` runs of consecutive files of about equal size and
/// writes one unity source per run to `out_dir`; returns their paths, the largest first so
/// that it starts first when they are compiled in parallel.
fn write_units(sources: &[PathBuf], core_dir: &Path, count: usize, out_dir: &Path) -> Vec<PathBuf> {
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
            writeln!(text, "#include \"{}\"", include_path(file, core_dir)).unwrap();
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

/// `path` as the text of an #include, relative to the core's directory (an include directory
/// of every unit), so that a unit holds none of the characters of where the crate lies: forward
/// slashes, which every compiler accepts on Windows too, and nothing the directive cannot carry.
fn include_path(path: &Path, core_dir: &Path) -> String {
    let relative = path.strip_prefix(core_dir).unwrap_or(path);
    let text = relative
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
