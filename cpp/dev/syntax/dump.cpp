/*
 * Renders a tree as indented text by mutual recursion. A node writes its kind and passes its
 * children on one level deeper. A child that is not a node is printed back to tokens, which each
 * get a line at the child's own depth. Every step appends to one string owned by the public entry
 * point, so lines appear in the order the children are visited.
 */
#include "syntax/dump.h"

#include "syntax/print.h"
#include "std_text.h"

namespace plovis::syntax {
namespace {

// A line of the dump; a child's lines start with its role (none for Role::None, which only a
// root has).
void line(std::string& out, int depth, Role role, DumpRoles roles, const std::string& text) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  if (role != Role::None && roles == DumpRoles::Show) {
    out += role_name(role);
    out += ": ";
  }
  out += text;
  out += '\n';
}

void dump_child(const Tree& tree, const Child& child, DumpRoles roles, int depth, std::string& out);

void dump_node(const Tree& tree, NodeId node, Role role, DumpRoles roles, int depth,
               std::string& out) {
  line(out, depth, role, roles, kind_name(tree.kind(node)));
  for (const Child& child : tree.children(node)) dump_child(tree, child, roles, depth + 1, out);
}

void dump_child(const Tree& tree, const Child& child, DumpRoles roles, int depth, std::string& out) {
  if (child.is_node()) {
    dump_node(tree, child.ref, child.role, roles, depth, out);
    return;
  }
  // Every token of a token tree belongs to the one child, and shows its role.
  Vec<Token> tokens;
  print(tree, child, tokens);
  for (const Token& t : tokens) line(out, depth, child.role, roles, token_text(t));
}

}  // namespace

std::string span_text(Span span) {
  auto one = [](std::uint32_t h) -> std::string {
    if (h == kCallSiteHandle) return "call_site";
    if (h == kMixedSiteHandle) return "mixed_site";
    return std::to_string(h);
  };
  // Equal halves print once. A span located at handle 2 but resolving at the call site gives
  // `@2/call_site`.
  if (span.location == span.resolution) return "@" + one(span.location);
  return "@" + one(span.location) + "/" + one(span.resolution);
}

std::string token_text(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      return std_string("Ident \"" + t.text + "\" " + span_text(t.span));
    case TokenKind::Punct:
      return std_string("Punct \"" + t.text + "\" " + span_text(t.span) + (t.joint() ? " joint" : ""));
    case TokenKind::Literal:
      return std_string("Literal " + t.text + " " + span_text(t.span));
    case TokenKind::Open:
    case TokenKind::Close: {
      char c = t.kind == TokenKind::Open ? delimiter_open_char(t.delimiter)
                                         : delimiter_close_char(t.delimiter);
      // A delimiter with no character of its own comes back as 0. Guillemets stand in for it, so
      // that no NUL byte gets into the dump.
      std::string d = c != 0 ? std::string(1, c) : std::string(t.kind == TokenKind::Open ? "«" : "»");
      return std::string(t.kind == TokenKind::Open ? "Open " : "Close ") + d + " " +
             span_text(t.span);
    }
  }
  return "?";
}

std::string dump(const Tree& tree, NodeId node, DumpRoles roles) {
  std::string out;
  // Role::None keeps the root's line bare even under DumpRoles::Show, since a node passed by id
  // comes without the role it fills in a parent.
  dump_node(tree, node, Role::None, roles, 0, out);
  return out;
}

std::string dump(const Tree& tree, const Child& child, DumpRoles roles) {
  std::string out;
  // The child carries its role with it, so unlike the node overload this one can label its depth 0
  // lines.
  dump_child(tree, child, roles, 0, out);
  return out;
}

}  // namespace plovis::syntax
