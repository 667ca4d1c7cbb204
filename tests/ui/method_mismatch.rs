// The trait's method is ?Send, the impl's is not: the impl promises a future type the trait
// does not declare.
use plovis::plovis;

#[plovis]
trait Service {
    #[plovis(?Send)]
    async fn call(&self);
}

struct Local;

#[plovis]
impl Service for Local {
    async fn call(&self) {}
}

fn main() {}
