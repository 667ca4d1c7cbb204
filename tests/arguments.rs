// Argument patterns of async methods: destructuring (tuple, struct, tuple-struct, slice), `_`,
// `mut`, `ref`, `@` bindings, patterns behind references, `#[cfg]` and lint levels on
// arguments, and the generated names for patterns, which must not meet a user's variable of the
// same text.

use plovis::plovis;

#[derive(Clone, Copy, Debug, PartialEq)]
struct Point {
    x: i32,
    y: i32,
}

#[derive(Clone, Copy)]
struct Meters(i32);

#[plovis]
trait Patterns {
    async fn tuple(&self, (a, b): (i32, i32), _: u8) -> i32 {
        a * 10 + b
    }

    async fn structure(&self, Point { x, y: mut far }: Point, Meters(m): Meters) -> i32 {
        far += m;
        x * 100 + far
    }

    async fn slice(
        &self,
        [first, .., last]: [i32; 4],
        [mut head, rest @ ..]: [i32; 3],
    ) -> Vec<i32> {
        head += first + last;
        let mut out = vec![head];
        out.extend(rest);
        out
    }

    async fn bindings(
        &self,
        mut n: i32,
        ref r: String,
        ref mut rm: String,
        whole @ (p, q): (i32, i32),
    ) -> String {
        n += 1;
        rm.push('!');
        format!("{n} {r} {rm} {whole:?} {}", p + q)
    }

    // Patterns behind a reference stay in the signature and are not rebound.
    async fn behind_refs(&self, (a, b): &(i32, i32), &Point { x, .. }: &Point, mut v: &i32) -> i32 {
        let first = *v;
        v = &1000;
        a + b + x + first + *v
    }

    async fn nested(&self, ((a, b), Point { x, y }): ((i32, i32), Point), _: (), _: &str) -> i32 {
        a + b + x + y
    }
}

struct Provided;

#[plovis]
impl Patterns for Provided {}

/// Overrides every method with the same patterns, so both bodies are rewritten in an impl.
struct Overridden;

#[plovis]
impl Patterns for Overridden {
    async fn tuple(&self, (a, b): (i32, i32), _: u8) -> i32 {
        a - b
    }

    async fn structure(&self, Point { x, y: mut far }: Point, Meters(m): Meters) -> i32 {
        far *= m;
        x + far
    }

    async fn slice(
        &self,
        [first, .., last]: [i32; 4],
        [mut head, rest @ ..]: [i32; 3],
    ) -> Vec<i32> {
        head -= first * last;
        rest.iter().rev().copied().chain([head]).collect()
    }

    async fn bindings(
        &self,
        mut n: i32,
        ref r: String,
        ref mut rm: String,
        whole @ (p, q): (i32, i32),
    ) -> String {
        n *= 2;
        rm.insert(0, '?');
        format!("{n}/{r}/{rm}/{whole:?}/{}", p * q)
    }

    async fn behind_refs(&self, (a, b): &(i32, i32), &Point { x, .. }: &Point, mut v: &i32) -> i32 {
        if *v < 0 {
            v = &0;
        }
        a * b * x * *v
    }

    async fn nested(&self, ((a, b), Point { x, y }): ((i32, i32), Point), _: (), _: &str) -> i32 {
        a * b * x * y
    }
}

#[tokio::test]
async fn patterns_in_provided_and_impl_methods() {
    let p = Point { x: 2, y: 3 };
    assert_eq!(Provided.tuple((4, 5), 0).await, 45);
    assert_eq!(Overridden.tuple((4, 5), 0).await, -1);
    assert_eq!(Provided.structure(p, Meters(4)).await, 207);
    assert_eq!(Overridden.structure(p, Meters(4)).await, 14);
    assert_eq!(
        Provided.slice([1, 2, 3, 4], [10, 20, 30]).await,
        [15, 20, 30]
    );
    assert_eq!(
        Overridden.slice([1, 2, 3, 4], [10, 20, 30]).await,
        [30, 20, 6]
    );
    assert_eq!(
        Provided.bindings(1, "r".into(), "rm".into(), (3, 4)).await,
        "2 r rm! (3, 4) 7"
    );
    assert_eq!(
        Overridden
            .bindings(1, "r".into(), "rm".into(), (3, 4))
            .await,
        "2/r/?rm/(3, 4)/12"
    );
    assert_eq!(Provided.behind_refs(&(1, 2), &p, &3).await, 1008);
    assert_eq!(Overridden.behind_refs(&(1, 2), &p, &3).await, 12);
    assert_eq!(Overridden.behind_refs(&(1, 2), &p, &-3).await, 0);
    assert_eq!(Provided.nested(((1, 2), p), (), "").await, 8);
    assert_eq!(Overridden.nested(((1, 2), p), (), "").await, 12);
}

