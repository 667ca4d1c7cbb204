// The parser against the golden files of cpp/testdata/parse: the tree dumps, the errors at
// their places, and every ok case printing back exactly the tokens it consumed. A case names
// its entry point before a colon (`type:`, `path_expr:`), or by its file and prefix (`nta`,
// `fail`, `sig`, `trait`, `impl`, `nostruct:`, `block:`), as each TEST below reads it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "golden.h"
#include "parse_harness.h"
#include "std_text.h"
#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/lexer.h"
#include "token/source_map.h"
#include "token/text.h"
#include "token/token_buffer.h"
#include "util/vec.h"

namespace plovis::syntax {
namespace {

using Entry = std::function<bool(Parser&, Cursor&)>;

// After a failed parse only `error` is filled, and `tree` stays empty; after a success it is the
// other way round.
struct Outcome {
  bool ok = false;
  std::string tree;
  std::string error;
};

// Runs `entry` over `input`. The children it pushed are dumped in turn (`(none)` when there is
// none and `none_line`), and must print back exactly the tokens consumed.
Outcome run(const Entry& entry, const std::string& input, testing::EndText style,
            bool merge_crate, bool none_line, bool show_rest) {
  Outcome out;
  testing::LexedInput lexed = testing::lex_input(input, merge_crate);
  Tree tree(lexed.buffer);
  Parser p(tree);
  Cursor c(lexed.buffer);
  const bool ok = entry(p, c);
  // Holds on both paths: a parser that gives up halfway must still have brought this count back to
  // zero.
  EXPECT_EQ(p.chain_bytes, 0u) << input;
  if (!ok) {
    EXPECT_TRUE(p.failed()) << "failed without an error: " << input;
    // The guard matters because EXPECT_TRUE lets the function go on, so a failure that recorded no
    // error still gets here.
    if (p.error()) out.error = testing::describe_error(*p.error(), lexed.map, style);
    return out;
  }
  // gtest evaluates the streamed message only when the check fails, so `p.error()` is dereferenced
  // only when the parser did record an error.
  EXPECT_FALSE(p.failed()) << "succeeded with an error recorded: " << input << ": "
                           << p.error()->message;
  out.ok = true;
  // One list gathers the tokens of all root children in order, so that it can be compared with the
  // consumed input as a single run.
  plovis::Vec<Token> printed;
  for (std::uint32_t i = 0; i < p.b.size(); ++i) {
    out.tree += dump(tree, p.b.at(i));
    print(tree, p.b.at(i), printed);
  }
  if (p.b.size() == 0 && none_line) out.tree += "(none)\n";
  const std::uint32_t consumed = c.position();
  // The lengths are compared first: the loop indexes `printed` up to `consumed`, and does not run
  // at all when the sizes differ.
  bool same = printed.size() == consumed;
  for (std::uint32_t i = 0; same && i < consumed; ++i) same = same_token(printed[i], lexed.buffer[i]);
  // A mismatch is written into the tree text instead of being raised here. It then differs from
  // the golden tree, and the pattern, item and expression tests also search for this marker.
  if (!same) {
    out.tree += "ROUND TRIP FAILED: printed " + tokens_to_source(printed) + "\n";
  }
  if (show_rest && !c.at_end()) {
    plovis::Vec<Token> rest(lexed.buffer.tokens().begin() + c.position(),
                            lexed.buffer.tokens().end());
    out.tree += "rest: " + tokens_to_source(rest) + "\n";
  }
  return out;
}

// ---- the compact form, made from a dump

struct DumpNode {
  std::string kind;  // empty for a token
  std::string text;  // a token's text
  bool word = false;   // an identifier or literal, which needs a space before another one
  bool joint = false;  // a punct glued to the next token
  plovis::Vec<DumpNode> children;
};

// The length test has to come first, since `s.size() - n` would wrap around for a string shorter
// than the suffix.
bool ends_with(const std::string& s, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Rebuilds a token from its dump line. The text from the last ` @` on is cut off, and `rfind`
// keeps an earlier ` @` inside a literal in place. `Ident "foo"` is 11 characters long, so
// `substr(7, 3)` gives `foo`.
DumpNode token_node(const std::string& line) {
  DumpNode n;
  const std::size_t at = line.rfind(" @");
  std::string body = line.substr(0, at);
  if (body.rfind("Ident \"", 0) == 0) {
    n.text = body.substr(7, body.size() - 8);
    n.word = true;
  } else if (body.rfind("Punct \"", 0) == 0) {
    n.text = body.substr(7, body.size() - 8);
    // Looked for in the whole line, because `body` has already lost whatever follows the ` @`.
    n.joint = ends_with(line, " joint");
  } else if (body.rfind("Literal ", 0) == 0) {
    n.text = body.substr(8);
    n.word = true;
  } else {
    n.text = body.substr(body.find(' ') + 1);
  }
  return n;
}

bool is_token_line(const std::string& s) {
  for (const char* p : {"Ident \"", "Punct \"", "Literal ", "Open ", "Close "}) {
    if (s.rfind(p, 0) == 0) return true;
  }
  return false;
}

// A dump line less the `Role: ` that leads a child's line.
std::string without_role(const std::string& body) {
  // Only a run of letters and digits before the first `: ` counts as a role. `Path: Ident "x"`
  // loses its prefix, while `Literal "a: b"` is kept whole because a space and a quote come before
  // the colon.
  const std::size_t colon = body.find(": ");
  if (colon == std::string::npos) return body;
  for (std::size_t i = 0; i < colon; ++i) {
    if (std::isalnum(static_cast<unsigned char>(body[i])) == 0) return body;
  }
  return body.substr(colon + 2);
}

DumpNode read_dump(const std::string& dump) {
  DumpNode root;
  root.kind = "root";
  // The stack holds the chain of open nodes with their depths. The root sits at -1, below any
  // depth a line can have, so the popping loop never removes it and `back()` is always valid.
  plovis::Vec<std::pair<int, DumpNode*>> stack = {{-1, &root}};
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("rest: ", 0) == 0 || line.rfind("ROUND TRIP", 0) == 0) {
      // These lines are not part of the tree. Each becomes a textual child of the root, so `sexpr`
      // puts it on a line of its own, unchanged.
      root.children.push_back(DumpNode{"", line, false, false, {}});
      continue;
    }
    // Two spaces of indentation make one level: a line led by four spaces has depth 2 and belongs
    // to the nearest open node of a smaller depth.
    const int depth = static_cast<int>(line.find_first_not_of(' ')) / 2;
    std::string body = without_role(line.substr(static_cast<std::size_t>(depth) * 2));
    while (stack.back().first >= depth) stack.pop_back();
    DumpNode n = is_token_line(body) ? token_node(body) : DumpNode{body, "", false, false, {}};
    // Growing this vector may move its elements, which would break pointers to them. None are on
    // the stack at this point, because earlier siblings have the same depth and were popped just
    // before.
    stack.back().second->children.push_back(std::move(n));
    // Tokens have no children, so only nodes with a kind become possible parents for the following
    // lines.
    if (!stack.back().second->children.back().kind.empty()) {
      stack.push_back({depth, &stack.back().second->children.back()});
    }
  }
  return root;
}

void tokens_of(const DumpNode& n, plovis::Vec<const DumpNode*>& out) {
  if (n.kind.empty()) {
    out.push_back(&n);
    return;
  }
  for (const DumpNode& c : n.children) tokens_of(c, out);
}

// Puts a space only between two neighbouring words, where leaving it out would merge them: `mut`
// and `x` give `mut x`, while `a`, `:`, `:`, `b` give `a::b`.
std::string glue(const plovis::Vec<const DumpNode*>& tokens) {
  std::string s;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i - 1]->word && tokens[i]->word) s += ' ';
    s += tokens[i]->text;
  }
  return s;
}

