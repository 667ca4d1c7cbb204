// Rewrites that add nodes to the tree while they read a node's children: the arena under the
// children may move at any such step, and the loop must go on reading live children. Under
// the sanitizer builds' growth policy every step moves it, so a loop holding addresses fails
// there at once; in other builds the leading methods put a growth at the step that once read
// freed memory.
#include <gtest/gtest.h>

#include <string>

#include "expand_render.h"
#include "syntax/tree.h"
#include "token/text.h"
#include "util/vec.h"

namespace plovis {
namespace {

// The expansion of the trait's last method, `m`, as text without spaces.
std::string last_method(const std::string& header, int leading, const std::string& method) {
  std::string source = "#[plovis] " + header + " {\n";
  for (int i = 0; i < leading; ++i) source += "    async fn f" + std::to_string(i) + "(&self) {}\n";
  source += "    " + method + "\n}\n";
  return expand_test::compact_expansion_from(source, "fnm<");
}

TEST(GrowingTree, RewritesThatAddNodesWhileReadingChildrenSeeEveryChild) {
  struct Case {
    const char* what;
    const char* header;
    const char* method;
    // In the method's expansion whatever precedes it.
    const char* wanted;
    Vec<int> leading;
  };
  const Case cases[] = {
      // The item's type parameters are read while a bound is added for each.
      {"bounds for the item's type parameters", "trait T<A, B, C, D>",
       "async fn m(&self, a: A, b: B, c: C, d: D);",
       "whereA:'plovis,B:'plovis,C:'plovis,D:'plovis,'life0:'plovis,", {0, 4, 100, 101, 102, 103}},
      // The inputs are read while an argument's `#[expect]` becomes an `#[allow]`.
      {"bindings of an argument with #[expect]", "trait T",
       "async fn m(&self, #[expect(unused_variables)] a: String, b: String) {}",
       "&'life0self,#[allow(unused_variables)]a:String,b:String)", {0, 93, 94}},
  };
  for (const Case& c : cases) {
    const std::string alone = last_method(c.header, 0, c.method);
    EXPECT_NE(alone.find(c.wanted), std::string::npos) << c.what << ": " << alone;
    for (int leading : c.leading) {
      EXPECT_EQ(last_method(c.header, leading, c.method), alone) << c.what << " after " << leading;
    }
  }
}

// The same at the tree's own level: a loop over a node's children that adds enough nodes to
// move the arena several times reads what a copy taken before it holds.
TEST(GrowingTree, ChildrenStayReadableWhileTheTreeGrows) {
  const Optional<TokenBuffer> input = TokenBuffer::build(Vec<Token>(4));
  ASSERT_TRUE(input);
  syntax::Tree tree(*input);
  Vec<syntax::Child> items;
  for (syntax::TokenId i = 0; i < 4; ++i) items.push_back(syntax::Child::token(i, syntax::Role::Params));
  const syntax::NodeId list = tree.add_node(syntax::Kind::Generics, items);
  Vec<syntax::TokenId> seen;
  for (const syntax::Child& c : tree.children(list)) {
    for (int k = 0; k < 1000; ++k) tree.add_node(syntax::Kind::Generics, items);
    seen.push_back(c.ref);
  }
  EXPECT_EQ(seen, (Vec<syntax::TokenId>{0, 1, 2, 3}));
  // A child found before the growth is a copy, as valid after it.
  const Optional<syntax::Child> first = tree.find(list, syntax::Role::Params);
  for (int k = 0; k < 1000; ++k) tree.add_node(syntax::Kind::Generics, items);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ref, 0u);
}

}  // namespace
}  // namespace plovis
