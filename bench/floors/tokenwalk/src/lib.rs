//! Floor for the benchmark: the cost of the compiler's proc-macro bridge that every macro
//! which reads its input and emits tokens pays. Every token tree is visited, every leaf's text
//! is read back from the compiler and a new, equal token is made from it with the same span;
//! every group is rebuilt around its rebuilt contents. No parsing, no decisions.

use proc_macro::{Group, Ident, Literal, Punct, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn plovis(_args: TokenStream, item: TokenStream) -> TokenStream {
    rebuild(item)
}

fn rebuild(stream: TokenStream) -> TokenStream {
    let mut out = Vec::new();
    for tree in stream {
        out.push(match tree {
            TokenTree::Group(g) => {
                let mut new = Group::new(g.delimiter(), rebuild(g.stream()));
                new.set_span(g.span());
                TokenTree::Group(new)
            }
            TokenTree::Ident(i) => {
                let text = i.to_string();
                let new = match text.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, i.span()),
                    None => Ident::new(&text, i.span()),
                };
                TokenTree::Ident(new)
            }
            TokenTree::Punct(p) => {
                let mut new = Punct::new(p.as_char(), p.spacing());
                new.set_span(p.span());
                TokenTree::Punct(new)
            }
            TokenTree::Literal(l) => {
                let mut new: Literal = l.to_string().parse().expect("a literal reparses");
                new.set_span(l.span());
                TokenTree::Literal(new)
            }
        });
    }
    out.into_iter().collect()
}
