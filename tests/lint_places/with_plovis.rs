// The methods of tests/lint_places.rs: each meets a function-level lint of rustc or clippy, or
// has the shape of one. The test compiles this file and the same file without its `#[plovis]`
// lines, with native `async fn` in traits, and compares where the lints land.
use plovis::plovis;

#[plovis]
pub trait Store {
    /// Too many arguments, in a required method.
    async fn put(&mut self, key: u8, value: u8, ttl: u8) -> Result<u8, ()>;

    /// Too many lines and arguments in a provided method, which may panic.
    async fn merge(&self, a: u8, b: u8, c: u8) -> Result<u8, ()> {
        let first = a;
        let second = b;
        let third = c;
        if first == 0 {
            panic!("zero");
        }
        Ok(first + second + third)
    }

    /// Takes a value it does not use.
    async fn check(&self, value: String) -> u8;

    /// A pure provided method.
    async fn version(&self) -> u8 {
        1
    }

    /// Never awaits.
    async fn size(&self) -> u8;
}

pub struct Memory;

#[plovis]
impl Store for Memory {
    async fn put(&mut self, key: u8, value: u8, ttl: u8) -> Result<u8, ()> {
        let sum = key;
        let more = value;
        let most = ttl;
        Ok(sum + more + most)
    }

    async fn check(&self, value: String) -> u8 {
        0
    }

    async fn size(&self) -> u8 {
        2
    }
}

#[plovis]
trait Private {
    async fn used(&self);
    async fn never_called(&self);
}

#[plovis]
impl Private for Memory {
    async fn used(&self) {}
    async fn never_called(&self) {}
}

pub async fn call() {
    Memory.used().await;
}
