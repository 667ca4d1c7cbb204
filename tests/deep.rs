//! Code nested as deeply as the compiler itself accepts expands under the attribute and runs
//! as it does without it. The methods are in tests/deep/generated.rs, written by
//! tests/deep/gen.py (run `python3 tests/deep/gen.py` after changing a form there).

// The compiler's own trait solver needs more than its default 128 levels for the deep types
// (comparing them, copying them), with the attribute or without.
#![recursion_limit = "512"]
#![allow(unused_parens, clippy::all)]

use std::future::Future;

use plovis::plovis;

struct Value(u32);

impl Value {
    fn add(&self, x: u32) -> u32 {
        x.wrapping_add(self.0)
    }
}

trait Same {
    type Out;
}

impl Same for u32 {
    type Out = u32;
}

fn block_on<F: Future>(future: F) -> F::Output {
    tokio::runtime::Builder::new_current_thread()
        .build()
        .unwrap()
        .block_on(future)
}

include!("deep/generated.rs");

#[test]
fn every_deep_form_gives_what_it_gives_without_the_attribute() {
    assert_eq!(compare_all(&Value(2)), 70);
}
