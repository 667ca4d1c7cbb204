// The default hooks and walks, instantiated once here for every node kind.
#include "syntax/visit_mut.h"

namespace plovis::syntax {
namespace {

#define PLOVIS_NODE(Family, Type, hook) \
  inline void dispatch(VisitMut& v, Type& node) { v.visit_##hook(node); }
#define PLOVIS_FAMILY(Type, hook) \
  inline void dispatch(VisitMut& v, Type& node) { v.visit_##hook(node); }
#include "syntax/node_kinds.def"

// Handed to each_field, which calls it with a node's fields. The field's type picks the overload:
// tokens and nodes end at a hook, while containers only unwrap themselves and call back in, so
// nested ones such as an optional box of a node need no code of their own.
struct WalkChild {
  VisitMut& v;

  void operator()(Token& t) { v.visit_token(t); }
  void operator()(TokenStream& t) { v.visit_token_stream(t); }
  void operator()(Operator& op) {
    Operator::each_field(op, *this);
  }
  template <std::size_t N>
  void operator()(std::array<Token, N>& tokens) {
    for (Token& t : tokens) v.visit_token(t);
  }
  template <typename T>
  void operator()(plovis::Optional<T>& o) {
    if (o) (*this)(*o);
  }
  template <typename T>
  void operator()(std::vector<T>& items) {
    for (T& item : items) (*this)(item);
  }
  template <typename T>
  void operator()(Box<T>& b) {
    if (!b.empty()) (*this)(*b);
  }
  template <typename T, typename P>
  void operator()(Punctuated<T, P>& list) {
    Punctuated<T, P>::each_field(list, *this);
  }
  // The trailing decltype drops this overload for types without a dispatch, so a field type that
  // nothing here handles fails to compile instead of being skipped.
  template <typename T>
  auto operator()(T& node) -> decltype(dispatch(v, node)) {
    dispatch(v, node);
  }
};

}  // namespace

// Children are reached through virtual hooks, so an override also takes effect deep below nodes
// that use the default hooks.
#define PLOVIS_NODE(Family, Type, hook)                           \
  void walk(VisitMut& v, Type& node) { Type::each_field(node, WalkChild{v}); } \
  void VisitMut::visit_##hook(Type& node) { walk(*this, node); }
#define PLOVIS_FAMILY(Type, hook)                                 \
  void walk(VisitMut& v, Type& node) { Type::each_field(node, WalkChild{v}); } \
  void VisitMut::visit_##hook(Type& node) { walk(*this, node); }
#include "syntax/node_kinds.def"

}  // namespace plovis::syntax
