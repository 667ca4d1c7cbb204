// Native counterpart of ../default_needs_sync.rs: a default method returning a `Send` future
// as `-> impl Future + Send`, which needs the `Self: Sync` bound written by hand.
use std::cell::Cell;
use std::future::Future;

trait Job {
    fn id(&self) -> impl Future<Output = u32> + Send
    where
        Self: Sync,
    {
        async move { 7 }
    }
}

struct Local {
    hits: Cell<u32>,
}

impl Job for Local {}

fn main() {
    let local = Local { hits: Cell::new(0) };
    local.hits.set(1);
    drop(local.id());
}
