//! Boxed futures without the standard library: `Box` from `alloc`.
#![no_std]

extern crate alloc;

use alloc::boxed::Box;
use plovis::plovis;

#[plovis]
pub trait Sensor {
    async fn read(&self) -> u32;
}

pub struct Fixed(pub u32);

#[plovis]
impl Sensor for Fixed {
    async fn read(&self) -> u32 {
        self.0
    }
}
