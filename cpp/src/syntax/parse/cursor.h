// A parse cursor: one index into a TokenBuffer, bounded by the end of the group it walks. A
// copy of a cursor is a speculative parse: advance the copy, and `commit` it once it worked.
// Every parse function takes a `Cursor&`, consumes what it parsed and returns the node or the
// first error (Result). Errors are placed at the token the cursor stands on (a group's opening
// delimiter), or at the end of input at the cursor's scope span: the call site for a whole
// stream, the closing delimiter inside a group.
#pragma once

#include <cstddef>
#include <cstdint>
#include "util/optional.h"
#include <string>
#include <string_view>
#include <vector>

#include "syntax/fields.h"
#include "token/token_buffer.h"
#include "util/result.h"
#include "util/stack_budget.h"

namespace plovis::syntax {

// The stack a parse may use when its caller gives no budget, measured from the ParseState:
// what an ordinary thread (the compiler runs macros on threads of several MiB) can spare.
inline constexpr std::size_t kDefaultStackBytes = std::size_t{2} << 20;

// The parser's share of the stack a call of the attribute may use. What runs after the parse
// over the tree it built (the expander's walks, the printer, copies and the destruction of the
// tree) recurses once per level the parser accepted, from about the same place on the stack,
// and keeps the other half for itself. Stack per level, parser / the hungriest later pass,
// measured with g++ 12 on every recursive form: at -O0 from 2,640 / 496 (parentheses) and
// 336 / 496 (prefix operators, the closest) to 26,656 / 912 (nested functions); at -O1 at
// least 10 to 1; with AddressSanitizer at -O2 at least 9 to 1. Half leaves a third more
// than the closest case needs.
inline constexpr std::size_t kParseShareNumerator = 1;
inline constexpr std::size_t kParseShareDenominator = 2;

// A chain that the parser reads in a loop but that nests in the tree (the `else if` chain,
// casts) costs the parser no stack per link, but the passes after it recurse once per link:
// up to 704 bytes per `else if` and 496 per cast at -O0, 640 with AddressSanitizer. Each link
// is charged as this many bytes of parser stack, which under the share above leaves the later
// passes 2,048 per link.
inline constexpr std::size_t kChainLinkBytes = 1024;

// Shared by a cursor and its copies for one parse.
struct ParseState {
  // kDefaultStackBytes for the whole call, measured from this state, which a parse makes as a
  // local where it starts.
  ParseState() noexcept : ParseState(StackBudget(this, kDefaultStackBytes)) {}
  // The parser's share of the stack of the call `call` describes.
  explicit ParseState(StackBudget call) noexcept
      : stack(call.share(kParseShareNumerator, kParseShareDenominator)) {}

  StackBudget stack;
  // Bytes charged for the links of the chains being read (kChainLinkBytes each).
  std::size_t chain_bytes = 0;
};

class NestingGuard;

class Cursor {
 public:
  // Walks the whole buffer.
  Cursor(const TokenBuffer& buffer, ParseState& state, Span scope = Span::call_site());

  bool at_end() const { return pos_ >= end_; }
  std::uint32_t position() const { return pos_; }
  ParseState& state() const { return *state_; }
  Span scope() const { return scope_; }

  // The first token of the n-th token tree ahead (a group counts as one tree), or null. The
  // parser asks mostly of the next token, so that case is inline.
  const Token* peek(std::uint32_t n = 0) const {
    if (n != 0) return peek_ahead(n);
    return pos_ < end_ ? &(*buf_)[pos_] : nullptr;
  }
  bool peek_punct(char c, std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_punct(c);
  }
  // An identifier with exactly this text, keyword or not.
  bool peek_keyword(std::string_view text, std::uint32_t n = 0) const {
    const Token* t = peek(n);
    return t != nullptr && t->is_ident(text);
  }
  // The same, seen through invisible groups at the head (a `$v:vis` fragment, possibly
  // empty, in front of `trait`), as a lookahead sees macro fragments.
  bool peek_keyword_in_group(std::string_view text) const;
  bool peek_ident(std::uint32_t n = 0) const;
  bool peek_literal(std::uint32_t n = 0) const;
  bool peek_open(Delimiter d, std::uint32_t n = 0) const;
  bool peek_invisible(std::uint32_t n = 0) const { return peek_open(Delimiter::None, n); }
  // A multi-character operator at the head: its characters as consecutive punctuation tokens,
  // each but the last joint (`::`, `->`, `=>`, `..=`, `...`, `<<=`).
  bool peek_op(std::string_view op) const;
  // `'a`: a joint `'` followed by an identifier.
  bool peek_lifetime(std::uint32_t n = 0) const;

