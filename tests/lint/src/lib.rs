//! Every feature of `#[plovis]` in one crate, written as a user would, for
//! `scripts/lint-check.sh`: it is built in editions 2018, 2021 and 2024 with `-D warnings` and
//! checked by clippy with its pedantic lints. Any lint is a lint on code the attribute wrote,
//! since the code here is kept free of lints of its own. The tests at the bottom run the
//! methods, so the expansion is known to work as well as to be quiet.
#![warn(
    missing_docs,
    missing_debug_implementations,
    rust_2018_idioms,
    unreachable_pub,
    unused_qualifications,
    unused_lifetimes,
    single_use_lifetimes,
    redundant_lifetimes,
    let_underscore_drop,
    unused_results
)]

use std::borrow::Cow;
use std::cell::Cell;
use std::fmt::Display;
use std::future::Future;
use std::pin::Pin;
use std::rc::Rc;
use std::sync::Arc;
use std::task::{Context, Poll};

use plovis::plovis;

/// A future that is pending once before it completes, so that every `.await` on it suspends.
#[derive(Debug, Default)]
pub struct Tick {
    polled: bool,
}

impl Future for Tick {
    type Output = ();

    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.polled {
            Poll::Ready(())
        } else {
            self.polled = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
}

/// Suspends once.
pub async fn tick() {
    Tick::default().await;
}

// ---------------------------------------------------------------------------------------------
// Receivers.

/// Every receiver kind.
#[plovis]
pub trait Account {
    /// By shared reference.
    async fn balance(&self) -> u64;
    /// By unique reference.
    async fn deposit(&mut self, amount: u64) -> u64;
    /// By value.
    async fn close(self) -> u64;
    /// By value, mutable in the body.
    async fn drain(mut self) -> u64;
    /// Boxed.
    async fn close_boxed(self: Box<Self>) -> u64;
    /// Shared through an `Arc`.
    async fn shared(self: Arc<Self>) -> u64;
    /// Pinned.
    async fn pinned(self: Pin<&mut Self>, amount: u64) -> u64;
    /// A reference tied to the receiver.
    async fn owner(&self) -> &str;

    /// A default body reading the receiver across `.await`s.
    async fn report(&self) -> String {
        let owner = self.owner().await;
        tick().await;
        format!("{owner}: {}", self.balance().await)
    }

    /// A method that is not `async`, left alone.
    fn currency(&self) -> &'static str {
        "EUR"
    }
}

/// A plain account.
#[derive(Debug)]
pub struct Wallet {
    /// Balance.
    pub cents: u64,
    /// Holder.
    pub owner: String,
}

#[plovis]
impl Account for Wallet {
    async fn balance(&self) -> u64 {
        self.cents
    }

    async fn deposit(&mut self, amount: u64) -> u64 {
        tick().await;
        self.cents += amount;
        self.cents
    }

    async fn close(self) -> u64 {
        self.cents
    }

    async fn drain(mut self) -> u64 {
        let cents = self.cents;
        self.cents = 0;
        tick().await;
        cents + self.cents
    }

    async fn close_boxed(self: Box<Self>) -> u64 {
        self.cents
    }

    async fn shared(self: Arc<Self>) -> u64 {
        tick().await;
        self.cents
    }

    async fn pinned(mut self: Pin<&mut Self>, amount: u64) -> u64 {
        self.cents += amount;
        self.cents
    }

    async fn owner(&self) -> &str {
        &self.owner
    }
}

// ---------------------------------------------------------------------------------------------
// Generics.

