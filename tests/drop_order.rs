// When arguments are dropped: the same trait is written twice, once under `#[plovis]` and once
// with the language's own `async fn` (called through the concrete type), from one macro so that
// the two cannot drift apart. Arguments whose `Drop` records into a log go through every kind of
// receiver, through patterns, a provided method, an early `return` and a `?`, and the futures
// are polled to completion, dropped before their first poll and dropped while suspended at an
// `.await`. Each case's log, line by line, must be the native one.

use std::cell::RefCell;
use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;
use std::task::{Context, Poll, Waker};

use plovis::plovis;

thread_local! {
    static LOG: RefCell<Vec<String>> = const { RefCell::new(Vec::new()) };
}

fn log(line: impl Into<String>) {
    LOG.with(|l| l.borrow_mut().push(line.into()));
}

fn take_log() -> Vec<String> {
    LOG.with(|l| std::mem::take(&mut *l.borrow_mut()))
}

/// A value whose drop is seen.
pub struct D(pub &'static str);

impl Drop for D {
    fn drop(&mut self) {
        log(format!("drop {}", self.0));
    }
}

/// The implementing type: its own drop is seen too, for the receivers that own it.
pub struct S(pub &'static str);

impl Drop for S {
    fn drop(&mut self) {
        log(format!("drop self {}", self.0));
    }
}

pub struct Pair {
    pub left: D,
    pub right: D,
}

pub type Alias = D;

pub mod shadow {
    /// A type named like a primitive without drop glue, which has drop glue. Spelled through
    /// its module it is a path the macro cannot be sure of, and keeps its binding; spelled as a
    /// bare `u32` it would be taken for the primitive.
    #[allow(non_camel_case_types)]
    pub struct u32(pub &'static str);

    impl Drop for u32 {
        fn drop(&mut self) {
            super::log(format!("drop {}", self.0));
        }
    }
}

/// Pending at its first poll, ready at its second: the body is suspended there.
pub struct YieldOnce(bool);

impl Future for YieldOnce {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            Poll::Ready(())
        } else {
            self.0 = true;
            Poll::Pending
        }
    }
}

pub fn suspend() -> YieldOnce {
    YieldOnce(false)
}

pub fn fallible(fail: bool) -> Result<D, D> {
    if fail {
        Err(D("error"))
    } else {
        Ok(D("fine"))
    }
}

#[derive(Clone, Copy, Debug)]
pub enum Mode {
    /// Polled until ready; the output is dropped at once.
    Complete,
    /// Dropped without being polled.
    Unpolled,
    /// Polled once, then dropped while suspended.
    Suspended,
}

const MODES: [Mode; 3] = [Mode::Complete, Mode::Unpolled, Mode::Suspended];

pub fn drive<F: Future>(future: F, mode: Mode) {
    let mut future = Box::pin(future);
    let mut cx = Context::from_waker(Waker::noop());
    let polls = match mode {
        Mode::Complete => usize::MAX,
        Mode::Unpolled => 0,
        Mode::Suspended => 1,
    };
    for _ in 0..polls {
        log("poll");
        if let Poll::Ready(output) = future.as_mut().poll(&mut cx) {
            log("ready");
            drop(output);
            log("output dropped");
            break;
        }
    }
    drop(future);
    log("future dropped");
}

// Defines the trait, its impl and the cases in module `with_plovis` under the attribute and in
// module `native` without it. A case names the implementing value it is given and the call.
macro_rules! both_ways {
    (
        trait { $($decl:tt)* }
        impl { $($def:tt)* }
        cases { $($name:literal => |$s:ident| $call:expr;)* }
    ) => {
        both_ways!(@module with_plovis [#[plovis]] { $($decl)* } { $($def)* } { $($name => |$s| $call;)* });
        both_ways!(@module native [] { $($decl)* } { $($def)* } { $($name => |$s| $call;)* });
    };
    (@module $module:ident [$($attr:tt)*] { $($decl:tt)* } { $($def:tt)* }
        { $($name:literal => |$s:ident| $call:expr;)* }) => {
        #[allow(
            async_fn_in_trait,
            clippy::needless_arbitrary_self_type,
            dead_code,
            unused_assignments,
            unused_mut,
            unused_variables
        )]
        pub mod $module {
            use super::*;

            $($attr)*
            pub trait Calls: Sized {
                $($decl)*
            }

            $($attr)*
            impl Calls for S {
                $($def)*
            }

            pub const CASES: &[&str] = &[$($name),*];

            /// Runs one case in one mode; the implementing value is dropped last.
            pub fn run(case: &str, mode: Mode) {
                $(
                    if case == $name {
                        let mut $s = S("s");
                        drive($call, mode);
                        return;
                    }
                )*
                panic!("no case {case}");
            }
        }
    };
}

both_ways! {
    trait {
        async fn shared(&self, n: u64, a: D, bc: (D, D), d: D, _: D, text: String) -> u64;
        async fn exclusive(&mut self, a: D, r: &D, v: Vec<D>, b: D);
        async fn owned(self, a: D, b: D) -> D;
        async fn owned_mut(self, a: D, xy: (u64, u64));
        async fn boxed(self: Box<Self>, a: D, b: [D; 2]);
        async fn arc(self: Arc<Self>, a: D, b: Option<D>);
        async fn pinned(self: Pin<&mut Self>, a: D, flag: bool, b: D);
        async fn early(&self, stop: bool, a: D, b: D) -> D;
        async fn question(&self, fail: bool, a: D, b: D) -> Result<D, D>;
        async fn uncertain<T: Send + 'static>(
            &self,
            t: T,
            alias: Alias,
            n: shadow::u32,
            i: impl Send,
            other: Self,
            mixed: (u64, D),
        );
        async fn bindings(&self, r: D, whole: (D, D), pair: Pair);
        async fn provided(&self, a: D, mut b: D, n: u64) {
            log(format!("body {} {}", a.0, b.0));
            b = D("b replaced");
            suspend().await;
            log(format!("resumed {n}"));
        }
    }
    impl {
        async fn shared(&self, n: u64, a: D, (b, c): (D, D), mut d: D, _: D, text: String) -> u64 {
            let local = D("local");
            log(format!("body {n} {} {} {} {} {text}", a.0, b.0, c.0, d.0));
            suspend().await;
            d = D("d replaced");
            log(format!("resumed {} {}", local.0, d.0));
            n + 1
        }
        async fn exclusive(&mut self, a: D, r: &D, mut v: Vec<D>, b: D) {
            self.0 = "s changed";
            v.push(D("pushed"));
            log(format!("body {} {} {}", a.0, r.0, b.0));
            suspend().await;
            drop(a);
            log("resumed");
        }
        async fn owned(self, a: D, b: D) -> D {
            log(format!("body {} {}", self.0, b.0));
            suspend().await;
            log("resumed");
            a
        }
        async fn owned_mut(mut self, a: D, x @ y: (u64, u64)) {
            self.0 = "s changed";
            log(format!("body {} {x:?} {y:?}", a.0));
            suspend().await;
            drop(self);
            log("resumed");
        }
        async fn boxed(self: Box<Self>, a: D, b: [D; 2]) {
            log(format!("body {} {}", self.0, b[1].0));
            suspend().await;
            let [first, _] = b;
            log(format!("resumed {}", first.0));
        }
        async fn arc(self: Arc<Self>, a: D, b: Option<D>) {
            let again = Arc::clone(&self);
            log(format!("body {} {}", again.0, b.is_some()));
            suspend().await;
            log("resumed");
        }
        async fn pinned(self: Pin<&mut Self>, a: D, flag: bool, b: D) {
            let this = self.get_mut();
            this.0 = "s changed";
            log(format!("body {flag} {}", b.0));
            suspend().await;
            log("resumed");
        }
        async fn early(&self, stop: bool, a: D, b: D) -> D {
            let local = D("local");
            log("body");
            if stop {
                return D("early");
            }
            suspend().await;
            log("resumed");
            D("late")
        }
        async fn question(&self, fail: bool, a: D, b: D) -> Result<D, D> {
            let local = D("local");
            let value = fallible(fail)?;
            log("past the ?");
            suspend().await;
            Ok(value)
        }
        async fn uncertain<T: Send + 'static>(
            &self,
            t: T,
            alias: Alias,
            n: shadow::u32,
            i: impl Send,
            other: Self,
            mixed: (u64, D),
        ) {
            log(format!("body {} {} {} {}", alias.0, n.0, other.0, mixed.0));
            suspend().await;
            log("resumed");
        }
        async fn bindings(&self, ref r: D, whole @ (_, _): (D, D), Pair { left, right }: Pair) {
            log(format!("body {} {} {} {}", r.0, whole.1 .0, left.0, right.0));
            suspend().await;
            log("resumed");
        }
    }
    cases {
        "&self with Copy, owned, tuple, `mut` and `_` arguments" =>
            |s| s.shared(7, D("a"), (D("b"), D("c")), D("d"), D("_"), String::from("text"));
        "&mut self with a reference and a Vec" =>
            |s| s.exclusive(D("a"), &D("r"), vec![D("v0"), D("v1")], D("b"));
        "self, an argument returned" => |s| s.owned(D("a"), D("b"));
        "mut self, dropped in the body, an `@` pattern" => |s| s.owned_mut(D("a"), (1, 2));
        "self: Box<Self>, an array partly moved" => |s| Box::new(s).boxed(D("a"), [D("b0"), D("b1")]);
        "self: Arc<Self>" => |s| Arc::new(s).arc(D("a"), Some(D("b")));
        "self: Pin<&mut Self>" => |s| Pin::new(&mut s).pinned(D("a"), true, D("b"));
        "early return taken" => |s| s.early(true, D("a"), D("b"));
        "early return not taken" => |s| s.early(false, D("a"), D("b"));
        "? on an error" => |s| s.question(true, D("a"), D("b"));
        "? on a value" => |s| s.question(false, D("a"), D("b"));
        "a generic, an alias, a primitive's name behind a path, impl Trait, Self, a tuple" =>
            |s| s.uncertain(D("t"), D("alias"), shadow::u32("u32"), D("impl"), S("other"), (1, D("mixed")));
        "ref, @ and a whole struct pattern" =>
            |s| s.bindings(D("r"), (D("w0"), D("w1")), Pair { left: D("left"), right: D("right") });
        "a provided method" => |s| s.provided(D("a"), D("b"), 3);
    }
}

