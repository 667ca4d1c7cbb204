#include "syntax/dump.h"

namespace plovis::syntax {
namespace {

#define PLOVIS_NODE(Family, Type, hook) \
  constexpr const char* kind_name(const Type*) { return #Type; }
#define PLOVIS_FAMILY(Type, hook)
#include "syntax/node_kinds.def"

template <typename T>
struct IsFamily {
  template <typename U>
  static std::true_type test(decltype(U::kIsFamily)*);
  template <typename U>
  static std::false_type test(...);
  static constexpr bool value = decltype(test<T>(nullptr))::value;
};

struct DumpChild {
  std::string& out;
  int depth;

  void line(const std::string& text) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += text;
    out += '\n';
  }
  void operator()(const Token& t) { line(token_text(t)); }
  void operator()(const TokenStream& ts) {
    for (const Token& t : ts.tokens) line(token_text(t));
  }
  void operator()(const Operator& op) { Operator::each_field(op, *this); }
  template <std::size_t N>
  void operator()(const std::array<Token, N>& tokens) {
    for (const Token& t : tokens) line(token_text(t));
  }
  template <typename T>
  void operator()(const plovis::Optional<T>& o) {
    if (o) (*this)(*o);
  }
  template <typename T>
  void operator()(const std::vector<T>& items) {
    for (const T& item : items) (*this)(item);
  }
  template <typename T>
  void operator()(const Box<T>& b) {
    if (!b.empty()) (*this)(*b);
  }
  template <typename T, typename P>
  void operator()(const Punctuated<T, P>& list) {
    Punctuated<T, P>::each_field(list, *this);
  }
  template <typename T>
  auto operator()(const T& node) -> decltype(T::each_field(node, *this)) {
    if constexpr (IsFamily<T>::value) {
      T::each_field(node, *this);
    } else {
      line(kind_name(&node));
      DumpChild inner{out, depth + 1};
      T::each_field(node, inner);
    }
  }
};

}  // namespace

std::string span_text(Span span) {
  auto one = [](std::uint32_t h) -> std::string {
    if (h == kCallSiteHandle) return "call_site";
    if (h == kMixedSiteHandle) return "mixed_site";
    return std::to_string(h);
  };
  if (span.location == span.resolution) return "@" + one(span.location);
  return "@" + one(span.location) + "/" + one(span.resolution);
}

std::string token_text(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      return "Ident \"" + t.text + "\" " + span_text(t.span);
    case TokenKind::Punct:
      return "Punct \"" + t.text + "\" " + span_text(t.span) + (t.joint() ? " joint" : "");
    case TokenKind::Literal:
      return "Literal " + t.text + " " + span_text(t.span);
    case TokenKind::Open:
    case TokenKind::Close: {
      char c = t.kind == TokenKind::Open ? delimiter_open_char(t.delimiter)
                                         : delimiter_close_char(t.delimiter);
      std::string d = c != 0 ? std::string(1, c) : std::string(t.kind == TokenKind::Open ? "«" : "»");
      return std::string(t.kind == TokenKind::Open ? "Open " : "Close ") + d + " " +
             span_text(t.span);
    }
  }
  return "?";
}

#define PLOVIS_NODE(Family, Type, hook) \
  std::string dump(const Type& node) {  \
    std::string out;                    \
    DumpChild{out, 0}(node);            \
    return out;                         \
  }
#define PLOVIS_FAMILY(Type, hook) PLOVIS_NODE(None, Type, hook)
#include "syntax/node_kinds.def"

const std::vector<const char*>& node_kind_names() {
  static const std::vector<const char*> names = {
#define PLOVIS_NODE(Family, Type, hook) #Type,
#include "syntax/node_kinds.def"
  };
  return names;
}

}  // namespace plovis::syntax
