// The directions of the wire format the core itself never takes: encoding input as the shim
// does, and decoding an answer as the shim rebuilds it. Tools, tests and fuzzers use them; the
// macro leaves them out.
#include <string>
#include <string_view>

#include "token/wire.h"
#include "token/wire_io.h"
#include "util/vec.h"
#include "std_text.h"

namespace plovis::wire {
namespace {

using detail::punct_char;
using detail::Reader;
using detail::Writer;

// The tokens of a SOURCE text, as the compiler lexes it: identifiers (raw ones too),
// lifetimes, punctuation characters joint to a directly following one, and balanced groups.
plovis::Optional<Vec<Token>> lex_source(std::string_view text) {
  Vec<Token> tokens;
  const Span span = Span::call_site();
  Vec<Delimiter> open;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (const Delimiter d = delimiter_opened_by(c); d != Delimiter::None) {
      open.push_back(d);
      tokens.push_back(make_open(d, span));
      ++i;
    } else if (const Delimiter d = delimiter_closed_by(c); d != Delimiter::None) {
      if (open.empty() || open.back() != d) return plovis::nullopt;
      open.pop_back();
      tokens.push_back(make_close(d, span));
      ++i;
    } else if (is_ascii_ident_start(c)) {
      std::size_t j = i;
      if (c == 'r' && i + 2 < text.size() && text[i + 1] == '#' && is_ascii_ident_start(text[i + 2])) {
        j += 2;
      }
      while (j < text.size() && is_ascii_ident_continue(text[j])) ++j;
      tokens.push_back(make_ident(text.substr(i, j - i), span));
      i = j;
    } else if (punct_char(c)) {
      // Joint to a directly following character, as the compiler's lexer has it: an
      // apostrophe to the name of its lifetime, anything else to punctuation other than an
      // apostrophe (which starts a lifetime).
      const char next = i + 1 < text.size() ? text[i + 1] : ' ';
      const bool joint = c == '\'' ? is_ascii_ident_start(next) : punct_char(next) && next != '\'';
      tokens.push_back(make_punct(c, joint ? Spacing::Joint : Spacing::Alone, span));
      ++i;
    } else {
      return plovis::nullopt;
    }
  }
  if (!open.empty()) return plovis::nullopt;
  return tokens;
}

}  // namespace

Vec<std::uint8_t> encode_input(const Vec<Token>& args, const Vec<Token>& item) {
  Vec<std::uint8_t> bytes;
  Writer w(bytes);
  for (const auto* stream : {&args, &item}) {
    for (const Token& t : *stream) {
      w.room(Writer::kRecord);
      if (t.kind == TokenKind::Open) {
        w.byte(kOpen);
        w.byte(static_cast<std::uint8_t>(t.delimiter));
      } else if (t.kind == TokenKind::Close) {
        w.byte(kClose);
      } else {
        detail::write_leaf(w, t);
      }
    }
    w.room(1);
    w.byte(kEnd);
  }
  w.finish();
  return bytes;
}

