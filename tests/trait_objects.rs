// Traits whose async methods have no default body, used as trait objects. Each trait is
// implemented twice: once by hand, writing the boxed-future methods out in full, and once with
// `#[plovis]` on the impl. Both must satisfy the same trait declaration, so a hand-written impl
// compiling is the proof that the attribute produced exactly the signature a user would
// expect, and the attributed impl running is the proof that its bodies are wired correctly. At
// the end, the other way round: a trait written out by hand, implemented with the attribute.

use std::borrow::Cow;
use std::cell::Cell;
use std::fmt::Display;
use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;

use plovis::plovis;

/// Compile-time proof that a value is `Send`.
fn assert_send<T: Send>(_: &T) {}

// ---------------------------------------------------------------------------------------------
// Every receiver kind, destructured and wildcard arguments.

#[plovis]
trait Account {
    async fn balance(&self) -> u64;
    async fn deposit(&mut self, amount: u64) -> u64;
    // Patterns are not allowed in a method without a body; the attribute renames them.
    async fn deposit_pair(&mut self, (a, b): (u64, u64), _: u8) -> u64;
    async fn close(self) -> u64;
    async fn close_boxed(self: Box<Self>) -> u64;
    async fn shared(self: Arc<Self>) -> u64;
    async fn pinned(self: Pin<&mut Self>, amount: u64) -> u64;
    // The elided return lifetime is the receiver's.
    async fn owner(&self) -> &str;
}

/// Implemented by hand in the expanded form.
struct Manual {
    cents: u64,
    owner: String,
}

impl Account for Manual {
    fn balance<'life0, 'plovis>(&'life0 self) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { self.cents })
    }

    fn deposit<'life0, 'plovis>(
        &'life0 mut self,
        amount: u64,
    ) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            self.cents += amount;
            self.cents
        })
    }

    fn deposit_pair<'life0, 'plovis>(
        &'life0 mut self,
        pair: (u64, u64),
        _flag: u8,
    ) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            self.cents += pair.0 + pair.1;
            self.cents
        })
    }

    fn close<'plovis>(self) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        Self: 'plovis,
    {
        Box::pin(async move { self.cents })
    }

    fn close_boxed<'plovis>(self: Box<Self>) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        Self: 'plovis,
    {
        Box::pin(async move { self.cents })
    }

    fn shared<'plovis>(self: Arc<Self>) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        Self: 'plovis,
    {
        Box::pin(async move { self.cents })
    }

    fn pinned<'life0, 'plovis>(
        self: Pin<&'life0 mut Self>,
        amount: u64,
    ) -> Pin<Box<dyn Future<Output = u64> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            let this = self.get_mut();
            this.cents += amount;
            this.cents
        })
    }

    fn owner<'life0, 'plovis>(
        &'life0 self,
    ) -> Pin<Box<dyn Future<Output = &'life0 str> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { self.owner.as_str() })
    }
}

/// Implemented with the attribute; keeps a history so that the calls can be told apart.
struct Ledger {
    entries: Vec<u64>,
    owner: String,
}

#[plovis]
impl Account for Ledger {
    async fn balance(&self) -> u64 {
        self.entries.iter().sum()
    }

    async fn deposit(&mut self, amount: u64) -> u64 {
        self.entries.push(amount);
        self.balance().await
    }

    async fn deposit_pair(&mut self, (a, b): (u64, u64), _: u8) -> u64 {
        self.entries.extend([a, b]);
        self.balance().await
    }

    async fn close(self) -> u64 {
        self.entries.len() as u64 * 1000 + self.balance().await
    }

    async fn close_boxed(self: Box<Self>) -> u64 {
        (*self).close().await
    }

    async fn shared(self: Arc<Self>) -> u64 {
        Arc::strong_count(&self) as u64 * 1000 + self.balance().await
    }

    async fn pinned(self: Pin<&mut Self>, amount: u64) -> u64 {
        let this = self.get_mut();
        this.entries.push(amount);
        this.balance().await
    }

    async fn owner(&self) -> &str {
        &self.owner
    }
}

fn ledger(entries: &[u64]) -> Ledger {
    Ledger {
        entries: entries.to_vec(),
        owner: "ledger".into(),
    }
}

