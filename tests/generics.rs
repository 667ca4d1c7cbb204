// Generic traits and impls whose arguments hold the item's own type parameters, generated
// lifetime names next to `'life0`-style names the user declared, the receiver's local next to
// a user's variable of the same name, and lifetime parameters written after type parameters.

use std::future::Future;
use std::marker::PhantomData;
use std::pin::Pin;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;

use plovis::plovis;

type Boxed<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

#[plovis]
trait Sink<T: Send> {
    async fn put(&self, v: T) -> usize;

    // Names no type parameter: nothing of `T` is required of it.
    async fn count(&self) -> usize;

    // A default body that holds values of `T` across an await.
    async fn put_both(&self, a: T, b: T) -> usize {
        self.put(a).await;
        self.put(b).await
    }
}

#[derive(Default)]
struct Count(AtomicUsize);

impl Count {
    fn bump(&self) -> usize {
        self.0.fetch_add(1, Ordering::SeqCst) + 1
    }
}

#[plovis]
impl<T: Send> Sink<T> for Count {
    async fn put(&self, v: T) -> usize {
        tokio::task::yield_now().await;
        drop(v);
        self.bump()
    }

    async fn count(&self) -> usize {
        self.0.load(Ordering::SeqCst)
    }
}

// The parameter is `'static` already.
#[derive(Default)]
struct Statics(Count);

#[plovis]
impl<T: Send + 'static> Sink<T> for Statics {
    async fn put(&self, v: T) -> usize {
        Sink::<T>::put(&self.0, v).await * 10
    }

    async fn count(&self) -> usize {
        Sink::<T>::count(&self.0).await
    }
}

// The trait's parameter is an impl's `Vec<T>`: the impl's `T` is what its arguments name.
#[derive(Default)]
struct Batches(Count);

#[plovis]
impl<T: Send> Sink<Vec<T>> for Batches {
    async fn put(&self, v: Vec<T>) -> usize {
        for _ in v {
            self.0.bump();
        }
        self.0.bump()
    }

    async fn count(&self) -> usize {
        self.0.bump() - 1
    }
}

// The parameter is only in the self type, which `Self: 'plovis` covers.
struct Holder<T>(T, Count);

#[plovis]
impl<T: Send + Sync> Sink<u8> for Holder<T> {
    async fn put(&self, v: u8) -> usize {
        let _ = &self.0;
        self.1.bump() + usize::from(v)
    }

    async fn count(&self) -> usize {
        0
    }
}

// An impl written out by hand in the expanded form, without a bound on `T` of its own.
struct ByHand;

impl<T: Send + 'static> Sink<T> for ByHand {
    fn put<'life0, 'plovis>(&'life0 self, v: T) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            drop(v);
            7
        })
    }

    fn count<'life0, 'plovis>(&'life0 self) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async { 0 })
    }
}

// A trait written out by hand in that form, implemented with the attribute: the impl's
// `T: 'plovis` follows from its own `T: 'static`, and from the argument `&'life1 T`.
trait HandSink<T> {
    fn take<'life0, 'plovis>(&'life0 self, v: T) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        Self: 'plovis;

    fn peek<'life0, 'life1, 'plovis>(&'life0 self, v: &'life1 T) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        'life1: 'plovis,
        Self: 'plovis;
}

#[plovis]
impl<T: Send + Sync + 'static> HandSink<T> for Count {
    async fn take(&self, v: T) -> usize {
        drop(v);
        self.bump()
    }

    async fn peek(&self, v: &T) -> usize {
        let _ = v;
        self.bump()
    }
}

struct Borrows<T>(PhantomData<T>);

#[plovis]
impl<T: Send + Sync> HandSink<T> for Borrows<T> {
    async fn take(&self, v: T) -> usize {
        let _ = v;
        1
    }

    async fn peek(&self, v: &T) -> usize {
        let _ = v;
        2
    }
}

