use plovis::plovis;

trait Tr {}
struct S;

#[plovis]
default impl Tr for S {}

fn main() {}
