// The parser's state for one parse: the tree being built, its builder, the first error, and
// the stack guard. Parse functions take the parser and a cursor, consume what they parsed, push
// it onto the builder as children with the role the caller gives, and return true; or they
// record the error (only the first one is kept) and return false. A function named `parse_X`
// fails when no X is there. Callers that speculate take `save()` first and `restore()` it when
// the attempt failed, which drops what it pushed and the error it recorded.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/parse/cursor.h"
#include "syntax/tree.h"
#include "util/optional.h"
#include "util/result.h"

namespace plovis::syntax {

// Deeper syntax than this is rejected with an error instead of risking the compiler's stack.
inline constexpr int kMaxNesting = 128;
// The stack one parse may use, measured rather than inferred from the nesting depth, because
// frame sizes differ between compilers and optimisation levels.
inline constexpr std::uintptr_t kMaxStackBytes = std::uintptr_t{2} << 20;

class Parser {
 public:
  explicit Parser(Tree& tree) : tree_(tree), b(tree) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  Tree& tree() { return tree_; }
  const Tree& tree() const { return tree_; }

  // Records `error` unless one is recorded already; always false, for `return p.fail(...)`.
  bool fail(SyntaxError error) {
    if (!error_) error_ = std::move(error);
    return false;
  }
  // Records `error` in place of any recorded one: a caller that reports its own message for
  // what failed below it.
  bool fail_instead(SyntaxError error) {
    error_ = std::move(error);
    return false;
  }
  bool failed() const { return error_.has_value(); }
  const Optional<SyntaxError>& error() const { return error_; }

  struct Saved {
    Builder::Checkpoint checkpoint;
    bool had_error;
  };
  Saved save() const { return {b.start(), error_.has_value()}; }
  void restore(Saved saved) {
    b.rollback(saved.checkpoint);
    if (!saved.had_error) error_.reset();
  }

  // Token helpers: each pushes the token(s) it consumed with `role`.
  bool eat_punct(Cursor& c, char ch, Role role) {
    if (Optional<TokenId> t = c.eat_punct(ch)) {
      b.token(*t, role);
      return true;
    }
    return false;
  }
  bool eat_keyword(Cursor& c, std::string_view text, Role role) {
    if (Optional<TokenId> t = c.eat_keyword(text)) {
      b.token(*t, role);
      return true;
    }
    return false;
  }
  // An operator of several characters, every token with `role`.
  bool eat_op(Cursor& c, std::string_view op, Role role);
  bool expect_punct(Cursor& c, char ch, Role role);
  bool expect_keyword(Cursor& c, std::string_view text, Role role);
  bool expect_op(Cursor& c, std::string_view op, Role role);
  // An identifier that is not a reserved keyword (raw identifiers are fine).
  bool expect_ident(Cursor& c, Role role);
  // An identifier, keywords allowed.
  bool expect_any_ident(Cursor& c, Role role);
  bool expect_literal(Cursor& c, Role role);
  // The next token, whatever it is (precondition: a leaf).
  void take(Cursor& c, Role role) { b.token(c.next(), role); }
  // One whole token tree, as one child.
  void take_tree(Cursor& c, Role role) { b.tree(c.take_tree(), role); }
  // Every token tree left at this level, each one child.
  void take_rest(Cursor& c, Role role) {
    while (!c.at_end()) take_tree(c, role);
  }
  // A delimited group: pushes its Open with `open_role` and returns the group, whose Close the
  // caller pushes with `close` once the contents are parsed.
  Optional<Cursor::Group> expect_group(Cursor& c, Delimiter d, Role open_role);

  // Checks that `c` has nothing left.
  bool expect_end(const Cursor& c) {
    if (Optional<SyntaxError> e = c.unexpected_rest()) return fail(std::move(*e));
    return true;
  }

  SyntaxError nesting_error(const Cursor& c) const;

  // Nesting, counted by the guards below.
  int depth = 0;
  std::uintptr_t stack_base = reinterpret_cast<std::uintptr_t>(this);

 private:
  Tree& tree_;

 public:
  Builder b;

 private:
  Optional<SyntaxError> error_;
};

// Counts one level of nesting for as long as it lives. Guards live on the stack (PLOVIS_NEST),
// so a guard's own address tells how deep the stack is.
class NestingGuard {
 public:
  explicit NestingGuard(Parser& p) : p_(p) {
    const auto here = reinterpret_cast<std::uintptr_t>(this);
    std::uintptr_t used = distance(p_.stack_base, here);
    // A parser made elsewhere than on this stack tells nothing; measure from here on.
    if (used > 16 * kMaxStackBytes) {
      p_.stack_base = here;
      used = 0;
    }
    ++p_.depth;
    too_deep_ = p_.depth > kMaxNesting || used > kMaxStackBytes;
  }
  ~NestingGuard() { --p_.depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return too_deep_; }

 private:
  static std::uintptr_t distance(std::uintptr_t a, std::uintptr_t b) { return a > b ? a - b : b - a; }
  Parser& p_;
  bool too_deep_ = false;
};

// Put at the top of every parse function that can recurse.
#define PLOVIS_NEST(parser, cursor)                                    \
  ::plovis::syntax::NestingGuard plovis_nesting_guard_(parser);        \
  if (plovis_nesting_guard_.too_deep()) return (parser).fail((parser).nesting_error(cursor))

}  // namespace plovis::syntax
