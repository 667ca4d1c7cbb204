// An argument the user allows to be unused, under `deny(unused_variables)`: the body rebinds
// the argument without its `#[allow]`, so the lint fires on the rebinding, at the user's name,
// and fails a build that native `async fn` passes (native/pass/allowed_unused_argument.rs).
// This records a fault of the expansion: once fixed, the file belongs in pass/.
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
