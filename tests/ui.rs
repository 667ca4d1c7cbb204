// Compile-fail tests (trybuild): what the compiler reports for code under #[plovis]. Each
// tests/ui/*.rs has its expected output beside it in a .stderr file; TRYBUILD=overwrite
// rewrites those from the current output.

/// Errors in the user's own code point at the user's tokens, through the expansion.
#[test]
fn spans_survive() {
    trybuild::TestCases::new().compile_fail("tests/ui/span_*.rs");
}

/// Every argument other than none or `?Send` gives one error at the attribute.
#[test]
fn rejected_arguments() {
    trybuild::TestCases::new().compile_fail("tests/ui/args_*.rs");
}

/// Items other than a trait or a trait impl, and malformed ones, give one error at the token
/// that does not fit.
#[test]
fn rejected_items() {
    trybuild::TestCases::new().compile_fail("tests/ui/item_*.rs");
}

/// On a method inside the trait or impl, only `?Send`, at that method's attribute; a trait and
/// an impl that disagree on a method's `?Send` are the compiler's type mismatch.
#[test]
fn method_arguments() {
    trybuild::TestCases::new().compile_fail("tests/ui/method_*.rs");
}
