// Under the bare attribute every future must be `Send`: an impl holding an `Rc` across an
// `.await` is rejected, at the user's body.
use std::rc::Rc;

use plovis::plovis;

#[plovis]
trait Shared {
    async fn get(&self) -> u32;
}

struct Local;

#[plovis]
impl Shared for Local {
    async fn get(&self) -> u32 {
        let held = Rc::new(1);
        std::future::ready(()).await;
        *held
    }
}

fn main() {}
