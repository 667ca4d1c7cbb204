// Impl methods that disagree with the annotated trait about having a receiver: E0185 (the impl
// takes `&self`, the trait does not) and E0186 (the reverse). Each must be at the impl method,
// with the trait method as the expected one.
use plovis::plovis;

#[plovis]
trait Counter {
    async fn create() -> u32;
    async fn reset(&mut self);
}

struct Hits;

#[plovis]
impl Counter for Hits {
    async fn create(&self) -> u32 {
        0
    }

    async fn reset() {}
}

fn main() {}
