// Each impl carries an identifier that makes the core fail in one way while it works on that
// impl; the trait and everything else expand as usual.
//
// `__plovis_fault_exception`: the expander throws.
// `__plovis_fault_bad_span`: the core answers with a span the shim never gave it, which the
// shim must refuse with an error, not panic or make a token at some other span.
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

struct Disk;

#[plovis]
impl Store for Disk {
    async fn get(&self) -> u8 {
        __plovis_fault_bad_span();
        2
    }
}

fn main() {}
