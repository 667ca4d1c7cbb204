//! Dyn-compatible `async fn` in traits.
//!
//! Written on a trait or on an impl of a trait, `#[plovis]` turns every `async fn` into an
//! ordinary method that returns
//! `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + ::core::marker::Send + 'plovis>>`,
//! so the trait can be used as `dyn Trait`. Put the attribute on the trait and on each of its
//! impls.
//!
//! `#[plovis(?Send)]` leaves out the `Send` bound, for traits whose futures hold values such as
//! `Rc` across an `.await`. The trait and its impls must agree on it.
//!
//! ```
//! use plovis::plovis;
//!
//! #[plovis]
//! trait Store {
//!     async fn get(&self, key: u32) -> Option<String>;
//! }
//!
//! struct Memory;
//!
//! #[plovis]
//! impl Store for Memory {
//!     async fn get(&self, key: u32) -> Option<String> {
//!         Some(key.to_string())
//!     }
//! }
//! ```

// This file is only the bridge between the compiler and the C++ core in cpp/src: it flattens
// the attribute's arguments and item into the byte format of cpp/src/token/wire.h, calls the
// core, and rebuilds the core's answer as tokens. It makes no decisions about the syntax. Both
// directions are iterative, so deeply nested input cannot overflow the stack here.

use std::ffi::c_void;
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
    rebuild(&answer, &input).unwrap_or_else(|detail| internal_error(&detail))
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

type Sink = unsafe extern "C" fn(context: *mut c_void, data: *const u8, size: usize);

extern "C" {
    // cpp/src/ffi.h. Declared noexcept there: nothing unwinds into Rust.
    fn plovis_expand(input: *const u8, size: usize, sink: Sink, context: *mut c_void);
}

