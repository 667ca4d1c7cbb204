// A `std::sync::MutexGuard` held across an `.await` under the bare attribute: the error names
// the guard and the `.await`. pass/maybe_send.rs is the same code under `#[plovis(?Send)]`.
use std::sync::Mutex;

use plovis::plovis;

async fn tick() {}

#[plovis]
trait Hits {
    async fn hit(&self) -> u32;
}

struct Counter {
    hits: Mutex<u32>,
}

#[plovis]
impl Hits for Counter {
    async fn hit(&self) -> u32 {
        let mut hits = self.hits.lock().unwrap();
        *hits += 1;
        tick().await;
        *hits
    }
}

fn main() {}
