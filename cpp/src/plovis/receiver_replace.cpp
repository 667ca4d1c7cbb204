// Renaming the value `self` to `__self` in a method body that moves into an `async move`
// block, where the receiver is only reachable through the local `__self`. `Self` stays, and so
// does `self` as the first of several path segments (`self::util`). Nested items are left
// alone, since a `self` there belongs to them, except for `macro_rules!` and `select!`, whose
// bodies expand back into this one. Macro input is rewritten token by token unless it holds
// `fn`: the `self` of a function defined inside the macro is that function's own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plovis/receiver.h"

namespace plovis::receiver {
namespace {

// Rewrites `self` in tokens[begin, end). When anything was rewritten, every group in the range
// whose enclosing stream held a rewrite is rebuilt: it keeps its delimiter and takes its whole
// span on both delimiters, as a group made anew does. When nothing was, the tokens stay exactly
// as they were, spans and input references included.
bool rewrite_range(std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  if (begin >= end || end > tokens.size()) return false;
  const std::size_t n = end - begin;
  // contains[k] for an Open at begin + k: some `self` is inside its group, at any depth.
  std::vector<bool> contains(n, false);
  std::vector<std::size_t> match(n, SIZE_MAX);
  std::vector<std::size_t> open;
  bool top_contains = false;
  for (std::size_t k = 0; k < n; ++k) {
    const Token& t = tokens[begin + k];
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

  open.clear();
  for (std::size_t k = 0; k < n; ++k) {
    Token& t = tokens[begin + k];
    if (t.is_open()) {
      const bool parent_contains = open.empty() ? top_contains : contains[open.back()];
      if (parent_contains && match[k] != SIZE_MAX) {
        Token& close = tokens[begin + match[k]];
        t.span = t.group_span;
        t.origin = kNoOrigin;
        close.span = close.group_span;
        close.origin = kNoOrigin;
      }
      open.push_back(k);
    } else if (t.is_close()) {
      if (!open.empty()) open.pop_back();
    } else {
      prepend_underscore_to_self(t);
    }
  }
  return true;
}

}  // namespace

bool prepend_underscore_to_self(Token& ident) {
  if (!ident.is_ident("self")) return false;
  ident = make_ident("__self", ident.span);
  return true;
}

bool ReplaceSelf::visit_tokens(std::vector<Token>& tokens) {
  return rewrite_range(tokens, 0, tokens.size());
}

void ReplaceSelf::visit_item(syntax::Item& node) {
  // Any other nested item has a `self` of its own, or none.
  auto* item = plovis::get_if<syntax::MacroItem>(&node.node);
  if (item == nullptr) return;
  const syntax::Path& path = item->mac.path;
  const auto& segments = path.segments.items;
  if (path.is_ident("macro_rules") || (!segments.empty() && segments.back().ident.text == "select")) {
    visit_macro_call(item->mac);
  }
}

void ReplaceSelf::visit_macro_call(syntax::MacroCall& node) {
  std::vector<Token>& tokens = node.tokens.tokens;
  if (contains_fn(tokens)) return;
  // The macro's own delimiters stay as written; only what they hold is rewritten.
  if (tokens.size() >= 2 && tokens.front().is_open() && tokens.back().is_close()) {
    rewrite_range(tokens, 1, tokens.size() - 1);
  } else {
    rewrite_range(tokens, 0, tokens.size());
  }
}

void ReplaceSelf::visit_path(syntax::Path& node) {
  // `self` alone is the value; as a segment of a longer path it names a module.
  if (node.segments.items.size() == 1) prepend_underscore_to_self(node.segments.items[0].ident);
  for (syntax::PathSegment& segment : node.segments.items) {
    if (segment.arguments) visit_path_arguments(*segment.arguments);
  }
}

void ReplaceSelf::visit_token(Token& token) { prepend_underscore_to_self(token); }

}  // namespace plovis::receiver