// Kinds whose inner structure the compact form drops, printing just their tokens. The suffix tests
// take in whole families of kinds, and `ExprType` is held back from the `Type` one so that it
// keeps its parentheses.
bool prints_flat(const std::string& kind) {
  for (const char* k : {"PathExpr", "Path", "Lifetime", "Label", "LitExpr", "Attribute", "QSelf",
                        "AngleBracketedArgs", "ReturnType", "BoundLifetimes", "Abi"}) {
    if (kind == k) return true;
  }
  return (ends_with(kind, "Type") && kind != "ExprType") || ends_with(kind, "Pat");
}

std::string compact(const DumpNode& n) {
  if (n.kind.empty()) return n.text;
  plovis::Vec<const DumpNode*> tokens;
  tokens_of(n, tokens);
  // A node around a single token adds nothing to read, so it shrinks to that token whatever its
  // kind.
  if (tokens.size() == 1 || prints_flat(n.kind)) return glue(tokens);
  std::string s;
  bool glued = false;
  for (const DumpNode& c : n.children) {
    std::string part = compact(c);
    if (part.empty()) continue;
    // The space is left out only between a joint punct and a token right after it. For a node K
    // holding `a`, a joint `&`, `&` and `b`, the string grows as `a`, `a &`, `a &&`, `a && b`, and
    // the result is `(K a && b)`.
    if (!s.empty() && !(glued && c.kind.empty())) s += ' ';
    s += part;
    // The characters of one operator (`&&`, `..=`) print together.
    glued = c.kind.empty() && c.joint;
  }
  // An operand of a binary run is spliced into the run; a node without tokens disappears.
  if (n.kind == "BinaryOperand" || n.kind == "root" || s.empty()) return s;
  return "(" + n.kind + " " + s + ")";
}

