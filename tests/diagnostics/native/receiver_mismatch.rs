// Native `async fn` in traits: the same program as ../receiver_mismatch.rs without the
// attribute.
trait Counter {
    async fn create() -> u32;
    async fn reset(&mut self);
}

struct Hits;

impl Counter for Hits {
    async fn create(&self) -> u32 {
        0
    }

    async fn reset() {}
}

fn main() {}
