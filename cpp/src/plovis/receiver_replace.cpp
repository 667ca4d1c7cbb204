// Renaming the value `self` to `__self` in a method body that moves into an `async move`
// block, where an owned receiver is only reachable through the local `__self` (a reference
// receiver is captured as `self` and needs none of this). `Self` stays, and so
// does `self` as the first of several path segments (`self::util`). Nested items are left
// alone, since a `self` there belongs to them, except for `macro_rules!` and `select!`, whose
// bodies expand back into this one; so are constants, where no `self` can stand
// (syntax/places.h). Macro input is rewritten token by token unless it holds `fn`: the `self`
// of a function defined inside the macro is that function's own.
#include <cstddef>
#include <cstdint>

#include "plovis/receiver.h"
#include "syntax/places.h"
#include "syntax/views.h"
#include "syntax/walk.h"
#include "util/vec.h"

namespace plovis::receiver {
namespace {

using syntax::Child;
using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::TokenId;
using syntax::Tree;

inline bool is_self(const Token& t) {
  return t.kind == TokenKind::Ident && t.text.size() == 4 && t.text == "self";
}

// `self` becomes `__self` at its span: the id of the new token, or nothing.
Optional<TokenId> renamed_self(Tree& tree, TokenId id, bool apart) {
  const Token& t = tree.token(id);
  if (!is_self(t)) return nullopt;
  return tree.add_token(make_ident("__self", self_local_span(t.span, apart)));
}

// Rewrites `self` in ids[begin, end). When anything was rewritten, every group in the range
// whose enclosing stream held a rewrite is rebuilt: it keeps its delimiter and takes its whole
// span on both delimiters, as a group made anew does. When nothing was, the tokens stay exactly
// as they were, spans and input references included.
bool rewrite_range(Tree& tree, Vec<TokenId>& ids, std::size_t begin, std::size_t end, bool apart) {
  if (begin >= end || end > ids.size()) return false;
  const std::size_t n = end - begin;
  // contains[k] for an Open at begin + k: some `self` is inside its group, at any depth.
  Vec<bool> contains(n, false);
  Vec<std::size_t> match(n, SIZE_MAX);
  Vec<std::size_t> open;
  bool top_contains = false;
  for (std::size_t k = 0; k < n; ++k) {
    const Token& t = tree.token(ids[begin + k]);
    if (t.is_open()) {
      open.push_back(k);
    } else if (t.is_close()) {
      if (open.empty()) continue;
      const std::size_t start = open.back();
      open.pop_back();
      match[start] = k;
      if (contains[start]) {
        if (open.empty()) {
          top_contains = true;
        } else {
          contains[open.back()] = true;
        }
      }
    } else if (t.is_ident("self")) {
      if (open.empty()) {
        top_contains = true;
      } else {
        contains[open.back()] = true;
      }
    }
  }
  if (!top_contains) return false;

  auto respan = [&tree](TokenId id) {
    Token t = tree.token(id);
    t.span = t.group_span;
    t.origin = kNoOrigin;
    return tree.add_token(std::move(t));
  };
  open.clear();
  for (std::size_t k = 0; k < n; ++k) {
    TokenId& id = ids[begin + k];
    const Token& t = tree.token(id);
    if (t.is_open()) {
      const bool parent_contains = open.empty() ? top_contains : contains[open.back()];
      if (parent_contains && match[k] != SIZE_MAX) {
        TokenId& close = ids[begin + match[k]];
        id = respan(id);
        close = respan(close);
      }
      open.push_back(k);
    } else if (t.is_close()) {
      if (!open.empty()) open.pop_back();
    } else if (const Optional<TokenId> renamed = renamed_self(tree, id, apart)) {
      id = *renamed;
    }
  }
  return true;
}

// The macro's own delimiters stay as written; only what they hold is rewritten. A rewritten
// input becomes one token child per token.
void replace_in_macro_call(Tree& tree, NodeId mac, bool apart) {
  if (syntax::macro_body_defines_fn(tree, mac)) return;
  Vec<TokenId> ids;
  for (const Child& c : tree.children(mac)) {
    if (c.role == Role::Tokens) syntax::append_token_ids(tree, c, ids);
  }
  const bool delimited = ids.size() >= 2 && tree.token(ids.front()).is_open() &&
                         tree.token(ids.back()).is_close();
  const bool rewritten = delimited ? rewrite_range(tree, ids, 1, ids.size() - 1, apart)
                                   : rewrite_range(tree, ids, 0, ids.size(), apart);
  if (!rewritten) return;
  Vec<Child> children = tree.copy_children(mac);
  syntax::remove_role(children, Role::Tokens);
  for (TokenId id : ids) children.push_back(Child::token(id, Role::Tokens));
  tree.set_children(mac, children);
}

void replace_in(Tree& tree, NodeId n, bool apart);

// `self` alone is the value; as a segment of a longer path it names a module. Only the
// segments' arguments are walked further.
void replace_in_path(Tree& tree, NodeId path, bool apart) {
  std::uint32_t segments = 0;
  NodeId first = 0;
  for (const Child& c : tree.children(path)) {
    if (c.role != Role::Segments || !c.is_node()) continue;
    if (segments++ == 0) first = c.ref;
  }
  if (segments == 1) {
    const std::uint32_t index = *tree.index_of(first, Role::Ident);
    Child ident = tree.child(first, index);
    if (const Optional<TokenId> renamed = renamed_self(tree, ident.ref, apart)) {
      ident.ref = *renamed;
      tree.set_child(first, index, ident);
    }
  }
  // The walk below adds nodes, which may move the path's list: it is read by position.
  for (std::uint32_t i = 0; i < tree.children(path).size(); ++i) {
    const Child c = tree.children(path)[i];
    if (c.role != Role::Segments || !c.is_node()) continue;
    if (const Optional<NodeId> args = tree.node(c.ref, Role::Arguments)) replace_in(tree, *args, apart);
  }
}

// Any other nested item has a `self` of its own, or none.
void replace_in_item(Tree& tree, NodeId item, bool apart) {
  if (tree.kind(item) != Kind::MacroItem) return;
  const NodeId mac = tree.required_node(item, Role::Mac);
  const syntax::PathView path(tree, tree.required_node(mac, Role::Path));
  const Vec<NodeId> segments = path.segments();
  if (path.is_ident("macro_rules") ||
      (!segments.empty() && tree.token(path.segment_ident(segments.back())).text == "select")) {
    replace_in_macro_call(tree, mac, apart);
  }
}

void replace_in(Tree& tree, NodeId n, bool apart) {
  const Kind kind = tree.kind(n);
  if (syntax::family_of(kind) == syntax::Family::Item) return replace_in_item(tree, n, apart);
  if (kind == Kind::MacroCall) return replace_in_macro_call(tree, n, apart);
  if (kind == Kind::Path) return replace_in_path(tree, n, apart);
  Vec<Child> renamed;
  const std::uint32_t count = tree.children(n).size();
  for (std::uint32_t i = 0; i < count; ++i) {
    const Child c = tree.children(n)[i];
    if (c.is_node()) {
      if (syntax::place_of(tree, kind, c) != syntax::Place::Const) replace_in(tree, c.ref, apart);
    } else if (c.is_token() && is_self(tree.token(c.ref))) {
      if (renamed.empty()) renamed = tree.copy_children(n);
      renamed[i].ref = *renamed_self(tree, c.ref, apart);
    }
  }
  // A child's edit never touches this node's own list, so the copy is still its list.
  if (!renamed.empty()) tree.set_children(n, renamed);
}

}  // namespace

void replace_self(Tree& tree, NodeId block, bool apart) { replace_in(tree, block, apart); }

}  // namespace plovis::receiver
