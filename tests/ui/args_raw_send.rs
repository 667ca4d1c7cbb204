use plovis::plovis;

#[plovis(?r#Send)]
trait Service {
    async fn call(&self);
}

fn main() {}
