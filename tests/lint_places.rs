// Where lints about a method land: clippy (pedantic, with the low thresholds of
// tests/lint_places/clippy.toml) runs over tests/lint_places/with_plovis.rs and over the same
// file without its `#[plovis]` lines, which is the program with native `async fn` in traits,
// line for line. Every lint must land at the same line and column with the same message in
// both, so none moves to the attribute, none is lost and none is added. Needs `cargo clippy`,
// as scripts/lint-check.sh does.

use std::collections::BTreeSet;
use std::fs;
use std::path::Path;
use std::process::Command;

/// `(line, column, message)` of each lint reported in `src/{file}`.
type Places = BTreeSet<(u32, u32, String)>;

fn places(output: &str, file: &str) -> Places {
    let prefix = format!("src/{file}:");
    let mut out = Places::new();
    for line in output.lines() {
        let Some(rest) = line.strip_prefix(&prefix) else {
            continue;
        };
        let mut parts = rest.splitn(3, ':');
        let (Some(l), Some(c), Some(message)) = (parts.next(), parts.next(), parts.next()) else {
            continue;
        };
        out.insert((
            l.parse().unwrap(),
            c.parse().unwrap(),
            normalised(message.trim()),
        ));
    }
    out
}

/// clippy counts the lines of a native `async fn` with its signature and closing brace, and
/// those of a rewritten one, a plain function, without: the counts differ by two.
fn normalised(message: &str) -> String {
    match message.find("too many lines (") {
        Some(at) => message[..at + "too many lines".len()].to_string(),
        None => message.to_string(),
    }
}

#[test]
fn lints_land_where_they_land_natively() {
    if !Command::new(env!("CARGO"))
        .args(["clippy", "-V"])
        .output()
        .is_ok_and(|o| o.status.success())
    {
        panic!("cargo clippy is not installed");
    }
    let fixture = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/lint_places");
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("lint_places");
    fs::create_dir_all(dir.join("src")).unwrap();
    let plovis_dir = env!("CARGO_MANIFEST_DIR").replace('\\', "/");
    fs::write(
        dir.join("Cargo.toml"),
        format!(
            "[package]\nname = \"lint_places\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n\
             [dependencies]\nplovis = {{ path = \"{plovis_dir}\" }}\n\n[workspace]\n"
        ),
    )
    .unwrap();
    fs::copy(fixture.join("clippy.toml"), dir.join("clippy.toml")).unwrap();
    fs::write(
        dir.join("src/lib.rs"),
        "#![warn(clippy::pedantic)]\n#![allow(async_fn_in_trait)]\npub mod native;\npub mod with_plovis;\n",
    )
    .unwrap();
    let source = fs::read_to_string(fixture.join("with_plovis.rs")).unwrap();
    let native: String = source
        .lines()
        .map(|l| {
            if l.trim() == "#[plovis]" || l == "use plovis::plovis;" {
                ""
            } else {
                l
            }
        })
        .map(|l| format!("{l}\n"))
        .collect();
    assert_ne!(native, source);
    fs::write(dir.join("src/with_plovis.rs"), &source).unwrap();
    fs::write(dir.join("src/native.rs"), native).unwrap();

    let output = Command::new(env!("CARGO"))
        .args(["clippy", "--quiet", "--message-format=short"])
        .current_dir(&dir)
        .env("CARGO_TARGET_DIR", dir.join("target"))
        .env_remove("RUSTFLAGS")
        .output()
        .expect("cargo clippy runs");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(output.status.success(), "cargo clippy failed:\n{stderr}");
    let native = places(&stderr, "native.rs");
    let plovis = places(&stderr, "with_plovis.rs");
    // The fixture meets lints of both kinds, so an empty comparison cannot pass.
    for expected in [
        "too many lines",
        "too many arguments",
        "unused variable",
        "never used",
    ] {
        assert!(
            native.iter().any(|p| p.2.contains(expected)),
            "no `{expected}`:\n{stderr}"
        );
    }
    let missing: Vec<_> = native.difference(&plovis).collect();
    let added: Vec<_> = plovis.difference(&native).collect();
    assert!(
        missing.is_empty() && added.is_empty(),
        "natively only: {missing:#?}\nunder #[plovis] only: {added:#?}\n{stderr}"
    );
}
