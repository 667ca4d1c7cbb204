// `#[plovis(?Send)]` on single methods of a `#[plovis]` trait and its impls: those futures may
// hold an `Rc` across an `.await`, and a default body taking `&self` needs no `Self: Sync`,
// while the other method's future stays `Send` and is spawned on the multi-threaded runtime.

use std::cell::Cell;
use std::rc::Rc;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::Arc;

use plovis::plovis;

#[plovis]
trait Counter {
    async fn add(&mut self, n: u64) -> u64;

    #[plovis(?Send)]
    async fn add_local(&self, n: u64) -> u64;

    // A default body on `&self`: under the bare attribute it would require `Self: Sync`.
    #[plovis::plovis(?Send)]
    async fn add_twice(&self, n: u64) -> u64 {
        let held = Rc::new(n);
        tokio::task::yield_now().await;
        self.add_local(*held).await;
        self.add_local(*held).await
    }
}

#[derive(Default)]
struct Shared(Arc<AtomicU64>);

#[plovis]
impl Counter for Shared {
    async fn add(&mut self, n: u64) -> u64 {
        tokio::task::yield_now().await;
        self.0.fetch_add(n, Ordering::SeqCst) + n
    }

    #[plovis(?Send)]
    async fn add_local(&self, n: u64) -> u64 {
        let held = Rc::new(n);
        tokio::task::yield_now().await;
        self.0.fetch_add(*held, Ordering::SeqCst) + *held
    }
}

// `Send` but not `Sync`: a future holding `&Local` is not `Send`.
#[derive(Default)]
struct Local(Cell<u64>);

#[plovis]
impl Counter for Local {
    async fn add(&mut self, n: u64) -> u64 {
        self.0.set(self.0.get() + n);
        self.0.get()
    }

    #[plovis::plovis(?Send)]
    async fn add_local(&self, n: u64) -> u64 {
        let held = Rc::new(n);
        tokio::task::yield_now().await;
        self.0.set(self.0.get() + *held);
        self.0.get()
    }
}

fn assert_send<T: Send>(_: &T) {}

#[tokio::test(flavor = "multi_thread", worker_threads = 4)]
async fn send_methods_spawn_beside_local_ones() {
    let total = Arc::new(AtomicU64::new(0));
    let mut handles = Vec::new();
    for n in 1..=8 {
        let mut counter: Box<dyn Counter + Send> = Box::new(Shared(Arc::clone(&total)));
        handles.push(tokio::spawn(async move { counter.add(n).await }));
    }
    for handle in handles {
        handle.await.unwrap();
    }
    assert_eq!(total.load(Ordering::SeqCst), 36);

    let mut counter = Shared(total);
    assert_send(&counter.add(0));
    assert_eq!(counter.add_local(4).await, 40);
    assert_eq!(counter.add_twice(5).await, 50);
}

#[tokio::test]
async fn a_local_default_body_needs_no_sync() {
    let mut local = Local::default();
    assert_eq!(local.add(1).await, 1);
    assert_eq!(local.add_local(2).await, 3);
    assert_eq!(local.add_twice(3).await, 9);
    let object: &dyn Counter = &local;
    assert_eq!(object.add_twice(1).await, 11);
}
