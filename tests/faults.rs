// A fault inside the expander must reach the user as one compile error, never as a crashed or
// panicking compiler. This test needs the core built with its fault-injection hook, which
// `PLOVIS_INJECT_FAULTS=1` at build time turns on; scripts/test.sh runs it that way, in a
// target directory of its own. In an ordinary build it only says it was skipped.

#[test]
fn an_exception_inside_the_core_is_a_compile_error() {
    if option_env!("PLOVIS_INJECT_FAULTS").is_none() {
        println!("skipped: build with PLOVIS_INJECT_FAULTS=1 to inject faults");
        return;
    }
    trybuild::TestCases::new().compile_fail("tests/faults/*.rs");
}
