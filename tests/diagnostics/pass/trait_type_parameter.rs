// A type parameter of the trait or of the impl, taken by an `async fn`: the future holds it,
// and the method requires `T: 'plovis` for it, so the program compiles as it does with
// native `async fn` (../native/pass/trait_type_parameter.rs).
use std::fmt::Display;

use plovis::plovis;

#[plovis]
trait Convert<T: Display + Send + Sync> {
    async fn convert(&self, value: T) -> String;

    async fn twice(&self, value: T) -> String {
        let once = self.convert(value).await;
        format!("{once}{once}")
    }
}

struct Show;

#[plovis]
impl<T: Display + Send + Sync> Convert<T> for Show {
    async fn convert(&self, value: T) -> String {
        value.to_string()
    }
}

fn main() {
    let future = Show.twice(4);
    drop(future);
}
