#include "token/wire.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace plovis::wire {
namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

  bool byte(std::uint8_t& out) {
    if (p_ == end_) return false;
    out = *p_++;
    return true;
  }

  bool varint(std::uint32_t& out) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      std::uint8_t b;
      if (!byte(b)) return false;
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) {
        if (value > std::numeric_limits<std::uint32_t>::max()) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
      }
    }
    return false;
  }

  bool text(TokenText& out) {
    std::uint32_t len;
    if (!varint(len) || static_cast<std::size_t>(end_ - p_) < len) return false;
    out = std::string_view(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    return true;
  }

  bool span(Span& out) { return varint(out.location) && varint(out.resolution); }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Appends to a byte vector through an index into storage kept ahead of it: a record is a few
// bytes and the encoder writes one per output token, where push_back's growth check would be a
// call each time in the core's build.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out), size_(out.size()) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Cuts the room off; the vector then holds exactly what was written.
  void finish() { out_.resize(size_); }

  void byte(std::uint8_t b) {
    room(1);
    out_[size_++] = b;
  }
  void varint(std::uint32_t v) {
    room(5);
    while (v >= 0x80) {
      out_[size_++] = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    out_[size_++] = static_cast<std::uint8_t>(v);
  }
  void text(std::string_view s) {
    varint(static_cast<std::uint32_t>(s.size()));
    room(s.size());
    if (!s.empty()) std::memcpy(out_.data() + size_, s.data(), s.size());
    size_ += s.size();
  }
  void span(Span s) {
    varint(s.location);
    varint(s.resolution);
  }

 private:
  void room(std::size_t n) {
    // Into the capacity reserved first, then doubling.
    if (out_.size() - size_ < n) {
      out_.resize(std::max({2 * out_.size(), size_ + n + 64, out_.capacity()}));
    }
  }

  std::vector<std::uint8_t>& out_;
  // Bytes written; out_ beyond them is room, until finish().
  std::size_t size_;
};

bool delimiter_from_byte(std::uint8_t b, Delimiter& out) {
  if (b > 3) return false;
  out = static_cast<Delimiter>(b);
  return true;
}

// Decodes one input stream; `handle` and `origin` continue across streams.
plovis::Optional<TokenBuffer> decode_stream(Reader& r, std::uint32_t& handle, std::uint32_t& origin) {
  std::vector<Token> tokens;
  // Records average three bytes or more; one reservation spares the repeated moves.
  tokens.reserve(r.remaining() / 3);
  // Origins of the open groups, for their Close tokens.
  std::vector<std::size_t> open;
  for (;;) {
    std::uint8_t tag;
    if (!r.byte(tag)) return std::nullopt;
    if (tag == kEnd) break;
    if (handle > std::numeric_limits<std::uint32_t>::max() - 4 || origin == kNoOrigin - 1) {
      return std::nullopt;
    }
    Token t;
    switch (tag) {
      case kIdent:
        t.kind = TokenKind::Ident;
        if (!r.text(t.text) || t.text.empty()) return std::nullopt;
        break;
      case kPunctAlone:
      case kPunctJoint: {
        std::uint8_t c;
        if (!r.byte(c) || c == 0) return std::nullopt;
        t.kind = TokenKind::Punct;
        t.spacing = tag == kPunctJoint ? Spacing::Joint : Spacing::Alone;
        const char ch = static_cast<char>(c);
        t.text = std::string_view(&ch, 1);
        break;
      }
      case kLiteral:
        t.kind = TokenKind::Literal;
        if (!r.text(t.text) || t.text.empty()) return std::nullopt;
        break;
      case kOpen: {
        std::uint8_t d;
        if (!r.byte(d) || !delimiter_from_byte(d, t.delimiter)) return std::nullopt;
        t.kind = TokenKind::Open;
        t.group_span = Span::from_handle(handle);
        t.span = Span::from_handle(handle + 1);
        t.origin = origin++;
        open.push_back(tokens.size());
        tokens.push_back(std::move(t));
        handle += 3;
        continue;
      }
      case kClose: {
        if (open.empty()) return std::nullopt;
        const Token& o = tokens[open.back()];
        open.pop_back();
        t.kind = TokenKind::Close;
        t.delimiter = o.delimiter;
        t.group_span = o.group_span;
        t.span = Span::from_handle(o.span.location + 1);
        t.origin = o.origin;
        tokens.push_back(std::move(t));
        continue;
      }
      default:
        return std::nullopt;
    }
    t.span = Span::from_handle(handle++);
    t.origin = origin++;
    tokens.push_back(std::move(t));
  }
  if (!open.empty()) return std::nullopt;
  return TokenBuffer::build(std::move(tokens));
}

void write_leaf(Writer& w, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      w.byte(kIdent);
      w.text(t.text);
      break;
    case TokenKind::Literal:
      w.byte(kLiteral);
      w.text(t.text);
      break;
    default:
      w.byte(t.spacing == Spacing::Joint ? kPunctJoint : kPunctAlone);
      w.byte(t.text.empty() ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(t.text[0]));
      break;
  }
}

