// Native `async fn` in traits: the same program as ../missing_await.rs without the attribute.
trait Counter {
    async fn count(&self) -> u32;

    async fn next(&self) -> u32 {
        let n: u32 = self.count();
        n + 1
    }
}

fn main() {}
