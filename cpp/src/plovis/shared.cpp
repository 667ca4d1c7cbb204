// The generated code the rewritten methods of one tree share.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"

namespace plovis::expand {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::TokenId;

// At the call site the token comes from `token`, looked up by a one-character view into `kPunct`;
// any other span gets a token of its own.
TokenId Shared::punct(char c, Span span) {
  // Templates know a text by its address: each character's is its place in this array.
  static constexpr char kPunct[] = "!#$%&*+,-./:;<=>?@^|~";
  if (span == Span::call_site()) {
    // `p` must be a reference: the view has to point into the static array, since a copy would
    // give the loop variable's address instead of the character's.
    for (const char& p : kPunct) {
      if (p == c) return token(Str(&p, 1));
    }
  }
  return syntax::add_punct(tree(), c, span);
}

// Only the call-site lifetime is kept and handed out again; one at another span is built anew on
// each call.
NodeId Shared::plovis_lifetime(Span span) {
  if (span != Span::call_site()) return syntax::make_lifetime(tree(), "plovis", span);
  if (plovis_lifetime_ == kNone) plovis_lifetime_ = syntax::make_lifetime(tree(), "plovis", span);
  return plovis_lifetime_;
}

NodeId Shared::plovis_param() {
  if (plovis_param_ == kNone) {
    const Child lifetime = Child::node(plovis_lifetime(Span::call_site()), Role::Lifetime);
    plovis_param_ = tree().add_node(Kind::LifetimeParam, &lifetime, 1);
  }
  return plovis_param_;
}

// Segments without arguments are shared by identifier token, so every path naming `core` through
// here holds the same node, and an edit to it would show in all of them.
NodeId Shared::segment(Str name) {
  const TokenId ident = token(name);
  for (const Segment& s : segments_) {
    if (s.ident == ident) return s.node;
  }
  const Child child = Child::token(ident, Role::Ident);
  const NodeId node = tree().add_node(Kind::PathSegment, &child, 1);
  segments_.push_back({ident, node});
  return node;
}

// Builds `::core::module::name`: with `marker` and `Send`, nine children, namely two leading
// colons, three segments and two colons before each of the last two. A last segment with arguments
// is made fresh, as the arguments belong to this path alone.
NodeId Shared::core_path(Str module, Str name, Optional<NodeId> last_arguments,
                         Optional<Span> leading_at) {
  // Equal ids mean the colons are not made yet, since two appended tokens never share an id.
  if (colon2_[0] == colon2_[1]) {
    Vec<Child> colon2;
    templates_.append("::", Span::call_site(), Role::None, colon2);
    colon2_[0] = colon2[0].ref;
    colon2_[1] = colon2[1].ref;
  }
  NodeId last;
  if (last_arguments) {
    const Child children[] = {Child::token(token(name), Role::Ident),
                              Child::node(*last_arguments, Role::Arguments)};
    last = tree().add_node(Kind::PathSegment, children, 2);
  } else {
    last = segment(name);
  }
  // A copy, so that relocating the leading colons leaves the cached pair at the call site for
  // later paths.
  TokenId leading[2] = {colon2_[0], colon2_[1]};
  if (leading_at) {
    for (TokenId& id : leading) id = relocated(tree(), id, *leading_at);
  }
  const Child children[] = {
      Child::token(leading[0], Role::LeadingColon), Child::token(leading[1], Role::LeadingColon),
      Child::node(segment("core"), Role::Segments), Child::token(colon2_[0], Role::Sep),
      Child::token(colon2_[1], Role::Sep),          Child::node(segment(module), Role::Segments),
      Child::token(colon2_[0], Role::Sep),          Child::token(colon2_[1], Role::Sep),
      Child::node(last, Role::Segments),
  };
  return tree().add_node(Kind::Path, children, 9);
}

NodeId Shared::auto_trait_bound(bound::InferredBound bound) {
  // A reference to the member, so the assignment below fills the cache.
  NodeId& node = bound == bound::InferredBound::Send ? send_bound_ : sync_bound_;
  if (node == kNone) {
    const Child path = Child::node(core_path("marker", bound::as_str(bound)), Role::Path);
    node = tree().add_node(Kind::TraitBound, &path, 1);
  }
  return node;
}

NodeId Shared::self_type() {
  if (self_type_ == kNone) {
    const Child segment_child = Child::node(segment("Self"), Role::Segments);
    const Child path = Child::node(tree().add_node(Kind::Path, &segment_child, 1), Role::Path);
    self_type_ = tree().add_node(Kind::PathType, &path, 1);
  }
  return self_type_;
}

NodeId Shared::unit_type() {
  if (unit_type_ == kNone) {
    Vec<Child> children;
    templates_.append("()", Span::call_site(), Role::None, children);
    // The template gives both parentheses no role; here they become the tuple's delimiters.
    children[0].role = Role::Open;
    children[1].role = Role::Close;
    unit_type_ = tree().add_node(Kind::TupleType, children);
  }
  return unit_type_;
}

// Adds a changed copy: the token behind `id` may be shared and stays as it was. Only the location
// moves to `at`; names still resolve as before.
TokenId relocated(syntax::Tree& tree, TokenId id, Span at) {
  Token token = tree.token(id);
  token.span = token.span.located_at(at);
  return tree.add_token(std::move(token));
}

// Scans the whole input, not one method, and at most once: the empty optional means not scanned
// yet, which a stored `false` does not.
bool Shared::input_names_self_local() {
  if (!input_names_self_local_) {
    const TokenBuffer& input = tree().input();
    bool found = false;
    for (std::uint32_t i = 0; i < input.size() && !found; ++i) found = input[i].is_ident("__self");
    input_names_self_local_ = found;
  }
  return *input_names_self_local_;
}

}  // namespace plovis::expand