/// Generic over the trait, the method and a const. The trait's own parameter is `'static`
/// already; the methods whose arguments take it still require `T: 'plovis` of it.
#[plovis]
pub trait Convert<T: Display + Send + Sync + 'static> {
    /// A trait parameter.
    async fn convert(&self, value: T) -> String;
    /// A method parameter with a where clause.
    async fn convert_all<I>(&self, values: I) -> Vec<String>
    where
        I: IntoIterator<Item = T> + Send,
        I::IntoIter: Send;
    /// A const parameter.
    async fn count<const N: usize>(&self, values: [T; N]) -> usize;

    /// A default body with a parameter of its own.
    async fn pair<U: Display + Send>(&self, first: T, second: U) -> String {
        let first = self.convert(first).await;
        format!("{first}/{second}")
    }
}

/// Converts by `Display`.
#[derive(Debug)]
pub struct Show;

#[plovis]
impl<T: Display + Send + Sync + 'static> Convert<T> for Show {
    async fn convert(&self, value: T) -> String {
        value.to_string()
    }

    async fn convert_all<I>(&self, values: I) -> Vec<String>
    where
        I: IntoIterator<Item = T> + Send,
        I::IntoIter: Send,
    {
        let mut out = Vec::new();
        for value in values {
            tick().await;
            out.push(value.to_string());
        }
        out
    }

    async fn count<const N: usize>(&self, values: [T; N]) -> usize {
        values.len()
    }
}

// ---------------------------------------------------------------------------------------------
// Lifetimes.

/// Lifetimes on the trait, on the method, elided and anonymous.
#[plovis]
pub trait Parse<'a> {
    /// The trait's lifetime in argument and result.
    async fn words(&self, input: &'a str) -> Vec<&'a str>;
    /// A method lifetime beside an elided one.
    async fn longer<'b>(&self, first: &'b str, second: &str) -> &'b str;
    /// `'_` in a path.
    async fn length(&self, text: Cow<'_, str>) -> usize;
    /// Several elided lifetimes.
    async fn join(&self, left: &str, right: &str) -> String {
        format!("{left}{right}")
    }
}

/// Splits on spaces.
#[derive(Debug)]
pub struct Splitter;

#[plovis]
impl<'a> Parse<'a> for Splitter {
    async fn words(&self, input: &'a str) -> Vec<&'a str> {
        input.split(' ').collect()
    }

    async fn longer<'b>(&self, first: &'b str, second: &str) -> &'b str {
        tick().await;
        if first.len() >= second.len() {
            first
        } else {
            ""
        }
    }

    async fn length(&self, text: Cow<'_, str>) -> usize {
        text.len()
    }
}

// ---------------------------------------------------------------------------------------------
// `impl Trait` arguments.

/// `impl Trait` in argument position, alone, behind a reference and nested.
#[plovis]
pub trait Sink {
    /// By value.
    async fn write(&self, item: impl Display + Send) -> String;
    /// Behind a reference.
    async fn write_ref(&self, item: &(impl Display + Sync)) -> String;
    /// Nested in another `impl Trait`.
    async fn write_all(&self, items: impl IntoIterator<Item = impl Display> + Send) -> usize;
    /// A closure.
    async fn apply(&self, f: impl Fn(u32) -> u32 + Send, n: u32) -> u32 {
        f(n)
    }
}

/// Writes into a string.
#[derive(Debug)]
pub struct Buffer;

#[plovis]
impl Sink for Buffer {
    async fn write(&self, item: impl Display + Send) -> String {
        tick().await;
        item.to_string()
    }

    async fn write_ref(&self, item: &(impl Display + Sync)) -> String {
        item.to_string()
    }

    async fn write_all(&self, items: impl IntoIterator<Item = impl Display> + Send) -> usize {
        items.into_iter().map(|item| item.to_string().len()).sum()
    }
}

// ---------------------------------------------------------------------------------------------
// Argument patterns.

/// A point.
#[derive(Clone, Copy, Debug)]
pub struct Point {
    /// Across.
    pub x: i32,
    /// Down.
    pub y: i32,
}