plovis::Optional<Vec<Token>> decode_output(const std::uint8_t* data, std::size_t size,
                                           const TokenBuffer& input) {
  Reader r(data, size);
  Vec<Token> out;
  Vec<std::size_t> open;
  Vec<Vec<Token>> sources;
  // The text of each IDENT record, in order, for IDENT_AGAIN.
  Vec<Str> idents;
  // By input position, the groups a REF_MOVE has handed over: no record may use them again.
  Vec<std::uint8_t> moved(input.size(), 0);
  for (;;) {
    std::uint8_t tag;
    if (!r.byte(tag)) return plovis::nullopt;
    if (tag == kEnd) break;
    Token t;
    switch (tag) {
      case kSource:
      case kSourceOnce: {
        Str text;
        if (!r.text(text)) return plovis::nullopt;
        plovis::Optional<Vec<Token>> tokens = lex_source(std_view(text));
        if (!tokens || tokens->empty()) return plovis::nullopt;
        out.insert(out.end(), tokens->begin(), tokens->end());
        // A source used once is kept as an empty list, which no later record may use.
        if (tag == kSourceOnce) tokens->clear();
        sources.push_back(std::move(*tokens));
        continue;
      }
      case kSourceAgain:
      case kSourceLast: {
        std::uint32_t index;
        if (!r.varint(index) || index >= sources.size() || sources[index].empty()) return plovis::nullopt;
        out.insert(out.end(), sources[index].begin(), sources[index].end());
        if (tag == kSourceLast) sources[index].clear();
        continue;
      }
      case kRefRun: {
        std::uint32_t origin;
        std::uint32_t count;
        if (!r.varint(origin) || !r.varint(count) || count < 2) return plovis::nullopt;
        for (std::uint32_t k = 0; k < count; ++k) {
          if (origin + k < origin) return plovis::nullopt;
          const std::uint32_t at = input.position_of_origin(origin + k);
          if (at == TokenBuffer::npos || moved[at]) return plovis::nullopt;
          // As REF: a group's tokens as they are, a leaf without its origin.
          if (input[at].kind == TokenKind::Open) {
            for (std::uint32_t j = at; j <= input.match(at); ++j) out.push_back(input[j]);
          } else {
            out.push_back(input[at]);
            out.back().origin = kNoOrigin;
          }
        }
        continue;
      }
      case kRef:
      case kRefMove:
      case kRefRespan: {
        std::uint32_t origin;
        if (!r.varint(origin)) return plovis::nullopt;
        std::uint32_t at = input.position_of_origin(origin);
        if (at == TokenBuffer::npos || moved[at]) return plovis::nullopt;
        // Only a group with contents is moved, as the shim has it.
        if (tag == kRefMove) {
          if (input[at].kind != TokenKind::Open || input.match(at) == at + 1) return plovis::nullopt;
          moved[at] = 1;
        }
        if (input[at].kind == TokenKind::Open) {
          if (tag == kRefRespan) return plovis::nullopt;
          for (std::uint32_t k = at; k <= input.match(at); ++k) out.push_back(input[k]);
          continue;
        }
        t = input[at];
        if (tag == kRefRespan && !r.span(t.span)) return plovis::nullopt;
        break;
      }
      case kIdent:
      case kLiteral: {
        Str text;
        if (!r.text(text) || !r.span(t.span)) return plovis::nullopt;
        t.kind = tag == kIdent ? TokenKind::Ident : TokenKind::Literal;
        t.text = text;
        if (tag == kIdent) idents.push_back(text);
        break;
      }
      case kIdentAgain: {
        std::uint32_t index;
        if (!r.varint(index) || index >= idents.size() || !r.span(t.span)) return plovis::nullopt;
        t.kind = TokenKind::Ident;
        t.text = idents[index];
        break;
      }
      case kPunctAlone:
      case kPunctJoint: {
        std::uint8_t c;
        if (!r.byte(c) || !r.span(t.span)) return plovis::nullopt;
        t.kind = TokenKind::Punct;
        t.spacing = tag == kPunctJoint ? Spacing::Joint : Spacing::Alone;
        t.text.set_char(static_cast<char>(c));
        break;
      }
      case kOpen: {
        std::uint8_t d;
        if (!r.byte(d) || !detail::delimiter_from_byte(d, t.delimiter) || !r.span(t.span)) {
          return plovis::nullopt;
        }
        t.kind = TokenKind::Open;
        t.group_span = t.span;
        open.push_back(out.size());
        break;
      }
      case kClose:
        if (open.empty()) return plovis::nullopt;
        t = out[open.back()];
        t.kind = TokenKind::Close;
        open.pop_back();
        break;
      default:
        return plovis::nullopt;
    }
    t.origin = kNoOrigin;
    out.push_back(std::move(t));
  }
  if (!open.empty()) return plovis::nullopt;
  return out;
}

}  // namespace plovis::wire
