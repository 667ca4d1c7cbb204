// An argument the user allows to be unused, under `deny(unused_variables)`: the body's
// rebinding carries the argument's `#[allow]`, so this compiles as the native program does
// (native/pass/allowed_unused_argument.rs).
#![deny(unused_variables)]

use plovis::plovis;

#[plovis]
trait Log {
    async fn log(&self, level: u8);
}

struct Stdout;

#[plovis]
impl Log for Stdout {
    async fn log(&self, #[allow(unused_variables)] level: u8) {}
}

fn main() {}
