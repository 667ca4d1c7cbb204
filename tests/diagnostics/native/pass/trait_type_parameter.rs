// Native `async fn` in traits: ../../pass/trait_type_parameter.rs without the attribute
// compiles, since the native future captures the trait's and the impl's parameters with no bound asked.
use std::fmt::Display;

trait Convert<T: Display + Send + Sync> {
    async fn convert(&self, value: T) -> String;

    async fn twice(&self, value: T) -> String {
        let once = self.convert(value).await;
        format!("{once}{once}")
    }
}

struct Show;

impl<T: Display + Send + Sync> Convert<T> for Show {
    async fn convert(&self, value: T) -> String {
        value.to_string()
    }
}

fn main() {
    let future = Show.twice(4);
    drop(future);
}
