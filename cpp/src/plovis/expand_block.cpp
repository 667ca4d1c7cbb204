// The body of an `async` method becomes `Box::pin(async move { ... })`. Inside the async
// block every argument not taken by reference is first moved into a local of the block (so
// the future owns it and drops it where the original async fn would), the receiver under the
// name `__self`; then the user's statements run, wrapped so the block's output is the method's
// declared return type. Runs on the signature as the user wrote it, before it is rewritten.
#include <string>
#include <utility>
#include <vector>

#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/receiver.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace plovis::expand {
namespace {

constexpr Span kBlockCallSite = Span::call_site();

// The attributes that decide whether the argument exists at all: only `#[cfg(...)]` (the path
// exactly `cfg`) follows the argument onto its binding; lint and other attributes stay behind.
void append_cfg_attrs(const std::vector<syntax::Attribute>& attrs, std::vector<Token>& out) {
  for (const syntax::Attribute& attr : attrs) {
    if (attr.meta.path && attr.meta.path->is_ident("cfg")) syntax::print(attr, out);
  }
}

// `let mut? __self = self;`, `__self` at the receiver's `self`.
void append_receiver_binding(const syntax::Receiver& receiver, std::vector<Token>& out) {
  syntax::Quote q(kBlockCallSite);
  q.text("let");
  if (receiver.mut_token) q.token(*receiver.mut_token);
  q.token(make_ident("__self", receiver.self_token.span)).text("=").token(receiver.self_token);
  q.text(";");
  std::vector<Token> tokens = q.take();
  out.insert(out.end(), tokens.begin(), tokens.end());
}

// The binding of one typed argument; nothing for an argument taken by reference, which the
// future borrows for its lifetime anyway.
void append_typed_binding(std::size_t index, const syntax::TypedArg& arg, std::vector<Token>& out) {
  if (plovis::holds_alternative<syntax::RefType>(arg.ty.node)) return;
  append_cfg_attrs(arg.attrs, out);
  syntax::Quote q(kBlockCallSite);
  if (const auto* ident = plovis::get_if<syntax::IdentPat>(&arg.pat.node)) {
    // The signature keeps only the name; `ref` and an `@` pattern do not apply to a moved value.
    q.text("let");
    if (ident->mut_token) q.token(*ident->mut_token);
    q.token(ident->ident).text("=").token(ident->ident).text(";");
  } else {
    const Token name = positional_arg(index, arg.pat);
    if (plovis::holds_alternative<syntax::WildPat>(arg.pat.node)) {
      q.text("let").token(name).text("=").token(name).text(";");
    } else {
      // The pattern is matched again inside the future, against the value the signature now
      // takes under its positional name.
      q.text("let").node(arg.pat).text("= { let").token(name).text("=").token(name).text(";");
      q.token(name).text("};");
    }
  }
  std::vector<Token> tokens = q.take();
  out.insert(out.end(), tokens.begin(), tokens.end());
}

// The user's block as an expression: its braces and statements. Inner attributes stay on the
// method's own body, where they were written.
void append_braced_statements(const syntax::Block& block, syntax::Quote& q) {
  q.token(block.open);
  for (const syntax::Stmt& stmt : block.stmts) q.node(stmt);
  q.token(block.close);
}

}  // namespace

void transform_block(const Context& context, const syntax::Signature& sig, syntax::Block& block) {
  std::vector<Token> bindings;
  bool has_receiver = false;
  for (std::size_t i = 0; i < sig.inputs.items.size(); ++i) {
    const syntax::FnArg& arg = sig.inputs.items[i];
    if (const auto* receiver = plovis::get_if<syntax::Receiver>(&arg.node)) {
      append_receiver_binding(*receiver, bindings);
      has_receiver = true;
    } else if (const auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
      append_typed_binding(i, *typed, bindings);
    }
  }

  // After the bindings were built: their `self` is the real receiver.
  if (has_receiver) {
    receiver::ReplaceSelf replace_self;
    replace_self.visit_block(block);
  }

  // One quote for the whole future: its frame at the `async` keyword, the content between at
  // the call site.
  const Span async_span = sig.async_token ? sig.async_token->span : kBlockCallSite;
  syntax::Quote q(async_span);
  q.text("Box::pin(async move {").span(kBlockCallSite);
  if (!sig.output || sig.output->ty.empty()) {
    q.tokens(std::move(bindings)).text("let _: () =");
    append_braced_statements(block, q);
    q.text(";");
  } else {
    syntax::Type ret = *sig.output->ty;
    if (contains_associated_type_impl_trait(context, ret)) {
      // The output is an opaque type of the impl; restating it would define it again, so the
      // block's own value decides the output.
      if (sig.inputs.empty()) {
        for (const syntax::Stmt& stmt : block.stmts) q.node(stmt);
      } else {
        q.tokens(std::move(bindings));
        append_braced_statements(block, q);
      }
    } else {
      // The never-taken `return` fixes the async block's output type before the user's code
      // runs, so `return` inside the body and the tail expression both coerce to it.
      replace_impl_trait_with_infer(ret);
      q.text("if let ::core::option::Option::Some(__ret) = ::core::option::Option::None:: <")
          .node(ret)
          .text("> { #[allow(unreachable_code)] return __ret; }");
      q.tokens(std::move(bindings));
      q.text("let __ret:").node(ret).text("=");
      append_braced_statements(block, q);
      q.text("; #[allow(unreachable_code)] __ret");
    }
  }
  q.span(async_span).text("})");

  // Nothing looks into the new body again: it is kept as the tokens it will be printed as.
  block.stmts.clear();
  block.stmts.push_back(syntax::Stmt{syntax::VerbatimStmt{syntax::TokenStream{q.take()}}});
}

}  // namespace plovis::expand
