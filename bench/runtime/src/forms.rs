//! One trait in three forms, implemented by the same type with the same bodies: under
//! `#[plovis]`, boxed by hand with nothing rebound, and boxed by hand with each argument that
//! has drop glue rebound at the top of the body (which keeps the drop order of `async fn`).
//! Every body awaits once and uses its arguments after that `.await`.

use std::future::Future;
use std::pin::Pin;
use std::sync::Arc;

use plovis::plovis;

use crate::exec::yield_once;

pub struct Store {
    pub base: u64,
    pub count: u64,
}

impl Store {
    pub fn new() -> Self {
        Store { base: 7, count: 0 }
    }
}

pub type BoxFuture<'a, T> = Pin<Box<dyn Future<Output = T> + Send + 'a>>;

#[plovis]
pub trait WithPlovis: Send + Sync {
    fn base(&self) -> u64;
    async fn get(&self, k: u64, name: String, buf: [u8; 32]) -> u64;
    async fn copies(&self, k: u64, x: u32, buf: [u8; 32]) -> u64;
    async fn strings(&self, name: String, list: Vec<u64>) -> u64;
    async fn set(&mut self, k: u64, v: u64) -> u64;
    async fn consume(self: Arc<Self>, k: u64, name: String) -> u64;
    async fn provided(&self, k: u64, name: String) -> u64 {
        let first = self.base() ^ k;
        yield_once().await;
        first + name.len() as u64
    }
}

#[plovis]
impl WithPlovis for Store {
    fn base(&self) -> u64 {
        self.base
    }
    async fn get(&self, k: u64, name: String, buf: [u8; 32]) -> u64 {
        let first = self.base ^ k;
        yield_once().await;
        first + name.len() as u64 + u64::from(buf[(k % 32) as usize])
    }
    async fn copies(&self, k: u64, x: u32, buf: [u8; 32]) -> u64 {
        let first = self.base ^ k;
        yield_once().await;
        first + u64::from(x) + u64::from(buf[(k % 32) as usize])
    }
    async fn strings(&self, name: String, list: Vec<u64>) -> u64 {
        let first = self.base;
        yield_once().await;
        first + name.len() as u64 + list.len() as u64
    }
    async fn set(&mut self, k: u64, v: u64) -> u64 {
        self.count += k;
        yield_once().await;
        self.count ^= v;
        self.count
    }
    async fn consume(self: Arc<Self>, k: u64, name: String) -> u64 {
        let first = self.base ^ k;
        yield_once().await;
        first + name.len() as u64 + self.count
    }
}

pub trait ByHand: Send + Sync {
    fn base(&self) -> u64;
    fn get<'a>(&'a self, k: u64, name: String, buf: [u8; 32]) -> BoxFuture<'a, u64>;
    fn copies<'a>(&'a self, k: u64, x: u32, buf: [u8; 32]) -> BoxFuture<'a, u64>;
    fn strings<'a>(&'a self, name: String, list: Vec<u64>) -> BoxFuture<'a, u64>;
    fn set<'a>(&'a mut self, k: u64, v: u64) -> BoxFuture<'a, u64>;
    fn consume(self: Arc<Self>, k: u64, name: String) -> BoxFuture<'static, u64>;
    fn provided<'a>(&'a self, k: u64, name: String) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let first = self.base() ^ k;
            yield_once().await;
            first + name.len() as u64
        })
    }
}

impl ByHand for Store {
    fn base(&self) -> u64 {
        self.base
    }
    fn get<'a>(&'a self, k: u64, name: String, buf: [u8; 32]) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let first = self.base ^ k;
            yield_once().await;
            first + name.len() as u64 + u64::from(buf[(k % 32) as usize])
        })
    }
    fn copies<'a>(&'a self, k: u64, x: u32, buf: [u8; 32]) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let first = self.base ^ k;
            yield_once().await;
            first + u64::from(x) + u64::from(buf[(k % 32) as usize])
        })
    }
    fn strings<'a>(&'a self, name: String, list: Vec<u64>) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let first = self.base;
            yield_once().await;
            first + name.len() as u64 + list.len() as u64
        })
    }
    fn set<'a>(&'a mut self, k: u64, v: u64) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            self.count += k;
            yield_once().await;
            self.count ^= v;
            self.count
        })
    }
    fn consume(self: Arc<Self>, k: u64, name: String) -> BoxFuture<'static, u64> {
        Box::pin(async move {
            let first = self.base ^ k;
            yield_once().await;
            first + name.len() as u64 + self.count
        })
    }
}

pub trait ByHandRebound: Send + Sync {
    fn base(&self) -> u64;
    fn get<'a>(&'a self, k: u64, name: String, buf: [u8; 32]) -> BoxFuture<'a, u64>;
    fn copies<'a>(&'a self, k: u64, x: u32, buf: [u8; 32]) -> BoxFuture<'a, u64>;
    fn strings<'a>(&'a self, name: String, list: Vec<u64>) -> BoxFuture<'a, u64>;
    fn set<'a>(&'a mut self, k: u64, v: u64) -> BoxFuture<'a, u64>;
    fn consume(self: Arc<Self>, k: u64, name: String) -> BoxFuture<'static, u64>;
    fn provided<'a>(&'a self, k: u64, name: String) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let name = name;
            let first = self.base() ^ k;
            yield_once().await;
            first + name.len() as u64
        })
    }
}

// Arguments without drop glue (integers, arrays of them, the reference receivers) are left
// alone: only what a drop could show is rebound.
impl ByHandRebound for Store {
    fn base(&self) -> u64 {
        self.base
    }
    fn get<'a>(&'a self, k: u64, name: String, buf: [u8; 32]) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let name = name;
            let first = self.base ^ k;
            yield_once().await;
            first + name.len() as u64 + u64::from(buf[(k % 32) as usize])
        })
    }
    fn copies<'a>(&'a self, k: u64, x: u32, buf: [u8; 32]) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let first = self.base ^ k;
            yield_once().await;
            first + u64::from(x) + u64::from(buf[(k % 32) as usize])
        })
    }
    fn strings<'a>(&'a self, name: String, list: Vec<u64>) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            let name = name;
            let list = list;
            let first = self.base;
            yield_once().await;
            first + name.len() as u64 + list.len() as u64
        })
    }
    fn set<'a>(&'a mut self, k: u64, v: u64) -> BoxFuture<'a, u64> {
        Box::pin(async move {
            self.count += k;
            yield_once().await;
            self.count ^= v;
            self.count
        })
    }
    fn consume(self: Arc<Self>, k: u64, name: String) -> BoxFuture<'static, u64> {
        Box::pin(async move {
            let this = self;
            let name = name;
            let first = this.base ^ k;
            yield_once().await;
            first + name.len() as u64 + this.count
        })
    }
}
