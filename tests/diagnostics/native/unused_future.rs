// Native `async fn` in traits: the same program as ../unused_future.rs without the attribute.
#![deny(unused_must_use)]

trait Counter {
    async fn reset(&self);

    async fn restart(&self) {
        self.reset();
    }
}

fn main() {}
