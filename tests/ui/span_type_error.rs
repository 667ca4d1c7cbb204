// A type error in a method body must be reported at the user's expression, not at the macro.
use plovis::plovis;

#[plovis]
trait Counter {
    async fn count(&self) -> u32;
}

struct Zero;

#[plovis]
impl Counter for Zero {
    async fn count(&self) -> u32 {
        let x: u32 = "no";
        x
    }
}

fn main() {}
