// The other way round: the attribute on the impl, not on the trait, whose `async fn` is the
// compiler's own. The error must be at the impl's method.
use plovis::plovis;

trait Store {
    async fn get(&self, key: u32) -> Option<String>;
}

struct Memory;

#[plovis]
impl Store for Memory {
    async fn get(&self, key: u32) -> Option<String> {
        Some(key.to_string())
    }
}

fn main() {}
