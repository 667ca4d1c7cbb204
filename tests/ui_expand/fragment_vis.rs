// A `vis` fragment in front of `trait`: the compiler hands it to the attribute inside an
// invisible group, empty when the visibility is.
use plovis::plovis;

macro_rules! visible {
    ($v:vis trait $name:ident) => {
        #[plovis]
        $v trait $name {
            async fn get(&self) -> u8 {
                1
            }
        }

        #[plovis]
        impl $name for () {}
    };
}

mod inner {
    use super::*;

    visible!(pub trait Public);
    visible!(pub(crate) trait Crate);
    visible!(trait Private);

    pub async fn private() -> u8 {
        ().get().await
    }
}

#[tokio::main(flavor = "current_thread")]
async fn main() {
    use inner::{Crate, Public};
    assert_eq!(Public::get(&()).await + Crate::get(&()).await + inner::private().await, 3);
}
