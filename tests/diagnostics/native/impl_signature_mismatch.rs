// Native `async fn` in traits: the same program as ../impl_signature_mismatch.rs without the
// attribute.
trait Store {
    async fn get(&self, key: u32) -> Option<String>;
    async fn put(&mut self, key: u32, value: String);
    async fn len(&self) -> usize;
    async fn clear(&mut self);
}

struct Memory;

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
