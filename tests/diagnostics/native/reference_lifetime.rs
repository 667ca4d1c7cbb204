// Native `async fn` in traits: the same program as ../reference_lifetime.rs without the
// attribute.
trait Names {
    async fn full(&self) -> &str;
    async fn pick<'a>(&self, first: &'a str, second: &str) -> &'a str;
}

struct Person {
    first: String,
    last: String,
}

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
