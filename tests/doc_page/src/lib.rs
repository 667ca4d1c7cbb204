//! A key-value store, documented as its users read it.

use plovis::plovis;

/// Where values are kept.
#[plovis]
pub trait Store {
    /// Looks `key` up.
    ///
    /// Returns `None` when there is no such key.
    async fn get(&self, key: &str) -> Option<String>;

    /// Stores `value` under `key`.
    #[plovis(?Send)]
    async fn put(&mut self, key: String, value: String) {
        let _ = (key, value);
    }

    /// Not for users.
    #[doc(hidden)]
    async fn internal(&self) -> u8;

    async fn undocumented(&self);
}

/// The store in memory.
pub struct Memory;

#[plovis]
impl Store for Memory {
    /// Always empty.
    async fn get(&self, key: &str) -> Option<String> {
        let _ = key;
        None
    }

    async fn internal(&self) -> u8 {
        0
    }

    async fn undocumented(&self) {}
}
