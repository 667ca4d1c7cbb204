// The paragraph rustdoc shows at the end of a rewritten method's documentation: the signature
// as the user wrote it, and whether its future is `Send`. The rewritten signature that rustdoc
// renders otherwise names generated lifetimes and the boxed future type; the note restores what
// the method means to its caller. It is `#[cfg_attr(doc, doc = "...")]`, so the compiler never
// sees it outside rustdoc, and it holds inline code only, so no doctest comes of it.
#include "plovis/expand.h"
#include "plovis/expand_internal.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "util/pod_array.h"
#include "util/string.h"

namespace plovis::expand {
namespace {

using syntax::Child;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;

bool is_keyword_before_paren(const Token& t) {
  for (Str word : {"dyn", "impl", "mut", "where", "as", "in", "const", "unsafe", "async"}) {
    if (t.is_ident(word)) return true;
  }
  return false;
}

// Whether a space goes between `a` and `b` in the signature's text, as people write Rust:
// `fn get<'a, T: ?Sized>(&self, key: &str) -> Option<Vec<u8>> where T: Fn(u8) -> u8`.
bool space_between(const Token* before_a, const Token& a, const Token& b) {
  // `a` ends a `::`.
  const bool a_ends_path_sep = a.is_punct(':') && before_a != nullptr &&
                               before_a->is_punct(':') && before_a->joint();
  // `{ N + 1 }`, against `(a, b)` and `[u8; 4]`.
  if (a.is_open() || b.is_close()) {
    return a.is_open(Delimiter::Brace) || (b.is_close() && b.delimiter == Delimiter::Brace);
  }
  if (a.kind == TokenKind::Punct && a.joint()) return false;
  if (b.is_punct(',') || b.is_punct(';')) return false;
  if (b.is_punct(':')) {
    // `a::b`, `Vec<T>::new`, `<T as Tr>::X` against `x: u8` and `-> ::core::X`.
    if (!b.joint()) return false;
    return !(a.is_ident() || a.is_punct('>') || a.is_close());
  }
  if (a_ends_path_sep || a.is_punct('&') || a.is_punct('*') || a.is_punct('?')) return false;
  if (a.is_punct('<') || b.is_punct('>')) return false;
  if (b.is_punct('<')) return !a.is_ident();
  if (b.is_open(Delimiter::Paren)) {
    // `get<T>(x)`, `Fn(u8)`, against `-> (u8, u8)` and `impl (Tr)`.
    const bool arrow = before_a != nullptr && before_a->is_punct('-') && before_a->joint();
    if (a.is_punct('>')) return arrow;
    return !a.is_ident() || is_keyword_before_paren(a);
  }
  return true;
}

// The signature's tokens as text, without the arguments' attributes and invisible groups.
String signature_text(const Tree& t, NodeId sig) {
  // By address: the tree stands unchanged while the text is made.
  PodArray<const Token*> tokens;
  for (const Child& c : t.children(sig)) {
    if (c.role == Role::Inputs && c.is_node()) {
      for (const Child& part : t.children(c.ref)) {
        if (part.role != Role::Attrs) syntax::print(t, part, tokens);
      }
    } else {
      syntax::print(t, c, tokens);
    }
  }
  String text;
  const Token* before = nullptr;
  const Token* last = nullptr;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    const Token& token = *tokens[i];
    if ((token.is_open() || token.is_close()) && token.delimiter == Delimiter::None) continue;
    if (last != nullptr && space_between(before, *last, token)) text += ' ';
    if (token.is_open() || token.is_close()) {
      static constexpr char kOpen[] = {'(', '{', '[', ' '};
      static constexpr char kClose[] = {')', '}', ']', ' '};
      text += (token.is_open() ? kOpen : kClose)[static_cast<int>(token.delimiter)];
    } else if (token.kind != TokenKind::Literal) {
      // Only a literal holds a line break.
      text += token.text.view();
    } else {
      for (char ch : token.text.view()) text += (ch == '\n' || ch == '\r') ? ' ' : ch;
    }
    before = last;
    last = &token;
  }
  return text;
}

// `text` as a Markdown code span: fenced by one more backtick than its longest run of them.
String code_span(const String& text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char ch : text.view()) {
    run = ch == '`' ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  String fence;
  for (std::size_t i = 0; i <= longest; ++i) fence += '`';
  const bool pad = longest > 0;
  String out = fence;
  if (pad) out += ' ';
  out += text.view();
  if (pad) out += ' ';
  out += fence.view();
  return out;
}

// The identifier `word` at the top level of a `doc(...)` attribute's arguments.
bool doc_list_has(const Tree& t, NodeId meta, Str word) {
  for (const Child& c : t.children(meta)) {
    if (c.role != Role::Args || !c.is_tree() || !t.token(c.ref).is_open(Delimiter::Paren)) continue;
    if (!t.is_input_token(c.ref)) continue;
    const TokenBuffer& in = t.input();
    for (std::uint32_t i = c.ref + 1; i < in.match(c.ref); ++i) {
      if (in[i].is_open()) {
        i = in.match(i);
      } else if (in[i].is_ident(word)) {
        return true;
      }
    }
  }
  return false;
}

struct DocAttrs {
  bool hidden = false;
  bool written = false;  // `#[doc = "..."]`, a doc comment
};

DocAttrs doc_attrs(const Tree& t, NodeId method) {
  DocAttrs found;
  for (const Child& c : t.children(method)) {
    if (c.role != Role::Attrs || !c.is_node()) continue;
    const Optional<NodeId> path = syntax::AttributeView(t, c.ref).path();
    if (!path || !syntax::PathView(t, *path).is_ident("doc")) continue;
    const NodeId meta = t.required_node(c.ref, Role::Meta);
    const Optional<Child> args = t.find(meta, Role::Args);
    if (args && !args->is_node() && t.token(args->ref).is_punct('=')) {
      found.written = true;
    } else if (doc_list_has(t, meta, "hidden")) {
      found.hidden = true;
    }
  }
  return found;
}

}  // namespace

Optional<NodeId> written_signature_note(Tree& t, NodeId method, bool in_impl, bool maybe_send) {
  const DocAttrs docs = doc_attrs(t, method);
  // An impl method without docs of its own shows the trait method's, note included; a note
  // of its own would take their place.
  if (docs.hidden || (in_impl && !docs.written)) return nullopt;
  String note("\n\nThis method is written ");
  note += code_span(signature_text(t, syntax::FnItemView(t, method).sig())).view();
  note += maybe_send ? "; its future is not `Send`." : "; its future is `Send`.";

  const Span span = Span::call_site();
  syntax::Quote q(t, span, Role::Args);
  q.text("(doc, doc =").token(t.add_token(make_string_literal(note.view(), span))).text(")");
  return detail::outer_attribute(t, "cfg_attr", q.take());
}

}  // namespace plovis::expand
