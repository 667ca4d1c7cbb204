// Less common signature forms: bounded and attributed generic parameters, an empty generic
// list, named receivers' lifetimes, `impl Trait` nested in other argument types, eleven
// arguments, an explicit `-> ()`, results that name `Self` or trait objects, and a body that
// diverges.

use std::error::Error;
use std::fmt::Display;

use plovis::plovis;

type BoxError = Box<dyn Error + Send + Sync>;

#[plovis]
trait Forms {
    // A lifetime bounded by another, on a named receiver.
    async fn outlives<'a, 'b: 'a>(&'a self, long: &'b str, short: &'a str) -> &'a str {
        if long.len() > short.len() {
            long
        } else {
            short
        }
    }

    // An attributed parameter keeps its bounds in place.
    async fn attributed<#[cfg(test)] T: Display + Send>(&self, value: T) -> String {
        format!("<{value}>")
    }

    async fn empty_generics(&self) -> u8 {
        1
    }

    async fn nested_impl_trait(
        &self,
        items: impl IntoIterator<Item = impl Display + Send> + Send,
        boxed: Box<impl Display + Send>,
        pair: (impl Display + Send, &mut (impl Extend<String> + Send)),
        array: [impl Into<u32> + Send; 2],
    ) -> String {
        let (first, out) = pair;
        out.extend(items.into_iter().map(|item| item.to_string()));
        let [x, y] = array;
        format!("{boxed} {first} {}", x.into() + y.into())
    }

    #[allow(clippy::too_many_arguments)]
    async fn eleven(
        &self,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        (a, b): (u8, u8),
    ) -> u8 {
        a * b
    }

    #[allow(clippy::unused_unit)]
    async fn explicit_unit(&self, out: &mut Vec<u8>) -> () {
        out.push(1);
    }

    async fn no_receiver_no_self() -> u8
    where
        Self: Sized,
    {
        5
    }

    async fn fallible(&self, text: &str) -> Result<u8, BoxError> {
        Ok(text.parse::<u8>()?)
    }

    // The early `return` and the tail both coerce to the declared trait object.
    async fn boxed(&self, early: bool) -> Box<dyn Display + Send> {
        if early {
            return Box::new("early");
        }
        Box::new(2.5)
    }

    // A body that never produces a value still has the declared output type.
    async fn diverges(&self) -> u8 {
        panic!("diverged")
    }

    async fn copies(&self) -> Vec<Self>
    where
        Self: Sized + Clone,
    {
        vec![self.clone(), self.clone()]
    }
}

#[derive(Clone, Debug, PartialEq)]
struct Plain;

#[plovis]
impl Forms for Plain {}

/// Overrides a few of the forms, to have them rewritten in an impl as well.
struct Custom;

#[plovis]
impl Forms for Custom {
    async fn outlives<'a, 'b: 'a>(&'a self, long: &'b str, short: &'a str) -> &'a str {
        if long.len() > short.len() {
            short
        } else {
            long
        }
    }

    async fn attributed<#[cfg(test)] T: Display + Send>(&self, value: T) -> String {
        format!("[{value}]")
    }

    async fn eleven(
        &self,
        a: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        _: u8,
        (b, c): (u8, u8),
    ) -> u8 {
        a + b + c
    }
}

#[tokio::test]
async fn signature_forms_in_provided_and_impl_methods() {
    let text = String::from("longer");
    assert_eq!(Plain.outlives(&text, "s").await, "longer");
    assert_eq!(Custom.outlives(&text, "s").await, "s");
    assert_eq!(Plain.attributed(3).await, "<3>");
    assert_eq!(Custom.attributed("x").await, "[x]");
    assert_eq!(Plain.empty_generics().await, 1);

    let mut out = Vec::new();
    let described = Plain
        .nested_impl_trait([1, 2], Box::new('b'), ("f", &mut out), [3u8, 4u8])
        .await;
    assert_eq!(described, "b f 7");
    assert_eq!(out, ["1", "2"]);

    assert_eq!(Plain.eleven(0, 0, 0, 0, 0, 0, 0, 0, 0, (6, 7)).await, 42);
    assert_eq!(Custom.eleven(1, 0, 0, 0, 0, 0, 0, 0, 0, (6, 7)).await, 14);

    let mut pushed = Vec::new();
    Custom.explicit_unit(&mut pushed).await;
    assert_eq!(pushed, [1]);
    assert_eq!(Plain::no_receiver_no_self().await, 5);
    assert_eq!(Custom.fallible("12").await.unwrap(), 12);
    assert!(Custom
        .fallible("x")
        .await
        .unwrap_err()
        .is::<std::num::ParseIntError>());
    assert_eq!(Plain.copies().await, [Plain, Plain]);
    assert_eq!(Plain.boxed(true).await.to_string(), "early");
    assert_eq!(Custom.boxed(false).await.to_string(), "2.5");
}

#[tokio::test]
#[should_panic(expected = "diverged")]
async fn diverging_body() {
    Plain.diverges().await;
}
