// The receiver inside a rewritten body: `self` is reached wherever an expression can stand
// (closures, async blocks, `match`, the standard macros, `tokio::select!`, a `macro_rules!`
// defined in the body), while items nested in the body keep their own `self`, and `Self` keeps
// naming the implementing type. The receivers are `&mut self` or `self`, which the future
// moves into its own binding: a `self` left unrewritten would be a use of a moved value and
// not compile. (A shared `&self` would hide it, being `Copy`.)

use plovis::plovis;

#[plovis]
trait Reader: Sync {
    const BASE: u32;
    fn get(&self) -> u32;
    fn set(&mut self, n: u32);
    fn make(n: u32) -> Self
    where
        Self: Sized;

    async fn in_expressions(&mut self) -> Vec<u32> {
        let closure = |extra: u32| self.get() + extra;
        let first = closure(1);
        let block = async { self.get() * 10 }.await;
        let matched = match self.get() {
            0 => 0,
            n if n == self.get() => n + 1,
            _ => unreachable!("{}", self.get()),
        };
        let labelled = 'outer: loop {
            for i in 0.. {
                if i == self.get() {
                    break 'outer i * 2;
                }
            }
        };
        let indexed = [self.get(); 3][self.get() as usize % 3];
        // Moves the receiver, so it comes last.
        let moved = async move { self.get() * 100 }.await;
        vec![first, block, moved, matched, labelled, indexed]
    }

    async fn in_macros(&mut self) -> (String, bool, Vec<u32>) {
        assert!(self.get() < 100, "too big: {}", self.get());
        assert_eq!(self.get(), <Self as Reader>::get(self));
        debug_assert_ne!(self.get(), u32::MAX);
        let text = format!("{}-{:?}", self.get(), Some(self.get()));
        let small = matches!(self.get(), 0..=9 if self.get() != 5);
        let list = vec![self.get(), self.get() + 1];
        (text, small, list)
    }

    async fn in_local_macro(&mut self) -> u32 {
        macro_rules! twice {
            () => {
                self.get() * 2
            };
        }
        self.set(twice!());
        self.get() + 1
    }

    async fn in_select(&mut self) -> u32 {
        tokio::select! {
            biased;
            value = async { self.get() } => value + 1,
            _ = tokio::time::sleep(std::time::Duration::from_secs(60)) => self.get(),
        }
    }

    async fn in_statements(&mut self, input: Option<u32>) -> Option<Vec<u32>> {
        let Some(n) = input else {
            return Some(vec![self.get()]);
        };
        let labelled = 'block: {
            if n > self.get() {
                break 'block n;
            }
            self.get()
        };
        let pointer = std::ptr::addr_of!(*self);
        // SAFETY: `pointer` was made from a live reference just above.
        let through_pointer = unsafe { (*pointer).get() };
        let ranked = match n {
            0 => 0,
            x @ 1..=9 if x == self.get() => 1,
            10.. => 2,
            _ => 3,
        };
        let mut sum = 0;
        let mut items: Vec<u32> = (0..n).map(|i| i * self.get()).collect();
        while let Some(item) = items.pop() {
            sum += item;
        }
        for (i, item) in [self.get(); 2].iter().enumerate() {
            sum += i as u32 * item;
        }
        let checked = input.filter(|&x| x != self.get() * 100)?;
        Some(vec![labelled, through_pointer, ranked, sum, checked])
    }

    async fn nested_items(&mut self) -> (u32, u32, u32) {
        struct Helper(u32);
        impl Helper {
            fn doubled(&self) -> u32 {
                self.0 * 2
            }
        }
        trait Bump {
            fn bump(&self) -> u32;
        }
        impl Bump for u32 {
            fn bump(&self) -> u32 {
                *self + 1
            }
        }
        fn free(n: u32) -> u32 {
            n + 1000
        }
        let helper = Helper(self.get());
        (helper.doubled(), self.get().bump(), free(self.get()))
    }

    // `Self` names the implementing type, in paths, calls and constants.
    async fn with_self_type(&mut self) -> u32
    where
        Self: Sized,
    {
        let other: Self = Self::make(self.get() + Self::BASE);
        other.get()
    }
}

#[derive(Debug)]
struct Cell(u32);

#[plovis]
impl Reader for Cell {
    const BASE: u32 = 10;

    fn get(&self) -> u32 {
        self.0
    }

    fn set(&mut self, n: u32) {
        self.0 = n;
    }

    fn make(n: u32) -> Self {
        Cell(n)
    }
}

#[tokio::test]
async fn self_in_provided_bodies() {
    let mut cell = Cell(4);
    assert_eq!(cell.in_expressions().await, [5, 40, 400, 5, 8, 4]);
    assert_eq!(
        cell.in_macros().await,
        ("4-Some(4)".to_string(), true, vec![4, 5])
    );
    assert!(!Cell(5).in_macros().await.1);
    assert_eq!(Cell(4).in_local_macro().await, 9);
    assert_eq!(cell.in_select().await, 5);
    assert_eq!(cell.nested_items().await, (8, 5, 1004));
    assert_eq!(cell.with_self_type().await, 14);
    assert_eq!(cell.in_statements(None).await, Some(vec![4]));
    assert_eq!(
        cell.in_statements(Some(4)).await,
        Some(vec![4, 4, 1, 28, 4])
    );
    assert_eq!(
        cell.in_statements(Some(12)).await,
        Some(vec![12, 4, 2, 268, 12])
    );
    assert_eq!(cell.in_statements(Some(400)).await, None);
}

// The same in an impl: struct literals and patterns through `Self`, and `self` in an inline
// format argument, which is left as written and works because that receiver is a shared
// reference.

#[plovis]
trait Evolve {
    async fn next(&mut self) -> Self
    where
        Self: Sized;
    async fn describe(&self, other: &Self) -> String;
    async fn into_parts(self) -> (u32, String)
    where
        Self: Sized;
}

#[derive(Debug, Clone, PartialEq)]
struct State {
    step: u32,
    name: String,
}

#[plovis]
impl Evolve for State {
    async fn next(&mut self) -> Self {
        let Self { step, name } = self.clone();
        Self {
            step: step + 1,
            name: format!("{name}'"),
        }
    }

    async fn describe(&self, other: &Self) -> String {
        let later = matches!(other, Self { step, .. } if *step > self.step);
        format!("{self:?} {later}")
    }

    async fn into_parts(self) -> (u32, String) {
        let take = move || (self.step, self.name);
        take()
    }
}

#[tokio::test]
async fn self_in_impl_bodies() {
    let mut start = State {
        step: 1,
        name: "s".into(),
    };
    let next = start.next().await;
    assert_eq!(
        next,
        State {
            step: 2,
            name: "s'".into()
        }
    );
    assert_eq!(
        start.describe(&next).await,
        r#"State { step: 1, name: "s" } true"#
    );
    assert_eq!(
        next.describe(&start).await,
        r#"State { step: 2, name: "s'" } false"#
    );
    assert_eq!(next.into_parts().await, (2, "s'".to_string()));
}
