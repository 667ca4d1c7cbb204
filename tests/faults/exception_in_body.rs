// `__plovis_fault_exception` makes the expander throw while it works on the impl; the trait
// and everything else expand as usual.
use plovis::plovis;

#[plovis]
trait Store {
    async fn get(&self) -> u8;
}

struct Memory;

#[plovis]
impl Store for Memory {
    async fn get(&self) -> u8 {
        __plovis_fault_exception();
        1
    }
}

fn main() {}
