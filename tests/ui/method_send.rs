use plovis::plovis;

trait Service {
    async fn call(&self);
}

struct Local;

#[plovis]
impl Service for Local {
    #[plovis::plovis(Send)]
    async fn call(&self) {}
}

fn main() {}
