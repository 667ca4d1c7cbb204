// Method bodies moved into boxed futures: default methods that call the trait's other
// methods, impls for structs, enums, generic types and blanket impls over pointers, every
// receiver in a default body (with the `Send`/`Sync` bounds the attribute infers for `Self`),
// generic methods, `impl Trait` arguments, early `return` and `?`, and results that borrow
// from `self`.

use std::fmt::Display;
use std::num::ParseIntError;
use std::pin::Pin;
use std::sync::Arc;

use plovis::plovis;

// ---------------------------------------------------------------------------------------------
// A trait with provided methods built on required ones, implemented for several kinds of type.

#[plovis]
trait Shape: Sync {
    fn sides(&self) -> u32;
    async fn name(&self) -> String;
    async fn label(&self) -> &str;

    async fn describe(&self) -> String {
        format!("{} ({} sides)", self.name().await, self.sides())
    }

    async fn twice(&self) -> String {
        let once = self.describe().await;
        format!("{once}; {once}")
    }

    // Generic methods are kept out of the vtable.
    async fn apply(&self, f: impl Fn(u32) -> u32 + Send) -> u32
    where
        Self: Sized,
    {
        f(self.sides())
    }

    async fn same_as(&self, other: &impl Shape) -> bool
    where
        Self: Sized,
    {
        self.sides() == other.sides() && self.name().await == other.name().await
    }

    async fn fill(&self, out: &mut (impl Extend<u32> + Send), times: usize)
    where
        Self: Sized,
    {
        out.extend(std::iter::repeat(self.sides()).take(times));
    }

    async fn fold<T, F>(&self, init: T, f: F) -> T
    where
        T: Send,
        F: Fn(T, u32) -> T + Send,
        Self: Sized,
    {
        (1..=self.sides()).fold(init, f)
    }
}

struct Square {
    label: String,
}

#[plovis]
impl Shape for Square {
    fn sides(&self) -> u32 {
        4
    }

    async fn name(&self) -> String {
        "square".to_string()
    }

    async fn label(&self) -> &str {
        &self.label
    }
}

enum Poly {
    Triangle,
    Regular(u32),
    Named { sides: u32, name: &'static str },
}

#[plovis]
impl Shape for Poly {
    fn sides(&self) -> u32 {
        match self {
            Poly::Triangle => 3,
            Poly::Regular(n) | Poly::Named { sides: n, .. } => *n,
        }
    }

    async fn name(&self) -> String {
        match self {
            Poly::Triangle => "triangle".into(),
            Poly::Regular(n) => format!("{n}-gon"),
            Poly::Named { name, .. } => name.to_string(),
        }
    }

    async fn label(&self) -> &str {
        match self {
            Poly::Named { name, .. } => *name,
            _ => "poly",
        }
    }

    // Overrides a provided method and still reaches the required ones.
    async fn describe(&self) -> String {
        format!("poly {}", self.name().await)
    }
}

/// A generic type whose impl carries the type's bounds.
struct Tagged<T> {
    tag: T,
    sides: u32,
}

#[plovis]
impl<T: Display + Sync + Send> Shape for Tagged<T> {
    fn sides(&self) -> u32 {
        self.sides
    }

    async fn name(&self) -> String {
        format!("tagged {}", self.tag)
    }

    async fn label(&self) -> &str {
        "tagged"
    }
}

// Blanket impls over pointers forward to the pointee; `?Sized` lets them wrap trait objects.

#[plovis]
impl<T: Shape + ?Sized> Shape for Box<T> {
    fn sides(&self) -> u32 {
        (**self).sides()
    }

    async fn name(&self) -> String {
        format!("boxed {}", (**self).name().await)
    }

    async fn label(&self) -> &str {
        (**self).label().await
    }
}

#[plovis]
impl<'a, T: Shape + ?Sized> Shape for &'a T {
    fn sides(&self) -> u32 {
        (**self).sides()
    }

    async fn name(&self) -> String {
        format!("borrowed {}", (**self).name().await)
    }

    async fn label(&self) -> &str {
        (**self).label().await
    }
}

#[plovis]
impl<T: Shape + ?Sized + Send> Shape for Arc<T> {
    fn sides(&self) -> u32 {
        (**self).sides()
    }

    async fn name(&self) -> String {
        format!("shared {}", (**self).name().await)
    }

