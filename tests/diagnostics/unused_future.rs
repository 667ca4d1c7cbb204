// A call whose future is dropped without `.await`: the trait's methods are `#[must_use]`, so
// the lint is at the call.
#![deny(unused_must_use)]

use plovis::plovis;

#[plovis]
trait Counter {
    async fn reset(&self);

    async fn restart(&self) {
        self.reset();
    }
}

fn main() {}
