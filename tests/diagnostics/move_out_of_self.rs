// Moving a field out of a receiver taken by reference: the error names the receiver as the user
// wrote it, `self`, under `&self` and under `&mut self`.
use plovis::plovis;

pub struct Entry {
    name: String,
}

#[plovis]
trait Named {
    async fn name(&self) -> String;
    async fn take(&mut self) -> String;
}

#[plovis]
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
