use plovis::plovis;

#[plovis]
auto trait Marker {}

fn main() {}