// Works from the dump text, not from the tree itself, so it depends on the line format that
// `read_dump` expects. Root children are separated by newlines.
std::string sexpr(const std::string& dump) {
  DumpNode root = read_dump(dump);
  std::string out;
  for (const DumpNode& c : root.children) {
    if (!out.empty()) out += '\n';
    out += compact(c);
  }
  return out;
}

// ---- types, paths, generics, attributes

Entry on_root(bool (*parse)(Parser&, Cursor&, Role)) {
  // The function pointer is captured by value, so the entry stays usable after `on_root` has
  // returned, as the static table below needs.
  return [parse](Parser& p, Cursor& c) { return parse(p, c, Role::None); };
}

const std::map<std::string, Entry>& type_entries() {
  // Built on the first call and kept for the whole run, so the iterators that `check_types_file`
  // takes from it stay valid.
  static const std::map<std::string, Entry> table = {
      {"type", on_root(&parse_type)},
      {"type_nb", on_root(&parse_type_no_bounds)},
      {"path_type", [](Parser& p, Cursor& c) { return parse_path(p, c, PathStyle::Type, Role::None); }},
      {"path_expr", [](Parser& p, Cursor& c) { return parse_path(p, c, PathStyle::Expr, Role::None); }},
      {"path_mod", [](Parser& p, Cursor& c) { return parse_path(p, c, PathStyle::Mod, Role::None); }},
      {"qpath_type", [](Parser& p, Cursor& c) { return parse_qualified_path(p, c, PathStyle::Type, Role::None); }},
      {"qpath_expr", [](Parser& p, Cursor& c) { return parse_qualified_path(p, c, PathStyle::Expr, Role::None); }},
      {"args", [](Parser& p, Cursor& c) { return parse_angle_bracketed_args(p, c, false, Role::None); }},
      {"turbofish", [](Parser& p, Cursor& c) { return parse_angle_bracketed_args(p, c, true, Role::None); }},
      {"ret", on_root(&parse_return_type)},
      {"bounds", on_root(&parse_bounds)},
      {"binder", on_root(&parse_bound_lifetimes)},
      {"generics", on_root(&parse_generics)},
      {"where", on_root(&parse_where_clause)},
      {"abi", on_root(&parse_abi)},
      {"outer_attrs", on_root(&parse_outer_attrs)},
      {"inner_attrs", on_root(&parse_inner_attrs)},
      {"vis", on_root(&parse_visibility)},
      {"lifetime", on_root(&parse_lifetime)},
      {"macro", [](Parser& p, Cursor& c) {
         // The checkpoint is taken before the path is pushed, so it marks a place ahead of the
         // path's node when it is handed to `parse_macro_call_rest`. If the path fails, `&&` skips
         // the rest.
         const Builder::Checkpoint start = p.b.start();
         return parse_path(p, c, PathStyle::Mod, Role::Path) &&
                parse_macro_call_rest(p, c, start, true, Role::None);
       }},
  };
  return table;
}

void check_types_file(const std::string& path, bool must_fail) {
  testing::check_golden_file(path, [must_fail, path](const testing::GoldenCase& gc) {
    // The part before the first colon picks the parser: `type: x` gives `type`. A name without a
    // colon is used whole.
    const std::string tag = gc.name.substr(0, gc.name.find(':'));
    std::map<std::string, std::string> sections;
    auto it = type_entries().find(tag);
    if (it == type_entries().end()) {
      ADD_FAILURE() << "unknown entry point `" << tag << "`";
      return sections;
    }
    // `$crate` is merged into one identifier here, unlike in the pattern, item and expression
    // tests, and a parse that pushes nothing shows `(none)`.
    Outcome o = run(it->second, gc.input, testing::EndText::AtEnd, true, true, true);
    if (o.ok) sections["tree"] = o.tree;
    if (!o.ok) sections["error"] = o.error;
    EXPECT_EQ(o.ok, !must_fail) << path << ": case '" << gc.name << "'" << (o.ok ? "" : ": " + o.error);
    return sections;
  });
}

