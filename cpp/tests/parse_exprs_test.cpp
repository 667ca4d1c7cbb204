// The expression, block and statement parser: golden trees for precedence, associativity and
// the tricky forms (cpp/testdata/parse/exprs.txt, stmts.txt), a broad round-trip table, errors,
// long flat chains and the nesting limit.
//
// Golden cases: `nostruct:` cases run parse_expr_no_struct, `block:` cases parse_block, the
// others parse_expr (exprs.txt) or parse_stmts (stmts.txt); a name starting with `fail` must
// fail. Every ok case gets an `sexpr` section, a compact bracketed form that shows the nesting
// (paths, literals, types, patterns and attributes print as their text, a node of one token as
// that token); `tree:` cases also get the full dump with spans.
#include <gtest/gtest.h>

#include <sstream>

#include "golden.h"
#include "parse_harness.h"

namespace plovis::syntax {
namespace {

using testing::ParseOutcome;
using testing::run_parse;

// ---- the compact form, made from a dump

struct DumpNode {
  std::string kind;  // empty for a token
  std::string text;  // a token's text
  bool word = false;   // an identifier or literal, which needs a space before another one
  bool joint = false;  // a punct glued to the next token
  std::vector<DumpNode> children;
};

bool ends_with(const std::string& s, const char* suffix) {
  const std::size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

DumpNode token_node(const std::string& line) {
  DumpNode n;
  const std::size_t at = line.rfind(" @");
  std::string body = line.substr(0, at);
  if (body.rfind("Ident \"", 0) == 0) {
    n.text = body.substr(7, body.size() - 8);
    n.word = true;
  } else if (body.rfind("Punct \"", 0) == 0) {
    n.text = body.substr(7, body.size() - 8);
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

DumpNode read_dump(const std::string& dump) {
  DumpNode root;
  root.kind = "root";
  std::vector<std::pair<int, DumpNode*>> stack = {{-1, &root}};
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("rest: ", 0) == 0 || line.rfind("ROUND TRIP", 0) == 0) {
      root.children.push_back(DumpNode{"", line, false, false, {}});
      continue;
    }
    const int depth = static_cast<int>(line.find_first_not_of(' ')) / 2;
    std::string body = line.substr(static_cast<std::size_t>(depth) * 2);
    while (stack.back().first >= depth) stack.pop_back();
    DumpNode n = is_token_line(body) ? token_node(body) : DumpNode{body, "", false, false, {}};
    stack.back().second->children.push_back(std::move(n));
    if (!stack.back().second->children.back().kind.empty()) {
      stack.push_back({depth, &stack.back().second->children.back()});
    }
  }
  return root;
}

void tokens_of(const DumpNode& n, std::vector<const DumpNode*>& out) {
  if (n.kind.empty()) {
    out.push_back(&n);
    return;
  }
  for (const DumpNode& c : n.children) tokens_of(c, out);
}

std::string glue(const std::vector<const DumpNode*>& tokens) {
  std::string s;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i - 1]->word && tokens[i]->word) s += ' ';
    s += tokens[i]->text;
  }
  return s;
}

bool prints_flat(const std::string& kind) {
  for (const char* k : {"PathExpr", "Path", "Lifetime", "Label", "LitExpr", "Attribute", "QSelf",
                        "AngleBracketedArgs", "ReturnType", "BoundLifetimes", "Abi"}) {
    if (kind == k) return true;
  }
  return (ends_with(kind, "Type") && kind != "ExprType") || ends_with(kind, "Pat");
}

std::string compact(const DumpNode& n) {
  if (n.kind.empty()) return n.text;
  std::vector<const DumpNode*> tokens;
  tokens_of(n, tokens);
  if (tokens.size() == 1 || prints_flat(n.kind)) return glue(tokens);
  std::string s;
  bool glued = false;
  for (const DumpNode& c : n.children) {
    std::string part = compact(c);
    if (part.empty()) continue;
    if (!s.empty() && !(glued && c.kind.empty())) s += ' ';
    s += part;
    // The characters of one operator (`&&`, `..=`) print together.
    glued = c.kind.empty() && c.joint;
  }
  // An operand of a binary run is spliced into the run; a node without tokens disappears.
  if (n.kind == "BinaryOperand" || n.kind == "root" || s.empty()) return s;
  return "(" + n.kind + " " + s + ")";
}

std::string sexpr(const std::string& dump) {
  DumpNode root = read_dump(dump);
  std::string out;
  for (const DumpNode& c : root.children) {
    if (!out.empty()) out += '\n';
    out += compact(c);
  }
  return out;
}

Result<Block> parse_block_whole(Cursor& c) { return parse_block(c); }

