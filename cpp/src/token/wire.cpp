#include "token/wire.h"

#include <cstring>

#include "token/wire_io.h"
#include "util/string.h"

namespace plovis::wire {

using detail::Reader;
using detail::Writer;

// Decodes the input streams into token buffers, with each delimiter's partner and each
// origin's position found while reading.
class StreamDecoder {
 public:
  explicit StreamDecoder(Reader& r) : r_(r) {}

  // One stream; span handles and origins continue across streams.
  Optional<TokenBuffer> stream() {
    TokenBuffer buf;
    Vec<Token>& tokens = buf.tokens_;
    Vec<std::uint32_t>& match = buf.match_;
    // Records average three bytes or more; one reservation spares the repeated moves.
    tokens.reserve(r_.remaining() / 3);
    match.reserve(r_.remaining() / 3);
    positions_.reserve(r_.remaining() / 3);
    buf.first_origin_ = origin_;
    // Positions of the open groups.
    open_.clear();
    for (;;) {
      std::uint8_t tag;
      if (!r_.byte(tag)) return nullopt;
      if (tag == kEnd) break;
      if (handle_ > UINT32_MAX - 4 || origin_ == kNoOrigin - 1 ||
          tokens.size() >= UINT32_MAX / 2 - 1) {
        return nullopt;
      }
      const auto at = static_cast<std::uint32_t>(tokens.size());
      Token& t = tokens.emplace_back();
      match.push_back(TokenBuffer::npos);
      switch (tag) {
        case kIdent:
        case kLiteral: {
          Str text;
          if (!r_.text(text) || text.empty()) return nullopt;
          t.kind = tag == kIdent ? TokenKind::Ident : TokenKind::Literal;
          t.text = text;
          break;
        }
        case kPunctAlone:
        case kPunctJoint: {
          std::uint8_t c;
          if (!r_.byte(c) || c == 0) return nullopt;
          t.kind = TokenKind::Punct;
          t.spacing = tag == kPunctJoint ? Spacing::Joint : Spacing::Alone;
          t.text.set_char(static_cast<char>(c));
          break;
        }
        case kOpen: {
          std::uint8_t d;
          if (!r_.byte(d) || !detail::delimiter_from_byte(d, t.delimiter)) return nullopt;
          t.kind = TokenKind::Open;
          t.group_span = Span::from_handle(handle_);
          t.span = Span::from_handle(handle_ + 1);
          t.origin = origin_++;
          positions_.push_back(at);
          open_.push_back(at);
          handle_ += 3;
          continue;
        }
        case kClose: {
          if (open_.empty()) return nullopt;
          const std::uint32_t o = open_.back();
          open_.pop_back();
          const Token& opening = tokens[o];
          t.kind = TokenKind::Close;
          t.delimiter = opening.delimiter;
          t.group_span = opening.group_span;
          t.span = Span::from_handle(opening.span.location + 1);
          t.origin = opening.origin;
          match[o] = at;
          match[at] = o;
          continue;
        }
        default:
          return nullopt;
      }
      t.span = Span::from_handle(handle_++);
      t.origin = origin_++;
      positions_.push_back(at);
    }
    if (!open_.empty()) return nullopt;
    // Origins are consecutive, one per leaf and group.
    if (!positions_.empty()) buf.origin_position_.swap(positions_);
    positions_.clear();
    return buf;
  }

 private:
  Reader& r_;
  std::uint32_t handle_ = kFirstInputHandle;
  std::uint32_t origin_ = 0;
  Vec<std::uint32_t> open_;
  Vec<std::uint32_t> positions_;
};

namespace {

// Random access to the answer's tokens through their addresses.
class PointedTokens {
 public:
  explicit PointedTokens(const PodArray<const Token*>& v) : v_(v) {}
  std::uint32_t size() const { return static_cast<std::uint32_t>(v_.size()); }
  const Token& operator[](std::uint32_t i) const { return *v_[i]; }
  const Token* address(std::uint32_t i) const { return v_[i]; }

