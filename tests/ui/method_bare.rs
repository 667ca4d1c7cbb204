use plovis::plovis;

#[plovis]
trait Service {
    async fn call(&self);

    #[plovis]
    async fn close(&self);
}

fn main() {}
