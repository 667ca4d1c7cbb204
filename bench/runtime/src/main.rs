//! Time per call, bytes allocated per call and the size of the future, for `#[plovis]` methods
//! against the same methods boxed by hand, through `&dyn`, `Arc<dyn>` and generics.
//!
//!   bench-runtime [--calls N] [--rounds R] [--offset K] [--raw]
//!
//! Every round runs each row's three forms once, N calls each, in an order that turns with the
//! round (starting K turns on); the table gives medians over the rounds and, for plovis against
//! the hand-boxed form without rebinding, the median of the per-round ratios with their range.
//! `--raw` prints every sample instead, one tab-separated line each (row, form, round, ns,
//! bytes and blocks per call, future size, method, via), for a script that compares builds.

mod alloc;
mod exec;
mod forms;

use std::hint::black_box;
use std::time::Instant;

#[global_allocator]
static COUNTING: alloc::Counting = alloc::Counting;

/// One row in one form: the size of its future and a loop of calls.
pub struct Case {
    size: usize,
    run: Box<dyn FnMut(u64) -> Sample>,
}

impl Case {
    fn new<F: FnMut(u64) -> u64 + 'static>(size: usize, mut call: F) -> Case {
        Case {
            size,
            run: Box::new(move |calls| measure(calls, &mut call)),
        }
    }
}

#[derive(Clone, Copy)]
pub struct Sample {
    ns: f64,
    bytes: f64,
    blocks: f64,
    checksum: u64,
}

// Generic over the call, so that the loop around it is compiled for each row and form.
fn measure<F: FnMut(u64) -> u64>(calls: u64, call: &mut F) -> Sample {
    let (blocks0, bytes0) = alloc::allocated();
    let start = Instant::now();
    let mut checksum = 0u64;
    for i in 0..calls {
        checksum = checksum.wrapping_add(call(black_box(i)));
    }
    let elapsed = start.elapsed();
    let (blocks1, bytes1) = alloc::allocated();
    let n = calls as f64;
    Sample {
        ns: elapsed.as_nanos() as f64 / n,
        bytes: (bytes1 - bytes0) as f64 / n,
        blocks: (blocks1 - blocks0) as f64 / n,
        checksum: black_box(checksum),
    }
}