 private:
  const PodArray<const Token*>& v_;
};

// The length of the input group opened at `at` when out[begin...] starts with exactly that
// group, token for token (so its nested groups match as well); 0 otherwise, and when `at` is
// no group's opening.
std::uint32_t unchanged_group_size(const PointedTokens& out, std::uint32_t begin,
                                   const TokenBuffer& input, std::uint32_t at) {
  if (at == TokenBuffer::npos || input[at].kind != TokenKind::Open) return 0;
  const std::uint32_t size = input.match(at) - at + 1;
  if (out.size() - begin < size) return 0;
  for (std::uint32_t k = 0; k < size; ++k) {
    const Token& b = input[at + k];
    // Printed straight from the input, as an unchanged group nearly always is: that token.
    if (out.address(begin + k) == &b) continue;
    const Token& a = out[begin + k];
    if (a.origin != b.origin || !same_token(a, b)) return 0;
  }
  return size;
}

// Runs of call-site tokens shorter than this go token by token: a SOURCE costs the compiler
// a lexer run and the shim two more calls into it. On the 200x10 benchmark crate's expansion
// (2026-12-31), runs from 3 tokens cost 1,557.9M instructions, from 2 1,563.2M, from 4
// 1,561.9M and from 7 1,572.3M.
constexpr std::uint32_t kMinSourceRun = 3;

using detail::punct_char;

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Looked up for every character of every call-site identifier of the answer.
struct CharTable {
  bool at[256];
  constexpr bool operator[](unsigned char c) const { return at[c]; }
};
constexpr CharTable kAsciiIdentContinue = [] {
  CharTable table{};
  for (int c = 0; c < 256; ++c) table.at[c] = is_ascii_ident_continue(static_cast<char>(c));
  return table;
}();

// An ASCII identifier, raw or not, a punctuation character, or a visible delimiter, at the call
// site. (An invisible group has no text.)
inline bool sourceable(const Token& t) {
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
      Str name = t.text.view();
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
inline bool glues_back(const Token& a, const Token& b) {
  if (a.kind != TokenKind::Punct || !a.joint()) return true;
  if (a.is_punct('\'')) return b.kind == TokenKind::Ident && !b.is_raw_ident();
  return b.kind == TokenKind::Punct && !b.is_punct('\'');
}

// The longest run of call-site tokens at `begin` that prints and lexes back as itself, whole
// groups included: its end and the length of its text, or an end of `begin` when there is none
// of at least kMinSourceRun tokens.
struct SourceRun {
  std::uint32_t end;
  std::size_t text_size;
};

// Scans call-site tokens from `from`, where a run that began at `begin` stands outside every
// group it opened: the last good end, and the length of the text from `from` up to it.
SourceRun scan_run(const PointedTokens& out, std::uint32_t begin, std::uint32_t from) {
  // Where the run could last end: after a token outside every group it opened, and not
  // after a joint character, which has nothing in the text to glue it to.
  SourceRun good{from, 0};
  std::size_t size = 0;
  std::uint32_t depth = 0;
  for (std::uint32_t end = from; end < out.size(); ++end) {
    const Token& t = out[end];
    if (!sourceable(t) || (end > begin && !glues_back(out[end - 1], t))) break;
    const bool joint = t.kind == TokenKind::Punct && t.joint();
    if (t.kind == TokenKind::Open) {
      ++depth;
      size += 2;
    } else if (t.kind == TokenKind::Close) {
      // A group opened before the run closes in it: not the run's to print.
      if (depth == 0) break;
      --depth;
      size += 2;
    } else {
      size += t.text.size() + (joint ? 0 : 1);
    }
    if (depth == 0 && !joint) good = {end + 1, size};
  }
  return good;
}

SourceRun source_run(const PointedTokens& out, std::uint32_t begin) {
  // A run is kMinSourceRun sourceable tokens at least, all at the call site. Most call-site
  // tokens stand between the user's (the `=` of `let x = x;`): a look at the spans rules them
  // out before the scan would test each token in full.
  if (out.size() - begin < kMinSourceRun) return {begin, 0};
  for (std::uint32_t k = 1; k < kMinSourceRun; ++k) {
    if (out[begin + k].span != Span::call_site()) return {begin, 0};
  }
  const SourceRun good = scan_run(out, begin, begin);
  return good.end - begin >= kMinSourceRun ? good : SourceRun{begin, 0};
}

// A set of keys numbered 0, 1, ... in the order they came, found by open addressing over a
// power-of-two table of their numbers plus one (0 is an empty slot). An answer has a few dozen
// keys, so the table starts small and no key is ever removed.
class KeyTable {
 public:
  // The number of the key with `hash` for which `same(number)` holds, or kNone.
  template <typename Same>
  std::uint32_t find(std::size_t hash, Same same) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return kNone;
      if (same(slot - 1)) return slot - 1;
    }
  }

