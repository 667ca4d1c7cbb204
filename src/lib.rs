//! Dyn-compatible `async fn` in traits.
//!
//! Written on a trait, or on an impl of a trait, `#[plovis]` turns every `async fn` into an
//! ordinary method that returns a boxed future,
//!
//! ```text
//! ::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + ::core::marker::Send + 'plovis>>
//! ```
//!
//! so that the trait can be used as `dyn Trait`, `Box<dyn Trait>` or `Arc<dyn Trait>`, which a
//! trait with the compiler's own `async fn` cannot. Put the attribute on the trait *and* on each
//! of its impls, in the same form: each one is rewritten on its own.
//!
//! ```
//! use std::collections::HashMap;
//! use std::sync::{Arc, Mutex};
//!
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Store: Send + Sync {
//!     async fn get(&self, key: &str) -> Option<String>;
//!     async fn set(&self, key: &str, value: String);
//!
//!     // A default method; it may await the others.
//!     async fn get_or(&self, key: &str, default: &str) -> String {
//!         self.get(key).await.unwrap_or_else(|| default.to_string())
//!     }
//! }
//!
//! #[derive(Default)]
//! struct Memory(Mutex<HashMap<String, String>>);
//!
//! #[plovis]
//! impl Store for Memory {
//!     async fn get(&self, key: &str) -> Option<String> {
//!         self.0.lock().unwrap().get(key).cloned()
//!     }
//!
//!     async fn set(&self, key: &str, value: String) {
//!         self.0.lock().unwrap().insert(key.to_string(), value);
//!     }
//! }
//!
//! #[tokio::main]
//! async fn main() {
//!     let store: Arc<dyn Store> = Arc::new(Memory::default());
//!     let writer = Arc::clone(&store);
//!     // The futures are `Send`, so they can run on any worker thread.
//!     tokio::spawn(async move { writer.set("lang", "Rust".to_string()).await })
//!         .await
//!         .unwrap();
//!     assert_eq!(store.get("lang").await.as_deref(), Some("Rust"));
//!     assert_eq!(store.get_or("editor", "none").await, "none");
//! }
//! ```
//!
//! # What the attribute produces
//!
//! Each `async fn` loses its `async` and becomes a `fn` returning the boxed future. For the
//! method `get` above, the trait gets
//!
//! ```text
//! #[must_use]
//! #[allow(elided_named_lifetimes)]
//! #[cfg_attr(clippy, allow(clippy::type_complexity))]
//! #[cfg_attr(
//!     doc,
//!     doc = "\n\nThis method is written `async fn get(&self, key: &str) -> Option<String>`; its future is `Send`."
//! )]
//! fn get<'life0, 'life1, 'plovis>(
//!     &'life0 self,
//!     key: &'life1 str,
//! ) -> ::core::pin::Pin<
//!     Box<dyn ::core::future::Future<Output = Option<String>> + ::core::marker::Send + 'plovis>,
//! >
//! where
//!     'life0: 'plovis,
//!     'life1: 'plovis,;
//! ```
//!
//! (the where clause ends in a `,` that carries the method's own span, so that the compiler
//! reports errors in the signature where it was written) and the impl gets the same signature (without `#[must_use]`
//! and the note for rustdoc, and with a longer list of allowed lints) around the body moved
//! into an `async move` block:
//!
//! ```text
//! {
//!     Box::pin(async move {
//!         let __ret: Option<String> = { self.0.lock().unwrap().get(key).cloned() };
//!         #[allow(unreachable_code)]
//!         __ret
//!     })
//! }
//! ```
//!
//! In detail:
//!
//! - Lifetimes the arguments leave unnamed (`&self`, `&str`, `'_`) are named `'life0`, `'life1`,
//!   … in order (skipping names the method, the trait or the impl already declares) and
//!   declared on the method after its own lifetimes, before its type and const parameters. One
//!   more lifetime, `'plovis`, bounds the future: the where clause requires every lifetime of
//!   the arguments, every type parameter of the method, each type parameter of the trait or
//!   impl that an argument's type names, and `Self` to outlive it, so the future may hold all
//!   the arguments. `Self: 'plovis` is left out where the receiver is a reference, whose
//!   lifetime already makes `Self` outlive `'plovis`.
//! - The body runs inside `Box::pin(async move { … })`. A reference receiver (`&self`,
//!   `&mut self`, `self: &Arc<Self>`, `self: Pin<&mut Self>`) is captured as it is and stays
//!   `self`; an owned one (`self`, `self: Box<Self>`, …) is moved into the block as `__self` and
//!   every `self` of the body is rewritten to `__self` (`Self` stays as written). The other
//!   arguments are moved in under their own names, so each is dropped where the language's own
//!   `async fn` drops it; one whose written type plainly has no drop glue (`key: &str` above,
//!   an integer, …) is used as it is captured. In a body that may return early
//!   (a `return`, a `?` or a macro call in it), a never-taken `if let … None` branch first
//!   gives the block the method's return type, so `return` and `?` work as in any function.
//! - Methods that are not `async`, associated types and constants pass through unchanged.
//! - Trait methods get `#[must_use]`: a future that is never awaited does nothing.
//! - In a trait's default method, the future borrows or owns `Self`, so for it to be `Send` the
//!   attribute also requires, unless the trait's supertraits already say so, `Self: Sync` for a
//!   `&self` receiver, `Self: Sync + Send` for `self: Arc<Self>`, and `Self: Send` for every other
//!   receiver (`&mut self`, `self`, `self: Box<Self>`, …) and for a method without one that names
//!   `Self`. Writing `trait Store: Send + Sync` makes these bounds unnecessary, as above.
//! - The attribute adds no item and no import: the expansion names `::core` paths and `Box` only.
//!
//! # `?Send`
//!
//! `#[plovis(?Send)]` leaves the `Send` bound out (and adds no auto-trait bounds on `Self`), for
//! futures that hold something like an `Rc` across an `.await`. They can then be run by
//! `block_on`, a single-threaded runtime or `tokio::task::spawn_local`, but not moved to another
//! thread. The trait and its impls must agree: write `?Send` on all of them or on none.
//!
//! ```
//! use std::rc::Rc;
//!
//! use plovis::plovis;
//!
//! #[plovis(?Send)]
//! trait Job {
//!     async fn run(&self) -> usize;
//! }
//!
//! struct Local;
//!
//! #[plovis(?Send)]
//! impl Job for Local {
//!     async fn run(&self) -> usize {
//!         let shared = Rc::new(21);
//!         tokio::task::yield_now().await; // `shared` lives across this await
//!         *shared * 2
//!     }
//! }
//!
//! let job: Box<dyn Job> = Box::new(Local);
//! let runtime = tokio::runtime::Builder::new_current_thread().build().unwrap();
//! assert_eq!(runtime.block_on(job.run()), 42);
//! ```
//!
//! With the bare attribute the same impl does not compile: "future cannot be sent between
//! threads safely", pointing at the method's `async` and naming `shared` and the `.await`.
//!
//! ```compile_fail
//! # use std::rc::Rc;
//! # use plovis::plovis;
//! #[plovis]
//! trait Job {
//!     async fn run(&self) -> usize;
//! }
//!
//! struct Local;
//!
//! #[plovis]
//! impl Job for Local {
//!     async fn run(&self) -> usize {
//!         let shared = Rc::new(21);
//!         tokio::task::yield_now().await;
//!         *shared * 2
//!     }
//! }
//! ```
//!
//! `?Send` may also be chosen for single methods: inside a `#[plovis]` trait or impl, a method
//! marked `#[plovis(?Send)]` returns a future without the `Send` bound, and as a default method
//! it gets no `Self` bounds; the other methods keep theirs. The trait and each impl mark the
//! same methods. A method's attribute takes no other argument.
//!
//! ```
//! use std::rc::Rc;
//!
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Job {
//!     async fn run(&self) -> usize;
//!
//!     #[plovis(?Send)]
//!     async fn run_here(&self) -> usize {
//!         let shared = Rc::new(self.run().await);
//!         tokio::task::yield_now().await;
//!         *shared + 1
//!     }
//! }
//!
//! struct Remote;
//!
//! #[plovis]
//! impl Job for Remote {
//!     async fn run(&self) -> usize {
//!         21
//!     }
//! }
//!
//! # let runtime = tokio::runtime::Builder::new_multi_thread().build().unwrap();
//! # runtime.block_on(async {
//! let job = std::sync::Arc::new(Remote);
//! let spawned = std::sync::Arc::clone(&job);
//! assert_eq!(tokio::spawn(async move { spawned.run().await }).await.unwrap(), 21);
//! assert_eq!(job.run_here().await, 22);
//! # });
//! ```
//!
//! # Receivers
//!
//! All the receivers of ordinary methods work: `&self`, `&mut self`, `self`, `self: Box<Self>`,
//! `self: Arc<Self>` and `self: Pin<&mut Self>` (and `mut self`, `&'a self` and other explicit
//! types). Associated functions without a receiver work too, though, as for any trait, they keep
//! the trait from being used as `dyn Trait` unless they are marked `where Self: Sized`.
//!
//! ```
//! use std::pin::Pin;
//! use std::sync::Arc;
//!
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Counter: Send + Sync {
//!     async fn get(&self) -> u32;
//!     async fn bump(&mut self);
//!     async fn into_total(self) -> u32 where Self: Sized;
//!     async fn boxed(self: Box<Self>) -> u32;
//!     async fn shared(self: Arc<Self>) -> u32;
//!     async fn pinned(self: Pin<&mut Self>) -> u32;
//!     async fn zero() -> Self where Self: Sized;
//! }
//!
//! struct Tally(u32);
//!
//! #[plovis]
//! impl Counter for Tally {
//!     async fn get(&self) -> u32 {
//!         self.0
//!     }
//!     async fn bump(&mut self) {
//!         self.0 += 1;
//!     }
//!     async fn into_total(self) -> u32 {
//!         self.0
//!     }
//!     async fn boxed(self: Box<Self>) -> u32 {
//!         self.0
//!     }
//!     async fn shared(self: Arc<Self>) -> u32 {
//!         self.0
//!     }
//!     async fn pinned(mut self: Pin<&mut Self>) -> u32 {
//!         self.0 += 10;
//!         self.0
//!     }
//!     async fn zero() -> Self {
//!         Tally(0)
//!     }
//! }
//!
//! # tokio::runtime::Builder::new_current_thread().build().unwrap().block_on(async {
//! let mut tally = Tally::zero().await;
//! tally.bump().await;
//! assert_eq!(tally.get().await, 1);
//! assert_eq!(Pin::new(&mut tally).pinned().await, 11);
//! assert_eq!(Arc::new(Tally(2)).shared().await, 2);
//! assert_eq!(tally.into_total().await, 11);
//!
//! // The trait stays dyn-compatible: the methods with `where Self: Sized` are left out of it.
//! let mut counter: Box<dyn Counter> = Box::new(Tally(5));
//! counter.bump().await;
//! assert_eq!(counter.boxed().await, 6);
//! # });
//! ```
//!
//! # Arguments
//!
//! Arguments may be written with any pattern an ordinary method accepts, with `impl Trait`
//! types, with elided or named lifetimes, and methods may be generic. `mut` and destructuring
//! patterns apply inside the body; the signature names destructured arguments `__arg0`,
//! `__arg1`, … by their position. Every argument is moved into the future, so under the bare
//! attribute the future is `Send` only if the arguments are: give generic and `impl Trait`
//! arguments a `Send` bound (and `Sync` when they are passed by reference).
//!
//! ```
//! use std::fmt::Display;
//!
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Text {
//!     // Elided lifetimes, in the output too: the `&str` returned borrows from `self`.
//!     async fn separator(&self) -> &str;
//!     async fn common_prefix(&self, a: &str, b: &str) -> usize;
//!     // A named lifetime, returned.
//!     async fn first_word<'a>(&self, text: &'a str) -> &'a str;
//!     // Destructuring, `mut` and wildcard patterns.
//!     async fn area(&self, (w, h): (u32, u32), _unit: &str) -> u32;
//!     async fn countdown(&self, mut from: u32) -> Vec<u32>;
//!     // `impl Trait` and generic methods. Like every generic method, they make the trait
//!     // unusable as `dyn Text`; mark them `where Self: Sized` to keep it dyn-compatible.
//!     async fn show(&self, value: impl Display + Send) -> String;
//!     async fn join<T: Display + Sync>(&self, items: &[T]) -> String;
//! }
//!
//! struct Plain(String);
//!
//! #[plovis]
//! impl Text for Plain {
//!     async fn separator(&self) -> &str {
//!         &self.0
//!     }
//!     async fn common_prefix(&self, a: &str, b: &str) -> usize {
//!         a.chars().zip(b.chars()).take_while(|(x, y)| x == y).count()
//!     }
//!     async fn first_word<'a>(&self, text: &'a str) -> &'a str {
//!         text.split(' ').next().unwrap_or("")
//!     }
//!     async fn area(&self, (w, h): (u32, u32), _: &str) -> u32 {
//!         w * h
//!     }
//!     async fn countdown(&self, mut from: u32) -> Vec<u32> {
//!         let mut out = Vec::new();
//!         while from > 0 {
//!             out.push(from);
//!             from -= 1;
//!         }
//!         out
//!     }
//!     async fn show(&self, value: impl Display + Send) -> String {
//!         format!("<{value}>")
//!     }
//!     async fn join<T: Display + Sync>(&self, items: &[T]) -> String {
//!         let parts: Vec<String> = items.iter().map(ToString::to_string).collect();
//!         parts.join(&self.0)
//!     }
//! }
//!
//! # tokio::runtime::Builder::new_current_thread().build().unwrap().block_on(async {
//! let text = Plain(", ".to_string());
//! assert_eq!(text.separator().await, ", ");
//! assert_eq!(text.common_prefix("plover", "plovis").await, 4);
//! assert_eq!(text.first_word("hello world").await, "hello");
//! assert_eq!(text.area((3, 4), "cm").await, 12);
//! assert_eq!(text.countdown(3).await, [3, 2, 1]);
//! assert_eq!(text.show(7).await, "<7>");
//! assert_eq!(text.join(&[1, 2, 3]).await, "1, 2, 3");
//! # });
//! ```
//!
//! A generic trait, associated types and constants, `where` clauses, `cfg` attributes on methods
//! and arguments, doc comments and `unsafe` methods are all kept. Lint attributes on an argument
//! (`#[allow(unused_variables)]`, `#[expect(…)]`, `warn`, `deny`, `forbid`) apply to the variable
//! the body sees, as they do natively: an `expect` is fulfilled by what the body does with it.
//!
//! # Using the trait as `dyn Trait`
//!
//! The rewritten trait is an ordinary dyn-compatible trait (provided its other methods are): use
//! `&dyn Trait`, `Box<dyn Trait>` or `Arc<dyn Trait>` as usual, call `.await` on what the methods
//! return, and store the futures themselves if needed, since they are ordinary values of type
//! `Pin<Box<dyn Future<…> + Send + '_>>`. Add `+ Send + Sync` to the object type, or make
//! `Send` and `Sync` supertraits, to share the object between threads. The same goes for the
//! default methods that require `Self: Sync` or `Self: Send` (see above): they can be called
//! on a `dyn Trait + Sync`, but not on a bare `dyn Trait`.
//!
//! ```
//! use std::future::Future;
//! use std::pin::Pin;
//!
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Greeter {
//!     async fn greet(&self, name: &str) -> String;
//! }
//!
//! struct English;
//! struct French;
//!
//! #[plovis]
//! impl Greeter for English {
//!     async fn greet(&self, name: &str) -> String {
//!         format!("Hello, {name}!")
//!     }
//! }
//!
//! #[plovis]
//! impl Greeter for French {
//!     async fn greet(&self, name: &str) -> String {
//!         format!("Bonjour, {name} !")
//!     }
//! }
//!
//! # tokio::runtime::Builder::new_current_thread().build().unwrap().block_on(async {
//! let greeters: Vec<Box<dyn Greeter + Send + Sync>> = vec![Box::new(English), Box::new(French)];
//! let futures: Vec<Pin<Box<dyn Future<Output = String> + Send + '_>>> =
//!     greeters.iter().map(|g| g.greet("Ada")).collect();
//! let mut greetings = Vec::new();
//! for future in futures {
//!     greetings.push(future.await);
//! }
//! assert_eq!(greetings, ["Hello, Ada!", "Bonjour, Ada !"]);
//! # });
//! ```
//!
//! # Seeing an expansion
//!
//! The repository has a tool that prints a file with its `#[plovis]` items expanded (through
//! `rustfmt` when it is installed), built with CMake from a checkout:
//!
//! ```text
//! cmake -S . -B build && cmake --build build --target plovis-expand
//! build/plovis-expand examples/demo.rs
//! ```
//!
//! Where the `cargo expand` subcommand is installed, `cargo expand` shows the same expansion
//! inside the whole crate, with every other macro expanded too.
//!
//! # Errors
//!
//! The attribute reports mistakes in its own use as one compile error and leaves the item out:
//!
//! | Mistake | Message | Where |
//! |---|---|---|
//! | any argument other than nothing or `?Send` (`#[plovis(Send)]`, `#[plovis(?Sync)]`, …) | expected #\[plovis\] or #\[plovis(?Send)\] | the attribute |
//! | on a method inside the trait or impl, any argument other than `?Send` (`#[plovis]`, `#[plovis(Send)]`, …) | expected #\[plovis\] or #\[plovis(?Send)\] | the method's attribute |
//! | on something that is not a trait or an impl (a function, a `struct`, …) | expected one of: `unsafe`, `pub`, `trait`, `impl` | its first token |
//! | on an `unsafe` item that is neither (`unsafe fn`) | expected one of: `pub`, `trait`, `impl` | the token after `unsafe` |
//! | on an inherent impl (`impl Memory { … }`) | expected a trait impl | the attribute |
//! | a syntax error inside the trait or impl | what the Rust parser says | the offending token |
//!
//! ```compile_fail
//! use plovis::plovis;
//!
//! struct Memory;
//!
//! #[plovis] // error: expected a trait impl
//! impl Memory {
//!     async fn get(&self) -> u32 {
//!         1
//!     }
//! }
//! ```
//!
//! Other mistakes are found by the compiler in the expanded code and reported at the user's
//! tokens where it can: an impl without the attribute (or a trait without it) makes the
//! compiler say that the lifetime parameters or bounds of the method do not match the trait;
//! a trait and an impl that disagree on `?Send` give "method has an incompatible type for trait"
//! at the impl's attribute; a value that is not `Send` held across an `.await` gives "future
//! cannot be sent between threads safely" at the method's `async`; calling a default method on a
//! type that lacks the `Sync` or `Send` bound described above is refused at the call.
//!
//! # Requirements
//!
//! - A C++17 compiler (g++, clang++, MSVC): `build.rs` compiles the expander, which is written in
//!   C++. It runs `$CXX` when set, else `c++` (`cl.exe` on MSVC targets), and links the
//!   compiler's standard library. No other system library is needed.
//! - Rust 1.85 or newer. The crate, its examples and its tests are built and run with rustc
//!   1.85.0 and 1.95.0; the exact compiler output that the compile-fail tests compare against was
//!   recorded with 1.95.0.
//! - Editions: the user's crate may be in edition 2018, 2021 or 2024; the expansion is the same
//!   in all three. Edition 2015 has no `async fn`.

// This file is only the bridge between the compiler and the C++ core in cpp/src: it flattens
// the attribute's arguments and item into the byte format of cpp/src/token/wire.h, calls the
// core, and rebuilds the core's answer as tokens. It makes no decisions about the syntax. Both
// directions are iterative, so deeply nested input cannot overflow the stack here.

use std::ffi::c_void;
use std::fmt;
use std::panic::{catch_unwind, AssertUnwindSafe};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// The attribute; see the crate documentation.
#[proc_macro_attribute]
pub fn plovis(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut input = Input::new();
    input.push_stream(args);
    input.push_stream(item);
    let answer = expand(&input.bytes);
    if answer.is_empty() {
        return internal_error("the expander gave no answer");
    }
    let output = rebuild(&answer, &input.spans, &mut input.trees)
        .unwrap_or_else(|detail| internal_error(&detail));
    release(&mut input.trees);
    output
}

/// Empties `trees` without dropping them: dropping a group gives its handle back to the
/// compiler, one call across the bridge each, and the compiler frees every handle the macro
/// still holds when it returns anyway. The vector's own memory is freed as usual.
fn release<T>(trees: &mut Vec<T>) {
    // SAFETY: a length of 0 is in bounds; the elements are forgotten, which is safe.
    unsafe { trees.set_len(0) }
}

// Record tags, as in cpp/src/token/wire.h.
const END: u8 = 0;
const IDENT: u8 = 1;
const PUNCT_ALONE: u8 = 2;
const PUNCT_JOINT: u8 = 3;
const LITERAL: u8 = 4;
const OPEN: u8 = 5;
const CLOSE: u8 = 6;
const REF: u8 = 7;
const REF_RESPAN: u8 = 8;
const SOURCE: u8 = 9;
const SOURCE_AGAIN: u8 = 10;
const IDENT_AGAIN: u8 = 11;
const REF_RUN: u8 = 12;
const SOURCE_ONCE: u8 = 13;
const SOURCE_LAST: u8 = 14;
const REF_MOVE: u8 = 15;

type Sink = unsafe extern "C" fn(context: *mut c_void, data: *const u8, size: usize);

extern "C" {
    // cpp/src/ffi.h. Declared noexcept there: nothing unwinds into Rust.
    fn plovis_expand(
        input: *const u8,
        size: usize,
        sink: Sink,
        context: *mut c_void,
        stack_bytes: usize,
    ) -> std::ffi::c_int;
}

/// The stack of the thread the core runs on when the compiler's own thread is not enough:
/// enough for anything nested as deeply as the compiler itself accepts. It is address space
/// only; pages are committed as they are touched. Starting and joining the thread cost 0.12 ms
/// a call on a loaded 15-core VM (2026-12-24, an unoptimised timing loop of this spawn around
/// an empty call; a bare pthread_create and join of the same stack took 0.07 ms there, of a
/// stack glibc reuses, up to 32 MiB, 0.04 ms), more than expanding a typical trait takes.
const CORE_THREAD_STACK: usize = 256 << 20;
/// What the core may use of it: the thread's start and the frames above the call take the rest.
const CORE_THREAD_BUDGET: usize = CORE_THREAD_STACK - (1 << 20);
/// What the core may use on the compiler's own thread, whose depth at the macro call is
/// unknown: the compiler's threads have several MiB.
const CURRENT_THREAD_BUDGET: usize = 2 << 20;

/// Runs the core on a flattened message and returns its answer (empty if it gave none). The
/// core recurses once per level of nesting. Nearly every item fits in a small part of the
/// compiler's own stack, so the core runs here first; only when it says it ran out of stack
/// does it run again on a thread of its own with a large stack. Only bytes cross to that
/// thread, never the compiler's tokens. Should no thread start, the first answer stands.
fn expand(message: &[u8]) -> Vec<u8> {
    let (answer, ran_out) = call_core(message, CURRENT_THREAD_BUDGET);
    if !ran_out {
        return answer;
    }
    std::thread::scope(|scope| {
        let core = std::thread::Builder::new()
            .name("plovis".into())
            .stack_size(CORE_THREAD_STACK)
            .spawn_scoped(scope, || call_core(message, CORE_THREAD_BUDGET).0);
        match core {
            // The core cannot panic; a join error would be the sink's, which loses the answer.
            Ok(handle) => handle.join().unwrap_or_default(),
            Err(_) => answer,
        }
    })
}

/// The core's answer, and whether it ran out of the stack it was given.
fn call_core(message: &[u8], stack_bytes: usize) -> (Vec<u8>, bool) {
    let mut answer: Vec<u8> = Vec::new();
    // SAFETY: `message` is valid for its length during the call, and the core hands `context`
    // back only to `receive`, before returning, as the `Vec<u8>` it is here.
    let ran_out = unsafe {
        plovis_expand(
            message.as_ptr(),
            message.len(),
            receive,
            &mut answer as *mut Vec<u8> as *mut c_void,
            stack_bytes,
        )
    };
    (answer, ran_out != 0)
}

/// The core's sink: copies the answer out of the core's buffer, which dies after the call.
unsafe extern "C" fn receive(context: *mut c_void, data: *const u8, size: usize) {
    if context.is_null() || data.is_null() || size == 0 {
        return;
    }
    // SAFETY: `context` is the `Vec<u8>` passed in `expand`, `data` points at `size` bytes.
    let answer = &mut *(context as *mut Vec<u8>);
    let bytes = std::slice::from_raw_parts(data, size);
    // A panic must not unwind into C++; losing the answer makes an internal error instead.
    if catch_unwind(AssertUnwindSafe(|| answer.extend_from_slice(bytes))).is_err() {
        answer.clear();
    }
}

/// The message for the core, and what its answer may refer to.
///
/// Proc macros are built unoptimised, so every `Vec::push` or slice copy here is a call of some
/// forty to a hundred instructions. Records and spans are written into small staging arrays
/// instead, which plain indexing fills inline, and moved on a few hundred at a time.
struct Input {
    bytes: Vec<u8>,
    stage: [u8; STAGE],
    staged: usize,
    /// Span handles: 0 call site, 1 mixed site, then each input span in record order.
    spans: Vec<Span>,
    span_stage: [Span; SPAN_STAGE],
    spans_staged: usize,
    /// The compiler's tree for each origin: every leaf and every group, in record order.
    trees: Vec<TokenTree>,
}

const STAGE: usize = 1024;
/// Room a record needs in the stage, its text aside: a tag, a delimiter or character.
const RECORD_ROOM: usize = 8;
/// Texts this long or longer (they take a longer length) go the slow way.
const SHORT_TEXT: usize = 0x80;
const SPAN_STAGE: usize = 256;
/// Room for the trees of an ordinary item from the start (and for its message, four stages):
/// the vectors would otherwise be reallocated several times each, a copy of all so far each
/// time.
const TREES: usize = 1024;

impl Input {
    fn new() -> Self {
        let call_site = Span::call_site();
        Input {
            bytes: Vec::with_capacity(4 * STAGE),
            stage: [0; STAGE],
            staged: 0,
            spans: vec![call_site, Span::mixed_site()],
            span_stage: [call_site; SPAN_STAGE],
            spans_staged: 0,
            trees: Vec::with_capacity(TREES),
        }
    }

    fn flush(&mut self) {
        self.bytes.extend_from_slice(&self.stage[..self.staged]);
        self.staged = 0;
    }

    fn flush_spans(&mut self) {
        self.spans
            .extend_from_slice(&self.span_stage[..self.spans_staged]);
        self.spans_staged = 0;
    }

    #[inline(always)]
    fn span(&mut self, span: Span) {
        if self.spans_staged == SPAN_STAGE {
            self.flush_spans();
        }
        self.span_stage[self.spans_staged] = span;
        self.spans_staged += 1;
    }

    /// Two bytes, with the room checked for a whole record.
    #[inline(always)]
    fn two(&mut self, a: u8, b: u8) {
        if self.staged > STAGE - RECORD_ROOM {
            self.flush();
        }
        self.stage[self.staged] = a;
        self.stage[self.staged + 1] = b;
        self.staged += 2;
    }

    #[inline(always)]
    fn one(&mut self, a: u8) {
        if self.staged > STAGE - RECORD_ROOM {
            self.flush();
        }
        self.stage[self.staged] = a;
        self.staged += 1;
    }

    /// A tag and the text `leaf` displays as, length first. The text is formatted straight into
    /// the stage; one too long for it is formatted again, the slow way.
    fn text(&mut self, tag: u8, leaf: &dyn fmt::Display) {
        if self.staged > STAGE - RECORD_ROOM - SHORT_TEXT {
            self.flush();
        }
        let at = self.staged;
        self.stage[at] = tag;
        self.staged = at + 2;
        let limit = at + 2 + SHORT_TEXT;
        // `fmt::write` itself: `write!` would first go through two generic layers, built
        // unoptimised here.
        let fits = fmt::write(
            &mut StagedText { input: self, limit },
            format_args!("{leaf}"),
        )
        .is_ok();
        let len = self.staged - at - 2;
        if fits {
            self.stage[at + 1] = len as u8;
            return;
        }
        self.staged = at;
        self.flush();
        let text = leaf.to_string();
        self.bytes.push(tag);
        write_varint(&mut self.bytes, text.len() as u32);
        self.bytes.extend_from_slice(text.as_bytes());
    }

    /// Appends one stream: its records, then END.
    fn push_stream(&mut self, stream: TokenStream) {
        // The group contents being walked: the innermost in `current`, the ones around it
        // outermost first in `outer` (a local is cheaper to reach than a vector's last).
        let mut current = stream.into_iter();
        let mut outer = Vec::new();
        loop {
            let tree = match current.next() {
                Some(tree) => tree,
                None => match outer.pop() {
                    Some(enclosing) => {
                        current = enclosing;
                        self.one(CLOSE);
                        continue;
                    }
                    None => {
                        self.one(END);
                        break;
                    }
                },
            };
            match &tree {
                TokenTree::Group(group) => {
                    self.two(OPEN, delimiter_byte(group.delimiter()));
                    self.span(group.span());
                    self.span(group.span_open());
                    self.span(group.span_close());
                    outer.push(std::mem::replace(&mut current, group.stream().into_iter()));
                    self.trees.push(tree);
                    continue;
                }
                // Each leaf's own span: `TokenTree::span` would match on the tree again.
                TokenTree::Ident(ident) => {
                    self.text(IDENT, ident);
                    self.span(ident.span());
                }
                TokenTree::Punct(punct) => {
                    let tag = match punct.spacing() {
                        Spacing::Alone => PUNCT_ALONE,
                        Spacing::Joint => PUNCT_JOINT,
                    };
                    // The compiler's punctuation characters are all ASCII.
                    self.two(tag, punct.as_char() as u8);
                    self.span(punct.span());
                }
                TokenTree::Literal(literal) => {
                    self.text(LITERAL, literal);
                    self.span(literal.span());
                }
            }
            self.trees.push(tree);
        }
        self.flush();
        self.flush_spans();
    }
}

/// Formats into the stage of an `Input`, one slice copy a piece (unoptimised, a byte loop costs
/// more on the benchmark crate's names), and fails when the text would reach `limit`:
/// it is then not short.
struct StagedText<'a> {
    input: &'a mut Input,
    limit: usize,
}

impl fmt::Write for StagedText<'_> {
    fn write_str(&mut self, s: &str) -> fmt::Result {
        let bytes = s.as_bytes();
        let n = bytes.len();
        let input = &mut *self.input;
        if input.staged + n >= self.limit {
            return Err(fmt::Error);
        }
        let at = input.staged;
        input.stage[at..at + n].copy_from_slice(bytes);
        input.staged = at + n;
        Ok(())
    }
}

fn delimiter_byte(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

fn write_varint(out: &mut Vec<u8>, mut value: u32) {
    while value >= 0x80 {
        out.push(value as u8 | 0x80);
        value >>= 7;
    }
    out.push(value as u8);
}

/// Reads the core's answer. Reading never fails on the spot: running past the end yields END
/// and a malformed number yields 0, and either marks the reader `broken`, which `rebuild`
/// checks once at the end. Proc macros are built unoptimised, and this keeps the per-token
/// path free of `Result` plumbing and iterator adaptors, which cost tens of calls each there.
struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
    broken: bool,
}

impl<'a> Reader<'a> {
    #[inline(always)]
    fn byte(&mut self) -> u8 {
        if self.pos < self.bytes.len() {
            let b = self.bytes[self.pos];
            self.pos += 1;
            b
        } else {
            self.broken = true;
            END
        }
    }

    #[inline(always)]
    fn varint(&mut self) -> u32 {
        let first = self.byte();
        if first < 0x80 {
            return u32::from(first);
        }
        // Origins and span handles of an ordinary item take two bytes.
        if self.pos < self.bytes.len() && self.bytes[self.pos] < 0x80 {
            let second = self.bytes[self.pos];
            self.pos += 1;
            return u32::from(first & 0x7f) | u32::from(second) << 7;
        }
        self.varint_long(first)
    }

    fn varint_long(&mut self, first: u8) -> u32 {
        let mut value = u64::from(first & 0x7f);
        let mut shift = 7;
        while shift < 35 {
            let b = self.byte();
            value |= u64::from(b & 0x7f) << shift;
            if b < 0x80 {
                if value > u64::from(u32::MAX) {
                    break;
                }
                return value as u32;
            }
            shift += 7;
        }
        self.broken = true;
        0
    }

    /// Text of `len` bytes; None if it is cut off or not UTF-8.
    fn text(&mut self) -> Option<&'a str> {
        let len = self.varint() as usize;
        if self.broken || len > self.bytes.len() - self.pos {
            self.broken = true;
            return None;
        }
        let text = std::str::from_utf8(&self.bytes[self.pos..self.pos + len]).ok();
        self.pos += len;
        text
    }
}

/// The answer's span handles resolved against the input's spans. Like `Reader`, it does not
/// fail on the spot: an unknown handle reads as the call site, and the first one is kept in
/// `unknown`, which `rebuild` checks at the end.
struct Spans<'a> {
    spans: &'a [Span],
    /// The last span made from two handles: a located span costs a call into the compiler,
    /// and the tokens of one generated piece (the two characters of a `::`) often share one.
    last: (usize, usize, Span),
    unknown: Option<usize>,
}

impl Spans<'_> {
    /// A span: a location handle and a resolution handle, as `Span` in cpp/src/token/token.h.
    #[inline(always)]
    fn read(&mut self, r: &mut Reader) -> Span {
        let location = r.varint() as usize;
        let resolution = r.varint() as usize;
        if location >= self.spans.len() || resolution >= self.spans.len() {
            if self.unknown.is_none() {
                self.unknown = Some(location.max(resolution));
            }
            return self.spans[0];
        }
        let at = self.spans[location];
        if location == resolution {
            return at;
        }
        if self.last.0 != location || self.last.1 != resolution {
            self.last = (location, resolution, self.spans[resolution].located_at(at));
        }
        self.last.2
    }
}

