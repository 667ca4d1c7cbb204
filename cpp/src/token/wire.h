// The byte format between the Rust shim and the core. The shim flattens the compiler's token
// streams into it; the core answers in it. Both directions are little more than a tag byte per
// token, because spans and input indices are implicit in the order of the records.
//
// Shim to core: the argument stream, then the item stream.
//   message := stream stream
//   stream  := record* END
//   record  := IDENT len bytes | PUNCT_ALONE char | PUNCT_JOINT char | LITERAL len bytes
//            | OPEN delimiter | CLOSE
// `len` is an unsigned LEB128 varint; identifier text is as the compiler displays it (`r#`
// included), literal text is its source form. Span handles are numbered from
// kFirstInputHandle in record order: a leaf takes one, an OPEN takes three (the whole group,
// its opening delimiter, its closing delimiter), a CLOSE none. Input indices ("origins") are
// numbered from 0: every leaf and every OPEN takes one, in the same order, across both
// streams. The shim keeps the compiler's tree for each origin and its span for each handle.
//
// Core to shim:
//   message := record* END
//   record  := REF origin                 clone the input tree unchanged (a group whole)
//            | REF_MOVE origin             REF of a group not empty, for the last time
//            | REF_RUN origin count        REF origin, origin + 1, ... (count of them, >= 2)
//            | REF_RESPAN origin span      clone an input leaf and give it `span`
//            | IDENT len bytes span | PUNCT_ALONE char span | PUNCT_JOINT char span
//            | LITERAL len bytes span
//            | OPEN delimiter span         `span` is the rebuilt group's span
//            | CLOSE
//            | SOURCE len bytes            tokens at the call site, as source text
//            | SOURCE_AGAIN index          the tokens of an earlier SOURCE again
//            | SOURCE_ONCE len bytes       a SOURCE that no later record uses
//            | SOURCE_LAST index           SOURCE_AGAIN, for the last time
//            | IDENT_AGAIN index span      the identifier of an earlier IDENT, at `span`
//   span    := location resolution       two varint handles; see Span
// SOURCE and SOURCE_ONCE records are numbered from 0 in order. The shim has the compiler lex
// each one once (every token at the call site) and reuses the result, so that the boilerplate
// the expansion repeats in every method does not cross the compiler's bridge token by token.
// Their text is identifiers, punctuation and whole balanced groups with visible delimiters, one
// space after each token but a joint punctuation character, so it lexes back to the same tokens
// with the same spacing. IDENT records are numbered from 0 in order too: an identifier the expansion
// makes again (`'life0`, `__self`, `Box`, each at the user's tokens) is made once by the shim
// and copied with another span after that. The ONCE and LAST forms let the shim hand over the
// lexed tokens at their last use instead of keeping a copy; REF_RUN spares a record for each
// of a run of input trees that the answer keeps in their order. Likewise REF_MOVE lets the
// shim hand over the compiler's own group instead of a copy, which would cost a call into the
// compiler: no record refers to that origin after it. An input group with contents is always
// a record of its own, REF or REF_MOVE, never part of a REF_RUN.
// Delimiter bytes: 0 parenthesis, 1 brace, 2 bracket, 3 invisible.
#pragma once

#include <cstddef>
#include <cstdint>
#include "util/optional.h"

#include "token/token.h"
#include "token/token_buffer.h"
#include "util/pod_array.h"
#include "util/vec.h"

namespace plovis::wire {

enum Tag : std::uint8_t {
  kEnd = 0,
  kIdent = 1,
  kPunctAlone = 2,
  kPunctJoint = 3,
  kLiteral = 4,
  kOpen = 5,
  kClose = 6,
  kRef = 7,
  kRefRespan = 8,
  kSource = 9,
  kSourceAgain = 10,
  kIdentAgain = 11,
  kRefRun = 12,
  kSourceOnce = 13,
  kSourceLast = 14,
  kRefMove = 15,
};

struct Input {
  TokenBuffer args;
  TokenBuffer item;
};

// Decodes a shim message. Malformed bytes (truncation, unknown tags, unbalanced groups, bad
// delimiters) give nullopt, never undefined behaviour.
plovis::Optional<Input> decode_input(const std::uint8_t* data, std::size_t size);

// Encodes token streams as the shim would; the core's tests, tools and fuzzers use it. Defined
// in cpp/dev/token/wire_tools.cpp, outside the macro.
Vec<std::uint8_t> encode_input(const Vec<Token>& args, const Vec<Token>& item);

// Encodes the core's answer. Tokens and whole groups equal to the input tokens they came from
// (see Token::origin) are sent by reference.
Vec<std::uint8_t> encode_output(const Vec<Token>& out, const TokenBuffer& input);
// The same answer with each token given by its address, which must stay valid for the call.
Vec<std::uint8_t> encode_output(const PodArray<const Token*>& out, const TokenBuffer& input);

// Decodes an answer back into tokens as the shim would rebuild them, with `input` resolving
// references; groups get their rebuilt span on both delimiters. For tests and fuzzers; defined
// in cpp/dev/token/wire_tools.cpp, outside the macro.
plovis::Optional<Vec<Token>> decode_output(const std::uint8_t* data, std::size_t size,
                                           const TokenBuffer& input);

}  // namespace plovis::wire
