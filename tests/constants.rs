// Constant expressions in argument and return types: an array length, a const generic argument,
// an inline `const { }` block, and items defined inside them. They are evaluated apart from the
// method, so their elided lifetimes stay elided (the compiler refuses a generic lifetime
// there), their items keep their own `impl Trait` and lifetimes, and a return type holding
// one is restated as written. The future must still be `Send` for a `dyn` trait object.

use std::mem::size_of;

use plovis::plovis;

const WORD: usize = size_of::<&u8>();

struct Buf<const N: usize>([u8; N]);

#[plovis]
trait Constants {
    // `&u8` in the length and in the const argument are not the method's references; `&u8` as
    // the element type is.
    async fn lengths(
        &self,
        array: [u8; size_of::<&u8>()],
        buf: Buf<{ size_of::<&u8>() }>,
        inline: [u8; const { size_of::<&u8>() }],
        refs: [&u8; size_of::<&u8>()],
    ) -> usize {
        array.len()
            + buf.0.len()
            + inline.len()
            + refs.iter().map(|r| usize::from(**r)).sum::<usize>()
    }

    // An item inside the length has its own elided lifetime, named lifetime and `impl Trait`.
    async fn nested(
        &self,
        array: [u8; {
            #[allow(dead_code)]
            fn helper<'a>(_: &'a u8, _: &u8, _: impl Sized) {}
            2
        }],
    ) -> usize {
        array.len()
    }
}

struct Impl;

#[plovis]
impl Constants for Impl {
    async fn lengths(
        &self,
        array: [u8; size_of::<&u8>()],
        buf: Buf<{ size_of::<&u8>() }>,
        inline: [u8; const { size_of::<&u8>() }],
        refs: [&u8; size_of::<&u8>()],
    ) -> usize {
        array.len() + buf.0.len() + inline.len() + refs.len()
    }
}

// The return type is restated inside the future; an `impl Trait` of an item in its constant
// stays as written there.
#[plovis]
trait Shaped {
    async fn sized(
        &self,
    ) -> [u8; {
           #[allow(dead_code)]
           fn helper(_: impl Sized) {}
           3
       }];
}

struct Shapes;

#[plovis]
impl Shaped for Shapes {
    async fn sized(
        &self,
    ) -> [u8; {
           #[allow(dead_code)]
           fn helper(_: impl Sized) {}
           3
       }] {
        [7; 3]
    }
}

#[tokio::test(flavor = "multi_thread")]
async fn constants_in_signatures_keep_their_own_lifetimes_and_items() {
    let one = 1u8;
    let refs = [&one; WORD];
    let object: Box<dyn Constants + Send + Sync> = Box::new(Impl);
    let total = tokio::spawn(async move {
        let refs = [&1u8; WORD];
        object
            .lengths([0; WORD], Buf([0; WORD]), [0; WORD], refs)
            .await
    });
    assert_eq!(total.await.unwrap(), 4 * WORD);
    assert_eq!(Impl.nested([0; 2]).await, 2);
    assert_eq!(
        Impl.lengths([0; WORD], Buf([0; WORD]), [0; WORD], refs)
            .await,
        4 * WORD
    );
    assert_eq!(Shapes.sized().await, [7; 3]);
}
