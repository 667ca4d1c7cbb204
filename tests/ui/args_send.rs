use plovis::plovis;

#[plovis(Send)]
trait Service {
    async fn call(&self);
}

fn main() {}
