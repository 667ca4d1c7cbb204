// A call whose future is used as if it were the value: the error is at the call, and the
// compiler suggests `.await`.
use plovis::plovis;

#[plovis]
trait Counter {
    async fn count(&self) -> u32;

    async fn next(&self) -> u32 {
        let n: u32 = self.count();
        n + 1
    }
}

fn main() {}