  // Adds the key numbered `count()` with `hash`; `hash_of(number)` rehashes the others.
  template <typename HashOf>
  void add(std::size_t hash, HashOf hash_of) {
    if (2 * (count_ + 1) > slots_.size()) {
      Vec<std::uint32_t> old(slots_.empty() ? 64 : 2 * slots_.size(), 0);
      old.swap(slots_);
      for (std::uint32_t number = 0; number < count_; ++number) place(hash_of(number), number);
    }
    place(hash, count_++);
  }

  std::uint32_t count() const { return count_; }

  static constexpr std::uint32_t kNone = UINT32_MAX;

 private:
  void place(std::size_t hash, std::uint32_t number) {
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = number + 1;
  }

  Vec<std::uint32_t> slots_;
  std::uint32_t count_ = 0;
};

// For the texts of SOURCE runs and identifiers, eight bytes a step: a multiply and a shift per
// word, the length mixed in first so that texts differing only in trailing zero bytes differ.
std::size_t text_hash(Str text) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = ((h ^ word) * 0xff51afd7ed558ccdull);
    h ^= h >> 29;
  }
  // The last bytes as two overlapping words of four, or the first, middle and last of three
  // or fewer: copies of a fixed length are loads, where one of a length not known here would
  // be a call. Equal hashes are told apart by the texts anyway.
  const std::size_t rest = text.size() - i;
  const char* p = text.data() + i;
  std::uint64_t tail = 0;
  if (rest >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + rest - 4, 4);
    tail = first | std::uint64_t{last} << 32;
  } else if (rest != 0) {
    tail = std::uint64_t{static_cast<unsigned char>(p[0])} |
           std::uint64_t{static_cast<unsigned char>(p[rest / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(p[rest - 1])} << 16;
  }
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// Fibonacci hashing of a token's address: its product with 2^64 / phi, top bits first.
std::size_t address_hash(const Token* t) {
  const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t));
  return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> 32);
}

// Texts numbered in the order they were added: the SOURCE texts, whose number is their SOURCE
// record's, and the identifiers, whose number is their IDENT record's. `Text` is String
// for texts built in a buffer that is reused, Str for the tokens' own texts, which
// outlive the encoding.
template <typename Text>
class TextTable {
 public:
  std::uint32_t find(Str text) const {
    return table_.find(text_hash(text), [&](std::uint32_t n) { return texts_[n] == text; });
  }
  std::uint32_t add(Str text) {
    texts_.emplace_back(text);
    table_.add(text_hash(text), [&](std::uint32_t n) { return text_hash(texts_[n]); });
    return table_.count() - 1;
  }

 private:
  KeyTable table_;
  Vec<Text> texts_;
};

// The SOURCE runs written so far, by the address of their first token. The expander's quotes
// share one token for each call-site token of a template, so a template used again gives the
// same addresses: such a run is found by comparing addresses instead of building its text.
// Several runs may start at the same token (every `::core::…` path starts at the shared
// `core`), and a few of them are kept for each.
class RunsByAddress {
 public:
  struct Run {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t number;
  };

  // An earlier run with the same tokens as the longest run at `begin`, if there is one.
  const Run* find(const PodArray<const Token*>& out, std::uint32_t begin) const {
    const Token* first = out[begin];
    const PointedTokens pointed(out);
    const std::uint32_t seen = table_.find(address_hash(first), [&](std::uint32_t n) {
      const Run& run = runs_[n];
      if (out[run.begin] != first) return false;
      const std::uint32_t size = run.end - run.begin;
      if (out.size() - begin < size) return false;
      // The rest of the addresses in one compare: a run found again is nearly always the
      // same tokens, a dozen or more of them.
      if (size > 1 && std::memcmp(out.data() + begin + 1, out.data() + run.begin + 1,
                                  (size - 1) * sizeof(const Token*)) != 0) {
        return false;
      }
      // The same tokens end well here too; the run at `begin` is that long unless the tokens
      // after it go on to a later end.
      return scan_run(pointed, begin, begin + size).end == begin + size;
    });
    return seen == KeyTable::kNone ? nullptr : &runs_[seen];
  }

