#include "syntax/print.h"

namespace plovis::syntax {
namespace {

struct PrintChild {
  std::vector<Token>& out;

  void operator()(const Token& t) { out.push_back(t); }
  void operator()(const TokenStream& t) { out.insert(out.end(), t.tokens.begin(), t.tokens.end()); }
  void operator()(const Operator& op) { Operator::each_field(op, *this); }
  template <std::size_t N>
  void operator()(const std::array<Token, N>& tokens) {
    out.insert(out.end(), tokens.begin(), tokens.end());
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
  auto operator()(const T& node) -> decltype(print(node, out)) {
    print(node, out);
  }
};

}  // namespace

#define PLOVIS_NODE(Family, Type, hook) \
  void print(const Type& node, std::vector<Token>& out) { Type::each_field(node, PrintChild{out}); }
#define PLOVIS_FAMILY(Type, hook) \
  void print(const Type& node, std::vector<Token>& out) { Type::each_field(node, PrintChild{out}); }
#include "syntax/node_kinds.def"

}  // namespace plovis::syntax