TEST(ParseTypes, GoldenTypes) { check_types_file("parse/types.txt", false); }
TEST(ParseTypes, GoldenPaths) { check_types_file("parse/paths.txt", false); }
TEST(ParseTypes, GoldenGenerics) { check_types_file("parse/generics.txt", false); }
TEST(ParseTypes, GoldenAttrs) { check_types_file("parse/attrs.txt", false); }
TEST(ParseTypes, GoldenErrors) { check_types_file("parse/fail_types.txt", true); }

// ---- patterns, items, expressions, statements

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::map<std::string, std::string> sections_of(const Outcome& o, const std::string& name,
                                               bool must_fail) {
  EXPECT_EQ(o.ok, !must_fail) << "case '" << name << "': " << o.error;
  // Checked apart from the golden comparison, so a broken round trip fails the case whatever text
  // the file expects. A failed parse has an empty tree and passes this line.
  EXPECT_EQ(o.tree.find("ROUND TRIP FAILED"), std::string::npos) << name << "\n" << o.tree;
  if (o.ok) return {{"tree", o.tree}};
  return {{"error", o.error}};
}

TEST(ParsePatterns, Golden) {
  testing::check_golden_file("parse/patterns.txt", [](const testing::GoldenCase& gc) {
    // A name cannot begin with both `nta` and `fail`, so the cases without top-level alternatives
    // are all expected to succeed.
    Entry e = on_root(starts_with(gc.name, "nta") ? &parse_pat_no_top_alt : &parse_pat);
    return sections_of(run(e, gc.input, testing::EndText::End, false, false, true), gc.name,
                       starts_with(gc.name, "fail"));
  });
}

TEST(ParseItems, Golden) {
  testing::check_golden_file("parse/items.txt", [](const testing::GoldenCase& gc) {
    // `parse_item` is the default. The prefixes below exclude one another, so at most one of them
    // replaces it.
    bool (*parse)(Parser&, Cursor&, Role) = &parse_item;
    if (starts_with(gc.name, "file")) parse = &parse_file;
    if (starts_with(gc.name, "sig")) parse = &parse_signature;
    if (starts_with(gc.name, "trait")) parse = &parse_trait_def;
    if (starts_with(gc.name, "impl")) parse = &parse_impl_block;
    // The prefix already selects the parser, so an expected failure is marked by ` fail` later in
    // the name. The leading space is part of the mark: a name that merely begins with `fail` does
    // not match.
    return sections_of(run(on_root(parse), gc.input, testing::EndText::End, false, false, true),
                       gc.name, gc.name.find(" fail") != std::string::npos);
  });
}

void check_exprs_file(const std::string& file) {
  testing::check_golden_file(file, [&file](const testing::GoldenCase& gc) {
    bool (*parse)(Parser&, Cursor&, Role) = &parse_expr;
    bool show_rest = true;
    // Searched for anywhere in the name, so the mark can follow a leading `fail`. Both marks are
    // tested before the file name, which lets single cases in the statement file use another
    // parser.
    if (gc.name.find("nostruct:") != std::string::npos) {
      parse = &parse_expr_no_struct;
    } else if (gc.name.find("block:") != std::string::npos) {
      parse = &parse_block;
    } else if (file == "parse/stmts.txt") {
      parse = &parse_stmts;
      // Tokens left over after a statement list are not shown in these cases.
      show_rest = false;
    }
    Outcome o = run(on_root(parse), gc.input, testing::EndText::End, false, false, show_rest);
    const bool must_fail = starts_with(gc.name, "fail");
    EXPECT_EQ(o.ok, !must_fail) << file << ": case '" << gc.name << "': " << o.error;
    std::map<std::string, std::string> out;
    if (!o.ok) {
      out["error"] = o.error;
      return out;
    }
    EXPECT_EQ(o.tree.find("ROUND TRIP FAILED"), std::string::npos) << gc.name << "\n" << o.tree;
    out["sexpr"] = sexpr(o.tree);
    // The compact form hides node boundaries, so a case that needs them asks for the full dump as
    // well.
    if (gc.name.find("tree:") != std::string::npos) out["tree"] = o.tree;
    return out;
  });
}

TEST(ParseExprs, Golden) { check_exprs_file("parse/exprs.txt"); }
TEST(ParseStmts, Golden) { check_exprs_file("parse/stmts.txt"); }

}  // namespace
}  // namespace plovis::syntax
