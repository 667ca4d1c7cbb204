// Impl methods whose signatures do not match the annotated trait: an argument's type, the
// number of arguments, the return type and the receiver. Each error must be at the impl's
// differing token, with the trait's declaration as the expected signature.
use plovis::plovis;

#[plovis]
trait Store {
    async fn get(&self, key: u32) -> Option<String>;
    async fn put(&mut self, key: u32, value: String);
    async fn len(&self) -> usize;
    async fn clear(&mut self);
}

struct Memory;

#[plovis]
impl Store for Memory {
    async fn get(&self, key: String) -> Option<String> {
        Some(key)
    }

    async fn put(&mut self, key: u32) {
        let _ = key;
    }

    async fn len(&self) -> u32 {
        0
    }

    async fn clear(&self) {}
}

fn main() {}
