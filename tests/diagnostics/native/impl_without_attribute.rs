// Native counterpart of ../impl_without_attribute.rs: with no attribute to forget, the
// nearest program declares the trait's boxed-future method by hand and implements it with an
// `async fn`.
use std::future::Future;
use std::pin::Pin;

trait Store {
    fn get(&self, key: u32) -> Pin<Box<dyn Future<Output = Option<String>> + Send + '_>>;
}

struct Memory;

impl Store for Memory {
    async fn get(&self, key: u32) -> Option<String> {
        Some(key.to_string())
    }
}

fn main() {}
