// Native `async fn` in traits: ../send_generic.rs with the trait declaring a `Send` future as
// `-> impl Future + Send`; the impl keeps its `async fn`.
use std::fmt::Display;
use std::future::Future;

async fn tick() {}

trait Log {
    fn log<T: Display>(&self, value: T) -> impl Future<Output = ()> + Send;
}

struct Stdout;

impl Log for Stdout {
    async fn log<T: Display>(&self, value: T) {
        tick().await;
        println!("{value}");
    }
}

fn main() {}
