// The body of an `async` method becomes `Box::pin(async move { ... })`. Inside the async
// block every argument whose drop can be seen is first moved into a local of the block (so
// the future drops it where the original async fn would), an owned receiver under the name
// `__self`, while a reference receiver stays `self` (plovis/rebinding.h says which); then the user's statements run, wrapped so the
// block's output is the method's declared return type. Runs on the signature as the user wrote it, before it is rewritten.
#include <utility>

#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/rebinding.h"
#include "plovis/receiver.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "syntax/walk.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::expand {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Quote;
using syntax::Role;
using syntax::TokenId;
using syntax::Tree;

constexpr Span kBlockCallSite = Span::call_site();

bool attr_is(const Tree& t, NodeId attr, Str name) {
  const Optional<NodeId> path = syntax::AttributeView(t, attr).path();
  return path && syntax::PathView(t, *path).is_ident(name);
}

// A lint level (`allow`, `expect`, `warn`, `deny`, `forbid`, the path exactly that name).
bool is_lint_attr(const Tree& t, NodeId attr) {
  for (Str level : {"allow", "expect", "warn", "deny", "forbid"}) {
    if (attr_is(t, attr, level)) return true;
  }
  return false;
}

// The attributes that follow an argument onto its binding, in their order: `#[cfg(...)]`,
// which decides whether the argument exists at all, and the lint levels (also behind
// `cfg_attr`), which speak of the variable the body sees, and that is the binding's. Other
// attributes stay behind.
Vec<NodeId> binding_attrs(const Tree& t, NodeId arg) {
  Vec<NodeId> attrs;
  for (const Child& attr : t.children(arg)) {
    if (attr.role != Role::Attrs || !attr.is_node()) continue;
    if (attr_is(t, attr.ref, "cfg") || is_lint_attr(t, attr.ref) ||
        detail::is_lint_cfg_attr(t, attr.ref)) {
      attrs.push_back(attr.ref);
    }
  }
  return attrs;
}

// `lints` false keeps only the `#[cfg(...)]`s, for a binding the body never sees by name.
void append_attrs(const Tree& t, const Vec<NodeId>& attrs, Quote& q, bool lints = true) {
  for (const NodeId attr : attrs) {
    if (lints || attr_is(t, attr, "cfg")) q.node(attr);
  }
}

// `#[expect(...)]` as `#[allow(...)]`, `allow` at the span of `expect`.
NodeId expect_as_allow(Tree& t, NodeId attr) {
  Vec<Child> attr_children = t.copy_children(attr);
  Child& meta = attr_children[syntax::find_role(attr_children, Role::Meta)];
  Vec<Child> meta_children = t.copy_children(meta.ref);
  Child& path = meta_children[syntax::find_role(meta_children, Role::Path)];
  const TokenId expect = *syntax::PathView(t, path.ref).single_ident();
  path.ref = syntax::path_of_names(t, false, {"allow"}, t.token(expect).span);
  meta.ref = t.add_node(Kind::Meta, meta_children);
  return t.add_node(Kind::Attribute, attr_children);
}

// The signature's argument is used now, by the binding, which carries the argument's
// expectations; an `expect` left on the argument would be unfulfilled, while a lint the
// argument itself raises (a name's case) must stay expected there, so it becomes `allow`.
void allow_expectations(Tree& t, NodeId arg) {
  Vec<Child> children = t.copy_children(arg);
  bool changed = false;
  for (Child& c : children) {
    if (c.role != Role::Attrs || !c.is_node()) continue;
    if (attr_is(t, c.ref, "expect")) {
      c.ref = expect_as_allow(t, c.ref);
      changed = true;
    } else if (const Optional<NodeId> allowed = detail::cfg_attr_expect_as_allow(t, c.ref)) {
      c.ref = *allowed;
      changed = true;
    }
  }
  if (changed) t.set_children(arg, children);
}

// `let mut? __self = self;`, `__self` at the receiver's `self`.
void append_receiver_binding(Tree& t, NodeId receiver, bool apart, Quote& q) {
  const syntax::ReceiverView r(t, receiver);
  q.text("let");
  if (const Optional<TokenId> mut = r.mut_token()) q.token(*mut);
  const Span span = receiver::self_local_span(t.token(r.self_token()).span, apart);
  q.token(syntax::add_ident(t, "__self", span)).text("=").token(r.self_token());
  q.text(";");
}

