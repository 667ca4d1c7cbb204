use plovis::plovis;

#[plovis(?)]
trait Service {
    async fn call(&self);
}

fn main() {}
