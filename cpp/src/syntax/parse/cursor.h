// A parse cursor: one index into a TokenBuffer, bounded by the end of the group it walks. A
// copy of a cursor is a speculative parse: advance the copy, and `commit` it once it worked.
// Every parse function takes a `Cursor&`, consumes what it parsed and returns the node or the
// first error (Result). Errors are placed at the token the cursor stands on (a group's opening
// delimiter), or at the end of input at the cursor's scope span: the call site for a whole
// stream, the closing delimiter inside a group.
#pragma once

#include <cstdint>
#include "util/optional.h"
#include <string>
#include <string_view>
#include <vector>

#include "syntax/fields.h"
#include "token/token_buffer.h"
#include "util/result.h"

namespace plovis::syntax {

// Deeper syntax than this is rejected with an error instead of risking the compiler's stack.
inline constexpr int kMaxNesting = 128;
// The stack one parse may use, measured rather than inferred from the nesting depth, because
// frame sizes differ between compilers and optimisation levels. The compiler runs macros on a
// thread with several MiB of stack.
inline constexpr std::uintptr_t kMaxStackBytes = std::uintptr_t{2} << 20;

// Shared by a cursor and its copies for one parse.
// Made as a local where a parse starts, so its own address marks the bottom of that parse's
// stack.
struct ParseState {
  int depth = 0;
  std::uintptr_t stack_base = reinterpret_cast<std::uintptr_t>(this);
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

// Counts one level of nesting for as long as it lives.
// Guards live on the stack (PLOVIS_NEST), so a guard's own address tells how deep the stack is.
class NestingGuard {
 public:
  explicit NestingGuard(ParseState& state) : state_(state) {
    const auto here = reinterpret_cast<std::uintptr_t>(this);
    std::uintptr_t used = distance(state_.stack_base, here);
    // A state made elsewhere than on this stack tells nothing; measure from here on.
    if (used > 16 * kMaxStackBytes) {
      state_.stack_base = here;
      used = 0;
    }
    ++state_.depth;
    too_deep_ = state_.depth > kMaxNesting || used > kMaxStackBytes;
  }
  ~NestingGuard() { --state_.depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return too_deep_; }

 private:
  static std::uintptr_t distance(std::uintptr_t a, std::uintptr_t b) { return a > b ? a - b : b - a; }
  ParseState& state_;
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
