#include "plovis/rebinding.h"

#include "syntax/views.h"
#include "util/str.h"

namespace plovis::rebinding {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::TokenId;
using syntax::Tree;

bool is_primitive_without_drop_glue(Str name) {
  for (Str primitive : {"u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32", "i64",
                        "i128", "isize", "f32", "f64", "bool", "char"}) {
    if (name == primitive) return true;
  }
  return false;
}

// `u64` spelled as such, or `::core::primitive::u64` / `::std::primitive::u64`, without
// arguments. A type of the user's brought in under a primitive's bare name is taken for the
// primitive (such a program shadows a language type, and lints against it); any other path,
// `shadow::u32` included, counts as dropping.
bool is_primitive_path(const Tree& tree, NodeId path_node) {
  const syntax::PathView path(tree, path_node);
  if (const Optional<TokenId> name = path.single_ident()) {
    return is_primitive_without_drop_glue(tree.token(*name).text);
  }
  const Vec<NodeId> segments = path.segments();
  if (!path.has_leading_colon() || segments.size() != 3) return false;
  for (const NodeId segment : segments) {
    if (path.segment_arguments(segment)) return false;
  }
  const Str root = tree.token(path.segment_ident(segments[0])).text;
  return (root == "core" || root == "std") &&
         tree.token(path.segment_ident(segments[1])).text == "primitive" &&
         is_primitive_without_drop_glue(tree.token(path.segment_ident(segments[2])).text);
}

// `Pin<&T>`, `Pin<&mut T>`, the path as written with any prefix (`core::pin::Pin`).
bool is_pinned_reference(const Tree& tree, NodeId type) {
  if (tree.kind(type) != Kind::PathType || tree.has(type, Role::Qself)) return false;
  const syntax::PathView path(tree, tree.required_node(type, Role::Path));
  const Vec<NodeId> segments = path.segments();
  if (segments.empty() || tree.token(path.segment_ident(segments.back())).text != "Pin") {
    return false;
  }
  const Optional<NodeId> args = path.segment_arguments(segments.back());
  if (!args || tree.kind(*args) != Kind::AngleBracketedArgs) return false;
  const Vec<NodeId> inner = tree.nodes(*args, Role::Args);
  return inner.size() == 1 && tree.kind(inner.front()) == Kind::RefType;
}

}  // namespace

bool plainly_without_drop_glue(const Tree& tree, NodeId type) {
  switch (tree.kind(type)) {
    case Kind::RefType:
    case Kind::PtrType:
    case Kind::BareFnType:
      return true;
    case Kind::ArrayType:
    case Kind::ParenType:
    case Kind::GroupType:
      return plainly_without_drop_glue(tree, tree.required_node(type, Role::Elem));
    case Kind::TupleType:
      for (const Child& c : tree.children(type)) {
        if (c.role == Role::Elems && c.is_node() && !plainly_without_drop_glue(tree, c.ref)) {
          return false;
        }
      }
      return true;
    case Kind::PathType:
      return !tree.has(type, Role::Qself) &&
             is_primitive_path(tree, tree.required_node(type, Role::Path));
    default:
      return false;
  }
}

bool rebinds_argument(const Tree& tree, NodeId arg) {
  const syntax::TypedArgView typed(tree, arg);
  // Taken by reference: the future borrows it for its whole life anyway.
  if (tree.kind(typed.ty()) == Kind::RefType) return false;
  const NodeId pat = typed.pat();
  if (tree.kind(pat) != Kind::IdentPat) return true;
  const syntax::IdentPatView ident(tree, pat);
  // The signature keeps only the name: `mut`, `ref` and `@` need the body's own binding.
  if (ident.mut_token() || ident.ref_token() || ident.has_subpat()) return true;
  return !plainly_without_drop_glue(tree, typed.ty());
}

bool rebinds_receiver(const Tree& tree, NodeId receiver) {
  const syntax::ReceiverView r(tree, receiver);
  if (r.amp()) return false;
  // `mut self: &Self` makes its own binding mutable: the body keeps one.
  if (r.mut_token()) return true;
  const Optional<NodeId> ty = r.ty();
  return !ty || !(tree.kind(*ty) == Kind::RefType || is_pinned_reference(tree, *ty));
}

}  // namespace plovis::rebinding
