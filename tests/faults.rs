// A fault inside the expander must reach the user as one compile error, never as a crashed or
// panicking compiler. This test needs the core built with its fault-injection hook, which
// `PLOVIS_INJECT_FAULTS=1` at build time turns on; scripts/test.sh runs it that way, in a
// target directory of its own:
//
//   PLOVIS_INJECT_FAULTS=1 cargo test --test faults --target-dir target/faults -- --include-ignored

#[test]
#[ignore = "needs the core built with PLOVIS_INJECT_FAULTS=1; scripts/test.sh runs it"]
fn an_exception_inside_the_core_is_a_compile_error() {
    assert!(
        option_env!("PLOVIS_INJECT_FAULTS").is_some(),
        "build with PLOVIS_INJECT_FAULTS=1 to inject faults"
    );
    trybuild::TestCases::new().compile_fail("tests/faults/*.rs");
}
