// The one-token-per-line dump used by golden tests and plovis-expand --dump-tokens.
#include "token/dump.h"

#include <ostream>

#include "std_text.h"

namespace plovis {

std::ostream& operator<<(std::ostream& out, const TokenText& text) { return out << text.view(); }

namespace {

std::string handle_name(std::uint32_t h) {
  if (h == kCallSiteHandle) return "call_site";
  if (h == kMixedSiteHandle) return "mixed_site";
  return std::to_string(h);
}

void append_position(std::string& out, Span span, const SourceMap* map) {
  if (map == nullptr) return;
  // A span the map cannot place adds nothing, just like a missing map. The separating space is
  // written only in here, so such lines end without a trailing blank.
  if (auto p = map->position(span)) {
    out += ' ';
    out += std::to_string(p->line);
    out += ':';
    out += std::to_string(p->column);
  }
}

}  // namespace

std::string dump_span(Span span) {
  std::string out = "@" + handle_name(span.location);
  // The resolution is shown only when it differs: location 3 resolving at the mixed site gives
  // `@3/mixed_site`, while 3 for both gives `@3`.
  if (span.resolution != span.location) out += "/" + handle_name(span.resolution);
  return out;
}

std::string dump_tokens(const Vec<Token>& tokens, const SourceMap* map) {
  std::string out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::Ident: out += "Ident `" + t.text + "`"; break;
      case TokenKind::Literal: out += "Literal `" + t.text + "`"; break;
      case TokenKind::Punct:
        out += "Punct `" + t.text + "`";
        // Only joint spacing is marked; a punct line without the word stands alone.
        if (t.spacing == Spacing::Joint) out += " Joint";
        break;
      case TokenKind::Open:
      case TokenKind::Close: {
        out += t.kind == TokenKind::Open ? "Open " : "Close ";
        char c = t.kind == TokenKind::Open ? delimiter_open_char(t.delimiter)
                                           : delimiter_close_char(t.delimiter);
        // Groups without a visible delimiter get a tag, as appending the 0 itself would put a NUL
        // in the output.
        if (c == 0) {
          out += t.kind == TokenKind::Open ? "<none>" : "</none>";
        } else {
          out += c;
        }
        // The shared tail after the switch adds the token's own span, so delimiter lines carry two
        // spans and other lines one.
        out += " " + dump_span(t.group_span);
        break;
      }
    }
    out += " " + dump_span(t.span);
    append_position(out, t.span, map);
    out += '\n';
  }
  return out;
}

}  // namespace plovis
