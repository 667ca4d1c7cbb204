// Impl-Trait associated types need the unstable `impl_trait_in_assoc_type` feature, so their
// cases live in the separate crate tests/nightly, which this test builds and runs with
// `cargo +nightly` (its `main` asserts the results). Without a nightly toolchain it says so
// and passes.

use std::path::Path;
use std::process::Command;

#[test]
fn impl_trait_associated_types_on_nightly() {
    let root = env!("CARGO_MANIFEST_DIR");
    let probe = Command::new("cargo")
        .args(["+nightly", "--version"])
        .current_dir(root)
        .output();
    if !matches!(&probe, Ok(out) if out.status.success()) {
        println!("skipped: no nightly toolchain (`cargo +nightly --version` failed)");
        return;
    }

    let output = Command::new("cargo")
        .args([
            "+nightly",
            "run",
            "--quiet",
            "--manifest-path",
            "tests/nightly/Cargo.toml",
        ])
        // Run from the project root so that its cargo configuration (crate sources) applies.
        .current_dir(root)
        .env(
            "CARGO_TARGET_DIR",
            Path::new(env!("CARGO_TARGET_TMPDIR")).join("nightly"),
        )
        // Whatever this test's own toolchain left in the environment must not reach nightly.
        .env_remove("RUSTUP_TOOLCHAIN")
        .env_remove("RUSTC")
        .env_remove("RUSTC_WRAPPER")
        .env_remove("RUSTC_WORKSPACE_WRAPPER")
        .output()
        .expect("cargo could not be started");
    let stdout = String::from_utf8_lossy(&output.stdout);
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        output.status.success(),
        "the nightly crate failed:\n{stdout}\n{stderr}"
    );
    assert!(
        stdout.contains("impl-Trait associated types: ok"),
        "unexpected output:\n{stdout}"
    );
}