/// Rebuilds the core's answer as the compiler's tokens, from the input's `spans` and its
/// trees, the `origins`; a group the answer moves is taken out of them.
fn rebuild(
    answer: &[u8],
    spans: &[Span],
    origins: &mut [TokenTree],
) -> Result<TokenStream, String> {
    // `Ident::new` and `Literal`'s parser reject bad text by panicking; a fault in the core
    // must come out as an error message, not as a panicking macro. One guard around the whole
    // loop is as safe as one per token and far cheaper unoptimised; `current` tells which
    // text was refused.
    let mut current = "";
    match catch_unwind(AssertUnwindSafe(|| {
        rebuild_guarded(answer, spans, origins, &mut current)
    })) {
        Ok(result) => result,
        Err(_) => Err(format!(
            "the compiler refuses `{}` as a token",
            current.escape_default()
        )),
    }
}

fn rebuild_guarded<'a>(
    answer: &'a [u8],
    spans: &[Span],
    origins: &mut [TokenTree],
    current: &mut &'a str,
) -> Result<TokenStream, String> {
    let mut r = Reader {
        bytes: answer,
        pos: 0,
        broken: false,
    };
    // No lookup meets (0, 0): equal handles are answered before the last span is looked at.
    let mut spans = Spans {
        spans,
        last: (0, 0, Span::call_site()),
        unknown: None,
    };
    // The output is built in pieces: trees, and whole streams from SOURCE records. `trees`
    // holds the trees of every open group not yet turned into a stream, `pieces` the streams;
    // each open group knows where its own begin in both, and its delimiter and span.
    let mut trees: Vec<TokenTree> = Vec::with_capacity(answer.len() / 4);
    // The others start with room for an ordinary item's too.
    let mut pieces: Vec<TokenStream> = Vec::with_capacity(32);
    let mut open: Vec<(usize, usize, Delimiter, Span)> = Vec::with_capacity(32);
    // The streams of the SOURCE records so far, by number, until their last use, and the
    // identifiers of the IDENT records: copying one and giving it a span is cheaper than making
    // it from its text.
    let mut sources: Vec<Option<TokenStream>> = Vec::with_capacity(32);
    let mut idents: Vec<Ident> = Vec::with_capacity(32);
    loop {
        let tree = match r.byte() {
            END => break,
            REF => {
                let origin = r.varint() as usize;
                if origin >= origins.len() {
                    return Err(format!("the answer refers to unknown input token {origin}"));
                }
                origins[origin].clone()
            }
            REF_MOVE => {
                let origin = r.varint() as usize;
                if origin >= origins.len() {
                    return Err(format!("the answer refers to unknown input token {origin}"));
                }
                // No later record refers to it: the compiler's own group, not a copy, which
                // would be a call into the compiler. A punctuation mark takes its place.
                if !matches!(origins[origin], TokenTree::Group(_)) {
                    return Err(format!(
                        "the answer moves input token {origin}, not a group"
                    ));
                }
                let stand_in = TokenTree::Punct(Punct::new('#', Spacing::Alone));
                std::mem::replace(&mut origins[origin], stand_in)
            }
            REF_RUN => {
                let first = r.varint() as usize;
                let count = r.varint() as usize;
                if first >= origins.len() || count > origins.len() - first {
                    return Err(format!("the answer refers to unknown input token {first}"));
                }
                // An index loop: a slice iterator costs calls of its own unoptimised.
                let mut k = first;
                while k < first + count {
                    trees.push(origins[k].clone());
                    k += 1;
                }
                continue;
            }
            REF_RESPAN => {
                let origin = r.varint() as usize;
                if origin >= origins.len() {
                    return Err(format!("the answer refers to unknown input token {origin}"));
                }
                let mut tree = origins[origin].clone();
                if let TokenTree::Group(_) = tree {
                    return Err("the answer respans a whole group".into());
                }
                tree.set_span(spans.read(&mut r));
                tree
            }
            IDENT => {
                let text = r.text().ok_or("an identifier in the answer is cut off")?;
                *current = text;
                let span = spans.read(&mut r);
                // Byte tests rather than `strip_prefix`, whose pattern machinery is slow
                // unoptimised.
                let bytes = text.as_bytes();
                let ident = if bytes.len() > 2 && bytes[0] == b'r' && bytes[1] == b'#' {
                    Ident::new_raw(&text[2..], span)
                } else {
                    Ident::new(text, span)
                };
                idents.push(ident.clone());
                TokenTree::Ident(ident)
            }
            IDENT_AGAIN => {
                let index = r.varint() as usize;
                if index >= idents.len() {
                    return Err(format!("the answer refers to unknown identifier {index}"));
                }
                let mut ident = idents[index].clone();
                ident.set_span(spans.read(&mut r));
                TokenTree::Ident(ident)
            }
            tag @ (PUNCT_ALONE | PUNCT_JOINT) => {
                let c = r.byte();
                if !is_punct_byte(c) {
                    return Err(format!("`{}` is not punctuation", c.escape_ascii()));
                }
                let spacing = if tag == PUNCT_JOINT {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(char::from(c), spacing);
                punct.set_span(spans.read(&mut r));
                TokenTree::Punct(punct)
            }
            LITERAL => {
                let text = r.text().ok_or("a literal in the answer is cut off")?;
                *current = text;
                let span = spans.read(&mut r);
                TokenTree::Literal(make_literal(text, span)?)
            }
            tag @ (SOURCE | SOURCE_ONCE | SOURCE_AGAIN | SOURCE_LAST) => {
                let stream = if tag == SOURCE || tag == SOURCE_ONCE {
                    let text = r.text().ok_or("source text in the answer is cut off")?;
                    // The compiler's lexer gives every token the call site's span.
                    let stream: TokenStream = text
                        .parse()
                        .map_err(|_| format!("`{}` does not lex", text.escape_default()))?;
                    // Kept for later records unless none will use it.
                    sources.push(if tag == SOURCE {
                        Some(stream.clone())
                    } else {
                        None
                    });
                    stream
                } else {
                    let index = r.varint() as usize;
                    let kept = if index >= sources.len() {
                        None
                    } else if tag == SOURCE_LAST {
                        sources[index].take()
                    } else {
                        sources[index].clone()
                    };
                    let Some(stream) = kept else {
                        return Err(format!("the answer refers to unknown source text {index}"));
                    };
                    stream
                };
                // A match rather than `map_or`, whose closure is a call of its own unoptimised.
                let first = match open.last() {
                    Some(group) => group.0,
                    None => 0,
                };
                if trees.len() > first {
                    pieces.push(stream_of(&mut trees, first));
                }
                pieces.push(stream);
                continue;
            }
            OPEN => {
                let delimiter = match r.byte() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    d => return Err(format!("unknown delimiter {d} in the answer")),
                };
                open.push((trees.len(), pieces.len(), delimiter, spans.read(&mut r)));
                continue;
            }
            CLOSE => {
                let (first, first_piece, delimiter, span) = open
                    .pop()
                    .ok_or("the answer closes a group it did not open")?;
                let inner = join(&mut trees, first, &mut pieces, first_piece);
                let mut group = Group::new(delimiter, inner);
                group.set_span(span);
                TokenTree::Group(group)
            }
            tag => return Err(format!("unknown record {tag} in the answer")),
        };
        trees.push(tree);
    }
    if r.broken {
        return Err("the answer ends early or holds a malformed number".into());
    }
    if let Some(handle) = spans.unknown {
        return Err(format!("the answer refers to unknown span {handle}"));
    }
    if !open.is_empty() {
        return Err("the answer leaves a group open".into());
    }
    if r.pos != answer.len() {
        return Err("the answer goes on after its end".into());
    }
    Ok(join(&mut trees, 0, &mut pieces, 0))
}