/// Arguments that are patterns rather than names.
#[plovis]
pub trait Geometry {
    /// A tuple.
    async fn area(&self, (w, h): (u32, u32)) -> u32;
    /// A struct.
    async fn manhattan(&self, Point { x, y }: Point) -> i32;
    /// An array.
    async fn sum(&self, [a, b, c]: [u8; 3]) -> u32;
    /// A wildcard.
    async fn ignore(&self, _: u8) -> u8;
    /// A mutable binding.
    async fn countdown(&self, mut n: u32) -> u32 {
        while n > 0 {
            n -= 1;
            tick().await;
        }
        n
    }
}

/// The plane.
#[derive(Debug)]
pub struct Plane;

#[plovis]
impl Geometry for Plane {
    async fn area(&self, (w, h): (u32, u32)) -> u32 {
        w * h
    }

    async fn manhattan(&self, Point { x, y }: Point) -> i32 {
        x.abs() + y.abs()
    }

    async fn sum(&self, [a, b, c]: [u8; 3]) -> u32 {
        u32::from(a) + u32::from(b) + u32::from(c)
    }

    async fn ignore(&self, _: u8) -> u8 {
        0
    }
}

// ---------------------------------------------------------------------------------------------
// Associated items, `Self`, early returns and `?`.

/// Associated types, used from default bodies, and a constructor.
#[plovis]
pub trait Repository: Send + Sync {
    /// What is stored.
    type Item: Clone + Send + Sync;
    /// What goes wrong.
    type Error: Display + Send;

    /// Looks an item up.
    async fn get(&self, id: u32) -> Result<Self::Item, Self::Error>;

    /// Builds a new repository; no receiver, names `Self`.
    async fn open() -> Self
    where
        Self: Sized;

    /// A fallback for a failed look-up.
    async fn get_or(&self, id: u32, fallback: Self::Item) -> Self::Item {
        self.get(id).await.unwrap_or(fallback)
    }

    /// A message for a failed look-up.
    async fn describe(&self, id: u32) -> String {
        if let Err(error) = self.get(id).await {
            return format!("{id}: {error}");
        }
        String::from("found")
    }
}

/// Numbers that parse.
#[derive(Debug)]
pub struct Numbers(pub Vec<String>);

#[plovis]
impl Repository for Numbers {
    type Item = u64;
    type Error = std::num::ParseIntError;

    async fn get(&self, id: u32) -> Result<u64, std::num::ParseIntError> {
        let Some(text) = self.0.get(id as usize) else {
            return Ok(0);
        };
        tick().await;
        let value = text.parse::<u64>()?;
        Ok(value)
    }

    async fn open() -> Self {
        Self(vec![String::from("1"), String::from("x")])
    }
}

/// A trait with no generated `Sync` bound, since the supertrait says so, and a constant.
#[plovis]
pub trait Named: Sync {
    /// A name.
    const NAME: &'static str;

    /// The constant, through `Self`.
    async fn name(&self) -> String {
        tick().await;
        String::from(Self::NAME)
    }
}

impl Named for Plane {
    const NAME: &'static str = "plane";
}

// ---------------------------------------------------------------------------------------------
// `unsafe` traits and methods.

/// An unsafe trait with an unsafe method.
///
/// # Safety
///
/// `bytes` must return a slice that stays valid while the receiver lives.
#[plovis]
pub unsafe trait Raw {
    /// The bytes.
    async fn bytes(&self) -> &[u8];

    /// Reads a byte without a bounds check.
    ///
    /// # Safety
    ///
    /// `index` must be in bounds.
    async unsafe fn byte_unchecked(&self, index: usize) -> u8 {
        let bytes = self.bytes().await;
        // SAFETY: the caller keeps `index` in bounds.
        unsafe { *bytes.get_unchecked(index) }
    }
}

/// Owned bytes.
#[derive(Debug)]
pub struct Bytes(pub Vec<u8>);

// SAFETY: the slice is the vector's, which lives as long as the receiver.
#[plovis]
unsafe impl Raw for Bytes {
    async fn bytes(&self) -> &[u8] {
        &self.0
    }
}