/// Runs the core on a flattened message and returns its answer (empty if it gave none).
fn expand(message: &[u8]) -> Vec<u8> {
    let mut answer: Vec<u8> = Vec::new();
    // SAFETY: `message` is valid for its length during the call, and the core hands `context`
    // back only to `receive`, before returning, as the `Vec<u8>` it is here.
    unsafe {
        plovis_expand(
            message.as_ptr(),
            message.len(),
            receive,
            &mut answer as *mut Vec<u8> as *mut c_void,
        );
    }
    answer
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
struct Input {
    bytes: Vec<u8>,
    /// Span handles: 0 call site, 1 mixed site, then each input span in record order.
    spans: Vec<Span>,
    /// The compiler's tree for each origin: every leaf and every group, in record order.
    trees: Vec<TokenTree>,
}

impl Input {
    fn new() -> Self {
        Input {
            bytes: Vec::new(),
            spans: vec![Span::call_site(), Span::mixed_site()],
            trees: Vec::new(),
        }
    }

    /// Appends one stream: its records, then END.
    fn push_stream(&mut self, stream: TokenStream) {
        // The group contents being walked, outermost first.
        let mut stack = vec![stream.into_iter()];
        while let Some(top) = stack.last_mut() {
            let tree = match top.next() {
                Some(tree) => tree,
                None => {
                    stack.pop();
                    self.bytes.push(if stack.is_empty() { END } else { CLOSE });
                    continue;
                }
            };
            match &tree {
                TokenTree::Group(group) => {
                    self.bytes.push(OPEN);
                    self.bytes.push(delimiter_byte(group.delimiter()));
                    self.spans
                        .extend([group.span(), group.span_open(), group.span_close()]);
                    stack.push(group.stream().into_iter());
                    self.trees.push(tree);
                    continue;
                }
                TokenTree::Ident(ident) => {
                    self.bytes.push(IDENT);
                    write_text(&mut self.bytes, &ident.to_string());
                }
                TokenTree::Punct(punct) => {
                    self.bytes.push(match punct.spacing() {
                        Spacing::Alone => PUNCT_ALONE,
                        Spacing::Joint => PUNCT_JOINT,
                    });
                    // The compiler's punctuation characters are all ASCII.
                    self.bytes.push(punct.as_char() as u8);
                }
                TokenTree::Literal(literal) => {
                    self.bytes.push(LITERAL);
                    write_text(&mut self.bytes, &literal.to_string());
                }
            }
            self.spans.push(tree.span());
            self.trees.push(tree);
        }
    }

    fn tree(&self, origin: u32) -> Result<&TokenTree, String> {
        self.trees
            .get(origin as usize)
            .ok_or_else(|| format!("the answer refers to unknown input token {origin}"))
    }

    fn handle(&self, handle: u32) -> Result<Span, String> {
        self.spans
            .get(handle as usize)
            .copied()
            .ok_or_else(|| format!("the answer refers to unknown span {handle}"))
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

fn write_text(out: &mut Vec<u8>, text: &str) {
    write_varint(out, text.len() as u32);
    out.extend_from_slice(text.as_bytes());
}

/// Reads the core's answer.
struct Reader<'a> {
    bytes: &'a [u8],
    pos: usize,
}

const TRUNCATED: &str = "the answer ends early";

impl<'a> Reader<'a> {
    fn byte(&mut self) -> Result<u8, String> {
        let b = *self.bytes.get(self.pos).ok_or(TRUNCATED)?;
        self.pos += 1;
        Ok(b)
    }

    fn varint(&mut self) -> Result<u32, String> {
        let mut value: u64 = 0;
        for shift in (0..35).step_by(7) {
            let b = self.byte()?;
            value |= u64::from(b & 0x7f) << shift;
            if b & 0x80 == 0 {
                return u32::try_from(value)
                    .map_err(|_| "a number in the answer is too large".into());
            }
        }
        Err("a number in the answer is too long".into())
    }

    fn text(&mut self) -> Result<&'a str, String> {
        let len = self.varint()? as usize;
        let end = self
            .pos
            .checked_add(len)
            .filter(|&end| end <= self.bytes.len())
            .ok_or(TRUNCATED)?;
        let text = std::str::from_utf8(&self.bytes[self.pos..end])
            .map_err(|_| "text in the answer is not UTF-8".to_string())?;
        self.pos = end;
        Ok(text)
    }

    /// A span: a location handle and a resolution handle, as `Span` in cpp/src/token/token.h.
    fn span(&mut self, input: &Input) -> Result<Span, String> {
        let location = self.varint()?;
        let resolution = self.varint()?;
        let at = input.handle(location)?;
        if location == resolution {
            Ok(at)
        } else {
            Ok(input.handle(resolution)?.located_at(at))
        }
    }
}

/// Rebuilds the core's answer as the compiler's tokens.
fn rebuild(answer: &[u8], input: &Input) -> Result<TokenStream, String> {
    let mut r = Reader {
        bytes: answer,
        pos: 0,
    };
    // The trees of each open group with its delimiter and span, innermost last; the bottom
    // frame collects the output itself.
    let mut frames: Vec<(Vec<TokenTree>, Delimiter, Span)> =
        vec![(Vec::new(), Delimiter::None, Span::call_site())];
    loop {
        let tree = match r.byte()? {
            END => break,
            REF => input.tree(r.varint()?)?.clone(),
            REF_RESPAN => {
                let mut tree = input.tree(r.varint()?)?.clone();
                if let TokenTree::Group(_) = tree {
                    return Err("the answer respans a whole group".into());
                }
                tree.set_span(r.span(input)?);
                tree
            }
            IDENT => {
                let text = r.text()?;
                TokenTree::Ident(make_ident(text, r.span(input)?)?)
            }
            tag @ (PUNCT_ALONE | PUNCT_JOINT) => {
                let c = char::from(r.byte()?);
                if !is_punct_char(c) {
                    return Err(format!("`{}` is not punctuation", c.escape_default()));
                }
                let spacing = if tag == PUNCT_JOINT {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(r.span(input)?);
                TokenTree::Punct(punct)
            }
            LITERAL => {
                let text = r.text()?;
                TokenTree::Literal(make_literal(text, r.span(input)?)?)
            }
            OPEN => {
                let delimiter = match r.byte()? {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    d => return Err(format!("unknown delimiter {d} in the answer")),
                };
                frames.push((Vec::new(), delimiter, r.span(input)?));
                continue;
            }
            CLOSE => {
                if frames.len() == 1 {
                    return Err("the answer closes a group it did not open".into());
                }
                let (trees, delimiter, span) = frames.pop().ok_or(TRUNCATED)?;
                let mut group = Group::new(delimiter, trees.into_iter().collect());
                group.set_span(span);
                TokenTree::Group(group)
            }
            tag => return Err(format!("unknown record {tag} in the answer")),
        };
        frames.last_mut().ok_or(TRUNCATED)?.0.push(tree);
    }
    if frames.len() != 1 {
        return Err("the answer leaves a group open".into());
    }
    if r.pos != answer.len() {
        return Err("the answer goes on after its end".into());
    }
    Ok(frames.pop().ok_or(TRUNCATED)?.0.into_iter().collect())
}

// `Ident::new` and `Literal`'s parser reject bad text by panicking; a fault in the core must
// come out as an error message, not as a panicking macro.

fn make_ident(text: &str, span: Span) -> Result<Ident, String> {
    catch_unwind(AssertUnwindSafe(|| match text.strip_prefix("r#") {
        Some(raw) => Ident::new_raw(raw, span),
        None => Ident::new(text, span),
    }))
    .map_err(|_| format!("`{}` is not an identifier", text.escape_default()))
}

fn make_literal(text: &str, span: Span) -> Result<Literal, String> {
    let parsed = catch_unwind(AssertUnwindSafe(|| match plain_string_contents(text) {
        // Most literals the core writes itself are messages: skip the compiler's lexer.
        Some(contents) => Ok(Literal::string(contents)),
        None => text.parse::<Literal>(),
    }));
    match parsed {
        Ok(Ok(mut literal)) => {
            literal.set_span(span);
            Ok(literal)
        }
        _ => Err(format!("`{}` is not a literal", text.escape_default())),
    }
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

fn is_punct_char(c: char) -> bool {
    "=<>!~+-*/%^&|@.,;:#$?'".contains(c)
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