    async fn label(&self) -> &str {
        (**self).label().await
    }
}

/// Reaches the impls through a generic bound, so the blanket impls are what is called.
async fn summary<S: Shape>(shape: S) -> (String, String, u32) {
    (
        shape.twice().await,
        shape.label().await.to_string(),
        shape.apply(|n| n * 10).await,
    )
}

#[tokio::test]
async fn provided_methods_over_structs_enums_and_generic_types() {
    let square = Square { label: "sq".into() };
    assert_eq!(square.twice().await, "square (4 sides); square (4 sides)");
    assert_eq!(square.label().await, "sq");
    assert_eq!(Poly::Triangle.describe().await, "poly triangle");
    assert_eq!(Poly::Regular(7).twice().await, "poly 7-gon; poly 7-gon");
    assert_eq!(
        Poly::Named {
            sides: 5,
            name: "pentagon"
        }
        .label()
        .await,
        "pentagon"
    );
    let tagged = Tagged { tag: 'x', sides: 6 };
    assert_eq!(tagged.describe().await, "tagged x (6 sides)");
}

#[tokio::test]
async fn blanket_impls_for_box_reference_and_arc() {
    let boxed: Box<dyn Shape> = Box::new(Poly::Regular(8));
    assert_eq!(
        summary(boxed).await,
        (
            "boxed 8-gon (8 sides); boxed 8-gon (8 sides)".into(),
            "poly".into(),
            80
        )
    );

    let square = Square {
        label: "mine".into(),
    };
    assert_eq!(
        summary(&square).await,
        (
            "borrowed square (4 sides); borrowed square (4 sides)".into(),
            "mine".into(),
            40
        )
    );

    let shared: Arc<dyn Shape + Send> = Arc::new(Poly::Named {
        sides: 3,
        name: "tri",
    });
    assert_eq!(
        summary(Arc::clone(&shared)).await.0,
        "shared tri (3 sides); shared tri (3 sides)"
    );
    // Layers of blanket impls stack.
    assert_eq!(
        summary(&Box::new(&square)).await.0,
        "borrowed boxed borrowed square (4 sides); borrowed boxed borrowed square (4 sides)"
    );
}

#[tokio::test]
async fn impl_trait_and_generic_arguments_in_provided_methods() {
    let square = Square {
        label: String::new(),
    };
    let base = 3;
    assert_eq!(square.apply(move |n| n * n + base).await, 19);

    assert!(
        square
            .same_as(&Square {
                label: "other".into()
            })
            .await
    );
    assert!(!square.same_as(&Poly::Regular(4)).await);
    assert!(Poly::Regular(4).same_as(&Poly::Regular(4)).await);

    let mut out = vec![1];
    Poly::Triangle.fill(&mut out, 2).await;
    assert_eq!(out, [1, 3, 3]);

    assert_eq!(
        square.fold(String::new(), |s, n| format!("{s}{n}")).await,
        "1234"
    );
    assert_eq!(
        Poly::Regular(5).fold(0u64, |sum, n| sum + n as u64).await,
        15
    );
}

// ---------------------------------------------------------------------------------------------
// Every receiver in a provided method. The trait has no supertraits, so the attribute requires
// `Self: Sync` or `Self: Send` of each provided method as its receiver needs.

#[plovis]
trait Machine {
    fn id(&self) -> u32;
    fn bump(&mut self);

    async fn by_ref(&self) -> u32 {
        self.id()
    }

    async fn by_typed_ref(self: &Self, extra: u32) -> u32 {
        self.id() + extra
    }

    async fn by_mut(&mut self) -> u32 {
        self.bump();
        self.id()
    }

    async fn by_value(self) -> u32
    where
        Self: Sized,
    {
        self.id() + 1000
    }

    async fn by_mut_value(mut self) -> u32
    where
        Self: Sized,
    {
        self.bump();
        self.bump();
        self.id()
    }

    async fn by_box(self: Box<Self>) -> u32 {
        self.id() * 10
    }

    async fn by_arc(self: Arc<Self>) -> u32 {
        self.id() + 100 * Arc::strong_count(&self) as u32
    }

    async fn by_pin(mut self: Pin<&mut Self>) -> u32
    where
        Self: Unpin,
    {
        self.as_mut().get_mut().bump();
        self.id()
    }