  // Consumes one leaf token (precondition: not at the end and not at a group).
  Token next();
  plovis::Optional<Token> eat_punct(char c);
  plovis::Optional<Token> eat_keyword(std::string_view text);
  plovis::Optional<Token2> eat_op2(std::string_view op);
  plovis::Optional<Token3> eat_op3(std::string_view op);
  Result<Token> expect_punct(char c);
  Result<Token> expect_keyword(std::string_view text);
  Result<Token2> expect_op2(std::string_view op);
  Result<Token3> expect_op3(std::string_view op);
  // An identifier that is not a reserved keyword (raw identifiers are fine).
  Result<Token> expect_ident();
  // An identifier, keywords allowed.
  Result<Token> expect_any_ident();
  Result<Token> expect_literal();

  // A delimited group: its delimiters and a cursor over its contents. The outer cursor moves
  // past the whole group.
  struct Group;
  Result<Group> expect_group(Delimiter d);
  plovis::Optional<Group> eat_group(Delimiter d);

  // Consumes one whole token tree (a leaf, or a group with its contents) into `out`.
  void take_tree(std::vector<Token>& out);
  // Consumes everything left at this level.
  TokenStream take_rest();

  // Speculation: `Cursor fork = c; ... c.commit(fork);`
  void commit(const Cursor& fork) { pos_ = fork.pos_; }

  // "expected <what>" at the current token, or "unexpected end of input, expected <what>" at
  // the scope span.
  SyntaxError expected(std::string_view what) const;
  // A message at the current token, or at the scope span at the end.
  SyntaxError error(std::string message) const;
  // Fails with "unexpected token" at the first token left over.
  Status expect_end() const;
  SyntaxError nesting_error() const;
  Span current_span() const;

 private:
  Cursor(const TokenBuffer* buffer, ParseState* state, std::uint32_t pos, std::uint32_t end,
         Span scope)
      : buf_(buffer), state_(state), pos_(pos), end_(end), scope_(scope) {}
  std::uint32_t tree_end(std::uint32_t at) const;
  const Token* peek_ahead(std::uint32_t n) const;

  const TokenBuffer* buf_;
  ParseState* state_;
  std::uint32_t pos_;
  std::uint32_t end_;
  Span scope_;
};

struct Cursor::Group {
  Token open;
  Cursor inner;
  Token close;
};

// Checks, where a parse function that can recurse starts, that the stack it stands on and
// the chains it is inside of leave it within the parse's budget. Guards live on the stack
// (PLOVIS_NEST), so a guard's own address tells how deep the stack is.
class NestingGuard {
 public:
  explicit NestingGuard(ParseState& state) {
    // A state made elsewhere than on this stack tells nothing; measure from here on.
    if (state.stack.used(this) / 16 > state.stack.bytes()) state.stack = state.stack.rebased(this);
    too_deep_ = state.stack.exhausted(this, state.chain_bytes);
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return too_deep_; }

 private:
  bool too_deep_ = false;
};

// Put at the top of every parse function that can recurse.
#define PLOVIS_NEST(cursor)                                         \
  ::plovis::syntax::NestingGuard plovis_nesting_guard_((cursor).state()); \
  if (plovis_nesting_guard_.too_deep()) return (cursor).nesting_error()

// A one-token lookahead that remembers what it was asked for and did not find, so that its
// error lists every alternative: "expected one of: `unsafe`, `pub`, `trait`, `impl`".
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cursor) : cursor_(cursor) {}
  bool peek_keyword(std::string_view text);
  bool peek_punct(char c);
  // Records `display` (shown in backquotes) when `found` is false; returns `found`.
  bool peek(bool found, std::string_view display);
  SyntaxError error() const;

 private:
  const Cursor& cursor_;
  std::vector<std::string> expected_;
};

// Strict and reserved keywords of Rust 2018 and later, which cannot be plain identifiers.
bool is_reserved_keyword(std::string_view text);

}  // namespace plovis::syntax
