// A function-like proc macro that writes the tokens the compiler hands it, in the dump format
// of cpp/src/token/dump.h (spans numbered as the shim numbers them, positions of the wrapped
// file), to the file named by DUMP_OUT. scripts/lex-oracle.sh compares it with the C++ lexer.
extern crate proc_macro;
use proc_macro::{TokenStream, TokenTree, Delimiter, Spacing, Span};
use std::fmt::Write;

struct W { out: String, h: u32, line_shift: usize }
impl W {
    fn pos(&self, s: Span) -> String { format!("{}:{}", s.line() - self.line_shift, s.column()) }
    fn walk(&mut self, ts: TokenStream) {
        for tt in ts {
            match tt {
                TokenTree::Group(g) => {
                    let (o, c) = match g.delimiter() {
                        Delimiter::Parenthesis => ("(", ")"),
                        Delimiter::Brace => ("{", "}"),
                        Delimiter::Bracket => ("[", "]"),
                        Delimiter::None => ("<none>", "</none>"),
                    };
                    let h = self.h; self.h += 3;
                    let p = self.pos(g.span_open());
                    writeln!(self.out, "Open {} @{} @{} {}", o, h, h + 1, p).unwrap();
                    self.walk(g.stream());
                    let p = self.pos(g.span_close());
                    writeln!(self.out, "Close {} @{} @{} {}", c, h, h + 2, p).unwrap();
                }
                TokenTree::Ident(i) => { let p = self.pos(i.span()); writeln!(self.out, "Ident `{}` @{} {}", i, self.h, p).unwrap(); self.h += 1; }
                TokenTree::Punct(pu) => { let p = self.pos(pu.span()); writeln!(self.out, "Punct `{}`{} @{} {}", pu.as_char(), if pu.spacing() == Spacing::Joint { " Joint" } else { "" }, self.h, p).unwrap(); self.h += 1; }
                TokenTree::Literal(l) => { let p = self.pos(l.span()); writeln!(self.out, "Literal `{}` @{} {}", l, self.h, p).unwrap(); self.h += 1; }
            }
        }
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let mut w = W { out: String::new(), h: 2, line_shift: 1 };
    w.walk(input);
    let path = std::env::var("DUMP_OUT").unwrap();
    std::fs::write(path, w.out).unwrap();
    TokenStream::new()
}