// run_parse for a statement list: each statement dumped in turn, printed back together.
ParseOutcome run_stmts(const std::string& text) {
  ParseOutcome out;
  testing::LexedInput in = testing::lex_input(text);
  ParseState state;
  Cursor c(in.buffer, state);
  Result<std::vector<Stmt>> stmts = parse_stmts(c);
  if (!stmts.ok()) {
    out.error = testing::describe_error(stmts.error(), in.map);
    return out;
  }
  out.ok = true;
  std::vector<Token> printed;
  for (const Stmt& s : stmts.value()) {
    out.tree += dump(s);
    print(s, printed);
  }
  std::string mismatch = testing::compare_printed(in.buffer.tokens(), c.position(), printed);
  if (!mismatch.empty()) out.tree += "ROUND TRIP FAILED: " + mismatch + "\n";
  return out;
}

ParseOutcome parse_case(const std::string& file, const std::string& name,
                        const std::string& input) {
  if (name.find("nostruct:") != std::string::npos) return run_parse(input, &parse_expr_no_struct);
  if (name.find("block:") != std::string::npos) return run_parse(input, &parse_block_whole);
  if (file == "parse/stmts.txt") return run_stmts(input);
  return run_parse(input, &parse_expr);
}

void run_golden(const std::string& file) {
  testing::check_golden_file(file, [&file](const testing::GoldenCase& gc) {
    ParseOutcome p = parse_case(file, gc.name, gc.input);
    const bool must_fail = gc.name.rfind("fail", 0) == 0;
    EXPECT_EQ(p.ok, !must_fail) << file << ": case '" << gc.name << "': " << p.error;
    std::map<std::string, std::string> out;
    if (!p.ok) {
      out["error"] = p.error;
      return out;
    }
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << gc.name << "\n" << p.tree;
    out["sexpr"] = sexpr(p.tree);
    if (gc.name.find("tree:") != std::string::npos) out["tree"] = p.tree;
    return out;
  });
}

TEST(ParseExprs, Golden) { run_golden("parse/exprs.txt"); }
TEST(ParseStmts, Golden) { run_golden("parse/stmts.txt"); }

// Each expression parses whole and prints back token for token.
TEST(ParseExprs, RoundTrips) {
  const char* cases[] = {
      "a + b * c", "a = b += c <<= d", "x as u8 as u32", "-!*&&x", "&raw const x", "&mut raw",
      "a..", "..", "..=b", "a..b", "f(..)", "x[..n]", "a.b.c()?.d::<T, U>(1, 2,).await[0].0.1",
      "(a)(b)", "Vec::<Vec<u8>>::with_capacity(n)", "<T as Iterator>::Item::default()",
      "<&[u8]>::len(x)", "Self { a }", "crate::S { ..Default::default() }", "S { r#type: 1 }",
      "m!()", "a::m![]", "m!{}", "try!(x)", "[a; 3]", "[(); 0]", "(1,)", "((((a))))",
      "|| ()", "|a, b| a + b", "move || x", "|x: Vec<u8>| x.len()", "|(a, b): (u8, u8)| a",
      "|x| -> Result<(), E> { Ok(()) }", "async move { f().await? }", "'a: loop { break 'a }",
      "if a {} else {}", "if let [a, .., b] = s {}", "match x { 1..=9 | 20 => a, _ => b }",
      "match x { ref y @ Some(_) => {} }", "while a && let Some(b) = c {}",
      "for (i, x) in xs.iter().enumerate() { s += x * i }", "loop { continue }",
      "unsafe { *p }", "const { 1 + 2 }", "{ let x = 1; x }", "return", "break 'a 5",
      "yield", "#[inline] || 1", "«a» + «b»", "«x».0", "x.0.1.2", "x.0 .1", "1.0.max(x)",
      "a ^ b | c & d", "a >> b << c", "a % b / c * d", "a != b", "a >= b", "!a == b",
      "b'a' as char", "\"s\".len()", "r\"raw\".len()", "1e9 as u64", "true && false",
      "x = y = z", "*x.y = 1", "a.b = c", "(a, b) = (b, a)", "[a, b] = [1, 2]",
      "S { a, .. } = s", "_ = 1", "f(|| {}, |x| x)", "&mut *self", "&&&&x", "- -x",
      "x?.y?.z?", "a.await.b.await", "async {}", "async || {}", "static move || 1",
      "for<'a> |x: &'a u8| x", "match x { #[cfg(a)] A => {}, #[cfg(b)] B => (), }",
  };
  for (const char* input : cases) {
    ParseOutcome p = run_parse(input, &parse_expr);
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << input << "\n" << p.tree;
    EXPECT_EQ(p.tree.find("rest:"), std::string::npos) << input << "\n" << p.tree;
  }
}

