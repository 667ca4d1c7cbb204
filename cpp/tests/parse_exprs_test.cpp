// The expression, block and statement parser on the uniform tree: a broad round-trip table,
// long flat chains and the nesting limit (the golden files run in parse_golden_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "parse_harness.h"
#include "std_text.h"

namespace plovis::syntax {
namespace {

using testing::ParseOutcome;
using testing::ParseRun;
using testing::repeat;
using testing::run_parse;

// Each expression parses whole and prints back token for token.
TEST(Exprs, RoundTrips) {
  // Some entries differ only in how they lex: `x.0.1.2` contains the single literal `0.1`, while
  // `x.0 .1` has two separate integers. Both must parse as field accesses.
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
    // Success alone is not enough, since an expression parser can stop early and leave tokens
    // behind; `rest:` in the dump would show such a remainder.
    EXPECT_EQ(p.tree.find("rest:"), std::string::npos) << input << "\n" << p.tree;
  }
}

// Statement lists parse whole and print back.
TEST(Stmts, RoundTrips) {
  // Many entries put block-like statements side by side, as in `match x {} match y {}`, where each
  // must end at its brace without a semicolon and not run on into the next as an operand. Others
  // use contextual words both ways: `union` is an item keyword and then a plain variable in
  // `union.x = 1`. A lone `;` and an empty list are valid too.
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
    ParseOutcome p = run_parse(input, &parse_stmts);
    EXPECT_TRUE(p.ok) << input << ": " << p.error;
    EXPECT_EQ(p.tree.find("ROUND TRIP FAILED"), std::string::npos) << input << "\n" << p.tree;
  }
}

// How many children of `n` are nodes of `kind`.
std::uint32_t count_kind(const Tree& tree, NodeId n, Kind kind) {
  // Counts direct children only. A chain that nested instead of staying flat would show a small
  // count, which is what the tests below rely on.
  std::uint32_t count = 0;
  for (const Child& c : tree.children(n)) {
    // The node test must come first: a child's `ref` is a node number only if the child is a node,
    // otherwise it names a token.
    if (c.is_node() && tree.kind(c.ref) == kind) ++count;
  }
  return count;
}

// Long flat chains are flat nodes, parsed without recursion per element.
TEST(Exprs, LongChainsAreFlat) {
  {
    // The chain has 10000 operands, but the leading `a` is not wrapped as a `BinaryOperand`; each
    // of the 9999 repeats of ` + b` adds one.
    ParseRun run("a" + repeat(" + b", 9999), &parse_expr);
    ASSERT_TRUE(run.ok) << run.error_message();
    EXPECT_TRUE(run.cursor.at_end());
    // The finished expression must be the only child left in the parser's list; a second one would
    // mean that part of the chain was never gathered into the node.
    ASSERT_EQ(run.parser.b.size(), 1u);
    const Child& sum = run.parser.b.at(0);
    ASSERT_TRUE(sum.is_node());
    ASSERT_EQ(run.tree.kind(sum.ref), Kind::BinaryExpr);
    EXPECT_EQ(count_kind(run.tree, sum.ref, Kind::BinaryOperand), 9999u);
    // As many tokens are printed as were read, so none was lost while the long node was built.
    EXPECT_EQ(run.printed().size(), run.in.buffer.size());
  }
  {
    ParseRun run("x" + repeat(".f(1)", 10000), &parse_expr);
    ASSERT_TRUE(run.ok) << run.error_message();
    ASSERT_EQ(run.parser.b.size(), 1u);
    const Child& chain = run.parser.b.at(0);
    ASSERT_TRUE(chain.is_node());
    ASSERT_EQ(run.tree.kind(chain.ref), Kind::PostfixExpr);
    // Each `.f(1)` is one child of the same node, so 10000 calls give 10000 children and no nested
    // receivers.
    EXPECT_EQ(count_kind(run.tree, chain.ref, Kind::MethodCallPostfix), 10000u);
    EXPECT_EQ(run.printed().size(), run.in.buffer.size());
  }
  {
    // Mixed precedence and assignments stay flat too.
    for (const std::string& text : {"a" + repeat(" * b + a", 5000), "a" + repeat(" = a", 10000),
                                    "#[a]" + repeat(" #[a]", 5000) + " x"}) {
      // The three texts are a sum of products, a chain of 10000 assignments and a run of 5001
      // attributes before `x`. Assignment groups to the right, so a parser that recursed for each
      // `=` would go 10000 levels deep here.
      ParseOutcome p = run_parse(text, &parse_expr);
      EXPECT_TRUE(p.ok) << p.error;
    }
  }
  {
    ParseRun run(repeat("let x = f(x); ", 10000) + "x", &parse_stmts);
    ASSERT_TRUE(run.ok) << run.error_message();
    // The 10000 `let` statements and the final `x` each leave one entry in the list, 10001 in all.
    EXPECT_EQ(run.parser.b.size(), 10001u);
  }
}

// Real nesting past the limit is an error, not a deep recursion.
TEST(Exprs, DeepNestingFailsCleanly) {
  // Each pair is an opening text and its closing text, both repeated around a single `x`. The
  // closing text is empty for prefix forms, so `-` becomes 100000 minus signs and then `x`.
  // Between them the pairs reach the limit through different routes: operators, delimiters,
  // closures, jumps, ranges, `let` and blocks. The last one alternates an operator with an
  // attribute.
  const std::pair<std::string, std::string> cases[] = {
      {"(", ")"}, {"-", ""}, {"!", ""}, {"&", ""}, {"*", ""}, {"[", "]"}, {"{", "}"},
      {"f(", ")"}, {"|x| ", ""}, {"return ", ""}, {".. ", ""}, {"let a = ", ""},
      {"if a { ", "}"}, {"unsafe { ", "}"}, {"- #[a] ", ""},
  };
  for (const auto& [open, close] : cases) {
    ParseOutcome p = run_parse(repeat(open, 100000) + "x" + repeat(close, 100000), &parse_expr);
    EXPECT_FALSE(p.ok) << open;
    // The message is checked as well as the failure, so that an unrelated syntax error cannot pass
    // for the nesting limit.
    EXPECT_NE(p.error.find("nested too deeply"), std::string::npos) << open << ": " << p.error;
  }
  // Chains that nest in the tree count too.
  for (const std::string& text : {"x" + repeat(" as u8", 100000),
                                  "if a {}" + repeat(" else if a {}", 100000)}) {
    // Unlike a sum, each cast wraps the expression before it, and each `else if` sits inside the
    // previous `if`. Neither text has deep delimiters, yet the tree would be 100000 levels deep,
    // so the limit must count tree depth and not just open brackets.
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
