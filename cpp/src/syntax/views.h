// Typed views over the uniform tree: the family a kind belongs to, and one-line accessors for
// the nodes the expander reads. A view is a tree reference and a node id; it owns nothing and
// stays valid across edits, since edits never move a node.
#pragma once

#include <cstdint>

#include "syntax/tree.h"
#include "util/optional.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::syntax {

// The family a kind is an alternative of (`RefType` is a Type); `None` for the kinds that are
// only ever a node of their own (`Path`, `Generics`). A macro call is an alternative of
// several families, so it counts as none.
enum class Family : std::uint8_t {
  None,
  PathArguments,
  TypeParamBound,
  Type,
  GenericArgument,
  GenericParam,
  WherePredicate,
  Pat,
  Expr,
  Postfix,
  Stmt,
  FnArg,
  Fields,
  UseTree,
  Item,
};

inline Family family_of(Kind kind) {
  static constexpr Family kFamilies[] = {
#define PLOVIS_NODE(Family_, Type, roles) Family::Family_,
#include "syntax/node_kinds.def"
  };
  const auto i = static_cast<std::size_t>(kind);
  return i < static_cast<std::size_t>(Kind::Count) ? kFamilies[i] : Family::None;
}

// A generic argument that is a type (a macro call there is one too), not a lifetime, constant
// or binding.
inline bool is_type_argument(Kind kind) {
  return kind != Kind::Lifetime && kind != Kind::ConstArg && kind != Kind::AssocTypeArg &&
         kind != Kind::AssocConstArg && kind != Kind::ConstraintArg;
}

// `'a`
class LifetimeView {
 public:
  LifetimeView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  TokenId apostrophe() const { return t_.required_token(n_, Role::Apostrophe); }
  TokenId ident() const { return t_.required_token(n_, Role::Ident); }
  // The name without the apostrophe.
  Str name() const { return t_.token(ident()).text; }
  Span span() const { return t_.token(apostrophe()).span; }

 private:
  const Tree& t_;
  NodeId n_;
};

// `::a::b<T>`
class PathView {
 public:
  PathView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  bool has_leading_colon() const { return t_.has(n_, Role::LeadingColon); }
  Vec<NodeId> segments() const { return t_.nodes(n_, Role::Segments); }
  TokenId segment_ident(NodeId segment) const { return t_.required_token(segment, Role::Ident); }
  Optional<NodeId> segment_arguments(NodeId segment) const {
    return t_.node(segment, Role::Arguments);
  }
  // The identifier when the path is one segment without `::` or arguments.
  Optional<TokenId> single_ident() const {
    if (has_leading_colon()) return nullopt;
    NodeId segment;
    if (t_.first_nodes(n_, Role::Segments, &segment, 1) != 1 || segment_arguments(segment)) return nullopt;
    return segment_ident(segment);
  }
  bool is_ident(Str name) const {
    const Optional<TokenId> t = single_ident();
    return t && t_.token(*t).text == name;
  }

 private:
  const Tree& t_;
  NodeId n_;
};

// `const async unsafe extern "C" fn name<T>(args) -> R where ...`
class SignatureView {
 public:
  SignatureView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  Optional<TokenId> async_token() const { return t_.token_of(n_, Role::AsyncToken); }
  TokenId fn_token() const { return t_.required_token(n_, Role::FnToken); }
  TokenId ident() const { return t_.required_token(n_, Role::Ident); }
  NodeId generics() const { return t_.required_node(n_, Role::Generics); }
  TokenId open() const { return t_.required_token(n_, Role::Open); }
  TokenId close() const { return t_.required_token(n_, Role::Close); }
  Vec<NodeId> inputs() const { return t_.nodes(n_, Role::Inputs); }
  Optional<NodeId> output() const { return t_.node(n_, Role::Output); }
  // The written return type, if there is one.
  Optional<NodeId> output_type() const {
    const Optional<NodeId> out = output();
    return out ? t_.node(*out, Role::Ty) : nullopt;
  }
  Optional<NodeId> where_clause() const { return t_.node(n_, Role::WhereClause); }
  // The first argument when it is `self` in some form.
  Optional<NodeId> receiver() const {
    const Optional<Child> c = t_.find(n_, Role::Inputs);
    if (!c || !c->is_node() || t_.kind(c->ref) != Kind::Receiver) return nullopt;
    return c->ref;
  }

 private:
  const Tree& t_;
  NodeId n_;
};

// `&'a mut self`, `self: Box<Self>`
class ReceiverView {
 public:
  ReceiverView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  Optional<TokenId> amp() const { return t_.token_of(n_, Role::Amp); }
  Optional<TokenId> mut_token() const { return t_.token_of(n_, Role::MutToken); }
  TokenId self_token() const { return t_.required_token(n_, Role::SelfToken); }
  Optional<NodeId> ty() const { return t_.node(n_, Role::Ty); }

 private:
  const Tree& t_;
  NodeId n_;
};

// `#[attrs] pat: Type`
class TypedArgView {
 public:
  TypedArgView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  Vec<NodeId> attrs() const { return t_.nodes(n_, Role::Attrs); }
  NodeId pat() const { return t_.required_node(n_, Role::Pat); }
  NodeId ty() const { return t_.required_node(n_, Role::Ty); }

 private:
  const Tree& t_;
  NodeId n_;
};

// `ref mut x @ sub`
class IdentPatView {
 public:
  IdentPatView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  Optional<TokenId> ref_token() const { return t_.token_of(n_, Role::RefToken); }
  Optional<TokenId> mut_token() const { return t_.token_of(n_, Role::MutToken); }
  TokenId ident() const { return t_.required_token(n_, Role::Ident); }
  bool has_subpat() const { return t_.has(n_, Role::Subpat); }

 private:
  const Tree& t_;
  NodeId n_;
};

// `{ #![inner] stmts }`, possibly in an invisible group.
class BlockView {
 public:
  BlockView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  TokenId open() const { return t_.required_token(n_, Role::Open); }
  TokenId close() const { return t_.required_token(n_, Role::Close); }
  Vec<NodeId> stmts() const { return t_.nodes(n_, Role::Stmts); }

 private:
  const Tree& t_;
  NodeId n_;
};

// `#[attrs] vis default? sig body-or-;`
class FnItemView {
 public:
  FnItemView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  NodeId sig() const { return t_.required_node(n_, Role::Sig); }
  Optional<NodeId> body() const { return t_.node(n_, Role::Body); }

 private:
  const Tree& t_;
  NodeId n_;
};

// `#[path args]`
class AttributeView {
 public:
  AttributeView(const Tree& t, NodeId n) : t_(t), n_(n) {}
  Optional<NodeId> path() const {
    const Optional<NodeId> meta = t_.node(n_, Role::Meta);
    return meta ? t_.node(*meta, Role::Path) : nullopt;
  }

 private:
  const Tree& t_;
  NodeId n_;
};

}  // namespace plovis::syntax
