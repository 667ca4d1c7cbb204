// The attribute on items it does not apply to: a free `async fn`, a struct and an inherent
// impl. Each gives one error naming what is accepted.
use plovis::plovis;

#[plovis]
async fn fetch() -> u32 {
    1
}

#[plovis]
struct Memory;

#[plovis]
impl Memory {
    async fn get(&self) -> u32 {
        1
    }
}

fn main() {}
