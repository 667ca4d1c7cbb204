// Native `async fn` in traits: ../../pass/allowed_unused_argument.rs without the attribute
// compiles, since the argument's `#[allow]` applies.
#![deny(unused_variables, unfulfilled_lint_expectations)]

trait Log {
    async fn log(&self, level: u8);
    async fn log_to(&self, level: u8, target: u8);
    async fn log_owned(&self, level: String, target: String);
}

struct Stdout;

impl Log for Stdout {
    async fn log(&self, #[allow(unused_variables)] level: u8) {}
    // The same levels behind `cfg_attr`, with an expectation that the unused argument fulfils.
    async fn log_to(
        &self,
        #[cfg_attr(all(), allow(unused_variables))] level: u8,
        #[cfg_attr(all(), expect(unused_variables))] target: u8,
    ) {
    }
    // Arguments with drop glue, which the body binds again: the levels go with them.
    async fn log_owned(
        &self,
        #[cfg_attr(all(), allow(unused_variables))] level: String,
        #[cfg_attr(all(), expect(unused_variables))] target: String,
    ) {
    }
}

fn main() {
    drop(Stdout.log(1));
}