// The calls of one form, with the same arguments for every form. `String::new()` and
// `Vec::new()` allocate nothing, so the one allocation a call makes is its future's.
macro_rules! form {
    ($module:ident, $tr:ident) => {
        mod $module {
            use std::mem::size_of_val;
            use std::sync::Arc;

            use crate::exec::block_on;
            use crate::forms::{$tr, Store};
            use crate::Case;

            fn get<T: $tr + ?Sized>(t: &T, i: u64) -> u64 {
                block_on(t.get(i, String::new(), [i as u8; 32]))
            }
            fn get_size<T: $tr + ?Sized>(t: &T) -> usize {
                size_of_val(&*t.get(0, String::new(), [0; 32]))
            }
            fn copies<T: $tr + ?Sized>(t: &T, i: u64) -> u64 {
                block_on(t.copies(i, i as u32, [i as u8; 32]))
            }
            fn copies_size<T: $tr + ?Sized>(t: &T) -> usize {
                size_of_val(&*t.copies(0, 0, [0; 32]))
            }
            fn strings<T: $tr + ?Sized>(t: &T, _: u64) -> u64 {
                block_on(t.strings(String::new(), Vec::new()))
            }
            fn strings_size<T: $tr + ?Sized>(t: &T) -> usize {
                size_of_val(&*t.strings(String::new(), Vec::new()))
            }
            fn set<T: $tr + ?Sized>(t: &mut T, i: u64) -> u64 {
                block_on(t.set(i, i))
            }
            fn set_size<T: $tr + ?Sized>(t: &mut T) -> usize {
                size_of_val(&*t.set(0, 0))
            }
            fn consume<T: $tr + ?Sized>(t: &Arc<T>, i: u64) -> u64 {
                block_on(Arc::clone(t).consume(i, String::new()))
            }
            fn consume_size<T: $tr + ?Sized>(t: &Arc<T>) -> usize {
                size_of_val(&*Arc::clone(t).consume(0, String::new()))
            }
            fn provided<T: $tr + ?Sized>(t: &T, i: u64) -> u64 {
                block_on(t.provided(i, String::new()))
            }
            fn provided_size<T: $tr + ?Sized>(t: &T) -> usize {
                size_of_val(&*t.provided(0, String::new()))
            }

            fn boxed() -> Box<dyn $tr> {
                Box::new(Store::new())
            }
            fn shared() -> Arc<dyn $tr> {
                Arc::new(Store::new())
            }

            /// The rows in the order of `crate::ROWS`, each with an object of its own.
            pub fn cases() -> Vec<Case> {
                let (o, a, g) = (boxed(), shared(), Store::new());
                let get_rows = [
                    Case::new(get_size(&*o), move |i| get(&*o, i)),
                    Case::new(get_size(&*a), move |i| get(&*a, i)),
                    Case::new(get_size(&g), move |i| get(&g, i)),
                ];
                let (o, a, g) = (boxed(), shared(), Store::new());
                let copies_rows = [
                    Case::new(copies_size(&*o), move |i| copies(&*o, i)),
                    Case::new(copies_size(&*a), move |i| copies(&*a, i)),
                    Case::new(copies_size(&g), move |i| copies(&g, i)),
                ];
                let (o, a, g) = (boxed(), shared(), Store::new());
                let strings_rows = [
                    Case::new(strings_size(&*o), move |i| strings(&*o, i)),
                    Case::new(strings_size(&*a), move |i| strings(&*a, i)),
                    Case::new(strings_size(&g), move |i| strings(&g, i)),
                ];
                let (mut o, mut g) = (boxed(), Store::new());
                let set_rows = [
                    Case::new(set_size(&mut *o), move |i| set(&mut *o, i)),
                    Case::new(set_size(&mut g), move |i| set(&mut g, i)),
                ];
                let (a, g) = (shared(), Arc::new(Store::new()));
                let consume_rows = [
                    Case::new(consume_size(&a), move |i| consume(&a, i)),
                    Case::new(consume_size(&g), move |i| consume(&g, i)),
                ];
                let (o, a, g) = (boxed(), shared(), Store::new());
                let provided_rows = [
                    Case::new(provided_size(&*o), move |i| provided(&*o, i)),
                    Case::new(provided_size(&*a), move |i| provided(&*a, i)),
                    Case::new(provided_size(&g), move |i| provided(&g, i)),
                ];
                let mut all = Vec::new();
                all.extend(get_rows);
                all.extend(copies_rows);
                all.extend(strings_rows);
                all.extend(set_rows);
                all.extend(consume_rows);
                all.extend(provided_rows);
                all
            }
        }
    };
}

form!(with_plovis, WithPlovis);
form!(by_hand, ByHand);
form!(by_hand_rebound, ByHandRebound);

const ROWS: [(&str, &str); 16] = [
    (
        "`get(&self, k: u64, name: String, buf: [u8; 32])`",
        "`&dyn`",
    ),
    (
        "`get(&self, k: u64, name: String, buf: [u8; 32])`",
        "`Arc<dyn>`",
    ),
    (
        "`get(&self, k: u64, name: String, buf: [u8; 32])`",
        "generic",
    ),
    ("`copies(&self, k: u64, x: u32, buf: [u8; 32])`", "`&dyn`"),
    (
        "`copies(&self, k: u64, x: u32, buf: [u8; 32])`",
        "`Arc<dyn>`",
    ),
    ("`copies(&self, k: u64, x: u32, buf: [u8; 32])`", "generic"),
    ("`strings(&self, name: String, list: Vec<u64>)`", "`&dyn`"),
    (
        "`strings(&self, name: String, list: Vec<u64>)`",
        "`Arc<dyn>`",
    ),
    ("`strings(&self, name: String, list: Vec<u64>)`", "generic"),
    ("`set(&mut self, k: u64, v: u64)`", "`&mut dyn`"),
    ("`set(&mut self, k: u64, v: u64)`", "generic"),
    (
        "`consume(self: Arc<Self>, k: u64, name: String)`",
        "`Arc<dyn>`",
    ),
    (
        "`consume(self: Arc<Self>, k: u64, name: String)`",
        "generic `Arc<T>`",
    ),
    (
        "`provided(&self, k: u64, name: String)` (default)",
        "`&dyn`",
    ),
    (
        "`provided(&self, k: u64, name: String)` (default)",
        "`Arc<dyn>`",
    ),
    (
        "`provided(&self, k: u64, name: String)` (default)",
        "generic",
    ),
];

