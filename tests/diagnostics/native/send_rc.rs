// Native `async fn` in traits: ../send_rc.rs with the trait declaring `Send` futures itself,
// as `-> impl Future + Send` (an `async fn` in a trait has no way to say `Send`); the impl
// keeps its `async fn`, the default body becomes an `async move` block.
use std::future::Future;
use std::rc::Rc;

async fn tick() {}

trait Job: Sync {
    fn run(&self) -> impl Future<Output = usize> + Send;

    fn twice(&self) -> impl Future<Output = usize> + Send {
        async move {
            let shared = Rc::new(self.run().await);
            tick().await;
            *shared * 2
        }
    }
}

struct Local;

impl Job for Local {
    async fn run(&self) -> usize {
        let shared = Rc::new(1);
        tick().await;
        *shared
    }
}

fn main() {}