// Patterns that bind only part of the argument: natively the rest stays in the argument until
// the body ends, and so it does under the attribute.
mod partly_bound {
    use super::*;

    both_ways! {
        trait {
            async fn partly(&self, ab: (D, D), named: D, pair: Pair, c: D);
        }
        impl {
            async fn partly(&self, (a, _): (D, D), D(name): D, Pair { left, .. }: Pair, c: D) {
                log(format!("body {} {name} {} {}", a.0, left.0, c.0));
                suspend().await;
                log("resumed");
            }
        }
        cases {
            "`_` in a tuple, a copied field, `..` in a struct" =>
                |s| s.partly((D("a"), D("_")), D("named"), Pair { left: D("left"), right: D("right") }, D("c"));
        }
    }
}

fn logged(run: impl FnOnce()) -> Vec<String> {
    take_log();
    run();
    take_log()
}

/// Runs every case in every mode both ways and lists the ones whose logs differ.
fn compare(cases: &[&str], native: fn(&str, Mode), with_plovis: fn(&str, Mode)) -> Vec<String> {
    let mut differ = Vec::new();
    for case in cases {
        for mode in MODES {
            let expected = logged(|| native(case, mode));
            let got = logged(|| with_plovis(case, mode));
            // Every case drops something of its own before the implementing value goes.
            assert!(
                expected
                    .iter()
                    .any(|l| l.starts_with("drop ") && !l.starts_with("drop self")),
                "{case} ({mode:?}) logs no drop: {expected:#?}"
            );
            if got != expected {
                differ.push(format!(
                    "{case} ({mode:?}):\n  native: {expected:?}\n  plovis: {got:?}"
                ));
            }
        }
    }
    differ
}

#[test]
fn arguments_drop_as_with_native_async_fn() {
    assert_eq!(with_plovis::CASES, native::CASES);
    let differ = compare(native::CASES, native::run, with_plovis::run);
    assert!(
        differ.is_empty(),
        "drop order differs from native async fn:\n{}",
        differ.join("\n")
    );
}

#[test]
fn partly_bound_arguments_drop_as_with_native_async_fn() {
    let differ = compare(
        partly_bound::native::CASES,
        partly_bound::native::run,
        partly_bound::with_plovis::run,
    );
    assert!(
        differ.is_empty(),
        "drop order differs from native async fn:\n{}",
        differ.join("\n")
    );
}