// ---------------------------------------------------------------------------------------------
// `?Send`.

/// Futures that need not be `Send`.
#[plovis(?Send)]
pub trait Local {
    /// Holds an `Rc` across `.await`.
    async fn hold(&self) -> usize;

    /// Holds one in a default body.
    async fn twice(&self) -> usize {
        let shared = Rc::new(self.hold().await);
        tick().await;
        *shared * 2
    }
}

/// A counter that is neither `Send` nor `Sync`.
#[derive(Debug)]
pub struct Counter {
    /// Count.
    pub hits: Rc<Cell<usize>>,
}

#[plovis(?Send)]
impl Local for Counter {
    async fn hold(&self) -> usize {
        let hits = Rc::clone(&self.hits);
        tick().await;
        hits.set(hits.get() + 1);
        hits.get()
    }
}

// ---------------------------------------------------------------------------------------------
// `?Send` on single methods.

/// One future `Send`, two not.
#[plovis]
pub trait Tally {
    /// A `Send` future.
    async fn bump(&mut self) -> usize;

    /// Holds an `Rc` across `.await`.
    #[plovis(?Send)]
    async fn peek(&self) -> usize;

    /// A default body on `&self` that needs no `Self: Sync`.
    #[plovis::plovis(?Send)]
    async fn peek_twice(&self) -> usize {
        let first = Rc::new(self.peek().await);
        tick().await;
        *first + self.peek().await
    }
}

/// A tally that is `Send` but not `Sync`.
#[derive(Debug, Default)]
pub struct Tallied(pub Cell<usize>);

#[plovis]
impl Tally for Tallied {
    async fn bump(&mut self) -> usize {
        tick().await;
        self.0.set(self.0.get() + 1);
        self.0.get()
    }

    #[plovis(?Send)]
    async fn peek(&self) -> usize {
        let seen = Rc::new(self.0.get());
        tick().await;
        *seen
    }
}

// ---------------------------------------------------------------------------------------------
// Lint levels on arguments.

/// Arguments with lint levels of their own, as a native `async fn` takes them.
#[plovis]
pub trait Levels {
    /// Leaves arguments unused under `allow` and `expect`.
    async fn unused(
        &self,
        #[allow(unused_variables)] level: u8,
        #[expect(unused_variables, reason = "kept for the signature")] tag: u16,
        #[expect(unused_mut)] mut count: u32,
        #[expect(unused_variables)] (first, second): (u32, u32),
    ) -> u32 {
        tick().await;
        count + first
    }

    /// Uses arguments under every other level.
    async fn used(
        &self,
        #[deny(unused_variables)] level: u8,
        #[warn(unused_variables)]
        #[forbid(unused_mut)]
        mut count: u32,
        #[expect(non_snake_case)] Named: u32,
        #[expect(unused_variables)] by_ref: &str,
    ) -> u32 {
        count += 1;
        u32::from(level) + count + Named
    }
}

impl Levels for Plane {}

// ---------------------------------------------------------------------------------------------
// Trait objects.

/// Reports on any account; its default method needs `Sync`.
pub async fn report(account: &(dyn Account + Sync)) -> String {
    account.report().await
}

/// Measures through a boxed trait object.
pub async fn area_boxed(plane: Box<dyn Geometry + Send + Sync>, size: (u32, u32)) -> u32 {
    plane.area(size).await
}

/// Looks up through a shared repository.
pub async fn lookup(repo: Arc<dyn Repository<Item = u64, Error = std::num::ParseIntError>>) -> u64 {
    repo.get_or(0, 7).await
}

#[cfg(test)]
mod tests {
    use std::sync::Arc;
    use std::task::{Wake, Waker};

    use super::*;

    #[derive(Debug)]
    struct Noop;

    impl Wake for Noop {
        fn wake(self: Arc<Self>) {}
    }

