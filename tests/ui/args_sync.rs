use plovis::plovis;

#[plovis(?Sync)]
trait Service {
    async fn call(&self);
}

fn main() {}
