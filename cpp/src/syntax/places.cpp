#include "syntax/places.h"

#include "syntax/views.h"
#include "syntax/walk.h"

namespace plovis::syntax {
namespace {

// The child roles that hold a constant expression, by the kind of their parent.
bool is_const_role(Kind parent, Role role) {
  switch (parent) {
    case Kind::ArrayType:
    case Kind::RepeatExpr:
      return role == Role::Len;
    case Kind::ConstArg:
    case Kind::Discriminant:
      return role == Role::Expr;
    case Kind::AssocConstArg:
      return role == Role::Value;
    case Kind::ConstParam:
      return role == Role::DefaultValue;
    default:
      return false;
  }
}

}  // namespace

Place place_of(const Tree& tree, NodeId parent, const Child& child) {
  const Kind parent_kind = tree.kind(parent);
  if (!child.is_node()) {
    return parent_kind == Kind::MacroCall && child.role == Role::Tokens ? Place::MacroBody
                                                                        : Place::Other;
  }
  const Kind kind = tree.kind(child.ref);
  if (is_const_role(parent_kind, child.role) || kind == Kind::ConstBlockExpr) return Place::Const;
  switch (family_of(kind)) {
    case Family::Item:
      return Place::Item;
    case Family::Type:
      return Place::Type;
    default:
      return Place::Other;
  }
}

bool type_walk_enters(const Tree& tree, NodeId parent, const Child& child) {
  if (!child.is_node()) return false;
  const Place place = place_of(tree, parent, child);
  return place != Place::Const && place != Place::Item;
}

bool macro_body_defines_fn(const Tree& tree, NodeId macro_call) {
  return has_ident_in(tree, macro_call, Role::Tokens, "fn");
}

}  // namespace plovis::syntax
