// Traits and impls under every accepted form of the attribute must come back compiling and
// behaving as written. The bodies use every kind of token the compiler can hand a macro (raw
// identifiers, lifetimes and labels, each literal kind, joint punctuation, nested and
// invisible groups) so that the whole round trip through the expander is exercised.

use std::rc::Rc;
use std::sync::Arc;

use plovis::plovis;

#[plovis]
trait Tokens {
    async fn literals(&self) -> Vec<String>;
    async fn punctuation(&self, n: u32) -> (u32, bool, Vec<u32>);
    async fn longest<'a>(&'a self, words: &'a [&'a str]) -> Option<&'a str>;
    async fn r#type(&self) -> &'static str;
    // A provided method.
    async fn twice(&self, n: u32) -> u32 {
        n * 2
    }
}

struct Probe {
    name: String,
}

#[plovis]
impl Tokens for Probe {
    async fn literals(&self) -> Vec<String> {
        let c_string: &::core::ffi::CStr = c"c\tstring";
        let raw_c: &::core::ffi::CStr = cr#"raw "c""#;
        vec![
            "plain".to_string(),
            "esc\"aped\n\u{e9}".to_string(),
            r"raw \n".to_string(),
            r#"raw "hashed""#.to_string(),
            format!("{:?}", b"by\xfftes"),
            format!("{:?}", br"raw\bytes"),
            format!("{:?}", c_string),
            format!("{:?}", raw_c),
            format!("{}{}{}", 'c', '\'', '\u{1F600}'),
            format!("{}", b'b' as char),
            format!("{} {} {} {}", 1u8, 0xffu16, 0o17i64, 0b1010_1010usize),
            format!("{} {} {}", 2.5f32, 1e3f64, 1.0),
            format!("{:?}", 1..2),
            format!("{}", -7),
            // Texts of 128 bytes and more take a longer length in the message to the core.
            format!("{}", "long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long long ".len()),
            {
                let a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_ = 3;
                format!("{}", a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_a_name_longer_than_the_shim_keeps_in_its_short_text_buffer_)
            },
        ]
    }

    async fn punctuation(&self, n: u32) -> (u32, bool, Vec<u32>) {
        let mut shifted = n;
        shifted >>= 1;
        shifted <<= 2;
        shifted ^= 0b1;
        let close = |a: u32, b: u32| -> bool { a.abs_diff(b) <= 1 && a != b || a == b };
        let ranges: Vec<u32> = (0..=n).filter(|&x| x % 2 == 0).collect::<Vec<_>>();
        let nested = [[(1u32, 2u32)], [(3, 4)]];
        let sum = nested.iter().map(|[(a, b)]| a + b).sum::<u32>();
        let mut total = 0;
        'outer: for i in 0.. {
            for j in 0..i {
                if i * j > 6 {
                    break 'outer;
                }
                total += j;
            }
        }
        let _ = self.name.as_str();
        (shifted + sum + total, close(n, n + 1), ranges)
    }

    async fn longest<'a>(&'a self, words: &'a [&'a str]) -> Option<&'a str> {
        let longest = words.iter().copied().max_by_key(|w| w.len())?;
        tokio::task::yield_now().await;
        Some(longest)
    }

    async fn r#type(&self) -> &'static str {
        let r#match = "raw";
        r#match
    }
}

// A trait whose impl is written by a `macro_rules!` macro: the compiler wraps `$t:ty` and
// `$e:expr` in invisible groups.
#[plovis]
trait Constant {
    async fn value(&self) -> u64;
}

macro_rules! constant_impl {
    ($t:ty, $e:expr) => {
        #[plovis]
        impl Constant for $t {
            async fn value(&self) -> u64 {
                $e
            }
        }
    };
}

struct FortyTwo;
constant_impl!(FortyTwo, 40 + 2);

// The other accepted argument forms: empty parentheses, and `?Send` with and without a space.
#[plovis()]
trait Empty {
    async fn one(&self) -> u8;
}

#[plovis()]
impl Empty for Probe {
    async fn one(&self) -> u8 {
        1
    }
}

#[plovis(? Send)]
trait Spaced {
    async fn len(&self) -> usize;
}

#[plovis(? Send)]
impl Spaced for Probe {
    async fn len(&self) -> usize {
        self.name.len()
    }
}

// Under ?Send a future may hold an Rc across an await.
#[plovis(?Send)]
trait Local {
    async fn count(&self, shared: Rc<u32>) -> u32;
}

#[plovis(?Send)]
impl Local for Probe {
    async fn count(&self, shared: Rc<u32>) -> u32 {
        let held = Rc::clone(&shared);
        tokio::task::yield_now().await;
        *held + Rc::strong_count(&shared) as u32
    }
}

fn probe() -> Probe {
    Probe {
        name: "probe".to_string(),
    }
}

#[tokio::test]
async fn literals_survive() {
    assert_eq!(
        probe().literals().await,
        [
            "plain",
            "esc\"aped\n\u{e9}",
            "raw \\n",
            "raw \"hashed\"",
            "[98, 121, 255, 116, 101, 115]",
            "[114, 97, 119, 92, 98, 121, 116, 101, 115]",
            "\"c\\tstring\"",
            "\"raw \\\"c\\\"\"",
            "c'\u{1F600}",
            "b",
            "1 255 15 170",
            "2.5 1000 1",
            "1..2",
            "-7",
            "200",
            "3",
        ]
    );
}

#[tokio::test]
async fn punctuation_survives() {
    // ((9 >> 1) << 2) ^ 1 = 17, the pairs sum to 10, the labelled loop adds 5 before 4 * 2 > 6.
    let (value, close, ranges) = probe().punctuation(9).await;
    assert_eq!(value, 17 + 10 + 5);
    assert!(close);
    assert_eq!(ranges, [0, 2, 4, 6, 8]);
}

#[tokio::test]
async fn lifetimes_raw_identifiers_and_provided_methods() {
    let p = probe();
    let words = ["a", "abc", "ab"];
    assert_eq!(p.longest(&words).await, Some("abc"));
    assert_eq!(p.longest(&[]).await, None);
    assert_eq!(p.r#type().await, "raw");
    assert_eq!(p.twice(21).await, 42);
}

#[tokio::test]
async fn invisible_groups_from_macro_rules() {
    assert_eq!(FortyTwo.value().await, 42);
}

#[tokio::test]
async fn every_argument_form() {
    let p = probe();
    assert_eq!(p.one().await, 1);
    assert_eq!(Spaced::len(&p).await, 5);
    assert_eq!(p.count(Rc::new(40)).await, 42);
}

// Futures of a `#[plovis]` trait are Send: they run on the worker threads of a multi-threaded
// runtime.
#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn send_futures_run_on_other_threads() {
    let p = Arc::new(probe());
    let tasks: Vec<_> = (0..4)
        .map(|i| {
            let p = Arc::clone(&p);
            tokio::spawn(async move {
                let words = ["x", "yy"];
                let longest = p.longest(&words).await.map(str::len);
                (p.twice(i).await, longest, FortyTwo.value().await)
            })
        })
        .collect();
    for (i, task) in tasks.into_iter().enumerate() {
        assert_eq!(task.await.unwrap(), (2 * i as u32, Some(2), 42));
    }
}
