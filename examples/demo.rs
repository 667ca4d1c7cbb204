// The main demonstration (`bash scripts/demo.sh`): a key-value store trait with `async fn`s
// under #[plovis], two backends, and tasks on tokio's multi-threaded runtime sharing them as
// `Arc<dyn Store>`. scripts/demo.sh then prints what the attribute made of `Store` and `Memory`.
use std::collections::HashMap;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::time::{Duration, Instant};

use plovis::plovis;
use tokio::sync::RwLock;

/// A key-value store with asynchronous operations.
///
/// The `Send + Sync` supertraits let one store be shared by tasks on several threads; they
/// also spare the default method `describe` the `Self: Sync` bound the attribute would
/// otherwise add to it.
#[plovis]
trait Store: Send + Sync {
    async fn get(&self, key: &str) -> Option<String>;

    async fn set(&self, key: &str, value: String);

    /// Methods that are not `async` pass through unchanged.
    fn kind(&self) -> String;

    /// A default body: it may `.await` the other methods like any async code.
    async fn describe(&self) -> String {
        let owner = self
            .get("owner")
            .await
            .unwrap_or_else(|| "nobody".to_string());
        format!("{} owned by {owner}", self.kind())
    }
}

/// Backend 1: a map behind tokio's `RwLock`, whose guard may be held across an `.await`.
#[derive(Default)]
struct Memory {
    map: RwLock<HashMap<String, String>>,
}

#[plovis]
impl Store for Memory {
    async fn get(&self, key: &str) -> Option<String> {
        self.map.read().await.get(key).cloned()
    }

    async fn set(&self, key: &str, value: String) {
        self.map.write().await.insert(key.to_string(), value);
    }

    fn kind(&self) -> String {
        "in-memory map".to_string()
    }
}

/// Backend 2: wraps any other store, waits `delay` before each call (a network, say) and
/// counts the calls.
struct Slow {
    inner: Arc<dyn Store>,
    delay: Duration,
    calls: AtomicUsize,
}

impl Slow {
    async fn wait(&self) {
        self.calls.fetch_add(1, Ordering::Relaxed);
        tokio::time::sleep(self.delay).await;
    }
}

#[plovis]
impl Store for Slow {
    async fn get(&self, key: &str) -> Option<String> {
        self.wait().await;
        self.inner.get(key).await
    }

    async fn set(&self, key: &str, value: String) {
        self.wait().await;
        self.inner.set(key, value).await;
    }

    fn kind(&self) -> String {
        format!(
            "slow store ({:?} a call) over {}",
            self.delay,
            self.inner.kind()
        )
    }

    // Overrides the default, and calls the wrapped store's.
    async fn describe(&self) -> String {
        let calls = self.calls.load(Ordering::Relaxed);
        format!(
            "{calls} calls so far, then: {}",
            self.inner.describe().await
        )
    }
}

#[tokio::main(flavor = "multi_thread", worker_threads = 4)]
async fn main() {
    println!("One Store trait, two backends, both used as Arc<dyn Store>:");
    let memory: Arc<dyn Store> = Arc::new(Memory::default());
    let slow: Arc<dyn Store> = Arc::new(Slow {
        inner: Arc::clone(&memory),
        delay: Duration::from_millis(50),
        calls: AtomicUsize::new(0),
    });

    memory.set("owner", "alice".to_string()).await;
    println!(
        "  memory: set(\"owner\", \"alice\"), get(\"owner\") = {:?}",
        memory.get("owner").await
    );
    println!(
        "  slow:   get(\"owner\") = {:?}, read through to memory",
        slow.get("owner").await
    );

    // Eight tasks on four worker threads, each writing and reading back its own key through
    // the slow store. Every call waits 50 ms, but the tasks wait at the same time.
    let started = Instant::now();
    let tasks: Vec<_> = (0..8)
        .map(|i| {
            let store = Arc::clone(&slow);
            tokio::spawn(async move {
                let key = format!("task{i}");
                store.set(&key, format!("value {i}")).await;
                store.get(&key).await == Some(format!("value {i}"))
            })
        })
        .collect();
    let mut read_back = 0;
    for task in tasks {
        if task.await.expect("a task panicked") {
            read_back += 1;
        }
    }
    println!(
        "  slow:   8 concurrent tasks set and got back {read_back} of 8 keys in {} ms \
         (16 calls of 50 ms)",
        started.elapsed().as_millis()
    );

    println!(
        "  memory: describe() = {:?} (the trait's default)",
        memory.describe().await
    );
    println!(
        "  slow:   describe() = {:?} (its own)",
        slow.describe().await
    );
}