/// One stream of the trees from `first` and the pieces from `first_piece` on, in order: the
/// trees come after every piece, since a piece takes the trees before it along.
fn join(
    trees: &mut Vec<TokenTree>,
    first: usize,
    pieces: &mut Vec<TokenStream>,
    first_piece: usize,
) -> TokenStream {
    if pieces.len() == first_piece {
        return stream_of(trees, first);
    }
    // One piece and trees after it (a generated text, then the user's tokens): the trees go
    // onto the piece in one call, rather than into a stream of their own and a second call
    // that joins the two.
    if pieces.len() == first_piece + 1 && trees.len() > first {
        if let Some(mut stream) = pieces.pop() {
            stream.extend(Tail {
                trees,
                first,
                moved: None,
            });
            return stream;
        }
    }
    if trees.len() > first {
        pieces.push(stream_of(trees, first));
    }
    pieces.drain(first_piece..).collect()
}

/// The trees from `first` on, moved out of `trees` into one stream.
fn stream_of(trees: &mut Vec<TokenTree>, first: usize) -> TokenStream {
    Tail {
        trees,
        first,
        moved: None,
    }
    .collect()
}

/// The trees of a vector from some index on, as an iterator that moves them out. `collect`
/// into a stream takes them through `for_each`, written here as a plain loop: the proc macro
/// is built unoptimised, where `Drain` costs a hundred instructions a tree.
struct Tail<'a> {
    trees: &'a mut Vec<TokenTree>,
    first: usize,
    /// The trees, once `next` has been asked for one: they move out together then.
    moved: Option<std::vec::IntoIter<TokenTree>>,
}

