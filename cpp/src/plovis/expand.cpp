// The expansion driver: finds the `async` methods of the annotated trait or impl and has each
// rewritten in place, its body from the signature as written and then its signature, with the
// attributes every rewritten method carries appended after the user's. Everything else in the
// item, its header included, is left as parsed.
#include <utility>

#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "plovis/receiver.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "syntax/views.h"
#include "syntax/walk.h"
#include "util/string.h"
#include "util/vec.h"

namespace plovis::expand {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;

// The attributes rewritten methods get, each made when a method of the trait or impl first
// needs it and shared by the others: one lint attribute for each set of lints needed.
class MethodAttributes {
 public:
  explicit MethodAttributes(Tree& t) : t_(t) {
    for (NodeId& n : with_body_) n = kNone;
    for (NodeId& n : without_body_) n = kNone;
  }
  NodeId must_use() { return made(must_use_, detail::must_use_attribute); }
  NodeId rustc_lints() { return made(rustc_lints_, lint_suppress_rustc); }
  NodeId with_body(LintNeeds needs) {
    return made(with_body_[needs], lint_suppress_with_body, needs);
  }
  NodeId without_body(LintNeeds needs) {
    return made(without_body_[needs], lint_suppress_without_body, needs);
  }

 private:
  static constexpr NodeId kNone = UINT32_MAX;
  NodeId made(NodeId& attr, NodeId (*make)(Tree&)) {
    if (attr == kNone) attr = make(t_);
    return attr;
  }
  NodeId made(NodeId& attr, NodeId (*make)(Tree&, LintNeeds), LintNeeds needs) {
    if (attr == kNone) attr = make(t_, needs);
    return attr;
  }
  Tree& t_;
  NodeId must_use_ = kNone;
  NodeId rustc_lints_ = kNone;
  NodeId with_body_[kAllLintNeeds + 1];
  NodeId without_body_[kAllLintNeeds + 1];
};

// The lint attributes of a method with `needs`, appended to `attrs` from `count` on: the
// compiler's own lint where the return type may hold an elided lifetime, then clippy's.
std::size_t append_lint_attributes(MethodAttributes& attributes, LintNeeds needs, bool with_body,
                                   NodeId* attrs, std::size_t count) {
  if ((needs & kOutputLifetimes) != 0) attrs[count++] = attributes.rustc_lints();
  attrs[count++] = with_body ? attributes.with_body(needs) : attributes.without_body(needs);
  return count;
}

// Appends the attributes `attrs[0, count)` after the method's last outer attribute.
void append_attributes(Tree& t, NodeId method, const NodeId* attrs, std::size_t count) {
  const syntax::Children children = t.children(method);
  std::uint32_t at = 0;
  while (at < children.size() && children[at].role == Role::Attrs) ++at;
  // One to three of them: each goes into the tree's arena, no list of its own.
  for (std::size_t i = 0; i < count; ++i) {
    const Child attr = Child::node(attrs[i], Role::Attrs);
    t.insert_children(method, at + static_cast<std::uint32_t>(i), &attr, 1);
  }
}

// A trait method: `#[must_use]` first, since a future dropped unawaited does nothing, then the
// lint attribute for methods with or without a default body.
void expand_trait_method(Tree& t, const Context& context, MethodAttributes& attributes,
                         NodeId method, bool maybe_send) {
  const syntax::FnItemView view(t, method);
  const NodeId sig = view.sig();
  bool has_self = receiver::has_self_in_sig(t, sig);
  const Optional<NodeId> body = view.body();
  const Optional<NodeId> note = written_signature_note(t, method, false, maybe_send);
  NodeId attrs[4] = {attributes.must_use(), 0, 0, 0};
  const std::size_t count =
      append_lint_attributes(attributes, lint_needs(t, sig), body.has_value(), attrs, 1);
  if (body) {
    // A default body runs for every implementor, so a `Self` there bounds `Self` too.
    has_self = has_self || receiver::has_self_in_block(t, *body);
    transform_block(t, context, sig, *body);
  }
  if (note) attrs[count] = *note;
  append_attributes(t, method, attrs, note ? count + 1 : count);
  transform_sig(t, context, sig, has_self, body.has_value(), maybe_send);
}

// An impl method. One written with `;` in place of a body has only its signature rewritten and
// keeps its `;`; it still gets the attribute of methods with a body, as every impl method does.
void expand_impl_method(Tree& t, const Context& context, MethodAttributes& attributes,
                        NodeId method, bool maybe_send) {
  const syntax::FnItemView view(t, method);
  const NodeId sig = view.sig();
  const bool has_self = receiver::has_self_in_sig(t, sig);
  const Optional<NodeId> note = written_signature_note(t, method, true, maybe_send);
  // Read from the signature as written.
  NodeId attrs[3] = {0, 0, 0};
  const std::size_t count = append_lint_attributes(attributes, lint_needs(t, sig), true, attrs, 0);
  if (const Optional<NodeId> body = view.body()) transform_block(t, context, sig, *body);
  transform_sig(t, context, sig, has_self, false, maybe_send);
  if (note) attrs[count] = *note;
  append_attributes(t, method, attrs, note ? count + 1 : count);
}

// `plovis` or `plovis::plovis`, with or without a leading `::`: the paths the attribute itself
// is written with.
bool is_plovis_attribute(const Tree& t, NodeId attr) {
  const Optional<NodeId> path = syntax::AttributeView(t, attr).path();
  if (!path) return false;
  const syntax::PathView view(t, *path);
  const Vec<NodeId> segments = view.segments();
  if (segments.empty() || segments.size() > 2) return false;
  for (NodeId segment : segments) {
    if (t.token(view.segment_ident(segment)).text != "plovis") return false;
  }
  return true;
}

// Whether the arguments of the method attribute `attr` are exactly `(?Send)`, the one form a
// method may carry: the future of a single method is the one thing it can change.
bool is_maybe_send_attribute(const Tree& t, NodeId attr) {
  const NodeId meta = t.required_node(attr, Role::Meta);
  Optional<Child> group;
  for (const Child& c : t.children(meta)) {
    if (c.role != Role::Args) continue;
    if (group) return false;
    group = c;
  }
  if (!group || !group->is_tree() || !t.is_input_token(group->ref) ||
      !t.token(group->ref).is_open(Delimiter::Paren)) {
    return false;
  }
  const TokenBuffer& input = t.input();
  const std::uint32_t close = input.match(group->ref);
  Optional<TokenBuffer> inner = TokenBuffer::build(
      Vec<Token>(input.tokens().begin() + group->ref + 1, input.tokens().begin() + close));
  if (!inner) return false;
  syntax::Cursor c(*inner);
  const Result<args::Args> parsed = args::parse(c);
  return parsed.ok() && parsed.value().maybe_send;
}

// Takes a method's own `#[plovis(?Send)]` out of its attributes: whether it had one. Any other
// argument is the item attribute's error, at the method's attribute.
Result<bool> take_method_attribute(Tree& t, NodeId method) {
  // Nearly no method has one: a look before the list is copied.
  bool any = false;
  for (const Child& c : t.children(method)) {
    any = any || (c.role == Role::Attrs && c.is_node() && is_plovis_attribute(t, c.ref));
  }
  if (!any) return false;
  Vec<Child> children = t.copy_children(method);
  bool found = false;
  for (std::size_t i = 0; i < children.size();) {
    const Child c = children[i];
    if (c.role != Role::Attrs || !c.is_node() || !is_plovis_attribute(t, c.ref)) {
      ++i;
      continue;
    }
    if (!is_maybe_send_attribute(t, c.ref)) {
      const Span start = t.token(t.required_token(c.ref, Role::Pound)).span;
      const Span end = t.token(t.required_token(c.ref, Role::Close)).span;
      return SyntaxError{args::error().message, start, end};
    }
    found = true;
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (found) t.set_children(method, children);
  return found;
}

bool is_async_method(const Tree& t, NodeId item) {
  return t.kind(item) == Kind::FnItem &&
         syntax::SignatureView(t, syntax::FnItemView(t, item).sig()).async_token().has_value();
}

// `#[attrs] vis default? signature ;` and nothing after: the one shape of raw impl tokens that
// is a method to rewrite.
bool parse_bodiless_method(syntax::Parser& p, syntax::Cursor& c) {
  const syntax::Builder::Checkpoint start = p.b.start();
  if (!syntax::parse_outer_attrs(p, c, Role::Attrs) || !syntax::parse_visibility(p, c, Role::Vis)) {
    return false;
  }
  p.eat_keyword(c, "default", Role::DefaultToken);
  if (!syntax::parse_signature(p, c, Role::Sig) || !p.expect_punct(c, ';', Role::Semi) ||
      !p.expect_end(c)) {
    return false;
  }
  p.b.finish(Kind::FnItem, start, Role::None);
  return true;
}

// Raw tokens in an impl: rewritten when they parse, whole, as a bodiless `async` method, and
// otherwise left exactly as they are. They are parsed and rewritten as a tree of their own.
Status expand_verbatim_impl_item(Tree& t, const Context& context, NodeId item, bool maybe_send,
                                 StackBudget stack) {
  Optional<TokenBuffer> buffer = TokenBuffer::build(syntax::to_tokens(t, item));
  if (!buffer) return ok_status();
  Tree method_tree(*buffer);
  syntax::Parser p(method_tree, stack);
  syntax::Cursor c(*buffer);
  if (!parse_bodiless_method(p, c)) return ok_status();
  const NodeId method = p.b.last().ref;
  if (!is_async_method(method_tree, method)) return ok_status();
  bool own_maybe_send = false;
  PLOVIS_TRY(own_maybe_send, take_method_attribute(method_tree, method));
  Shared shared(method_tree);
  Context method_context = context;
  method_context.shared = &shared;
  MethodAttributes attributes(method_tree);
  expand_impl_method(method_tree, method_context, attributes, method, maybe_send || own_maybe_send);
  Vec<Child> children;
  for (Token& token : syntax::to_tokens(method_tree, method)) {
    children.push_back(Child::token(t.add_token(std::move(token)), Role::Tokens));
  }
  t.set_children(item, children);
  return ok_status();
}

Status expand_trait(Tree& t, NodeId trait_def, bool maybe_send) {
  Shared shared(t);
  const Context context{&t, true, trait_def, nullptr, &shared};
  MethodAttributes attributes(t);
  // Rewriting adds nodes, which may move the trait's list: it is read by position.
  for (std::uint32_t i = 0; i < t.children(trait_def).size(); ++i) {
    const Child item = t.children(trait_def)[i];
    if (item.role == Role::Items && item.is_node() && is_async_method(t, item.ref)) {
      bool own_maybe_send = false;
      PLOVIS_TRY(own_maybe_send, take_method_attribute(t, item.ref));
      expand_trait_method(t, context, attributes, item.ref, maybe_send || own_maybe_send);
    }
  }
  return ok_status();
}

// The names of the impl's associated types that are, as a whole, `impl Trait`.
Vec<String> impl_trait_assoc_types(const Tree& t, NodeId impl_block) {
  Vec<String> names;
  for (NodeId item : t.nodes(impl_block, Role::Items)) {
    if (t.kind(item) != Kind::TypeItem) continue;
    const Optional<NodeId> ty = t.node(item, Role::Ty);
    if (ty && t.kind(*ty) == Kind::ImplTraitType) {
      names.push_back(t.token(t.required_token(item, Role::Ident)).text.str());
    }
  }
  return names;
}

Status expand_impl(Tree& t, NodeId impl_block, bool maybe_send, StackBudget stack) {
  // Complete before any method is rewritten: a method may name a type declared after it.
  const Vec<String> assoc_types = impl_trait_assoc_types(t, impl_block);
  Shared shared(t);
  const Context context{&t, false, impl_block, &assoc_types, &shared};
  MethodAttributes attributes(t);
  // Rewriting adds nodes, which may move the impl's list: it is read by position.
  for (std::uint32_t i = 0; i < t.children(impl_block).size(); ++i) {
    const Child c = t.children(impl_block)[i];
    if (c.role != Role::Items || !c.is_node()) continue;
    const NodeId item = c.ref;
    if (is_async_method(t, item)) {
      bool own_maybe_send = false;
      PLOVIS_TRY(own_maybe_send, take_method_attribute(t, item));
      expand_impl_method(t, context, attributes, item, maybe_send || own_maybe_send);
    } else if (t.kind(item) == Kind::VerbatimItem) {
      PLOVIS_CHECK(expand_verbatim_impl_item(t, context, item, maybe_send, stack));
    }
  }
  return ok_status();
}

}  // namespace

Status expand(Tree& t, NodeId item, bool maybe_send, StackBudget stack) {
  if (t.kind(item) == Kind::TraitDef) return expand_trait(t, item, maybe_send);
  if (t.kind(item) == Kind::ImplBlock) return expand_impl(t, item, maybe_send, stack);
  return ok_status();
}

}  // namespace plovis::expand
