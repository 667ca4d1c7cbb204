// Native `async fn` in traits: the same program as ../move_out_of_self.rs without the attribute.
pub struct Entry {
    name: String,
}

trait Named {
    async fn name(&self) -> String;
    async fn take(&mut self) -> String;
}

impl Named for Entry {
    async fn name(&self) -> String {
        self.name
    }

    async fn take(&mut self) -> String {
        let name = self.name;
        name
    }
}

fn main() {}
