// An impl of an annotated trait that forgot the attribute: its `async fn` does not match the
// trait's boxed-future method. The error must be at the impl's method.
use plovis::plovis;

#[plovis]
trait Store {
    async fn get(&self, key: u32) -> Option<String>;
}

struct Memory;

impl Store for Memory {
    async fn get(&self, key: u32) -> Option<String> {
        Some(key.to_string())
    }
}

fn main() {}
