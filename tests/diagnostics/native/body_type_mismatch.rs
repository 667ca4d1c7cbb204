// Native `async fn` in traits: the same program as ../body_type_mismatch.rs without the
// attribute.
trait Counter {
    async fn count(&self) -> u32;

    async fn label(&self) -> String {
        self.count().await
    }
}

struct Zero;

impl Counter for Zero {
    async fn count(&self) -> u32 {
        "zero"
    }
}

struct One;

impl Counter for One {
    async fn count(&self) -> u32 {
        if self.label().await.is_empty() {
            return "empty";
        }
        1
    }
}

fn main() {}
