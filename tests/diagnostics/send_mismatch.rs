// A trait and an impl that disagree on `?Send`: the impl's method does not match the trait's.
use plovis::plovis;

#[plovis(?Send)]
trait Local {
    async fn get(&self) -> u32;
}

#[plovis]
trait Shared {
    async fn get(&self) -> u32;
}

struct Memory;

#[plovis]
impl Local for Memory {
    async fn get(&self) -> u32 {
        1
    }
}

#[plovis(?Send)]
impl Shared for Memory {
    async fn get(&self) -> u32 {
        2
    }
}

fn main() {}
