// The rendered documentation of a trait under #[plovis] (tests/doc_page): `cargo doc` builds
// it, and the pages' text must show each rewritten method as its user wrote it, with its
// `Send`-ness, as a paragraph after the method's own docs; nothing on a `#[doc(hidden)]`
// method, and no doctest made of it.

use std::path::{Path, PathBuf};
use std::process::Command;

fn cargo(args: &[&str], target: &Path) -> String {
    let manifest = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/doc_page/Cargo.toml");
    let output = Command::new(env!("CARGO"))
        .args(args)
        .arg("--manifest-path")
        .arg(&manifest)
        .env("CARGO_TARGET_DIR", target)
        .env_remove("RUSTFLAGS")
        .env_remove("RUSTDOCFLAGS")
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8_lossy(&output.stdout).into_owned();
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        output.status.success(),
        "cargo {args:?} failed:\n{stdout}\n{stderr}"
    );
    stdout
}

/// A page's text: tags dropped, entities decoded, white space collapsed.
fn page_text(html: &str) -> String {
    let mut text = String::new();
    let mut in_tag = false;
    for ch in html.chars() {
        match ch {
            '<' => in_tag = true,
            '>' if in_tag => {
                in_tag = false;
                text.push(' ');
            }
            _ if !in_tag => text.push(ch),
            _ => {}
        }
    }
    let text = text
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&quot;", "\"")
        .replace("&#39;", "'")
        .replace("&amp;", "&");
    text.split_whitespace().collect::<Vec<_>>().join(" ")
}

fn target_dir() -> PathBuf {
    Path::new(env!("CARGO_TARGET_TMPDIR")).join("doc_page")
}

#[test]
fn rendered_methods_show_their_written_signature() {
    let target = target_dir();
    cargo(&["doc", "--quiet"], &target);
    let page = |name: &str| {
        let html = std::fs::read_to_string(target.join("doc/doc_page").join(name)).unwrap();
        (page_text(&html), html)
    };
    let (store, store_html) = page("trait.Store.html");
    // After the method's own paragraphs; the code spans render as text between the tags.
    for expected in [
        "Returns None when there is no such key. This method is written async fn get(&self, \
         key: &str) -> Option<String> ; its future is Send .",
        "Stores value under key . This method is written async fn put(&mut self, key: String, \
         value: String) ; its future is not Send .",
        "This method is written async fn undocumented(&self) ; its future is Send .",
    ] {
        assert!(
            store.contains(expected),
            "`{expected}` not in the trait's page:\n{store}"
        );
    }
    assert!(!store.contains("fn internal"), "{store}");
    // One paragraph of its own, with inline code only.
    assert!(
        store_html.contains("<p>This method is written <code>async fn get("),
        "{store_html}"
    );
    assert!(
        !store_html.contains("example-wrap"),
        "a code block on the page:\n{store_html}"
    );

    // The impl method with docs of its own has the note after them; the undocumented one shows
    // the trait method's docs, note included, and no second note.
    let (memory, _) = page("struct.Memory.html");
    assert!(
        memory.contains("Always empty. This method is written async fn get(&self, key: &str)"),
        "{memory}"
    );
    assert_eq!(
        memory.matches("async fn undocumented(&self)").count(),
        1,
        "{memory}"
    );
}

#[test]
fn the_note_makes_no_doctest() {
    let out = cargo(
        &["test", "--doc"],
        &Path::new(env!("CARGO_TARGET_TMPDIR")).join("doc_page_doctest"),
    );
    assert!(out.contains("running 0 tests"), "{out}");
}
