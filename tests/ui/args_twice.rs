use plovis::plovis;

trait Service {
    async fn call(&self);
}

struct Unit;

#[plovis(?Send, ?Send)]
impl Service for Unit {
    async fn call(&self) {}
}

fn main() {}