const FORMS: usize = 3;
const PLOVIS: usize = 0;
const HAND: usize = 1;
const REBOUND: usize = 2;

fn median(values: &mut [f64]) -> f64 {
    values.sort_by(f64::total_cmp);
    let n = values.len();
    if n % 2 == 1 {
        values[n / 2]
    } else {
        (values[n / 2 - 1] + values[n / 2]) / 2.0
    }
}

fn option(args: &[String], name: &str, default: u64) -> u64 {
    match args.iter().position(|a| a == name) {
        Some(i) => args
            .get(i + 1)
            .and_then(|v| v.replace('_', "").parse().ok())
            .unwrap_or_else(|| panic!("{name} needs a number")),
        None => default,
    }
}

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let calls = option(&args, "--calls", 2_000_000);
    let rounds = option(&args, "--rounds", 9) as usize;
    let offset = option(&args, "--offset", 0) as usize;
    let raw = args.iter().any(|a| a == "--raw");

    let mut forms = [
        with_plovis::cases(),
        by_hand::cases(),
        by_hand_rebound::cases(),
    ];
    assert!(forms.iter().all(|f| f.len() == ROWS.len()));

    // A warm-up round, which also checks that the three forms compute the same.
    for (row, (method, via)) in ROWS.iter().enumerate() {
        let sums: Vec<u64> = forms
            .iter_mut()
            .map(|f| (f[row].run)(calls / 10).checksum)
            .collect();
        assert!(
            sums.iter().all(|&s| s == sums[0]),
            "{method} via {via}: the forms differ: {sums:?}"
        );
    }

    // samples[row][form] holds one sample a round.
    let mut samples = vec![vec![Vec::with_capacity(rounds); FORMS]; ROWS.len()];
    for round in 0..rounds {
        for (row, row_samples) in samples.iter_mut().enumerate() {
            for k in 0..FORMS {
                let form = (offset + round + k) % FORMS;
                row_samples[form].push((forms[form][row].run)(calls));
            }
        }
    }

    if raw {
        for (row, (method, via)) in ROWS.iter().enumerate() {
            for (form, form_samples) in samples[row].iter().enumerate() {
                for (round, x) in form_samples.iter().enumerate() {
                    let size = forms[form][row].size;
                    let (ns, bytes, blocks) = (x.ns, x.bytes, x.blocks);
                    println!(
                        "{row}\t{form}\t{round}\t{ns}\t{bytes}\t{blocks}\t{size}\t{method}\t{via}"
                    );
                }
            }
        }
        return;
    }

    println!(
        "| method | via | plovis ns | by hand ns | plovis / by hand | rebound ns | future B (plovis / by hand / rebound) | allocated B per call (plovis / by hand / rebound) |"
    );
    println!("|---|---|---:|---:|---:|---:|---:|---:|");
    for (row, (method, via)) in ROWS.iter().enumerate() {
        let s = &samples[row];
        let ns = |form: usize| median(&mut s[form].iter().map(|x| x.ns).collect::<Vec<_>>());
        let per_call = |form: usize| {
            let bytes = median(&mut s[form].iter().map(|x| x.bytes).collect::<Vec<_>>());
            let blocks = median(&mut s[form].iter().map(|x| x.blocks).collect::<Vec<_>>());
            assert!(
                blocks == 1.0,
                "{method} via {via}: {blocks} allocations a call"
            );
            bytes
        };
        let mut ratios: Vec<f64> = s[PLOVIS]
            .iter()
            .zip(&s[HAND])
            .map(|(p, h)| p.ns / h.ns)
            .collect();
        let (low, high) = ratios
            .iter()
            .fold((f64::MAX, f64::MIN), |(l, h), &r| (l.min(r), h.max(r)));
        let ratio = median(&mut ratios);
        println!(
            "| {method} | {via} | {:.1} | {:.1} | {ratio:.2} ({low:.2}–{high:.2}) | {:.1} | {} / {} / {} | {:.0} / {:.0} / {:.0} |",
            ns(PLOVIS),
            ns(HAND),
            ns(REBOUND),
            forms[PLOVIS][row].size,
            forms[HAND][row].size,
            forms[REBOUND][row].size,
            per_call(PLOVIS),
            per_call(HAND),
            per_call(REBOUND),
        );
    }
}