  // A run that `find` did not know. Past kPerToken runs at one token, the run takes the place
  // of one of them, so that no search goes through many.
  void add(const PodArray<const Token*>& out, Run run) {
    const Token* first = out[run.begin];
    const std::size_t hash = address_hash(first);
    std::uint32_t same = 0;
    std::uint32_t latest = KeyTable::kNone;
    table_.find(hash, [&](std::uint32_t n) {
      if (out[runs_[n].begin] == first) {
        ++same;
        latest = n;
      }
      return false;
    });
    if (same >= kPerToken) {
      runs_[latest] = run;
      return;
    }
    runs_.push_back(run);
    table_.add(hash, [&](std::uint32_t n) { return address_hash(out[runs_[n].begin]); });
  }

 private:
  static constexpr std::uint32_t kPerToken = 8;
  KeyTable table_;
  Vec<Run> runs_;
};

// The REF records of input groups, in the order written: the latest of each group becomes a
// REF_MOVE at the end.
class LastGroupRefs {
 public:
  void add(std::uint32_t at, std::size_t offset) {
    refs_.push_back(at);
    refs_.push_back(offset);
  }

  void mark_moves(Vec<std::uint8_t>& bytes, std::uint32_t input_size) const {
    if (refs_.empty()) return;
    // By input position, whether a later REF of that group was seen.
    Vec<std::uint8_t> seen;
    seen.resize(input_size);
    for (std::size_t k = refs_.size(); k != 0; k -= 2) {
      const std::size_t at = refs_[k - 2];
      if (seen[at] != 0) continue;
      seen[at] = 1;
      bytes[refs_[k - 1]] = kRefMove;
    }
  }

 private:
  // Pairs, flat: the group's position in the input, then its record's offset.
  Vec<std::size_t> refs_;
};

// REF records of consecutive origins, held back while the run goes on and written as one.
class RefRuns {
 public:
  void add(Writer& w, std::uint32_t origin) {
    if (count_ != 0 && origin == first_ + count_) {
      ++count_;
      return;
    }
    flush(w);
    first_ = origin;
    count_ = 1;
  }

  // Writes the run held back, if any, and leaves the room of a record after it. Small enough
  // to be inlined where it is called for nearly every record.
  void flush(Writer& w) {
    if (count_ != 0) write(w);
  }

 private:
  void write(Writer& w) {
    w.room(2 * Writer::kRecord);
    if (count_ == 1) {
      w.byte(kRef);
      w.varint(first_);
    } else {
      w.byte(kRefRun);
      w.varint(first_);
      w.varint(count_);
    }
    count_ = 0;
  }

  std::uint32_t first_ = 0;
  std::uint32_t count_ = 0;
};

// The text of out[begin, run.end) in `text`: tokens apart, joint characters glued on.
void source_text(const PointedTokens& out, std::uint32_t begin, SourceRun run,
                 String& text) {
  text.resize(run.text_size);
  // A run is at least kMinSourceRun tokens: the text is never empty.
  char* p = &text[0];
  for (std::uint32_t k = begin; k < run.end; ++k) {
    const Token& t = out[k];
    if (t.kind == TokenKind::Open) {
      *p++ = delimiter_open_char(t.delimiter);
    } else if (t.kind == TokenKind::Close) {
      *p++ = delimiter_close_char(t.delimiter);
    } else {
      std::memcpy(p, t.text.data(), t.text.size());
      p += t.text.size();
      if (t.kind == TokenKind::Punct && t.joint()) continue;
    }
    *p++ = ' ';
  }
}

}  // namespace

plovis::Optional<Input> decode_input(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  StreamDecoder decoder(r);
  auto args = decoder.stream();
  if (!args) return nullopt;
  auto item = decoder.stream();
  if (!item) return nullopt;
  std::uint8_t extra;
  if (r.byte(extra)) return nullopt;
  return Input{std::move(*args), std::move(*item)};
}

Vec<std::uint8_t> encode_output(const Vec<Token>& out, const TokenBuffer& input) {
  PodArray<const Token*> addresses;
  addresses.reserve(out.size());
  for (const Token& t : out) addresses.push_back(&t);
  return encode_output(addresses, input);
}

