// Lint levels that an argument carries behind `cfg_attr`: `#[cfg_attr(c, allow(x))]` speaks
// of the variable as `#[allow(x)]` does, under its condition. The attribute's arguments are one
// token tree of the input, read here by delimiter matching, never parsed.
#include <algorithm>

#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace plovis::expand::detail {
namespace {

using syntax::Child;
using syntax::NodeId;
using syntax::Role;
using syntax::TokenId;
using syntax::Tree;

struct Range {
  std::uint32_t begin;
  std::uint32_t end;
};

bool is_level(const Token& t) {
  for (Str level : {"allow", "expect", "warn", "deny", "forbid"}) {
    if (t.is_ident(level)) return true;
  }
  return false;
}

// The comma-separated parts of the input tokens [begin, end), groups skipped whole.
Vec<Range> top_level_parts(const TokenBuffer& in, std::uint32_t begin, std::uint32_t end) {
  Vec<Range> parts;
  std::uint32_t start = begin;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (in[i].is_open()) {
      i = in.match(i);
    } else if (in[i].is_punct(',')) {
      parts.push_back({start, i});
      start = i + 1;
    }
  }
  if (start < end) parts.push_back({start, end});
  return parts;
}

// Whether the parenthesised group at `open` is `(condition, attr, ...)` whose every attribute
// is a lint level or such a `cfg_attr` again; the level identifiers go to `levels`, in order.
// A loop over a list of groups still to read, not a recursion: the nesting is the user's, and
// nothing bounds it but the compiler's own parser.
bool lint_only_list(const TokenBuffer& in, std::uint32_t open, Vec<std::uint32_t>& levels) {
  Vec<std::uint32_t> pending{open};
  while (!pending.empty()) {
    const std::uint32_t group = pending.back();
    pending.pop_back();
    if (!in[group].is_open(Delimiter::Paren)) return false;
    const Vec<Range> parts = top_level_parts(in, group + 1, in.match(group));
    if (parts.size() < 2) return false;
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const Range r = parts[k];
      // `name(...)` and nothing more.
      if (r.end - r.begin < 2 || !in[r.begin + 1].is_open(Delimiter::Paren) ||
          in.match(r.begin + 1) + 1 != r.end) {
        return false;
      }
      if (is_level(in[r.begin])) {
        levels.push_back(r.begin);
      } else if (in[r.begin].is_ident("cfg_attr")) {
        pending.push_back(r.begin + 1);
      } else {
        return false;
      }
    }
  }
  // Nested lists are read after their parent's: the caller walks the levels in token order.
  std::sort(levels.begin(), levels.end());
  return true;
}

// The input token that opens a `cfg_attr` attribute's arguments, when it has exactly that one.
Optional<std::uint32_t> cfg_attr_open(const Tree& t, NodeId attr) {
  const Optional<NodeId> path = syntax::AttributeView(t, attr).path();
  if (!path || !syntax::PathView(t, *path).is_ident("cfg_attr")) return nullopt;
  const NodeId meta = t.required_node(attr, Role::Meta);
  Optional<std::uint32_t> open;
  for (const Child& c : t.children(meta)) {
    if (c.role != Role::Args) continue;
    if (open || !c.is_tree() || !t.is_input_token(c.ref)) return nullopt;
    open = c.ref;
  }
  return open;
}

}  // namespace

bool is_lint_cfg_attr(const Tree& t, NodeId attr) {
  const Optional<std::uint32_t> open = cfg_attr_open(t, attr);
  Vec<std::uint32_t> levels;
  return open && lint_only_list(t.input(), *open, levels);
}

Optional<NodeId> cfg_attr_expect_as_allow(Tree& t, NodeId attr) {
  const Optional<std::uint32_t> open = cfg_attr_open(t, attr);
  Vec<std::uint32_t> levels;
  if (!open || !lint_only_list(t.input(), *open, levels)) return nullopt;
  bool any = false;
  for (std::uint32_t i : levels) any = any || t.input()[i].is_ident("expect");
  if (!any) return nullopt;
  // The arguments token by token, each `expect` replaced by an `allow` at its span.
  Vec<Child> args;
  std::size_t next_level = 0;
  const std::uint32_t close = t.input().match(*open);
  for (std::uint32_t i = *open; i <= close; ++i) {
    TokenId id = i;
    if (next_level < levels.size() && levels[next_level] == i) {
      ++next_level;
      if (t.input()[i].is_ident("expect")) id = syntax::add_ident(t, "allow", t.input()[i].span);
    }
    args.push_back(Child::token(id, Role::Args));
  }
  Vec<Child> attr_children = t.copy_children(attr);
  Child& meta = attr_children[syntax::find_role(attr_children, Role::Meta)];
  Vec<Child> meta_children;
  for (const Child& c : t.children(meta.ref)) {
    if (c.role != Role::Args) meta_children.push_back(c);
  }
  for (const Child& c : args) meta_children.push_back(c);
  meta.ref = t.add_node(syntax::Kind::Meta, meta_children);
  return t.add_node(syntax::Kind::Attribute, attr_children);
}

}  // namespace plovis::expand::detail
