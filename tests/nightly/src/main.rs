// Impl-Trait associated types under the attribute: methods returning `Self::Out`, where the
// impl defines `Out` as `impl Display`, let the body's value decide the hidden type instead of
// restating the return type. Exits non-zero (by panicking) when a result is wrong.
#![feature(impl_trait_in_assoc_type)]

use std::fmt::Display;
use std::future::Future;
use std::pin::pin;
use std::task::{Context, Poll, Waker};

use plovis::plovis;

#[plovis]
trait Render {
    type Out: Display + Send;
    type Count;

    async fn render(&self) -> Self::Out;
    async fn maybe(&self, keep: bool) -> Option<Self::Out>;
    async fn make() -> Self::Out
    where
        Self: Sized;
    async fn from_ref(x: &u32) -> Self::Out
    where
        Self: Sized;
    async fn count(&self) -> Self::Count;
}

struct Plain(u32);

#[plovis]
impl Render for Plain {
    // Defined after it is used below; the attribute looks at the whole impl first.
    async fn render(&self) -> Self::Out {
        self.0 * 2
    }

    async fn maybe(&self, keep: bool) -> Option<Self::Out> {
        keep.then(|| self.0)
    }

    async fn make() -> Self::Out {
        7u32
    }

    async fn from_ref(x: &u32) -> Self::Out {
        *x + 1
    }

    // An associated type that is not `impl Trait` keeps the restated return type.
    async fn count(&self) -> Self::Count {
        self.0 as usize
    }

    type Out = impl Display + Send;
    type Count = usize;
}

/// Polls a future to completion on this thread.
fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let mut cx = Context::from_waker(Waker::noop());
    loop {
        if let Poll::Ready(out) = future.as_mut().poll(&mut cx) {
            return out;
        }
    }
}

fn main() {
    let plain = Plain(21);
    assert_eq!(block_on(plain.render()).to_string(), "42");
    assert_eq!(block_on(plain.maybe(true)).map(|v| v.to_string()), Some("21".to_string()));
    assert!(block_on(plain.maybe(false)).is_none());
    assert_eq!(block_on(Plain::make()).to_string(), "7");
    assert_eq!(block_on(Plain::from_ref(&1)).to_string(), "2");
    assert_eq!(block_on(plain.count()), 21);

    // Through a trait object, with the hidden type named through the impl.
    let object: &dyn Render<Out = <Plain as Render>::Out, Count = usize> = &plain;
    assert_eq!(block_on(object.render()).to_string(), "42");
    println!("impl-Trait associated types: ok");
}
