// Naming the elided lifetimes of a method's arguments, and capturing `'plovis` in the
// `impl Trait` types of its arguments.
#pragma once

#include <cstddef>

#include "syntax/tree.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::lifetime {

// Names every elided or `'_` lifetime of the walked argument types `'life0`, `'life1`, ... in
// place, and records the Lifetime nodes of the named lifetimes it meets. A name already
// declared where the method is (see `take`) is skipped: `'life1` follows a written `'life0`.
class CollectLifetimes {
 public:
  explicit CollectLifetimes(syntax::Tree& tree) : tree_(tree) {}

  Vec<syntax::NodeId> elided_lifetimes;
  Vec<syntax::NodeId> explicit_lifetimes;

  // Records a declared lifetime name (without the apostrophe); only `life<N>` names matter.
  void take(Str name);

  void visit_receiver(syntax::NodeId receiver);
  void visit_type(syntax::NodeId ty);

 private:
  syntax::NodeId next_lifetime(Span span);
  void visit_lifetime_slot(syntax::NodeId parent, std::uint32_t index);
  void visit_opt_lifetime(syntax::NodeId parent);

  syntax::Tree& tree_;
  // The N of every declared `'life<N>`, and the next N to try.
  Vec<std::size_t> taken_;
  std::size_t next_ = 0;
};

// Adds `'plovis` as the first bound of every `impl Trait` in the type, parenthesizing it first
// where it stands behind `&`, a raw pointer or a function pointer's `->`. Edits in place.
void add_lifetime_to_impl_trait(syntax::Tree& tree, syntax::NodeId ty);

}  // namespace plovis::lifetime