#[tokio::test]
async fn reference_receivers_through_box_dyn() {
    let mut accounts: Vec<Box<dyn Account>> = vec![
        Box::new(Manual {
            cents: 10,
            owner: "manual".into(),
        }),
        Box::new(ledger(&[1, 2])),
    ];
    let mut seen = Vec::new();
    for account in &mut accounts {
        let before = account.balance().await;
        let after_one = account.deposit(5).await;
        let after_pair = account.deposit_pair((20, 30), 7).await;
        seen.push((
            account.owner().await.to_string(),
            before,
            after_one,
            after_pair,
        ));
    }
    assert_eq!(
        seen,
        [
            ("manual".to_string(), 10, 15, 65),
            ("ledger".to_string(), 3, 8, 58)
        ]
    );
}

#[tokio::test]
async fn owning_receivers() {
    // `self` by value cannot be called on a trait object; call it on the concrete types.
    assert_eq!(
        Manual {
            cents: 4,
            owner: String::new()
        }
        .close()
        .await,
        4
    );
    assert_eq!(ledger(&[4, 5]).close().await, 2009);

    let boxed: Vec<Box<dyn Account>> = vec![
        Box::new(Manual {
            cents: 7,
            owner: String::new(),
        }),
        Box::new(ledger(&[7])),
    ];
    let mut closed = Vec::new();
    for account in boxed {
        closed.push(account.close_boxed().await);
    }
    assert_eq!(closed, [7, 1007]);

    let shared: Arc<dyn Account + Send + Sync> = Arc::new(ledger(&[9]));
    let extra = Arc::clone(&shared);
    assert_eq!(shared.shared().await, 2009);
    assert_eq!(extra.shared().await, 1009);
}

#[tokio::test]
async fn pinned_receiver_through_pinned_box() {
    let mut accounts: Vec<Pin<Box<dyn Account>>> = vec![
        Box::pin(Manual {
            cents: 1,
            owner: String::new(),
        }),
        Box::pin(ledger(&[10])),
    ];
    let mut totals = Vec::new();
    for account in &mut accounts {
        account.as_mut().pinned(2).await;
        totals.push(account.as_mut().pinned(3).await);
    }
    assert_eq!(totals, [6, 15]);
}

#[tokio::test]
async fn futures_of_the_bare_attribute_are_send() {
    let mut manual = Manual {
        cents: 0,
        owner: String::new(),
    };
    let by_ref: &dyn Account = &manual;
    let balance = by_ref.balance();
    let owner = by_ref.owner();
    assert_send(&balance);
    assert_send(&owner);
    assert_eq!((balance.await, owner.await), (0, ""));

    let by_mut: &mut dyn Account = &mut manual;
    let deposit = by_mut.deposit(3);
    assert_send(&deposit);
    assert_eq!(deposit.await, 3);

    let boxed: Box<dyn Account> = Box::new(ledger(&[2]));
    let close = boxed.close_boxed();
    assert_send(&close);
    assert_eq!(close.await, 1002);
}

// ---------------------------------------------------------------------------------------------
// Elided, anonymous and named lifetimes, and a lifetime parameter of the trait.

#[plovis]
trait Lookup<'src> {
    async fn first_word(&self, text: &'src str) -> &'src str;
    async fn pick<'a>(&self, left: &'a str, right: &'a str, by: &str) -> &'a str;
    async fn shout(&self, text: Cow<'_, str>, times: &&usize) -> String;
    // The trait's lifetime only in the return type.
    async fn source(&self) -> &'src str;
}

/// Implemented by hand.
struct Words<'src> {
    source: &'src str,
}