// A generic caller: its own parameter outlives any lifetime inside its body.
async fn feed<U: Send>(sink: &dyn Sink<U>, v: U) -> usize {
    sink.put(v).await
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn item_type_parameters_in_arguments() {
    let count = Arc::new(Count::default());
    let shared: Arc<dyn Sink<String> + Send + Sync> = count.clone();
    let spawned = tokio::spawn({
        let shared = Arc::clone(&shared);
        async move { shared.put("a".to_string()).await }
    });
    assert_eq!(spawned.await.unwrap(), 1);
    assert_eq!(shared.put_both("b".into(), "c".into()).await, 3);
    assert_eq!(feed(&*count, 5u64).await, 4);
    assert_eq!(Sink::<u64>::count(&*count).await, 4);

    // A borrowed `T`.
    let text = String::from("borrowed");
    assert_eq!(feed(&*count, text.as_str()).await, 5);

    let statics = Statics::default();
    assert_eq!(statics.put(1u8).await, 10);
    assert_eq!(Sink::<u8>::count(&statics).await, 1);

    let batches: Box<dyn Sink<Vec<&str>>> = Box::new(Batches::default());
    assert_eq!(batches.put(vec!["x", "y"]).await, 3);
    assert_eq!(batches.count().await, 3);

    let holder = Holder("held", Count::default());
    assert_eq!(holder.put(40).await, 41);

    assert_eq!(Sink::<String>::put(&ByHand, String::new()).await, 7);
    assert_eq!(ByHand.put_both(1u8, 2u8).await, 7);

    let hand = Count::default();
    assert_eq!(HandSink::<String>::take(&hand, "t".into()).await, 1);
    assert_eq!(HandSink::<String>::peek(&hand, &"p".into()).await, 2);
    let borrows = Borrows(PhantomData);
    let borrowed: &str = &text;
    assert_eq!(
        borrows.take(borrowed).await + borrows.peek(&borrowed).await,
        3
    );
}

// Names the user declared: `'life0` on the method, `'life0` on the impl, `__self` as an
// argument and as a local of the body.
#[plovis]
trait Named<'n> {
    async fn pick<'life0, 'a>(&self, x: &'life0 str, y: &'a str) -> String;

    async fn greet(&self, name: &'n str, title: &str) -> String;

    async fn shadow(&self, __self: u32) -> u32;

    async fn local(&self) -> u32 {
        let __self = Other { x: 1 };
        self.x() * 100 + __self.x
    }

    fn x(&self) -> u32;
}

struct Other {
    x: u32,
}

struct Greeter {
    x: u32,
}

#[plovis]
impl<'life0> Named<'life0> for Greeter {
    async fn pick<'life1, 'a>(&self, x: &'life1 str, y: &'a str) -> String {
        format!("{x}{y}{}", self.x)
    }

    async fn greet(&self, name: &'life0 str, title: &str) -> String {
        format!("{title} {name}")
    }

    async fn shadow(&self, __self: u32) -> u32 {
        self.x * 100 + __self
    }

    async fn local(&self) -> u32 {
        let __self = Other { x: 2 };
        let closure = |__self: u32| __self + 1;
        self.x * 100 + __self.x + closure(self.x)
    }

    fn x(&self) -> u32 {
        self.x
    }
}

struct Defaults;

#[plovis]
impl Named<'static> for Defaults {
    async fn pick<'life0, 'a>(&self, x: &'life0 str, y: &'a str) -> String {
        format!("{y}{x}")
    }

    async fn greet(&self, name: &'static str, title: &str) -> String {
        format!("{name}, {title}")
    }

    async fn shadow(&self, __self: u32) -> u32 {
        __self
    }

    fn x(&self) -> u32 {
        3
    }
}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn names_the_user_declared() {
    let greeter = Arc::new(Greeter { x: 7 });
    let spawned = tokio::spawn({
        let greeter = Arc::clone(&greeter);
        async move { greeter.pick("a", "b").await }
    });
    assert_eq!(spawned.await.unwrap(), "ab7");
    let name = String::from("Ada");
    assert_eq!(greeter.greet(&name, "Dr").await, "Dr Ada");
    assert_eq!(greeter.shadow(3).await, 703);
    assert_eq!(greeter.local().await, 710);

    let defaults: &(dyn Named<'static> + Sync) = &Defaults;
    assert_eq!(defaults.pick("a", "b").await, "ba");
    assert_eq!(defaults.greet("Bo", "Mx").await, "Bo, Mx");
    assert_eq!(defaults.shadow(4).await, 4);
    assert_eq!(defaults.local().await, 301);
}

// Lifetime parameters written after type and const parameters.
#[plovis]
trait Late {
    async fn h<'a, T: Into<u8> + Copy + Sync, 'b: 'a>(&self, x: &'a T, y: &'b u8) -> u8 {
        let _ = self;
        (*x).into() + *y
    }

    async fn m<T: Copy + Send + Sync, const N: usize, 'a>(&self, x: &'a [T; N]) -> (T, usize);
}

struct Arrays;

#[plovis]
impl Late for Arrays {
    async fn m<T: Copy + Send + Sync, const N: usize, 'a>(&self, x: &'a [T; N]) -> (T, usize) {
        (x[0], N)
    }
}

#[tokio::test]
async fn lifetimes_after_type_parameters() {
    assert_eq!(Arrays.h(&2u8, &3).await, 5);
    assert_eq!(Arrays.m(&['x', 'y']).await, ('x', 2));
}

// Methods before the one whose arguments name every type parameter of the trait: the rewrite
// adds a bound for each while it reads the trait's parameters, and the tree it adds to grows
// under that read (once a read of freed memory, at four leading methods among others).
#[allow(dead_code)] // the leading methods are there for their number, not to be called
#[plovis]
trait AfterOthers<A: Send, B: Send, C: Send, D: Send> {
    async fn f0(&self) {}
    async fn f1(&self) {}
    async fn f2(&self) {}
    async fn f3(&self) {}
    async fn all(&self, a: A, b: B, c: C, d: D) -> (A, B, C, D)
    where
        Self: Sync,
    {
        (a, b, c, d)
    }
}

impl AfterOthers<u8, char, &'static str, bool> for Arrays {}

#[tokio::test]
async fn every_type_parameter_is_bound_after_leading_methods() {
    let all = AfterOthers::<u8, char, &'static str, bool>::all(&Arrays, 1, 'c', "s", true);
    assert_eq!(all.await, (1, 'c', "s", true));
}
