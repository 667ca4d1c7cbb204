//! Floor for the benchmark: the cheapest attribute macro there is. It hands the item back
//! without looking at it, so all it costs is the compiler's call into a proc macro.

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn plovis(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