impl<'src> Lookup<'src> for Words<'src> {
    fn first_word<'life0, 'plovis>(
        &'life0 self,
        text: &'src str,
    ) -> Pin<Box<dyn Future<Output = &'src str> + Send + 'plovis>>
    where
        'src: 'plovis,
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { text.split(' ').next().unwrap_or("") })
    }

    fn pick<'a, 'life0, 'life1, 'plovis>(
        &'life0 self,
        left: &'a str,
        right: &'a str,
        by: &'life1 str,
    ) -> Pin<Box<dyn Future<Output = &'a str> + Send + 'plovis>>
    where
        'a: 'plovis,
        'life0: 'plovis,
        'life1: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            if left.contains(by) {
                left
            } else {
                right
            }
        })
    }

    fn shout<'life0, 'life1, 'life2, 'life3, 'plovis>(
        &'life0 self,
        text: Cow<'life1, str>,
        times: &'life2 &'life3 usize,
    ) -> Pin<Box<dyn Future<Output = String> + Send + 'plovis>>
    where
        'life0: 'plovis,
        'life1: 'plovis,
        'life2: 'plovis,
        'life3: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { text.to_uppercase().repeat(**times) })
    }

    fn source<'life0, 'plovis>(
        &'life0 self,
    ) -> Pin<Box<dyn Future<Output = &'src str> + Send + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { self.source })
    }
}

/// Implemented with the attribute; its answers differ from the hand-written ones.
struct Reversed<'src> {
    source: &'src str,
}

#[plovis]
impl<'src> Lookup<'src> for Reversed<'src> {
    async fn first_word(&self, text: &'src str) -> &'src str {
        text.rsplit(' ').next().unwrap_or("")
    }

    async fn pick<'a>(&self, left: &'a str, right: &'a str, by: &str) -> &'a str {
        if left.contains(by) {
            right
        } else {
            left
        }
    }

    async fn shout(&self, text: Cow<'_, str>, times: &&usize) -> String {
        text.chars().rev().collect::<String>().repeat(**times)
    }

    async fn source(&self) -> &'src str {
        self.source
    }
}

#[tokio::test]
async fn lifetimes_through_dyn_references() {
    let text = String::from("alpha beta gamma");
    let manual = Words { source: &text };
    let attributed = Reversed { source: &text[6..] };
    let lookups: [&dyn Lookup<'_>; 2] = [&manual, &attributed];

    let mut results = Vec::new();
    for lookup in lookups {
        // The answers borrow from `text`, not from the trait object or the other arguments.
        let word = lookup.first_word(&text).await;
        let picked = {
            let by = String::from("x");
            lookup.pick("one", "two", &by).await
        };
        let shouted = lookup.shout(Cow::Borrowed("ab"), &&2).await;
        let source = lookup.source().await;
        results.push((word, picked, shouted, source));
    }
    assert_eq!(
        results,
        [
            ("alpha", "two", "ABAB".to_string(), "alpha beta gamma"),
            ("gamma", "one", "baba".to_string(), "beta gamma"),
        ]
    );
}

// ---------------------------------------------------------------------------------------------
// Generic methods, `impl Trait` arguments and where clauses, next to methods a trait object
// can still call.

trait Label: Sync {
    fn label(&self) -> String;
}

impl Label for u8 {
    fn label(&self) -> String {
        format!("u8:{self}")
    }
}

#[plovis]
trait Bag {
    async fn total(&self) -> u64;
    async fn extend<I>(&mut self, items: I) -> usize
    where
        I: IntoIterator<Item = u64> + Send,
        I::IntoIter: Send,
        Self: Sized;
    async fn sum_as<T: Into<u64> + Copy + Sync, const SCALE: u64>(&self, items: &[T]) -> u64
    where
        Self: Sized;
    async fn mapped(&self, f: impl Fn(u64) -> u64 + Send) -> Vec<u64>
    where
        Self: Sized;
    async fn describe(&self, a: &(impl Display + Sync), b: &impl Label) -> String
    where
        Self: Sized;
}

#[derive(Default)]
struct Numbers(Vec<u64>);

#[plovis]
impl Bag for Numbers {
    async fn total(&self) -> u64 {
        self.0.iter().sum()
    }

    async fn extend<I>(&mut self, items: I) -> usize
    where
        I: IntoIterator<Item = u64> + Send,
        I::IntoIter: Send,
    {
        let before = self.0.len();
        self.0.extend(items);
        self.0.len() - before
    }

    async fn sum_as<T: Into<u64> + Copy + Sync, const SCALE: u64>(&self, items: &[T]) -> u64 {
        let extra: u64 = items.iter().map(|&t| t.into()).sum();
        (self.total().await + extra) * SCALE
    }

    async fn mapped(&self, f: impl Fn(u64) -> u64 + Send) -> Vec<u64> {
        self.0.iter().map(|&n| f(n)).collect()
    }

    async fn describe(&self, a: &(impl Display + Sync), b: &impl Label) -> String {
        format!("{a} {} {}", b.label(), self.0.len())
    }
}

#[tokio::test]
async fn generic_methods_and_dyn_calls_share_a_trait() {
    let mut numbers = Numbers::default();
    let extend = numbers.extend(vec![1, 2, 3]);
    assert_send(&extend);
    assert_eq!(extend.await, 3);

    let sum = numbers.sum_as::<u8, 10>(&[4, 5]);
    assert_send(&sum);
    assert_eq!(sum.await, 150);

    let offset = 100;
    let mapped = numbers.mapped(move |n| n + offset);
    assert_send(&mapped);
    assert_eq!(mapped.await, [101, 102, 103]);

    assert_eq!(numbers.describe(&"desc", &7u8).await, "desc u8:7 3");

    // The `Self: Sized` methods are out of reach of a trait object, the others are not.
    let object: &dyn Bag = &numbers;
    assert_eq!(object.total().await, 6);
}

// ---------------------------------------------------------------------------------------------
// `?Send`: the futures may hold values that are not `Send`.

#[plovis(?Send)]
trait Tally {
    async fn bump(&self, by: u32) -> u32;
    async fn reset(self: Box<Self>) -> u32;
}

/// `Cell` is not `Sync`, so a future holding `&Self` is not `Send`.
struct ManualTally(Cell<u32>);

impl Tally for ManualTally {
    fn bump<'life0, 'plovis>(&'life0 self, by: u32) -> Pin<Box<dyn Future<Output = u32> + 'plovis>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            self.0.set(self.0.get() + by);
            self.0.get()
        })
    }

    fn reset<'plovis>(self: Box<Self>) -> Pin<Box<dyn Future<Output = u32> + 'plovis>>
    where
        Self: 'plovis,
    {
        Box::pin(async move { self.0.replace(0) })
    }
}

