use plovis::plovis;

#[plovis]
trait Store {
    async fn get(&self, key: &str) -> ;
}

fn main() {}