// The binding of one typed argument; nothing for one that the future can capture as it is
// (plovis/rebinding.h).
void append_typed_binding(Tree& t, std::size_t index, NodeId arg, Quote& q) {
  if (!rebinding::rebinds_argument(t, arg)) return;
  const syntax::TypedArgView typed(t, arg);
  // Read before the argument's own `expect`s become `allow`s: the binding keeps them.
  const Vec<NodeId> attrs = binding_attrs(t, arg);
  allow_expectations(t, arg);
  const NodeId pat = typed.pat();
  const bool pattern = t.kind(pat) != Kind::IdentPat && t.kind(pat) != Kind::WildPat;
  append_attrs(t, attrs, q, !pattern);
  if (t.kind(pat) == Kind::IdentPat) {
    // The signature keeps only the name; `ref` and an `@` pattern do not apply to a moved value.
    const syntax::IdentPatView ident(t, pat);
    q.text("let");
    if (const Optional<TokenId> mut = ident.mut_token()) q.token(*mut);
    q.token(ident.ident()).text("=").token(ident.ident()).text(";");
  } else {
    const TokenId name = t.add_token(positional_arg(t, index, pat));
    if (t.kind(pat) == Kind::WildPat) {
      q.text("let").token(name).text("=").token(name).text(";");
    } else {
      // The pattern is matched again inside the future, against the value the signature now
      // takes under its positional name. That value stays in its own binding until the body
      // ends, so what the pattern does not move out of it (`_`, `..`, a field copied out of a
      // type with drop glue) is dropped there, as the language's own async fn drops it.
      q.text("let").token(name).text("=").token(name).text(";");
      append_attrs(t, attrs, q);
      q.text("let").node(pat).text("=").token(name).text(";");
    }
  }
}

void append_statements(const Tree& t, NodeId block, Quote& q) {
  for (const Child& stmt : t.children(block)) {
    if (stmt.role == Role::Stmts && stmt.is_node()) q.node(stmt.ref);
  }
}

// The user's block as an expression: its braces and statements. Inner attributes stay on the
// method's own body, where they were written.
void append_braced_statements(const Tree& t, NodeId block, Quote& q) {
  const syntax::BlockView b(t, block);
  q.token(b.open());
  append_statements(t, block, q);
  q.token(b.close());
}

// The block's statements become one statement printed as `tokens`.
void replace_statements(Tree& t, NodeId block, const Vec<Child>& tokens) {
  const NodeId verbatim = t.add_node(Kind::VerbatimStmt, tokens);
  Vec<Child> children = t.copy_children(block);
  syntax::remove_role(children, Role::Stmts);
  const std::size_t close = syntax::find_role(children, Role::Close);
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(close),
                  Child::node(verbatim, Role::Stmts));
  t.set_children(block, children);
}

// Where the block's value is reported: at its tail expression's first token, or at its `}`
// when it has none. The future's output is the generated tail, which stands for it, so a value
// that cannot be returned from there (a borrow of a local) is reported at the user's tail.
Span tail_span(const Tree& t, NodeId block) {
  const Optional<NodeId> last = t.last_node(block, Role::Stmts);
  if (last && t.kind(*last) == Kind::ExprStmt && !t.has(*last, Role::Semi)) {
    const Optional<NodeId> expr = t.node(*last, Role::Expr);
    if (const Optional<TokenId> first = expr ? syntax::first_token(t, *expr) : nullopt) {
      return t.token(*first).span;
    }
  }
  return t.token(syntax::BlockView(t, block).close()).span;
}

// `if let Some(__ret) = None::<T> { return __ret; }` with `ret` for `T`, the never-taken
// `return` standing for the written return type `written`.
void append_prelude(Tree& t, NodeId written, NodeId ret, Quote& q) {
  q.text("if let ::core::option::Option::Some(__ret) = ::core::option::Option::None:: <")
      .node(ret)
      .text("> { #[allow(unreachable_code)]");
  Vec<TokenId> tokens;
  syntax::append_token_ids(t, written, tokens);
  const Span at = tokens.empty() ? kBlockCallSite : t.token(tokens.front()).span;
  q.token(syntax::add_ident(t, "return", kBlockCallSite.located_at(at)));
  q.token(syntax::add_ident(t, "__ret", kBlockCallSite.located_at(at)));
  q.text("; }");
}

