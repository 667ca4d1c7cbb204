//! Floor for the benchmark: what any expander built on a Rust parsing library pays before it
//! does any work. The item is parsed into a full syntax tree, walked with a visitor that
//! changes nothing, and printed back to tokens.

use proc_macro::TokenStream;
use syn::visit_mut::VisitMut;

struct Noop;

impl VisitMut for Noop {}

#[proc_macro_attribute]
pub fn plovis(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut item = syn::parse_macro_input!(item as syn::Item);
    Noop.visit_item_mut(&mut item);
    quote::quote!(#item).into()
}
