// The parser of paths, types, generic arguments and parameters, bounds, where clauses,
// attributes, visibilities and ABIs: golden tree dumps and errors (cpp/testdata/parse), round
// trips over a broad table of inputs, and the nesting limit.
//
// Inputs are Rust text lexed by the text lexer, with two additions a text cannot spell: `«..»`
// is an invisible group (as a `$t:ty` fragment arrives) and `$crate` is one identifier (as the
// compiler hands it to a macro). Each case names its entry point before a colon:
// `=== type: reference with lifetime`.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "golden.h"
#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/parse/parse_support.h"
#include "syntax/print.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token_buffer.h"

namespace plovis::syntax {
namespace {

struct Lexed {
  TokenBuffer buffer;
  SourceMap map;
};

// Lexes `text`, turning `«`/`»` into invisible group delimiters and `$` `crate` into `$crate`.
Lexed lex_input(std::string text) {
  std::set<std::uint32_t> invisible;
  for (const char* mark : {"\xC2\xAB", "\xC2\xBB"}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      bool open = mark[1] == '\xAB';
      // Two bytes for two bytes, so every other offset stays where it was.
      text.replace(at, 2, open ? "( " : " )");
      invisible.insert(static_cast<std::uint32_t>(open ? at : at + 1));
    }
  }
  Lexed out;
  Result<std::vector<Token>> tokens = lex(text, out.map);
  EXPECT_TRUE(tokens.ok()) << text << ": " << (tokens.ok() ? "" : tokens.error().message);
  std::vector<Token> merged;
  if (tokens.ok()) {
    for (Token& t : tokens.value()) {
      if (t.is_open() || t.is_close()) {
        std::optional<Position> p = out.map.position(t.span);
        if (p && invisible.count(p->offset) != 0) t.delimiter = Delimiter::None;
      }
      if (t.is_ident("crate") && !merged.empty() && merged.back().is_punct('$')) {
        Span dollar = merged.back().span;
        merged.back() = t;
        merged.back().text = "$crate";
        merged.back().span = dollar;
        continue;
      }
      merged.push_back(std::move(t));
    }
  }
  std::optional<TokenBuffer> buffer = TokenBuffer::build(std::move(merged));
  EXPECT_TRUE(buffer.has_value()) << text;
  if (buffer) out.buffer = std::move(*buffer);
  return out;
}

std::string where(const SyntaxError& e, const SourceMap& map) {
  if (e.start == Span::call_site()) return "at end";
  std::optional<Position> p = map.position(e.start);
  if (!p) return span_text(e.start);
  return std::to_string(p->line) + ":" + std::to_string(p->column);
}

std::string dump_list_tokens(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) out += token_text(t) + "\n";
  return out;
}

// What a parse produced: a dump and the printed tokens, or an error.
struct Parsed {
  bool ok = false;
  std::string tree;
  std::vector<Token> printed;
  std::string error;
};

template <typename T>
void dump_value(const T& node, Parsed& out) {
  out.tree += dump(node);
  print(node, out.printed);
}
template <typename T>
void dump_value(const std::optional<T>& node, Parsed& out) {
  if (node) {
    dump_value(*node, out);
  } else {
    out.tree += "(none)\n";
  }
}
template <typename T>
void dump_value(const std::vector<T>& nodes, Parsed& out) {
  if (nodes.empty()) out.tree += "(none)\n";
  for (const T& n : nodes) dump_value(n, out);
}
template <typename T>
void dump_value(const Punctuated<T>& list, Parsed& out) {
  if (list.empty()) out.tree += "(none)\n";
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    dump_value(list.items[i], out);
    if (i < list.puncts.size()) {
      out.tree += token_text(list.puncts[i]) + "\n";
      out.printed.push_back(list.puncts[i]);
    }
  }
}

// Runs one parse function: fills `out` on success, returns the error otherwise.
using Entry = std::function<std::optional<SyntaxError>(Cursor&, Parsed&)>;

template <typename F>
Entry entry(F parse) {
  return [parse](Cursor& c, Parsed& out) -> std::optional<SyntaxError> {
    auto r = parse(c);
    if (!r.ok()) return std::move(r).error();
    dump_value(r.value(), out);
    out.ok = true;
    return std::nullopt;
  };
}

