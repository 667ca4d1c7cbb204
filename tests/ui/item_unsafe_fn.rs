use plovis::plovis;

#[plovis]
unsafe fn f() {}

fn main() {}