    // No receiver; naming `Self` in the body is enough to bound `Self`.
    async fn fresh() -> u32
    where
        Self: Sized + Default,
    {
        let mut made = Self::default();
        made.bump();
        made.id()
    }
}

#[derive(Default, Clone)]
struct Gear {
    id: u32,
}

#[plovis]
impl Machine for Gear {
    fn id(&self) -> u32 {
        self.id
    }

    fn bump(&mut self) {
        self.id += 1;
    }
}

#[tokio::test]
async fn every_receiver_in_provided_methods() {
    let mut gear = Gear { id: 1 };
    assert_eq!(gear.by_ref().await, 1);
    assert_eq!(gear.by_typed_ref(5).await, 6);
    assert_eq!(gear.by_mut().await, 2);
    assert_eq!(Pin::new(&mut gear).by_pin().await, 3);
    assert_eq!(gear.id, 3);
    assert_eq!(Gear { id: 7 }.by_value().await, 1007);
    assert_eq!(Gear { id: 7 }.by_mut_value().await, 9);
    assert_eq!(Box::new(Gear { id: 4 }).by_box().await, 40);
    let shared = Arc::new(Gear { id: 4 });
    let _other = Arc::clone(&shared);
    assert_eq!(shared.by_arc().await, 204);
    assert_eq!(Gear::fresh().await, 1);

    // The provided methods that a trait object can call work on one.
    let mut boxed: Box<dyn Machine + Send + Sync> = Box::new(Gear { id: 20 });
    assert_eq!(boxed.by_mut().await, 21);
    assert_eq!(boxed.by_ref().await, 21);
    assert_eq!(boxed.by_box().await, 210);
}

// ---------------------------------------------------------------------------------------------
// Control flow in bodies: early `return` and `?`, also in a method without a result, and
// results borrowed from `self` or from arguments.

#[plovis]
trait Store {
    async fn parse_all(&self, items: &[&str]) -> Result<u32, ParseIntError>;
    async fn record(&mut self, item: &str);
    async fn first_long(&self, min: usize) -> Option<&String>;
    async fn longest_mut(&mut self) -> Option<&mut String>;
    async fn either<'a>(&'a self, other: &'a str) -> &'a str;

    // `?` on an `Option` inside a provided method.
    async fn first_char(&self) -> Option<char> {
        let word = self.first_long(0).await?;
        word.chars().next()
    }
}

#[derive(Default)]
struct Words {
    items: Vec<String>,
}

#[plovis]
impl Store for Words {
    async fn parse_all(&self, items: &[&str]) -> Result<u32, ParseIntError> {
        if items.is_empty() {
            return Ok(self.items.len() as u32);
        }
        let mut sum = 0;
        for item in items {
            sum += item.parse::<u32>()?;
        }
        Ok(sum)
    }

    async fn record(&mut self, item: &str) {
        if item.is_empty() {
            return;
        }
        self.items.push(item.to_string());
    }

    async fn first_long(&self, min: usize) -> Option<&String> {
        self.items.iter().find(|s| s.len() >= min)
    }

    async fn longest_mut(&mut self) -> Option<&mut String> {
        self.items.iter_mut().max_by_key(|s| s.len())
    }

    async fn either<'a>(&'a self, other: &'a str) -> &'a str {
        match self.items.first() {
            Some(first) if first.len() > other.len() => first.as_str(),
            _ => other,
        }
    }
}

// A `return` that only a macro writes still sees the declared type, so its boxed value
// coerces; a tail coerces to it whether or not the body could return early.
macro_rules! early {
    ($value:expr) => {
        return Box::new($value)
    };
}

#[plovis]
trait Show {
    async fn show(&self, n: usize) -> Box<dyn Display + Send>;
    async fn count(&self) -> Box<dyn Display + Send>;
}

#[plovis]
impl Show for Words {
    async fn show(&self, n: usize) -> Box<dyn Display + Send> {
        if n == 0 {
            early!("none");
        }
        Box::new(n + self.items.len())
    }

