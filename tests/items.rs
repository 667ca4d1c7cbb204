// What surrounds the async methods of a trait or impl: generic traits, associated types and
// constants, ordinary methods, item macros, `#[cfg]` and other attributes on methods, `unsafe`
// traits and methods, and where clauses on the trait and the impl. The async methods must be
// rewritten and everything else left working as written.

use std::collections::BTreeMap;
use std::fmt::Debug;

use plovis::plovis;

// ---------------------------------------------------------------------------------------------
// A generic trait with associated items, implemented for a generic type.

#[plovis]
trait Repository<K: Ord + Send + Sync + 'static>: Send + Sync
where
    K: Clone,
{
    type Item: Clone + Send + Sync;
    const NAME: &'static str;

    fn len(&self) -> usize;
    async fn get(&self, key: &K) -> Option<Self::Item>;
    async fn put(&mut self, key: K, item: Self::Item) -> Option<Self::Item>;

    /// Documented provided method that uses the associated items.
    #[inline]
    async fn get_or(&self, key: &K, fallback: Self::Item) -> Self::Item {
        self.get(key).await.unwrap_or(fallback)
    }

    async fn describe(&self) -> String {
        format!("{} with {} items", Self::NAME, self.len())
    }
}

struct Map<K, V> {
    entries: BTreeMap<K, V>,
}

macro_rules! len_method {
    () => {
        fn len(&self) -> usize {
            self.entries.len()
        }
    };
}

#[plovis]
impl<K, V> Repository<K> for Map<K, V>
where
    K: Ord + Clone + Send + Sync + 'static,
    V: Clone + Send + Sync,
{
    type Item = V;
    const NAME: &'static str = "map";

    // An item macro among the impl's items.
    len_method!();

    async fn get(&self, key: &K) -> Option<V> {
        self.entries.get(key).cloned()
    }

    #[inline(never)]
    async fn put(&mut self, key: K, item: V) -> Option<V> {
        self.entries.insert(key, item)
    }
}

#[tokio::test]
async fn generic_trait_with_associated_items() {
    let mut map = Map {
        entries: BTreeMap::new(),
    };
    assert_eq!(map.put("a".to_string(), 1u8).await, None);
    assert_eq!(map.put("a".to_string(), 2).await, Some(1));
    assert_eq!(map.get_or(&"a".to_string(), 0).await, 2);
    assert_eq!(map.get_or(&"b".to_string(), 9).await, 9);
    assert_eq!(map.describe().await, "map with 1 items");
}

// ---------------------------------------------------------------------------------------------
// `#[cfg]` on methods, in the trait and in the impl, and `unsafe` traits and methods. A raw
// pointer is not `Send`, so the futures that hold one need `?Send`.

/// # Safety
/// Implementors read only through pointers they are given.
#[plovis(?Send)]
unsafe trait Raw {
    #[cfg(not(test))]
    async fn configured_out(&self) -> u8;

    #[cfg(test)]
    async fn configured_in(&self) -> u8;

    /// # Safety
    /// `ptr` must point at a live `u32`.
    async unsafe fn read(&self, ptr: *const u32) -> u32;

    #[deprecated = "kept for old callers"]
    async fn old(&self) -> u8 {
        1
    }
}

struct Reader;

#[plovis(?Send)]
unsafe impl Raw for Reader {
    #[cfg(not(test))]
    async fn configured_out(&self) -> u8 {
        compile_error!("configured out")
    }

    async fn configured_in(&self) -> u8 {
        #[allow(deprecated)]
        let old = self.old().await;
        old + 1
    }

    async unsafe fn read(&self, ptr: *const u32) -> u32 {
        *ptr
    }
}

#[tokio::test]
async fn cfg_deprecated_and_unsafe_methods() {
    assert_eq!(Reader.configured_in().await, 2);
    let value = 41u32;
    // SAFETY: `value` outlives the call.
    assert_eq!(unsafe { Reader.read(&value) }.await, 41);
}

// ---------------------------------------------------------------------------------------------
// Trait and impl where clauses next to the method's own, and a provided method whose result
// depends on them.

#[plovis]
trait Render<T>
where
    T: Debug + Send + Sync,
{
    async fn render(&self, value: &T) -> String;

    async fn render_all(&self, values: &[T]) -> Vec<String>
    where
        T: Clone,
        Self: Sync,
    {
        let mut out = Vec::new();
        for value in values {
            out.push(self.render(value).await);
        }
        out
    }
}

struct Prefixed(&'static str);

#[plovis]
impl<T> Render<T> for Prefixed
where
    T: Debug + Send + Sync,
{
    async fn render(&self, value: &T) -> String {
        format!("{}{value:?}", self.0)
    }
}

#[tokio::test]
async fn where_clauses_of_trait_impl_and_method() {
    let prefixed = Prefixed(">");
    assert_eq!(prefixed.render(&Some(1)).await, ">Some(1)");
    assert_eq!(
        prefixed.render_all(&["a", "b"]).await,
        [r#">"a""#, r#">"b""#]
    );
}
