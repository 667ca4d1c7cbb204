// `lifetime` fragments: the compiler hands each to the attribute inside an invisible group,
// as a trait's lifetime parameter, the lifetime of a reference and a lifetime argument.
use std::borrow::Cow;

use plovis::plovis;

macro_rules! borrowing {
    ($lt:lifetime) => {
        #[plovis]
        trait Borrow<$lt> {
            async fn first(&self, text: &$lt str) -> &$lt str;
            async fn owned(&self, text: Cow<$lt, str>) -> String {
                text.into_owned()
            }
        }

        #[plovis]
        impl<$lt> Borrow<$lt> for () {
            async fn first(&self, text: &$lt str) -> &$lt str {
                &text[..1]
            }
        }
    };
}

borrowing!('a);

#[tokio::main(flavor = "current_thread")]
async fn main() {
    let text = String::from("xyz");
    assert_eq!(().first(&text).await, "x");
    assert_eq!(().owned(Cow::Borrowed("yz")).await, "yz");
}
