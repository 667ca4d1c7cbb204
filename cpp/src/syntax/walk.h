// Small helpers for walking and editing the uniform tree. A visitor is a plain recursive
// function with a switch on the kinds it cares about; these give it the tokens under a child and
// the child-list edits it makes. Edits are copy on write (Tree::set_children), so ids held
// across them stay valid, but a `Children` range read before an edit may not be: visitors that
// edit re-read a node's children by index or work on a copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/tree.h"
#include "util/optional.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::syntax {

inline constexpr std::size_t kNoChild = static_cast<std::size_t>(-1);

// The ids of the tokens under `child`, in print order: the token itself, every token of a token
// tree, or the tokens of a node.
void append_token_ids(const Tree& tree, const Child& child, Vec<TokenId>& out);
void append_token_ids(const Tree& tree, NodeId node, Vec<TokenId>& out);

// The first and the last token a node prints, if it prints any.
Optional<TokenId> first_token(const Tree& tree, NodeId node);
Optional<TokenId> last_token(const Tree& tree, NodeId node);

// Whether the identifier `name` stands anywhere in a child or a node, at any depth; stops at
// the first.
bool contains_ident(const Tree& tree, const Child& child, Str name);
bool contains_ident(const Tree& tree, NodeId node, Str name);
// Whether some token under `node`'s children with `role` is the identifier `name`.
bool has_ident_in(const Tree& tree, NodeId node, Role role, const char* name);

// The index of the first child with `role` in `children`, or kNoChild.
std::size_t find_role(const Vec<Child>& children, Role role);
// Drops every child with `role`.
void remove_role(Vec<Child>& children, Role role);

// Gives `parent` the child `child` at `index` in place of the one there.
void replace_child(Tree& tree, NodeId parent, std::uint32_t index, Child child);

}  // namespace plovis::syntax
