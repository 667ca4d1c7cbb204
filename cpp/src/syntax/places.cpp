/*
 * Looks for the identifier `fn` among a macro call's Tokens children.
 */
#include "syntax/places.h"

#include "syntax/walk.h"

namespace plovis::syntax {

bool macro_body_defines_fn(const Tree& tree, NodeId macro_call) {
  return has_ident_in(tree, macro_call, Role::Tokens, "fn");
}

}  // namespace plovis::syntax
