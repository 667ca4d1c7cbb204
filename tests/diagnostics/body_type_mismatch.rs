// A body whose value is not of the declared return type: a tail expression, an early
// `return` and a trait's default body. Each error must be at the user's expression.
use plovis::plovis;

#[plovis]
trait Counter {
    async fn count(&self) -> u32;

    async fn label(&self) -> String {
        self.count().await
    }
}

struct Zero;

#[plovis]
impl Counter for Zero {
    async fn count(&self) -> u32 {
        "zero"
    }
}

struct One;

#[plovis]
impl Counter for One {
    async fn count(&self) -> u32 {
        if self.label().await.is_empty() {
            return "empty";
        }
        1
    }
}

fn main() {}
