// A generic argument without a `Send` bound, held across an `.await` under the bare attribute:
// the error names the argument and the `.await`.
use std::fmt::Display;

use plovis::plovis;

async fn tick() {}

#[plovis]
trait Log {
    async fn log<T: Display>(&self, value: T);
}

struct Stdout;

#[plovis]
impl Log for Stdout {
    async fn log<T: Display>(&self, value: T) {
        tick().await;
        println!("{value}");
    }
}

fn main() {}
