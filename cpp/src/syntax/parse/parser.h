// The parser's state for one parse: the tree being built, its builder, the first error, and
// the stack guard. Parse functions take the parser and a cursor, consume what they parsed, push
// it onto the builder as children with the role the caller gives, and return true; or they
// record the error (only the first one is kept) and return false. A function named `parse_X`
// fails when no X is there. Callers that speculate take `save()` first and `restore()` it when
// the attempt failed, which drops what it pushed and the error it recorded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/parse/cursor.h"
#include "syntax/tree.h"
#include "util/optional.h"
#include "util/result.h"
#include "util/stack_budget.h"
#include "util/str.h"

namespace plovis::syntax {

// The stack a parse may use when its caller gives no budget, measured from the Parser: what an
// ordinary thread (the compiler runs macros on threads of several MiB) can spare.
inline constexpr std::size_t kDefaultStackBytes = std::size_t{2} << 20;

// The parser's share of the stack a call of the attribute may use. What runs after the parse
// over the tree it built (the expander's walks, the printer) recurses once per level the parser
// accepted, from about the same place on the stack, and keeps the other half for itself.
inline constexpr std::size_t kParseShareNumerator = 1;
inline constexpr std::size_t kParseShareDenominator = 2;

// The least stack a level of nesting counts for, however little the parser's own frames take:
// the passes after it may need more per level than the parser does. Measured with g++ 12 and
// clang 14 over every recursive form, bytes per level, parser / the hungriest later pass: at
// -O0 400 / 1,024 for generic arguments in a signature, at -O1 95 / 704 for the same and
// 101 / 188 for prefix operators, with AddressSanitizer at -O2 704 / 2,176; everything else
// takes the parser more than the passes after it. Under the share above a level leaves the
// later passes at least twice this, 3 KiB.
inline constexpr std::size_t kLevelBytes = 1536;

// A chain that the parser reads in a loop but that nests in the tree (the `else if` chain,
// casts) costs the parser no stack per link, but the passes after it recurse once per link
// (at most 832 bytes a link measured as above). Each link is charged as this many bytes of
// parser stack.
inline constexpr std::size_t kChainLinkBytes = kLevelBytes;

class Parser {
 public:
  // kDefaultStackBytes for the whole call, measured from this parser, which a parse makes as a
  // local where it starts.
  explicit Parser(Tree& tree) : Parser(tree, StackBudget(this, kDefaultStackBytes)) {}
  // The parser's share of the stack of the call `call` describes.
  Parser(Tree& tree, StackBudget call)
      : stack(call.share(kParseShareNumerator, kParseShareDenominator)), tree_(tree), b(tree) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  Tree& tree() { return tree_; }
  const Tree& tree() const { return tree_; }

  // Records `error` unless one is recorded already; always false, for `return p.fail(...)`.
  bool fail(SyntaxError error) {
    if (!error_) error_ = std::move(error);
    return false;
  }
  // `fail(c.expected(what))`, out of line: the message and its error are made in one place
  // rather than at each of the parser's many call sites.
  bool fail_expected(const Cursor& c, Str what);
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
  bool eat_keyword(Cursor& c, Str text, Role role) {
    if (Optional<TokenId> t = c.eat_keyword(text)) {
      b.token(*t, role);
      return true;
    }
    return false;
  }
  // An operator of several characters, every token with `role`.
  bool eat_op(Cursor& c, Str op, Role role);
  bool expect_punct(Cursor& c, char ch, Role role);
  bool expect_keyword(Cursor& c, Str text, Role role);
  bool expect_op(Cursor& c, Str op, Role role);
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

  // Whether a frame at `here` takes the parse past its budget: the stack used, or kLevelBytes
  // for each level if that is more, and the chains charged.
  bool out_of_stack(const void* here) const {
    const std::size_t used = stack.used(here);
    const std::size_t floor = levels * kLevelBytes;
    return stack.exhausted(here, chain_bytes + (floor > used ? floor - used : 0));
  }

  StackBudget stack;
  // Bytes charged for the links of the chains being read (kChainLinkBytes each).
  std::size_t chain_bytes = 0;
  // Nesting guards alive: levels of the tree being built.
  std::size_t levels = 0;

 private:
  Tree& tree_;

 public:
  Builder b;

 private:
  Optional<SyntaxError> error_;
};

// Checks, where a parse function that can recurse starts, that the stack it stands on (at
// least kLevelBytes a level) and the chains it is inside of leave it within the parse's budget.
// Guards live on the stack (PLOVIS_NEST), so a guard's own address tells how deep the stack is.
class NestingGuard {
 public:
  explicit NestingGuard(Parser& p) : p_(p) {
    // A parser made elsewhere than on this stack tells nothing; measure from here on.
    if (p.stack.used(this) / 16 > p.stack.bytes()) p.stack = p.stack.rebased(this);
    ++p.levels;
    too_deep_ = p.out_of_stack(this);
  }
  ~NestingGuard() { --p_.levels; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return too_deep_; }

 private:
  Parser& p_;
  bool too_deep_ = false;
};

// Charges the links of a chain that the parser reads in a loop but that nests in the tree (the
// `else if` chain, casts) against the parse's stack, for as long as it lives.
class ChainCharge {
 public:
  explicit ChainCharge(Parser& p) : p_(p) {}
  ~ChainCharge() { p_.chain_bytes -= added_; }
  ChainCharge(const ChainCharge&) = delete;
  ChainCharge& operator=(const ChainCharge&) = delete;
  // Charges a link; false when that is past the budget.
  bool add() {
    p_.chain_bytes += kChainLinkBytes;
    added_ += kChainLinkBytes;
    return !p_.out_of_stack(this);
  }

 private:
  Parser& p_;
  std::size_t added_ = 0;
};

// Put at the top of every parse function that can recurse.
#define PLOVIS_NEST(parser, cursor)                                    \
  ::plovis::syntax::NestingGuard plovis_nesting_guard_(parser);        \
  if (plovis_nesting_guard_.too_deep()) return (parser).fail((parser).nesting_error(cursor))

}  // namespace plovis::syntax