// Statement lists parse whole and print back.
TEST(ParseStmts, RoundTrips) {
  const char* cases[] = {
      "let x;", "let mut x = 1;", "let ref x = y;", "let (a, mut b) = t;",
      "let S { a, .. } = s;", "let Some(x) = y else { panic!() };", "let x: &dyn Fn() = &f;",
      "x; y; z", "if a {} if b {} else {} c", "match x {} match y {}", "{} {} {}",
      "unsafe {} unsafe {}", "while x {} for _ in y {}", "'a: {} 'b: loop {}",
      "m!{} m![]; m!();", "thread_local! { static X: u8 = 0; }", "assert!(x);",
      "fn f() {} f()", "impl S { fn g(&self) {} }", "#[derive(Debug)] struct S { a: u8 }",
      "enum E { A, B } trait T {} type X = u8;", "use std::io::{self, Read};",
      "extern crate core;", "unsafe fn f() {} unsafe impl Send for S {}",
      "async fn f() {} const fn g() {} pub(crate) fn h() {}",
      "#[cfg(x)] { a } #[cfg(y)] b;", "#[allow(unused)] let _ = 1;", "return Err(e.into());",
      "x.await?;", "a = b; a += 1; a", "loop { if x { break; } }", ";", "",
      "default fn f() {}", "auto trait A {}", "union U { a: u8 } union.x = 1;",
      "macro_rules! m { ($x:expr) => { $x }; } m!(1);", "'a: while let Some(x) = it.next() {}",
      "let _ = || -> u8 { 1 };", "drop(x); std::process::exit(0)",
  };
  for (const char* input : cases) {
    ParseOutcome p = run_stmts(input);
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << input << "\n" << p.tree;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Long flat chains are flat nodes, parsed without recursion per element.
TEST(ParseExprs, LongChainsAreFlat) {
  {
    testing::LexedInput in = testing::lex_input("a" + repeat(" + b", 9999));
    ParseState state;
    Cursor c(in.buffer, state);
    Result<Expr> e = parse_expr(c);
    ASSERT_TRUE(e.ok()) << e.error().message;
    EXPECT_TRUE(c.at_end());
    const auto* sum = plovis::get_if<BinaryExpr>(&e.value().node);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->rest.size(), 9999u);
    EXPECT_EQ(to_tokens(e.value()).size(), in.buffer.size());
  }
  {
    testing::LexedInput in = testing::lex_input("x" + repeat(".f(1)", 10000));
    ParseState state;
    Cursor c(in.buffer, state);
    Result<Expr> e = parse_expr(c);
    ASSERT_TRUE(e.ok()) << e.error().message;
    const auto* chain = plovis::get_if<PostfixExpr>(&e.value().node);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->ops.size(), 10000u);
    EXPECT_EQ(to_tokens(e.value()).size(), in.buffer.size());
  }
  {
    // Mixed precedence and assignments stay flat too.
    for (const std::string& text : {"a" + repeat(" * b + a", 5000), "a" + repeat(" = a", 10000),
                                    "#[a]" + repeat(" #[a]", 5000) + " x"}) {
      ParseOutcome p = run_parse(text, &parse_expr);
      EXPECT_TRUE(p.ok) << p.error;
    }
  }
  {
    testing::LexedInput in = testing::lex_input(repeat("let x = f(x); ", 10000) + "x");
    ParseState state;
    Cursor c(in.buffer, state);
    Result<std::vector<Stmt>> stmts = parse_stmts(c);
    ASSERT_TRUE(stmts.ok()) << stmts.error().message;
    EXPECT_EQ(stmts.value().size(), 10001u);
  }
}

// Real nesting past the limit is an error, not a deep recursion.
TEST(ParseExprs, DeepNestingFailsCleanly) {
  const std::pair<std::string, std::string> cases[] = {
      {"(", ")"}, {"-", ""}, {"!", ""}, {"&", ""}, {"*", ""}, {"[", "]"}, {"{", "}"},
      {"f(", ")"}, {"|x| ", ""}, {"return ", ""}, {".. ", ""}, {"let a = ", ""},
      {"if a { ", "}"}, {"unsafe { ", "}"}, {"- #[a] ", ""},
  };
  for (const auto& [open, close] : cases) {
    ParseOutcome p = run_parse(repeat(open, 100000) + "x" + repeat(close, 100000), &parse_expr);
    EXPECT_FALSE(p.ok) << open;
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << open << ": " << p.error;
  }
  // Chains that nest in the tree count too.
  for (const std::string& text : {"x" + repeat(" as u8", 100000),
                                  "if a {}" + repeat(" else if a {}", 100000)}) {
    ParseOutcome p = run_parse(text, &parse_expr);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << p.error;
  }
  // Within the limit, nesting is fine.
  ParseOutcome p = run_parse(repeat("(", 100) + "x" + repeat(")", 100), &parse_expr);
  EXPECT_TRUE(p.ok) << p.error;
}

}  // namespace
}  // namespace plovis::syntax