    /// Polls until ready; the futures here only ever wait on `Tick`.
    fn block_on<F: Future>(future: F) -> F::Output {
        let mut future = Box::pin(future);
        let waker = Waker::from(Arc::new(Noop));
        let mut cx = Context::from_waker(&waker);
        loop {
            if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
                return value;
            }
        }
    }

    fn assert_send<T: Send>(_: &T) {}

    fn wallet(cents: u64) -> Wallet {
        Wallet {
            cents,
            owner: String::from("ann"),
        }
    }

    #[test]
    fn receivers() {
        let mut w = wallet(5);
        assert_eq!(block_on(w.deposit(2)), 7);
        assert_eq!(block_on(report(&w)), "ann: 7");
        assert_eq!(w.currency(), "EUR");
        assert_eq!(block_on(Box::pin(wallet(3)).as_mut().pinned(1)), 4);
        assert_eq!(block_on(Arc::new(wallet(9)).shared()), 9);
        assert_eq!(block_on(Box::new(wallet(8)).close_boxed()), 8);
        assert_eq!(block_on(wallet(6).drain()), 6);
        assert_eq!(block_on(w.close()), 7);
    }

    #[test]
    fn generics_and_lifetimes() {
        let future = Show.convert_all(vec![1, 2]);
        assert_send(&future);
        assert_eq!(block_on(future), ["1", "2"]);
        assert_eq!(block_on(Show.count([1, 2, 3])), 3);
        assert_eq!(block_on(Show.pair(1, "b")), "1/b");
        let text = String::from("a bb");
        assert_eq!(block_on(Splitter.words(&text)), ["a", "bb"]);
        assert_eq!(block_on(Splitter.longer("abc", "de")), "abc");
        assert_eq!(block_on(Splitter.length(Cow::Borrowed("xyz"))), 3);
        assert_eq!(block_on(Parse::join(&Splitter, "a", "b")), "ab");
    }

    #[test]
    fn arguments() {
        assert_eq!(block_on(Buffer.write(12)), "12");
        assert_eq!(block_on(Buffer.write_ref(&3.5)), "3.5");
        assert_eq!(block_on(Buffer.write_all([10, 200])), 5);
        assert_eq!(block_on(Buffer.apply(|n| n + 1, 1)), 2);
        assert_eq!(block_on(area_boxed(Box::new(Plane), (2, 3))), 6);
        assert_eq!(block_on(Plane.manhattan(Point { x: -1, y: 2 })), 3);
        assert_eq!(block_on(Plane.sum([1, 2, 3])), 6);
        assert_eq!(block_on(Plane.ignore(9)), 0);
        assert_eq!(block_on(Plane.countdown(3)), 0);
    }

    #[test]
    fn associated_items() {
        let numbers = block_on(Numbers::open());
        assert_eq!(
            block_on(numbers.describe(1)),
            "1: invalid digit found in string"
        );
        assert_eq!(block_on(numbers.describe(0)), "found");
        assert_eq!(block_on(lookup(Arc::new(numbers))), 1);
        assert_eq!(block_on(Plane.name()), "plane");
    }

    #[test]
    fn unsafe_and_local() {
        let bytes = Bytes(vec![4, 5]);
        // SAFETY: 1 is in bounds.
        assert_eq!(block_on(unsafe { bytes.byte_unchecked(1) }), 5);
        let counter = Counter {
            hits: Rc::new(Cell::new(0)),
        };
        assert_eq!(block_on(counter.twice()), 2);
    }

    #[test]
    fn method_send_and_argument_levels() {
        let mut tally = Tallied::default();
        let bump = tally.bump();
        assert_send(&bump);
        assert_eq!(block_on(bump), 1);
        assert_eq!(block_on(tally.peek_twice()), 2);
        assert_eq!(block_on(Plane.unused(1, 2, 3, (4, 5))), 7);
        assert_eq!(block_on(Plane.used(1, 2, 3, "x")), 7);
    }
}