    async fn count(&self) -> Box<dyn Display + Send> {
        Box::new(self.items.len())
    }
}

#[tokio::test]
async fn early_return_question_mark_and_borrowed_results() {
    let mut words = Words::default();
    assert_eq!(words.first_char().await, None);
    words.record("").await;
    words.record("ab").await;
    words.record("abcd").await;
    assert_eq!(words.items, ["ab", "abcd"]);

    assert_eq!(words.parse_all(&[]).await, Ok(2));
    assert_eq!(words.parse_all(&["1", "20"]).await, Ok(21));
    assert_eq!(
        words.parse_all(&["1", "x", "2"]).await,
        "x".parse::<u32>().map(|_| 0)
    );

    assert_eq!(words.first_long(3).await.map(String::as_str), Some("abcd"));
    assert_eq!(words.first_char().await, Some('a'));
    words.longest_mut().await.unwrap().push('!');
    assert_eq!(words.items[1], "abcd!");
    assert_eq!(words.either("xyz").await, "xyz");
    assert_eq!(words.either("x").await, "ab");
    assert_eq!(words.show(0).await.to_string(), "none");
    assert_eq!(words.show(1).await.to_string(), "3");
    assert_eq!(words.count().await.to_string(), "2");
}

// ---------------------------------------------------------------------------------------------
// Supertraits that already say `Send` or `Sync`, in the forms the attribute recognises and in
// forms it does not. Either way the provided methods must compile (the bounds the attribute
// adds for `Self` are the ones still missing) and run.

macro_rules! supertrait_case {
    ($name:ident: $($supertraits:tt)+) => {
        // Each trait compiling is the main check; `run` calls a sample of the methods.
        #[allow(dead_code)]
        #[plovis]
        trait $name: $($supertraits)+ {
            async fn shared(&self) -> u8 {
                1
            }
            async fn exclusive(&mut self) -> u8 {
                2
            }
            async fn owned(self: Arc<Self>) -> u8 {
                3
            }
        }

        #[plovis]
        impl $name for Gear {}
    };
}

mod marker_alias {
    // Same last segment, but not a path the attribute reads as the marker trait.
    pub use std::marker::Sync;
}

supertrait_case!(SendOnly: Send);
supertrait_case!(SyncOnly: Sync);
supertrait_case!(Both: Send + Sync);
supertrait_case!(CorePath: ::core::marker::Send);
supertrait_case!(StdPath: std::marker::Sync + Clone);
supertrait_case!(LifetimeFirst: 'static + Sync);
supertrait_case!(OtherPath: marker_alias::Sync);

#[tokio::test]
async fn provided_methods_under_each_supertrait_form() {
    async fn run<T>(mut value: T) -> [u8; 3]
    where
        T: Send + Sync + 'static,
        T: SendOnly + SyncOnly + Both + CorePath + StdPath + LifetimeFirst + OtherPath,
    {
        let shared = SendOnly::shared(&value).await
            + SyncOnly::shared(&value).await
            + StdPath::shared(&value).await;
        let exclusive = Both::exclusive(&mut value).await + CorePath::exclusive(&mut value).await;
        let value = Arc::new(value);
        let owned = LifetimeFirst::owned(value.clone()).await + OtherPath::owned(value).await;
        [shared, exclusive, owned]
    }
    assert_eq!(run(Gear::default()).await, [3, 4, 6]);
}

// ---------------------------------------------------------------------------------------------
// Rare forms the compiler accepts in bodies and signatures: a member after a tuple index that
// ends in a dot (`pair.0. 1`, the tokens `.`, `0.`, `1`), and `Fn` sugar after `::` in a type
// path. Kept as written: rustfmt would respell them.

#[rustfmt::skip]
type Callback = Box<dyn Fn::(u32) -> u32 + Send + Sync>;

#[rustfmt::skip]
#[plovis]
trait Nested {
    async fn apply(&self, callback: &(dyn Fn::(u32) -> u32 + Sync)) -> u32;
}

struct Pairs(((u32, u32), u32));

#[rustfmt::skip]
#[plovis]
impl Nested for Pairs {
    async fn apply(&self, callback: &(dyn Fn::(u32) -> u32 + Sync)) -> u32 {
        let boxed: Callback = Box::new(|n| n + 1);
        callback(self.0. 0. 1) + boxed(self.0.0. 0. max(self.0. 1))
    }
}

#[tokio::test]
async fn member_after_a_dotted_tuple_index_and_fn_sugar_after_colons() {
    let pairs = Pairs(((2, 3), 5));
    assert_eq!(pairs.apply(&|n| n * 10).await, 30 + 6);
}