// The length of the input group opened at `at` when out[begin...] starts with exactly that
// group, token for token (so its nested groups match as well); 0 otherwise, and when `at` is
// no group's opening.
std::uint32_t unchanged_group_size(const std::vector<Token>& out, std::uint32_t begin,
                                   const TokenBuffer& input, std::uint32_t at) {
  if (at == TokenBuffer::npos || input[at].kind != TokenKind::Open) return 0;
  const std::uint32_t size = input.match(at) - at + 1;
  if (out.size() - begin < size) return 0;
  for (std::uint32_t k = 0; k < size; ++k) {
    const Token& a = out[begin + k];
    const Token& b = input[at + k];
    if (a.origin != b.origin || !same_token(a, b)) return 0;
  }
  return size;
}

// Runs of call-site tokens shorter than this go token by token: a SOURCE costs the compiler
// a lexer run and the shim two more calls into it.
constexpr std::uint32_t kMinSourceRun = 4;

// Asked of every output token: a switch, not a search of the character list.
bool punct_char(char c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
    case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
    case '#': case '$': case '?': case '\'':
      return true;
    default:
      return false;
  }
}

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Looked up for every character of every call-site identifier of the answer.
constexpr std::array<bool, 256> kAsciiIdentContinue = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_ascii_ident_continue(static_cast<char>(c));
  return table;
}();

