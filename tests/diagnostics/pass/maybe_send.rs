// The code of ../send_rc.rs and ../send_mutex_guard.rs under `#[plovis(?Send)]`: the futures
// need not be `Send`, so holding an `Rc` or a `MutexGuard` across `.await` compiles, and runs.
use std::rc::Rc;
use std::sync::Mutex;

use plovis::plovis;

async fn tick() {}

#[plovis(?Send)]
trait Job: Sync {
    async fn run(&self) -> usize;

    async fn twice(&self) -> usize {
        let shared = Rc::new(self.run().await);
        tick().await;
        *shared * 2
    }
}

struct Local;

#[plovis(?Send)]
impl Job for Local {
    async fn run(&self) -> usize {
        let shared = Rc::new(1);
        tick().await;
        *shared
    }
}

#[plovis(?Send)]
trait Hits {
    async fn hit(&self) -> u32;
}

struct Counter {
    hits: Mutex<u32>,
}

#[plovis(?Send)]
impl Hits for Counter {
    async fn hit(&self) -> u32 {
        let mut hits = self.hits.lock().unwrap();
        *hits += 1;
        tick().await;
        *hits
    }
}

#[tokio::main(flavor = "current_thread")]
async fn main() {
    let job: &dyn Job = &Local;
    assert_eq!(job.twice().await, 2);
    let counter = Counter {
        hits: Mutex::new(0),
    };
    let hits: &dyn Hits = &counter;
    hits.hit().await;
    assert_eq!(hits.hit().await, 2);
}
