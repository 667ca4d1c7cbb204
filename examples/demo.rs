// Placeholder demonstration: one trait and impl under #[plovis], called from a tokio runtime.
use plovis::plovis;

#[plovis]
trait Greeter {
    async fn greet(&self, name: &str) -> String;
}

struct English;

#[plovis]
impl Greeter for English {
    async fn greet(&self, name: &str) -> String {
        format!("Hello, {name}!")
    }
}

#[tokio::main(flavor = "current_thread")]
async fn main() {
    println!("{}", English.greet("plovis").await);
}
