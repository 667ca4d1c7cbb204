use plovis::plovis;

#[plovis]
pub struct S;

fn main() {}
