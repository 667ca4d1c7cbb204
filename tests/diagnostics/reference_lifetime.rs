// Returning a reference that does not live long enough: to a local, and to an argument whose
// lifetime is not the one the signature promises.
use plovis::plovis;

#[plovis]
trait Names {
    async fn full(&self) -> &str;
    async fn pick<'a>(&self, first: &'a str, second: &str) -> &'a str;
}

struct Person {
    first: String,
    last: String,
}

#[plovis]
impl Names for Person {
    async fn full(&self) -> &str {
        let full = format!("{} {}", self.first, self.last);
        &full
    }

    async fn pick<'a>(&self, first: &'a str, second: &str) -> &'a str {
        if first.is_empty() {
            second
        } else {
            first
        }
    }
}

fn main() {}
