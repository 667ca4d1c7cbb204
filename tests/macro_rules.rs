// Traits and impls written by `macro_rules!`: the attribute then receives the macro's fragments
// (`ident`, `ty`, `vis`, `expr`, `pat`, `block`, `item`) as they were matched, and must keep
// each one whole: an `expr` fragment keeps its own precedence, a `ty` fragment holding a
// reference still has its lifetime named, a `vis` fragment (possibly empty) may lead the trait, and an empty one the impl.
// (`lifetime` fragments are in tests/ui_expand.)

use plovis::plovis;

mod shapes {
    use super::*;

    macro_rules! numeric_trait {
        ($v:vis $name:ident, $method:ident, $t:ty) => {
            #[plovis]
            $v trait $name {
                async fn $method(&self, input: $t) -> $t;

                async fn twice(&self, input: $t) -> $t {
                    let once = self.$method(input).await;
                    self.$method(once).await
                }
            }
        };
    }

    numeric_trait!(pub Scale, scale, u64);
    numeric_trait!(pub(crate) Offset, offset, i8);
    numeric_trait!(Negate, negate, i16);

    pub struct Unit;

    #[plovis]
    impl Offset for Unit {
        async fn offset(&self, input: i8) -> i8 {
            input + 1
        }
    }

    // An empty `vis` fragment in front of an impl, as a macro that writes traits and impls
    // alike may leave it.
    macro_rules! negate_impl {
        ($v:vis $ty:ident) => {
            #[plovis]
            $v impl Negate for $ty {
                async fn negate(&self, input: i16) -> i16 {
                    -input
                }
            }
        };
    }

    negate_impl!(Unit);

    pub async fn private(input: i16) -> i16 {
        Negate::twice(&Unit, input).await
    }
}

use shapes::{Offset, Scale, Unit};

macro_rules! scale_impl {
    ($ty:ty, $factor:expr) => {
        #[plovis]
        impl Scale for $ty {
            async fn scale(&self, input: u64) -> u64 {
                // With `1 + 1` as the fragment this is 4, not 3.
                input * ($factor * 2)
            }
        }
    };
}

struct Quad;
scale_impl!(Quad, 1 + 1);

/// A generic type through a `ty` fragment.
struct Wrapper<T>(T);
scale_impl!(Wrapper<u8>, 3 - 2);

#[tokio::test]
async fn ident_ty_vis_and_expr_fragments() {
    assert_eq!(Offset::twice(&Unit, 1).await, 3);
    assert_eq!(shapes::private(5).await, 5);
    assert_eq!(Quad.scale(5).await, 20);
    assert_eq!(Quad.twice(1).await, 16);
    assert_eq!(Wrapper(0u8).twice(3).await, 12);
}

// A reference type, a pattern and a block through fragments, and the attribute's
// own argument chosen by the caller of the macro.

macro_rules! text_trait {
    ($($arg:tt)*) => {
        #[plovis($($arg)*)]
        trait Text {
            async fn measure(&self, text: &str) -> usize;
            async fn join(&self, pair: (&'static str, &'static str)) -> usize;
        }
    };
}

text_trait!(?Send);

macro_rules! text_impl {
    ($ty:ty, $text:ty, $pat:pat, $body:block) => {
        #[plovis(?Send)]
        impl Text for $ty {
            async fn measure(&self, text: $text) -> usize {
                text.len() + self.join(("12", "345")).await
            }

            async fn join(&self, $pat: (&'static str, &'static str)) -> usize $body
        }
    };
}

struct Counter;
text_impl!(Counter, &str, (left, right), {
    left.len() * 10 + right.len()
});

#[tokio::test]
async fn reference_type_pattern_and_block_fragments() {
    let text = String::from("abcd");
    assert_eq!(Counter.measure(&text).await, 4 + 23);
    assert_eq!(Counter.join(("a", "")).await, 10);
}

// A whole item handed to the attribute as an `item` fragment.

macro_rules! boxed {
    ($item:item) => {
        #[plovis]
        $item
    };
}

boxed! {
    trait Whole {
        async fn whole(&self) -> u8 {
            7
        }
    }
}

boxed! {
    impl Whole for Counter {}
}

#[tokio::test]
async fn item_fragment() {
    let future: std::pin::Pin<Box<dyn std::future::Future<Output = u8> + Send>> = Counter.whole();
    assert_eq!(future.await, 7);
}
