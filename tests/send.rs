// Futures that cross threads and futures that must not. Under the bare attribute the boxed
// futures are `Send`, so they can be spawned on tokio's multi-threaded runtime or moved to
// another thread; under `?Send` an impl may hold an `Rc` across an `.await` and run on a
// single thread.

use std::cell::RefCell;
use std::collections::HashMap;
use std::rc::Rc;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::Arc;
use std::thread::{self, ThreadId};
use std::time::Duration;

use plovis::plovis;
use tokio::sync::Mutex;

#[plovis]
trait Service: Send + Sync {
    async fn call(&self, n: u64) -> u64;
    async fn served_on(&self) -> Vec<ThreadId>;

    async fn call_twice(&self, n: u64) -> u64 {
        let once = self.call(n).await;
        tokio::task::yield_now().await;
        self.call(once).await
    }

    // Owns its receiver, so the future borrows nothing and can be spawned as it is.
    async fn call_owned(self: Arc<Self>, n: u64) -> u64 {
        self.call(n).await + 1
    }
}

#[derive(Default)]
struct Doubler {
    calls: AtomicU64,
    // A tokio guard is `Send`, so it may be held across an `.await`.
    threads: Mutex<Vec<ThreadId>>,
}

#[plovis]
impl Service for Doubler {
    async fn call(&self, n: u64) -> u64 {
        let mut threads = self.threads.lock().await;
        tokio::time::sleep(Duration::from_millis(1)).await;
        threads.push(thread::current().id());
        self.calls.fetch_add(1, Ordering::SeqCst);
        n * 2
    }

    async fn served_on(&self) -> Vec<ThreadId> {
        self.threads.lock().await.clone()
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 4)]
async fn spawned_on_the_multi_threaded_runtime() {
    let doubler = Arc::new(Doubler::default());
    let service: Arc<dyn Service + Send + Sync> = doubler.clone();

    let mut handles = Vec::new();
    for i in 0..8 {
        let shared = Arc::clone(&service);
        handles.push(tokio::spawn(async move { shared.call_twice(i).await }));
        // The boxed future itself is spawned: `Send` and, owning its `Arc`, `'static`.
        handles.push(tokio::spawn(Arc::clone(&service).call_owned(i)));
    }
    let mut results = Vec::new();
    for handle in handles {
        results.push(handle.await.unwrap());
    }

    let expected: Vec<u64> = (0..8).flat_map(|i| [i * 4, i * 2 + 1]).collect();
    assert_eq!(results, expected);
    assert_eq!(doubler.calls.load(Ordering::SeqCst), 24);
    assert_eq!(service.served_on().await.len(), 24);
}

#[test]
fn moved_to_another_thread_and_run_there() {
    let service: Arc<dyn Service + Send + Sync> = Arc::new(Doubler::default());
    // Created here, borrowing `service`, and polled only on the other thread.
    let future = service.call_twice(5);
    let runner = thread::scope(|scope| {
        scope
            .spawn(move || {
                let runtime = tokio::runtime::Builder::new_current_thread()
                    .enable_time()
                    .build()
                    .unwrap();
                (runtime.block_on(future), thread::current().id())
            })
            .join()
            .unwrap()
    });
    assert_eq!(runner.0, 20);
    assert_ne!(runner.1, thread::current().id());

    let runtime = tokio::runtime::Builder::new_current_thread()
        .build()
        .unwrap();
    assert_eq!(runtime.block_on(service.served_on()), [runner.1, runner.1]);
}

// ---------------------------------------------------------------------------------------------
// `?Send`: values that are not `Send` held across `.await`, on a current-thread runtime.

#[plovis(?Send)]
trait Cache {
    async fn get(&self, key: &str) -> Rc<String>;
    async fn warm(self: Rc<Self>, keys: Vec<&'static str>) -> usize;
}

#[derive(Default)]
struct Memo {
    entries: RefCell<HashMap<String, Rc<String>>>,
}

#[plovis(?Send)]
impl Cache for Memo {
    async fn get(&self, key: &str) -> Rc<String> {
        if let Some(hit) = self.entries.borrow().get(key) {
            return Rc::clone(hit);
        }
        let made = Rc::new(key.to_uppercase());
        tokio::task::yield_now().await;
        self.entries
            .borrow_mut()
            .insert(key.to_string(), Rc::clone(&made));
        made
    }

    async fn warm(self: Rc<Self>, keys: Vec<&'static str>) -> usize {
        let me = Rc::clone(&self);
        for key in keys {
            me.get(key).await;
        }
        self.entries.borrow().len()
    }
}

#[tokio::test(flavor = "current_thread")]
async fn maybe_send_futures_hold_rc_across_await() {
    let memo = Rc::new(Memo::default());
    let cache: Rc<dyn Cache> = memo.clone();

    let first = cache.get("a").await;
    let again = cache.get("a").await;
    assert_eq!(*first, "A");
    assert!(Rc::ptr_eq(&first, &again));

    // A `'static` future that is not `Send` runs as a local task.
    let local = tokio::task::LocalSet::new();
    let warmed = local
        .run_until(async {
            tokio::task::spawn_local(Rc::clone(&cache).warm(vec!["b", "c", "a"]))
                .await
                .unwrap()
        })
        .await;
    assert_eq!(warmed, 3);
    assert_eq!(*memo.entries.borrow()["c"], "C");
}
