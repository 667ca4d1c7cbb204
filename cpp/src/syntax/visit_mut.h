// The mutable walk: one virtual hook per node kind and per family. A visitor overrides the
// hooks it cares about and calls `walk(*this, node)` from a hook to go on into the children,
// or does not, to prune. Every default hook walks the children in source order, each through
// its own hook. Tokens reach `visit_token`; raw token streams (macro input, attribute
// arguments) reach `visit_token_stream` and are not walked into.
#pragma once

#include "syntax/syntax.h"

namespace plovis::syntax {

class VisitMut {
 public:
  virtual ~VisitMut() = default;
#define PLOVIS_NODE(Family, Type, hook) virtual void visit_##hook(Type& node);
#define PLOVIS_FAMILY(Type, hook) virtual void visit_##hook(Type& node);
#include "syntax/node_kinds.def"
  virtual void visit_token(Token& /*token*/) {}
  virtual void visit_token_stream(TokenStream& /*tokens*/) {}
};

// Visits the children of `node` in source order; a family visits the alternative it holds.
#define PLOVIS_NODE(Family, Type, hook) void walk(VisitMut& v, Type& node);
#define PLOVIS_FAMILY(Type, hook) void walk(VisitMut& v, Type& node);
#include "syntax/node_kinds.def"

}  // namespace plovis::syntax