// Whether the body may leave the future before its end, so that the type of what it returns
// must be known before its first statement: a `return`, a `?`, or a macro call (`name!(...)`),
// which may expand to either. The written tokens are read as they are, closures and nested
// blocks included: a body that only seems to return early keeps the prelude, which is always
// correct. A body that is not the input's own tokens is taken to return early.
bool may_return_early(const Tree& t, NodeId block) {
  const syntax::BlockView b(t, block);
  const TokenId open = b.open();
  const TokenId close = b.close();
  if (!t.is_input_token(open) || !t.is_input_token(close) || t.input().match(open) != close) {
    return true;
  }
  const TokenBuffer& input = t.input();
  for (TokenId i = open + 1; i < close; ++i) {
    const Token& token = input[i];
    if (token.is_ident("return") || token.is_punct('?')) return true;
    // `name!(...)`: a path, then `!` and a group (not `!(x)` or an inner attribute's `#![...]`).
    if (token.is_punct('!') && input[i - 1].is_ident() && input[i + 1].is_open()) return true;
  }
  return false;
}

}  // namespace

void transform_block(Tree& t, const Context& context, NodeId sig, NodeId block) {
  Shared local(t);
  Shared& shared = shared_for(context, local);
  syntax::Templates& templates = shared.templates();
  Quote bindings(templates, kBlockCallSite);
  bindings.reserve(32);
  bool renames_self = false;
  bool apart = false;
  // A binding may add nodes (an argument's `#[expect]` becomes `#[allow]`) while the
  // signature's inputs are read: the range reads them by position.
  std::size_t inputs = 0;
  for (const Child& input : t.children(sig)) {
    if (input.role != Role::Inputs || !input.is_node()) continue;
    if (t.kind(input.ref) == Kind::Receiver) {
      // A reference receiver is captured as it is and stays `self` in the body.
      if (rebinding::rebinds_receiver(t, input.ref)) {
        // The signature and body are as written so far: only the input can name `__self`.
        apart = shared.input_names_self_local() && receiver::names_self_local(t, sig, block);
        append_receiver_binding(t, input.ref, apart, bindings);
        renames_self = true;
      }
    } else if (t.kind(input.ref) == Kind::TypedArg) {
      append_typed_binding(t, inputs, input.ref, bindings);
    }
    ++inputs;
  }

  // After the bindings were built: their `self` is the real receiver.
  if (renames_self) receiver::replace_self(t, block, apart);

  // One quote for the whole future: its frame at the `async` keyword, the content between at
  // the call site.
  const syntax::SignatureView v(t, sig);
  const Span async_span = v.async_token() ? t.token(*v.async_token()).span : kBlockCallSite;
  Quote q(templates, async_span);
  q.reserve(64 + 2 * t.children(block).size());
  q.text("Box::pin(async move {").span(kBlockCallSite);
  const Optional<NodeId> written = v.output_type();
  if (!written) {
    q.children(bindings.take()).text("let _: () =");
    append_braced_statements(t, block, q);
    q.text(";");
  } else if (contains_associated_type_impl_trait(t, context, *written)) {
    // The output is an opaque type of the impl; restating it would define it again, so the
    // block's own value decides the output.
    if (inputs == 0) {
      append_statements(t, block, q);
    } else {
      q.children(bindings.take());
      append_braced_statements(t, block, q);
    }
  } else {
    // The never-taken `return` fixes the async block's output type before the user's code
    // runs, so `return` inside the body and the tail expression both coerce to it. Without
    // an early return the typed `let __ret` below fixes it alone, and the prelude would only
    // cost the user's compiler a branch to check in every method.
    const NodeId ret = replace_impl_trait_with_infer(t, *written);
    if (may_return_early(t, block)) append_prelude(t, *written, ret, q);
    q.children(bindings.take());
    q.text("let __ret:").node(ret).text("=");
    append_braced_statements(t, block, q);
    q.text("; #[allow(unreachable_code)]");
    q.token(syntax::add_ident(t, "__ret", kBlockCallSite.located_at(tail_span(t, block))));
  }
  q.span(async_span).text("})");

  // Nothing looks into the new body again: it is kept as the tokens it will be printed as.
  replace_statements(t, block, q.take());
}

}  // namespace plovis::expand
