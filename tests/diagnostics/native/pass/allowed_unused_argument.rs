// Native `async fn` in traits: ../../pass/allowed_unused_argument.rs without the attribute
// compiles, since the argument's `#[allow]` applies.
#![deny(unused_variables)]

trait Log {
    async fn log(&self, level: u8);
}

struct Stdout;

impl Log for Stdout {
    async fn log(&self, #[allow(unused_variables)] level: u8) {}
}

fn main() {
    drop(Stdout.log(1));
}