// ---------------------------------------------------------------------------------------------
// `#[cfg]` on arguments: a configured-out argument disappears from the signature and from the
// body's bindings; other argument attributes stay in the signature.

#[plovis]
trait Configured {
    async fn pick(
        &self,
        #[cfg(not(test))] missing: u8,
        #[cfg(test)] kept: u8,
        #[cfg(not(test))] (gone, too): (u8, u8),
        #[cfg(test)] (a, b): (u8, u8),
        #[allow(clippy::unused_unit)] weight: u8,
    ) -> u32 {
        (kept as u32 * 100 + a as u32 * 10 + b as u32) * weight as u32
    }
}

struct Config;

#[plovis]
impl Configured for Config {}

struct ConfigOverride;

#[plovis]
impl Configured for ConfigOverride {
    async fn pick(
        &self,
        #[cfg(not(test))] missing: u8,
        #[cfg(test)] kept: u8,
        #[cfg(not(test))] (gone, too): (u8, u8),
        #[cfg(test)] (a, b): (u8, u8),
        #[allow(clippy::unused_unit)] weight: u8,
    ) -> u32 {
        #[cfg(not(test))]
        let _ = (missing, gone, too);
        kept as u32 + a as u32 + b as u32 + weight as u32
    }
}

#[tokio::test]
async fn configured_out_arguments_are_gone() {
    assert_eq!(Config.pick(1, (2, 3), 2).await, 246);
    assert_eq!(ConfigOverride.pick(1, (2, 3), 2).await, 8);
}

// ---------------------------------------------------------------------------------------------
// The names generated for patterns cannot collide with the user's own variables of the same
// text, as parameters or as locals.

#[plovis]
trait Shadowing {
    async fn first(&self, (a, b): (u32, u32), __arg1: u32) -> u32 {
        let __arg2 = 1000;
        a * 100 + b * 10 + __arg1 + __arg2
    }

    async fn second((a, b): (u32, u32), _: u32, __arg0: u32) -> u32
    where
        Self: Sized,
    {
        let __arg1 = 7;
        a + b + __arg0 * __arg1
    }
}

struct Hygiene;

#[plovis]
impl Shadowing for Hygiene {
    async fn second((a, b): (u32, u32), _: u32, __arg0: u32) -> u32 {
        let __arg1 = 5;
        (a + b) * 10 + __arg0 * __arg1
    }
}

#[tokio::test]
async fn generated_names_do_not_meet_user_names() {
    assert_eq!(Hygiene.first((1, 2), 3).await, 1123);
    assert_eq!(Hygiene::second((1, 2), 9, 4).await, 50);
}

// ---------------------------------------------------------------------------------------------
// Lint levels on arguments speak of the variable the body sees, as in a native `async fn`: an
// `allow` silences it, an `expect` is fulfilled by the body leaving it unused (or by its name),
// once, and `deny` still applies to it. The lints are denied here, so any lint the expansion
// raises on these arguments, an unfulfilled expectation included, fails the build.
mod lint_levels {
    #![deny(
        unused_variables,
        unused_mut,
        non_snake_case,
        unfulfilled_lint_expectations
    )]

    use plovis::plovis;

    #[plovis]
    pub trait Levels {
        async fn unused(
            &self,
            #[allow(unused_variables)] level: u8,
            #[expect(unused_variables, reason = "kept for the signature")] tag: String,
            #[expect(unused_mut)] mut count: u32,
            #[expect(unused_variables)] (a, b): (u32, u32),
        ) -> u32 {
            count + a
        }

        async fn used(
            &self,
            #[deny(unused_variables)] level: u8,
            #[warn(unused_variables)]
            #[forbid(unused_mut)]
            mut count: u32,
            #[allow(non_snake_case)] Upper: u32,
            #[expect(non_snake_case)] Named: u32,
            #[expect(unused_variables)] by_ref: &str,
        ) -> u32 {
            count += 1;
            u32::from(level) + count + Upper + Named
        }

        async fn declared(&self, #[allow(unused_variables)] level: u8) -> u8;
    }

    pub struct Logger;

    #[plovis]
    impl Levels for Logger {
        async fn declared(&self, #[expect(unused_variables)] level: u8) -> u8 {
            7
        }
    }
}

#[tokio::test]
async fn lint_levels_on_arguments_reach_the_body() {
    use lint_levels::{Levels, Logger};
    assert_eq!(Logger.unused(1, String::from("t"), 2, (3, 4)).await, 5);
    assert_eq!(Logger.used(1, 2, 3, 4, "x").await, 11);
    assert_eq!(Logger.declared(1).await, 7);
}
