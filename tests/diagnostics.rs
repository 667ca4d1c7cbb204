// Compile-fail tests (trybuild) of the mistakes users make under #[plovis], each with the
// compiler's expected output beside it (tests/diagnostics/*.stderr), and the same programs
// written with the compiler's native `async fn` in traits (tests/diagnostics/native/), whose
// output is recorded too so the two can be compared: tests/diagnostics/README.md has the
// table. TRYBUILD=overwrite rewrites the .stderr files from the current output.

use std::collections::BTreeMap;
use std::fs;
use std::path::Path;

/// Mistakes in code under the attribute: the errors point at the user's tokens.
#[test]
fn mistakes() {
    trybuild::TestCases::new().compile_fail("tests/diagnostics/*.rs");
}

/// Code that must compile, such as the `Send` mistakes' code under `#[plovis(?Send)]`.
#[test]
fn accepted() {
    trybuild::TestCases::new().pass("tests/diagnostics/pass/*.rs");
}

/// The same mistakes with native `async fn` in traits, recorded for comparison; and in
/// native/pass/, the programs that the attribute refuses but native `async fn` accepts.
#[test]
fn native() {
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/diagnostics/native/*.rs");
    t.pass("tests/diagnostics/native/pass/*.rs");
}

/// Cases whose recorded output puts a `^` marker (a primary span, or a note's) under a
/// `#[plovis]` line, or suggests a change to that line, with the reason. Everything else must
/// point at the user's own tokens. A fixed case must leave this list, so that it stays the
/// list of what is still open.
const AT_ATTRIBUTE: &[(&str, &str)] = &[(
    "wrong_item.stderr",
    "an inherent impl is refused as a whole, at the attribute, by design",
)];

/// Reads the recorded outputs (which `mistakes` holds the compiler to) and lists the files in
/// which a `^` marker, or a suggestion's `+` marker, stands under a snippet line holding
/// `#[plovis`, or a suggestion removes such a line (`16 - #[plovis]`).
#[test]
fn nothing_at_the_attribute() {
    let mut found = BTreeMap::new();
    for entry in fs::read_dir(Path::new("tests/diagnostics")).unwrap() {
        let path = entry.unwrap().path();
        if path.extension().and_then(|e| e.to_str()) != Some("stderr") {
            continue;
        }
        let text = fs::read_to_string(&path).unwrap();
        let lines: Vec<&str> = text.lines().collect();
        let mut hits: Vec<String> = lines
            .windows(2)
            .filter(|w| source_text(w[0]).is_some_and(|s| s.trim_start().starts_with("#[plovis")))
            .filter(|w| marker_text(w[1]).is_some_and(|m| m.contains('^') || m.contains('+')))
            .map(|w| format!("{}\n{}", w[0], w[1]))
            .collect();
        hits.extend(
            lines
                .iter()
                .filter(|l| removed_text(l).is_some_and(|s| s.trim_start().starts_with("#[plovis")))
                .map(|l| l.to_string()),
        );
        if !hits.is_empty() {
            let name = path.file_name().unwrap().to_string_lossy().into_owned();
            found.insert(name, hits);
        }
    }
    let known: BTreeMap<&str, &str> = AT_ATTRIBUTE.iter().copied().collect();
    let mut problems = Vec::new();
    for (name, hits) in &found {
        if !known.contains_key(name.as_str()) {
            problems.push(format!(
                "{name} points at the attribute:\n{}",
                hits.join("\n")
            ));
        }
    }
    for name in known.keys() {
        if !found.contains_key(*name) {
            problems.push(format!(
                "{name} no longer points at the attribute: drop it from the list"
            ));
        }
    }
    assert!(problems.is_empty(), "{}", problems.join("\n\n"));
}

/// The source text of a snippet line such as `16 | #[plovis]`.
fn source_text(line: &str) -> Option<&str> {
    let (number, text) = line.split_once(" | ")?;
    let number = number.trim();
    (!number.is_empty() && number.bytes().all(|b| b.is_ascii_digit())).then_some(text)
}

/// The removed text of a suggestion line such as `16 - #[plovis]`.
fn removed_text(line: &str) -> Option<&str> {
    let (number, text) = line.split_once(" - ")?;
    let number = number.trim();
    (!number.is_empty() && number.bytes().all(|b| b.is_ascii_digit())).then_some(text)
}

/// The marker text of a line such as `   | ^^^^ expected ...`.
fn marker_text(line: &str) -> Option<&str> {
    let (gutter, text) = line.split_once(" | ")?;
    gutter.trim().is_empty().then_some(text)
}