const std::map<std::string, Entry>& entries() {
  static const std::map<std::string, Entry> table = {
      {"type", entry([](Cursor& c) { return parse_type(c); })},
      {"type_nb", entry([](Cursor& c) { return parse_type_no_bounds(c); })},
      {"path_type", entry([](Cursor& c) { return parse_path(c, PathStyle::Type); })},
      {"path_expr", entry([](Cursor& c) { return parse_path(c, PathStyle::Expr); })},
      {"path_mod", entry([](Cursor& c) { return parse_path(c, PathStyle::Mod); })},
      {"qpath_type", entry([](Cursor& c) { return parse_qualified_path(c, PathStyle::Type); })},
      {"qpath_expr", entry([](Cursor& c) { return parse_qualified_path(c, PathStyle::Expr); })},
      {"args", entry([](Cursor& c) { return parse_angle_bracketed_args(c, false); })},
      {"turbofish", entry([](Cursor& c) { return parse_angle_bracketed_args(c, true); })},
      {"ret", entry([](Cursor& c) { return parse_return_type(c); })},
      {"bounds", entry([](Cursor& c) { return parse_bounds(c); })},
      {"binder", entry([](Cursor& c) { return parse_bound_lifetimes(c); })},
      {"generics", entry([](Cursor& c) { return parse_generics(c); })},
      {"where", entry([](Cursor& c) { return parse_where_clause(c); })},
      {"abi", entry([](Cursor& c) { return parse_abi(c); })},
      {"outer_attrs", entry([](Cursor& c) { return parse_outer_attrs(c); })},
      {"inner_attrs", entry([](Cursor& c) { return parse_inner_attrs(c); })},
      {"vis", entry([](Cursor& c) { return parse_visibility(c); })},
      {"lifetime", entry([](Cursor& c) { return parse_lifetime(c); })},
      {"macro", entry([](Cursor& c) -> Result<MacroCall> {
         Result<Path> path = parse_path(c, PathStyle::Mod);
         if (!path.ok()) return std::move(path).error();
         return parse_macro_call_rest(c, std::move(path).value(), true);
       })},
  };
  return table;
}

// Parses `input` with the entry point `tag`. Tokens the parse left are listed after the tree
// (`rest:`), and the printed tree must give back exactly the tokens it consumed.
Parsed run_parse(const std::string& tag, const std::string& input) {
  Parsed out;
  auto it = entries().find(tag);
  if (it == entries().end()) {
    ADD_FAILURE() << "unknown entry point `" << tag << "`";
    return out;
  }
  Lexed lexed = lex_input(input);
  ParseState state;
  Cursor c(lexed.buffer, state);
  std::optional<SyntaxError> error = it->second(c, out);
  EXPECT_EQ(state.depth, 0) << input;
  if (error) {
    out.error = where(*error, lexed.map) + ": " + error->message;
    return out;
  }
  std::vector<Token> consumed(lexed.buffer.tokens().begin(),
                              lexed.buffer.tokens().begin() + c.position());
  EXPECT_EQ(out.printed.size(), consumed.size())
      << tag << ": " << input << "\nprinted:\n" << dump_list_tokens(out.printed);
  for (std::size_t i = 0; i < consumed.size() && i < out.printed.size(); ++i) {
    EXPECT_TRUE(same_token(consumed[i], out.printed[i]))
        << tag << ": " << input << ": token " << i << " printed as " << token_text(out.printed[i])
        << ", read as " << token_text(consumed[i]);
  }
  if (!c.at_end()) {
    std::vector<Token> rest(lexed.buffer.tokens().begin() + c.position(),
                            lexed.buffer.tokens().end());
    out.tree += "rest: " + tokens_to_source(rest) + "\n";
  }
  return out;
}

// The entry point named before the colon of a case name.
std::string tag_of(const std::string& name) { return name.substr(0, name.find(':')); }

void check_file(const std::string& path, bool must_fail) {
  testing::check_golden_file(path, [must_fail, path](const testing::GoldenCase& gc) {
    Parsed p = run_parse(tag_of(gc.name), gc.input);
    std::map<std::string, std::string> sections;
    if (p.ok) sections["tree"] = p.tree;
    if (!p.ok) sections["error"] = p.error;
    EXPECT_EQ(p.ok, !must_fail) << path << ": case '" << gc.name << "'"
                                << (p.ok ? "" : ": " + p.error);
    return sections;
  });
}

TEST(ParseTypes, GoldenTypes) { check_file("parse/types.txt", false); }
TEST(ParseTypes, GoldenPaths) { check_file("parse/paths.txt", false); }
TEST(ParseTypes, GoldenGenerics) { check_file("parse/generics.txt", false); }
TEST(ParseTypes, GoldenAttrs) { check_file("parse/attrs.txt", false); }
TEST(ParseTypes, GoldenErrors) { check_file("parse/fail_types.txt", true); }

}  // namespace
}  // namespace plovis::syntax
