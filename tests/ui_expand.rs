// trybuild cases of expansions: programs that must compile and run (their `main` asserts what
// the expanded code does), and code that must be rejected with the compiler's message in the
// `.stderr` beside it (`TRYBUILD=overwrite` rewrites those).

/// `macro_rules!` fragments that reach the attribute inside invisible groups.
#[test]
#[ignore = "the attribute rejects `vis` and `lifetime` fragments (invisible groups)"]
fn fragments_in_invisible_groups() {
    trybuild::TestCases::new().pass("tests/ui_expand/fragment_*.rs");
}

/// The futures of the bare attribute are required to be `Send`.
#[test]
fn send_is_enforced() {
    trybuild::TestCases::new().compile_fail("tests/ui_expand/send_required.rs");
}
