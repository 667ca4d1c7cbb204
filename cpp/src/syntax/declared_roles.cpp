// The roles each node kind declares in node_kinds.def, and the check of a new node's children
// against them. Only builds that check the tree compile it in (PLOVIS_CHECK_ROLES): the macro
// the compiler loads pays for neither the table nor the check.
#include "syntax/tree.h"

#ifdef PLOVIS_CHECK_ROLES

#include <cstddef>
#include <cstdint>

#include "util/fault.h"

namespace plovis::syntax {
namespace {

constexpr std::size_t kRoleCount = static_cast<std::size_t>(Role::Count);

struct RoleSet {
  std::uint64_t words[(kRoleCount + 63) / 64] = {};

  constexpr void add(Role role) {
    const auto i = static_cast<std::size_t>(role);
    words[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  constexpr bool has(Role role) const {
    const auto i = static_cast<std::size_t>(role);
    return i < kRoleCount && (words[i / 64] >> (i % 64) & 1) != 0;
  }
};

// node_kinds.def names roles bare: `(Amp, Lifetime, MutToken, Elem)`.
namespace role_names {
#define PLOVIS_ROLE(Name) constexpr Role Name = Role::Name;
#include "syntax/roles.def"
#undef PLOVIS_ROLE

template <class... Roles>
constexpr RoleSet of(Roles... roles) {
  RoleSet set;
  (set.add(roles), ...);
  return set;
}

constexpr RoleSet kDeclared[] = {
#define PLOVIS_NODE(Family, Type, roles) of roles,
#include "syntax/node_kinds.def"
};
}  // namespace role_names

static_assert(sizeof(role_names::kDeclared) / sizeof(RoleSet) == static_cast<std::size_t>(Kind::Count),
              "one role set per node kind");

}  // namespace

void check_declared_roles(Kind kind, const Child* first, std::uint32_t count) {
  const auto k = static_cast<std::size_t>(kind);
  if (k >= static_cast<std::size_t>(Kind::Count)) throw Fault("syntax tree: a node of no kind");
  const RoleSet& declared = role_names::kDeclared[k];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!declared.has(first[i].role)) {
      throw Fault("syntax tree: ", kind_name(kind), " declares no child in the role ",
                  role_name(first[i].role));
    }
  }
}

}  // namespace plovis::syntax

#endif  // PLOVIS_CHECK_ROLES
