// Traits and impls written by hand in the boxed form, with every outlives predicate stated,
// `Self: 'plovis` on reference receivers included, meet `#[plovis]` items in both directions:
// a `#[plovis]` trait takes such impls, and a hand-written trait takes `#[plovis]` impls,
// generic ones too. The futures run on a multi-threaded runtime through trait objects.

use std::future::Future;
use std::pin::Pin;

use plovis::plovis;

type Boxed<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

#[plovis]
trait Service: Send + Sync {
    async fn get(&self, key: &str) -> usize;
    async fn put(&mut self, key: String, value: Vec<u8>) -> Result<usize, String>;
    async fn named<'a>(&'a self, s: &'a str) -> &'a str;
    async fn typed(self: &Self, n: u32) -> u32;
    async fn close(self: Box<Self>) -> String;
    async fn describe(&self, n: u32) -> String {
        format!("{}:{}", n, self.get("ab").await)
    }
}

// A trait without auto-trait supertraits: its default method states `Self: Sync` itself.
#[plovis]
trait Lazy {
    async fn ping(&self) -> u8 {
        1
    }
}

struct Hand<T> {
    items: Vec<T>,
}

impl<T: Send + Sync> Service for Hand<T> {
    fn get<'life0, 'life1, 'plovis>(&'life0 self, key: &'life1 str) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        'life1: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { key.len() + self.items.len() })
    }

    fn put<'life0, 'plovis>(
        &'life0 mut self,
        key: String,
        value: Vec<u8>,
    ) -> Boxed<'plovis, Result<usize, String>>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move {
            let key = key;
            let value = value;
            if key.is_empty() {
                return Err(key);
            }
            Ok(self.items.len() + value.len())
        })
    }

    fn named<'a, 'plovis>(&'a self, s: &'a str) -> Boxed<'plovis, &'a str>
    where
        'a: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { &s[..self.items.len().min(s.len())] })
    }

    fn typed<'life0, 'plovis>(self: &'life0 Self, n: u32) -> Boxed<'plovis, u32>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { n + 1 })
    }

    fn close<'plovis>(self: Box<Self>) -> Boxed<'plovis, String>
    where
        Self: 'plovis,
    {
        Box::pin(async move { self.items.len().to_string() })
    }

    fn describe<'life0, 'plovis>(&'life0 self, n: u32) -> Boxed<'plovis, String>
    where
        'life0: 'plovis,
        Self: 'plovis,
    {
        Box::pin(async move { format!("hand {n}") })
    }
}

impl<T: Sync> Lazy for Hand<T> {
    fn ping<'life0, 'plovis>(&'life0 self) -> Boxed<'plovis, u8>
    where
        'life0: 'plovis,
        Self: Sync + 'plovis,
    {
        Box::pin(async move { 2 })
    }
}

trait HandService: Send + Sync {
    fn get<'life0, 'life1, 'plovis>(&'life0 self, key: &'life1 str) -> Boxed<'plovis, usize>
    where
        'life0: 'plovis,
        'life1: 'plovis,
        Self: 'plovis;

    fn put<'life0, 'plovis>(
        &'life0 mut self,
        key: String,
        value: Vec<u8>,
    ) -> Boxed<'plovis, Result<usize, String>>
    where
        'life0: 'plovis,
        Self: 'plovis;

    fn named<'a, 'plovis>(&'a self, s: &'a str) -> Boxed<'plovis, &'a str>
    where
        'a: 'plovis,
        Self: 'plovis;

    fn close<'plovis>(self: Box<Self>) -> Boxed<'plovis, String>
    where
        Self: 'plovis;

    fn describe<'life0, 'plovis>(&'life0 self, n: u32) -> Boxed<'plovis, String>
    where
        'life0: 'plovis,
        Self: Sync + 'plovis,
    {
        Box::pin(async move { format!("{}:{}", n, self.get("ab").await) })
    }
}

struct Macro<T> {
    items: Vec<T>,
}

#[plovis]
impl<T: Send + Sync> HandService for Macro<T> {
    async fn get(&self, key: &str) -> usize {
        key.len() + self.items.len()
    }

    async fn put(&mut self, key: String, value: Vec<u8>) -> Result<usize, String> {
        if key.is_empty() {
            return Err(key);
        }
        Ok(self.items.len() + value.len())
    }

    async fn named<'a>(&'a self, s: &'a str) -> &'a str {
        &s[..self.items.len().min(s.len())]
    }

    async fn close(self: Box<Self>) -> String {
        self.items.len().to_string()
    }
}

#[plovis]
impl<T: Send + Sync> Service for Macro<T> {
    async fn get(&self, key: &str) -> usize {
        HandService::get(self, key).await * 10
    }

    async fn put(&mut self, key: String, value: Vec<u8>) -> Result<usize, String> {
        HandService::put(self, key, value).await
    }

    async fn named<'a>(&'a self, s: &'a str) -> &'a str {
        HandService::named(self, s).await
    }

    async fn typed(self: &Self, n: u32) -> u32 {
        n + 2
    }

    async fn close(self: Box<Self>) -> String {
        HandService::close(self).await
    }
}

#[plovis]
impl<T: Sync> Lazy for Macro<T> {}

#[tokio::test(flavor = "multi_thread", worker_threads = 2)]
async fn hand_written_and_generated_items_meet_in_both_directions() {
    let mut hand: Box<dyn Service> = Box::new(Hand {
        items: vec![1u8, 2],
    });
    assert_eq!(hand.get("abc").await, 5);
    assert_eq!(hand.put(String::new(), vec![]).await, Err(String::new()));
    assert_eq!(hand.put("k".into(), vec![7; 3]).await, Ok(5));
    assert_eq!(hand.named("xyz").await, "xy");
    assert_eq!(hand.typed(1).await, 2);
    assert_eq!(hand.describe(3).await, "hand 3");
    assert_eq!(hand.close().await, "2");

    let mut generated: Box<dyn Service> = Box::new(Macro {
        items: vec![String::new()],
    });
    assert_eq!(generated.get("abc").await, 40);
    assert_eq!(generated.put("k".into(), vec![7; 3]).await, Ok(4));
    assert_eq!(generated.named("xyz").await, "x");
    assert_eq!(generated.typed(1).await, 3);
    assert_eq!(generated.describe(3).await, "3:30");
    assert_eq!(generated.close().await, "1");

    let on_hand_trait: Box<dyn HandService> = Box::new(Macro {
        items: vec![0u64; 4],
    });
    assert_eq!(on_hand_trait.describe(1).await, "1:6");

    let lazy: [Box<dyn Lazy + Sync>; 2] = [
        Box::new(Hand { items: vec![()] }),
        Box::new(Macro { items: vec![()] }),
    ];
    assert_eq!(lazy[0].ping().await + lazy[1].ping().await, 3);
    // Each future is `Send`: it crosses to another worker.
    let task = tokio::spawn(async move { on_hand_trait.get("a").await });
    assert_eq!(task.await.unwrap(), 5);
}
