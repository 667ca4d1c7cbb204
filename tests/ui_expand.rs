// trybuild cases of expansions: programs that must compile and run (their `main` asserts what
// the expanded code does), and code that must be rejected with the compiler's message in the
// `.stderr` beside it (`TRYBUILD=overwrite` rewrites those).

/// `lifetime` fragments reach the attribute inside invisible groups.
#[test]
fn lifetime_fragment() {
    trybuild::TestCases::new().pass("tests/ui_expand/fragment_lifetime.rs");
}

/// The futures of the bare attribute are required to be `Send`.
#[test]
fn send_is_enforced() {
    trybuild::TestCases::new().compile_fail("tests/ui_expand/send_required.rs");
}