struct AttributedTally(Cell<u32>);

#[plovis(?Send)]
impl Tally for AttributedTally {
    async fn bump(&self, by: u32) -> u32 {
        let before = self.0.get();
        tokio::task::yield_now().await;
        self.0.set(before + by * 2);
        self.0.get()
    }

    async fn reset(self: Box<Self>) -> u32 {
        self.0.take()
    }
}

#[tokio::test]
async fn maybe_send_trait_objects() {
    let tallies: Vec<Box<dyn Tally>> = vec![
        Box::new(ManualTally(Cell::new(1))),
        Box::new(AttributedTally(Cell::new(1))),
    ];
    let mut results = Vec::new();
    for tally in tallies {
        let first = tally.bump(2).await;
        let second = tally.bump(3).await;
        results.push((first, second, tally.reset().await));
    }
    assert_eq!(results, [(3, 6, 6), (5, 11, 11)]);
}

// ---------------------------------------------------------------------------------------------
// The reverse: a trait written by hand in the expanded form (with lifetime names of its own),
// implemented with the attribute, spelled by its path.

trait Handwritten {
    fn scaled<'me, 'arg, 'fut>(
        &'me self,
        by: &'arg u32,
    ) -> Pin<Box<dyn Future<Output = u32> + Send + 'fut>>
    where
        'me: 'fut,
        'arg: 'fut,
        Self: 'fut;

    fn consume<'fut>(self: Box<Self>) -> Pin<Box<dyn Future<Output = String> + Send + 'fut>>
    where
        Self: 'fut;
}

struct Scaler(u32);

#[plovis::plovis]
impl Handwritten for Scaler {
    async fn scaled(&self, by: &u32) -> u32 {
        self.0 * *by
    }

    async fn consume(self: Box<Self>) -> String {
        self.0.to_string()
    }
}

#[tokio::test]
async fn attributed_impl_of_a_handwritten_trait() {
    let object: Box<dyn Handwritten + Send> = Box::new(Scaler(6));
    let by = 7;
    let scaled = object.scaled(&by);
    assert_send(&scaled);
    assert_eq!(scaled.await, 42);
    assert_eq!(object.consume().await, "6");
}
