// A default method borrows `self` across its future, which must be `Send`, so the attribute
// requires `Self: Sync` of it; calling it on a type that is not `Sync` is refused at the call,
// and the error names the field that is not `Sync`.
use std::cell::Cell;

use plovis::plovis;

#[plovis]
trait Job {
    async fn id(&self) -> u32 {
        7
    }
}

struct Local {
    hits: Cell<u32>,
}

#[plovis]
impl Job for Local {}

fn main() {
    let local = Local { hits: Cell::new(0) };
    local.hits.set(1);
    drop(local.id());
}