// An ASCII identifier, raw or not, a punctuation character, or a visible delimiter, at the call
// site. (An invisible group has no text.)
bool sourceable(const Token& t) {
  if (t.span != Span::call_site()) return false;
  switch (t.kind) {
    case TokenKind::Open:
    case TokenKind::Close:
      return t.delimiter != Delimiter::None && t.group_span == Span::call_site();
    case TokenKind::Punct: {
      // An apostrophe only as the start of a lifetime: alone it would start a character
      // literal.
      if (t.text.size() != 1) return false;
      const char c = t.text.view()[0];
      return punct_char(c) && (c != '\'' || t.joint());
    }
    case TokenKind::Ident: {
      std::string_view name = t.text.view();
      if (t.is_raw_ident()) name.remove_prefix(2);
      if (name.empty() || is_ascii_digit(name[0])) return false;
      for (char c : name) {
        if (!kAsciiIdentContinue[static_cast<unsigned char>(c)]) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Whether `a` then `b` print so that the compiler lexes them back as the same two tokens: a
// joint punctuation character is glued to what follows, which must then be punctuation other
// than an apostrophe, or, after an apostrophe, the name of a lifetime.
bool glues_back(const Token& a, const Token& b) {
  if (a.kind != TokenKind::Punct || !a.joint()) return true;
  if (a.is_punct('\'')) return b.kind == TokenKind::Ident && !b.is_raw_ident();
  return b.kind == TokenKind::Punct && !b.is_punct('\'');
}

// The end of the longest run of call-site tokens at `begin` that prints and lexes back as
// itself, whole groups included; `begin` when there is none of at least kMinSourceRun tokens.
std::uint32_t source_run_end(const std::vector<Token>& out, std::uint32_t begin) {
  // Where the run could last end: after a token outside every group it opened, and not
  // after a joint character, which has nothing in the text to glue it to.
  std::uint32_t good_end = begin;
  std::uint32_t depth = 0;
  for (std::uint32_t end = begin; end < out.size(); ++end) {
    const Token& t = out[end];
    if (!sourceable(t) || (end > begin && !glues_back(out[end - 1], t))) break;
    if (t.kind == TokenKind::Open) {
      ++depth;
    } else if (t.kind == TokenKind::Close) {
      // A group opened before the run closes in it: not the run's to print.
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && !(t.kind == TokenKind::Punct && t.joint())) good_end = end + 1;
  }
  return good_end - begin >= kMinSourceRun ? good_end : begin;
}

// The text of out[begin, end) in `text`: tokens apart, joint characters glued on. Sized first
// and then filled, since appending would check the room once per character.
void source_text(const std::vector<Token>& out, std::uint32_t begin, std::uint32_t end,
                 std::string& text) {
  std::size_t size = 0;
  for (std::uint32_t k = begin; k < end; ++k) {
    const Token& t = out[k];
    size += (t.kind == TokenKind::Open || t.kind == TokenKind::Close ? 1 : t.text.size()) +
            (t.kind == TokenKind::Punct && t.joint() ? 0 : 1);
  }
  text.resize(size);
  char* p = text.data();
  for (std::uint32_t k = begin; k < end; ++k) {
    const Token& t = out[k];
    if (t.kind == TokenKind::Open) {
      *p++ = delimiter_open_char(t.delimiter);
    } else if (t.kind == TokenKind::Close) {
      *p++ = delimiter_close_char(t.delimiter);
    } else {
      std::memcpy(p, t.text.data(), t.text.size());
      p += t.text.size();
    }
    if (!(t.kind == TokenKind::Punct && t.joint())) *p++ = ' ';
  }
}

// The tokens of a SOURCE text, as the compiler lexes it: identifiers (raw ones too),
// lifetimes, punctuation characters joint to a directly following one, and balanced groups.
plovis::Optional<std::vector<Token>> lex_source(std::string_view text) {
  std::vector<Token> tokens;
  const Span span = Span::call_site();
  std::vector<Delimiter> open;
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
      if (open.empty() || open.back() != d) return std::nullopt;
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
      return std::nullopt;
    }
  }
  if (!open.empty()) return std::nullopt;
  return tokens;
}

}  // namespace

plovis::Optional<Input> decode_input(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  std::uint32_t handle = kFirstInputHandle;
  std::uint32_t origin = 0;
  auto args = decode_stream(r, handle, origin);
  if (!args) return std::nullopt;
  auto item = decode_stream(r, handle, origin);
  if (!item) return std::nullopt;
  std::uint8_t extra;
  if (r.byte(extra)) return std::nullopt;
  return Input{std::move(*args), std::move(*item)};
}

std::vector<std::uint8_t> encode_input(const std::vector<Token>& args,
                                       const std::vector<Token>& item) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  for (const auto* stream : {&args, &item}) {
    for (const Token& t : *stream) {
      if (t.kind == TokenKind::Open) {
        w.byte(kOpen);
        w.byte(static_cast<std::uint8_t>(t.delimiter));
      } else if (t.kind == TokenKind::Close) {
        w.byte(kClose);
      } else {
        write_leaf(w, t);
      }
    }
    w.byte(kEnd);
  }
  w.finish();
  return bytes;
}

