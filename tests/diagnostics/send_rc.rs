// An `Rc` held across an `.await` under the bare attribute, whose futures must be `Send`: the
// error names the user's `Rc` value and `.await`, in an impl body and in a default body.
// pass/maybe_send.rs is the same code under `#[plovis(?Send)]`, and compiles.
use std::rc::Rc;

use plovis::plovis;

async fn tick() {}

#[plovis]
trait Job: Sync {
    async fn run(&self) -> usize;

    async fn twice(&self) -> usize {
        let shared = Rc::new(self.run().await);
        tick().await;
        *shared * 2
    }
}

struct Local;

#[plovis]
impl Job for Local {
    async fn run(&self) -> usize {
        let shared = Rc::new(1);
        tick().await;
        *shared
    }
}

fn main() {}
