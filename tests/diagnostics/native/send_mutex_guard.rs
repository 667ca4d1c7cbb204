// Native `async fn` in traits: ../send_mutex_guard.rs with the trait declaring a `Send`
// future as `-> impl Future + Send`; the impl keeps its `async fn`.
use std::future::Future;
use std::sync::Mutex;

async fn tick() {}

trait Hits {
    fn hit(&self) -> impl Future<Output = u32> + Send;
}

struct Counter {
    hits: Mutex<u32>,
}

impl Hits for Counter {
    async fn hit(&self) -> u32 {
        let mut hits = self.hits.lock().unwrap();
        *hits += 1;
        tick().await;
        *hits
    }
}

fn main() {}
