// `__plovis_fault_bad_span` makes the core answer with a span the shim never gave it: the shim
// must refuse the answer with an error, not panic or make a token at some other span.
use plovis::plovis;

#[plovis]
trait Store {
    async fn get(&self) -> u8;
}

struct Memory;

#[plovis]
impl Store for Memory {
    async fn get(&self) -> u8 {
        __plovis_fault_bad_span();
        1
    }
}

fn main() {}