impl Iterator for Tail<'_> {
    type Item = TokenTree;

    fn next(&mut self) -> Option<TokenTree> {
        let (trees, first) = (&mut *self.trees, self.first);
        self.moved
            .get_or_insert_with(|| trees.split_off(first).into_iter())
            .next()
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        match &self.moved {
            Some(moved) => moved.size_hint(),
            None => {
                let n = self.trees.len() - self.first;
                (n, Some(n))
            }
        }
    }

    fn for_each<F: FnMut(TokenTree)>(self, mut f: F) {
        if let Some(moved) = self.moved {
            moved.for_each(f);
            return;
        }
        let end = self.trees.len();
        let mut k = self.first;
        // SAFETY: the vector is cut to `first` before the loop, so it no longer owns the trees
        // from there on; the loop moves each of them out exactly once. Should `f` panic, the
        // trees not yet moved leak rather than drop twice.
        unsafe {
            self.trees.set_len(self.first);
            let base = self.trees.as_ptr();
            while k < end {
                f(std::ptr::read(base.wrapping_add(k)));
                k += 1;
            }
        }
    }
}

fn make_literal(text: &str, span: Span) -> Result<Literal, String> {
    let mut literal = match plain_string_contents(text) {
        // Most literals the core writes itself are messages: skip the compiler's lexer.
        Some(contents) => Literal::string(contents),
        None => text
            .parse::<Literal>()
            .map_err(|_| format!("`{}` is not a literal", text.escape_default()))?,
    };
    literal.set_span(span);
    Ok(literal)
}

/// The contents of `"…"` with no escapes, no suffix and no prefix, whose value is the text.
fn plain_string_contents(text: &str) -> Option<&str> {
    let contents = text.strip_prefix('"')?.strip_suffix('"')?;
    if contents.contains(['"', '\\', '\r']) {
        None
    } else {
        Some(contents)
    }
}

fn is_punct_byte(c: u8) -> bool {
    matches!(
        c,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// `::core::compile_error! { "internal error in plovis: …" }` at the call site.
fn internal_error(detail: &str) -> TokenStream {
    let message = format!("internal error in plovis: {detail}");
    let mut tokens = Vec::new();
    for name in ["core", "compile_error"] {
        tokens.push(TokenTree::Punct(Punct::new(':', Spacing::Joint)));
        tokens.push(TokenTree::Punct(Punct::new(':', Spacing::Alone)));
        tokens.push(TokenTree::Ident(Ident::new(name, Span::call_site())));
    }
    tokens.push(TokenTree::Punct(Punct::new('!', Spacing::Alone)));
    let body = TokenStream::from(TokenTree::Literal(Literal::string(&message)));
    tokens.push(TokenTree::Group(Group::new(Delimiter::Brace, body)));
    tokens.into_iter().collect()
}