Vec<std::uint8_t> encode_output(const PodArray<const Token*>& addresses, const TokenBuffer& input) {
  const PointedTokens out(addresses);
  Vec<std::uint8_t> bytes;
  bytes.reserve(out.size() * 4 + 64);
  Writer w(bytes);
  // Each SOURCE text written so far, with its number; a run's text is built in `text`, whose
  // room is kept from run to run, and copied only when it is new.
  TextTable<String> sources;
  TextTable<Str> idents;
  RunsByAddress runs;
  RefRuns refs;
  String text;
  // By SOURCE number, where the tag of its latest use is: made the ONCE or LAST form at the end.
  Vec<std::size_t> last_use;
  LastGroupRefs group_refs;
  const auto source_again = [&](std::uint32_t number) {
    last_use[number] = w.offset();
    w.byte(kSourceAgain);
    w.varint(number);
  };
  // The input's tokens by address: one printed from the input itself is that token.
  const auto input_first = reinterpret_cast<std::uintptr_t>(input.tokens().data());
  const std::uintptr_t input_bytes = std::uintptr_t{input.size()} * sizeof(Token);
  for (std::uint32_t i = 0; i < out.size(); ++i) {
    const Token& t = out[i];
    // A leaf of the input printed from the input itself: a REF, without looking its origin
    // up. (Its span is the input's, never the call site, so it starts no run.) A leaf printed
    // from a copy is told by its origin below.
    if (reinterpret_cast<std::uintptr_t>(&t) - input_first < input_bytes && !t.is_open() &&
        !t.is_close()) {
      refs.add(w, t.origin);
      continue;
    }
    w.room(Writer::kRecord);
    // Only call-site tokens can start a run.
    if (t.span == Span::call_site()) {
      if (const RunsByAddress::Run* again = runs.find(addresses, i)) {
        refs.flush(w);
        source_again(again->number);
        i += again->end - again->begin - 1;
        continue;
      }
      if (const SourceRun run = source_run(out, i); run.end != i) {
        refs.flush(w);
        source_text(out, i, run, text);
        std::uint32_t number = sources.find(text);
        if (number != KeyTable::kNone) {
          source_again(number);
        } else {
          number = sources.add(text);
          last_use.push_back(w.offset());
          w.byte(kSource);
          w.text(text);
        }
        runs.add(addresses, {i, run.end, number});
        i = run.end - 1;
        continue;
      }
    }
    const std::uint32_t at = t.origin == kNoOrigin ? TokenBuffer::npos : input.position_of_origin(t.origin);
    if (t.kind == TokenKind::Open) {
      if (const std::uint32_t size = unchanged_group_size(out, i, input, at); size != 0) {
        i += size - 1;
        // An empty group costs the shim nothing to copy: it may go in a run.
        if (size == 2) {
          refs.add(w, t.origin);
          continue;
        }
        refs.flush(w);
        group_refs.add(at, w.offset());
        w.byte(kRef);
        w.varint(t.origin);
        continue;
      }
      refs.flush(w);
      w.byte(kOpen);
      w.byte(static_cast<std::uint8_t>(t.delimiter));
      w.span(t.group_span);
    } else if (t.kind == TokenKind::Close) {
      refs.flush(w);
      w.byte(kClose);
    } else if (at != TokenBuffer::npos && input[at].kind == t.kind && input[at].text == t.text &&
               input[at].spacing == t.spacing) {
      if (input[at].span == t.span) {
        refs.add(w, t.origin);
      } else {
        refs.flush(w);
        w.byte(kRefRespan);
        w.varint(t.origin);
        w.span(t.span);
      }
    } else {
      refs.flush(w);
      if (t.kind == TokenKind::Ident) {
        if (const std::uint32_t again = idents.find(t.text.view()); again != KeyTable::kNone) {
          w.byte(kIdentAgain);
          w.varint(again);
          w.span(t.span);
          continue;
        }
        idents.add(t.text.view());
      }
      write_leaf(w, t);
      w.span(t.span);
    }
  }
  refs.flush(w);
  w.room(1);
  w.byte(kEnd);
  w.finish();
  for (const std::size_t at : last_use) bytes[at] = bytes[at] == kSource ? kSourceOnce : kSourceLast;
  group_refs.mark_moves(bytes, input.size());
  return bytes;
}

}  // namespace plovis::wire