std::vector<std::uint8_t> encode_output(const std::vector<Token>& out, const TokenBuffer& input) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(out.size() * 4 + 64);
  Writer w(bytes);
  // Each SOURCE text written so far, with its number; a run's text is built in `text`, whose
  // room is kept from run to run, and copied only when it is new.
  std::unordered_map<std::string, std::uint32_t> sources;
  std::string text;
  for (std::uint32_t i = 0; i < out.size(); ++i) {
    const Token& t = out[i];
    if (const std::uint32_t end = source_run_end(out, i); end != i) {
      source_text(out, i, end, text);
      if (auto seen = sources.find(text); seen != sources.end()) {
        w.byte(kSourceAgain);
        w.varint(seen->second);
      } else {
        const auto number = static_cast<std::uint32_t>(sources.size());
        sources.emplace(text, number);
        w.byte(kSource);
        w.text(text);
      }
      i = end - 1;
      continue;
    }
    std::uint32_t at = t.origin == kNoOrigin ? TokenBuffer::npos : input.position_of_origin(t.origin);
    if (t.kind == TokenKind::Open) {
      if (const std::uint32_t size = unchanged_group_size(out, i, input, at); size != 0) {
        w.byte(kRef);
        w.varint(t.origin);
        i += size - 1;
        continue;
      }
      w.byte(kOpen);
      w.byte(static_cast<std::uint8_t>(t.delimiter));
      w.span(t.group_span);
    } else if (t.kind == TokenKind::Close) {
      w.byte(kClose);
    } else if (at != TokenBuffer::npos && input[at].kind == t.kind && input[at].text == t.text &&
               input[at].spacing == t.spacing) {
      if (input[at].span == t.span) {
        w.byte(kRef);
        w.varint(t.origin);
      } else {
        w.byte(kRefRespan);
        w.varint(t.origin);
        w.span(t.span);
      }
    } else {
      write_leaf(w, t);
      w.span(t.span);
    }
  }
  w.byte(kEnd);
  w.finish();
  return bytes;
}

plovis::Optional<std::vector<Token>> decode_output(const std::uint8_t* data, std::size_t size,
                                                const TokenBuffer& input) {
  Reader r(data, size);
  std::vector<Token> out;
  std::vector<std::size_t> open;
  std::vector<std::vector<Token>> sources;
  for (;;) {
    std::uint8_t tag;
    if (!r.byte(tag)) return std::nullopt;
    if (tag == kEnd) break;
    Token t;
    switch (tag) {
      case kSource: {
        TokenText text;
        if (!r.text(text)) return std::nullopt;
        plovis::Optional<std::vector<Token>> tokens = lex_source(text);
        if (!tokens || tokens->empty()) return std::nullopt;
        out.insert(out.end(), tokens->begin(), tokens->end());
        sources.push_back(std::move(*tokens));
        continue;
      }
      case kSourceAgain: {
        std::uint32_t index;
        if (!r.varint(index) || index >= sources.size()) return std::nullopt;
        out.insert(out.end(), sources[index].begin(), sources[index].end());
        continue;
      }
      case kRef:
      case kRefRespan: {
        std::uint32_t origin;
        if (!r.varint(origin)) return std::nullopt;
        std::uint32_t at = input.position_of_origin(origin);
        if (at == TokenBuffer::npos) return std::nullopt;
        if (input[at].kind == TokenKind::Open) {
          if (tag != kRef) return std::nullopt;
          for (std::uint32_t k = at; k <= input.match(at); ++k) out.push_back(input[k]);
          continue;
        }
        t = input[at];
        if (tag == kRefRespan && !r.span(t.span)) return std::nullopt;
        break;
      }
      case kIdent:
        t.kind = TokenKind::Ident;
        if (!r.text(t.text) || !r.span(t.span)) return std::nullopt;
        break;
      case kLiteral:
        t.kind = TokenKind::Literal;
        if (!r.text(t.text) || !r.span(t.span)) return std::nullopt;
        break;
      case kPunctAlone:
      case kPunctJoint: {
        std::uint8_t c;
        if (!r.byte(c) || !r.span(t.span)) return std::nullopt;
        t.kind = TokenKind::Punct;
        t.spacing = tag == kPunctJoint ? Spacing::Joint : Spacing::Alone;
        const char ch = static_cast<char>(c);
        t.text = std::string_view(&ch, 1);
        break;
      }
      case kOpen: {
        std::uint8_t d;
        if (!r.byte(d) || !delimiter_from_byte(d, t.delimiter) || !r.span(t.span)) {
          return std::nullopt;
        }
        t.kind = TokenKind::Open;
        t.group_span = t.span;
        open.push_back(out.size());
        break;
      }
      case kClose:
        if (open.empty()) return std::nullopt;
        t = out[open.back()];
        t.kind = TokenKind::Close;
        open.pop_back();
        break;
      default:
        return std::nullopt;
    }
    t.origin = kNoOrigin;
    out.push_back(std::move(t));
  }
  if (!open.empty()) return std::nullopt;
  return out;
}

}  // namespace plovis::wire
