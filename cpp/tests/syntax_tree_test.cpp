// The uniform tree's own machinery: the builder's checkpoints (finish, rollback, wrapping a
// finished node), copy-on-write edits, generated tokens, lookups by role, printing of the three
// kinds of child and the dump of a hand-built tree; and the reserved keywords.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parse_harness.h"
#include "std_text.h"
#include "syntax/parse/cursor.h"
#include "syntax/parse/parse_support.h"
#include "syntax/print.h"
#include "token/text.h"
#include "util/fault.h"
#include "util/vec.h"

namespace plovis::syntax {
namespace {

// Each token's text, a delimiter as its character, each followed by a space.
std::string texts(const plovis::Vec<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (t.is_open()) {
      out += delimiter_open_char(t.delimiter);
    } else if (t.is_close()) {
      out += delimiter_close_char(t.delimiter);
    } else {
      out.append(t.text.data(), t.text.size());
    }
    out += ' ';
  }
  return out;
}

std::string text_of(const Tree& tree, NodeId n) { return texts(to_tokens(tree, n)); }

// An id, or -1 for none.
std::int64_t or_none(Optional<std::uint32_t> id) { return id ? std::int64_t{*id} : -1; }

TEST(Tree, FinishMakesOneChildOfWhatWasPushed) {
  testing::LexedInput in = testing::lex_input("a + b");
  Tree tree(in.buffer);
  Builder b(tree);
  b.token(0, Role::None);  // stays below the checkpoint
  const Builder::Checkpoint cp = b.start();
  EXPECT_EQ(cp, 1u);
  b.token(1, Role::Op);
  b.token(2, Role::Rhs);
  const NodeId op = b.finish(Kind::BinaryOperand, cp, Role::Rest);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b.at(0).is_token());
  EXPECT_TRUE(b.last().is_node());
  EXPECT_EQ(b.last().ref, op);
  EXPECT_EQ(b.last().role, Role::Rest);
  EXPECT_EQ(tree.kind(op), Kind::BinaryOperand);
  Children children = tree.children(op);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].ref, 1u);
  EXPECT_EQ(children[0].role, Role::Op);
  EXPECT_EQ(children[1].ref, 2u);
  EXPECT_EQ(children[1].role, Role::Rhs);
  // An empty node is a node too.
  const NodeId empty = b.finish(Kind::Generics, b.start(), Role::Generics);
  EXPECT_TRUE(tree.children(empty).empty());
  EXPECT_EQ(b.size(), 3u);
}

TEST(Tree, RollbackDropsOnlyWhatFollowsTheCheckpoint) {
  testing::LexedInput in = testing::lex_input("a b c");
  Tree tree(in.buffer);
  Builder b(tree);
  b.token(0, Role::Name);
  const Builder::Checkpoint cp = b.start();
  b.token(1, Role::Segments);
  b.finish(Kind::Path, cp, Role::Path);
  b.token(2, Role::None);
  b.rollback(cp);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.last().ref, 0u);
  EXPECT_EQ(b.last().role, Role::Name);
  // Roles can be set once the place of a child is known.
  b.token(1, Role::None);
  b.set_last_role(Role::Ty);
  b.set_role(0, Role::Ident);
  EXPECT_EQ(b.at(0).role, Role::Ident);
  EXPECT_EQ(b.at(1).role, Role::Ty);
  const Child popped = b.pop();
  EXPECT_EQ(popped.ref, 1u);
  EXPECT_EQ(b.size(), 1u);
}

// A child in a role its kind does not declare (node_kinds.def) is a fault of the code that
// pushed it: a build that checks the tree refuses the node when it is finished or edited,
// before any accessor misses the child.
TEST(Tree, FinishRefusesARoleTheKindDoesNotDeclare) {
#ifndef PLOVIS_CHECK_ROLES
  GTEST_SKIP() << "built without PLOVIS_CHECK_ROLES";
#else
  testing::LexedInput in = testing::lex_input("& T");
  Tree tree(in.buffer);
  Builder b(tree);
  const Builder::Checkpoint ref = b.start();
  b.token(0, Role::Amp);
  b.token(1, Role::Elems);  // a RefType's type is its Elem
  try {
    b.finish(Kind::RefType, ref, Role::None);
    ADD_FAILURE() << "a RefType with an Elems child was finished";
  } catch (const Fault& fault) {
    EXPECT_STREQ(fault.what(), "syntax tree: RefType declares no child in the role Elems");
  }
  // The same children in the declared roles make the node; an edit is checked as well.
  b.rollback(ref);
  b.token(0, Role::Amp);
  b.token(1, Role::Elem);
  const NodeId n = b.finish(Kind::RefType, ref, Role::None);
  EXPECT_EQ(tree.kind(n), Kind::RefType);
  EXPECT_THROW(tree.set_children(n, {Child::token(0, Role::Amp), Child::token(1, Role::Ty)}), Fault);
  EXPECT_THROW(tree.set_child(n, 1, Child::token(1, Role::Ty)), Fault);
  EXPECT_EQ(tree.children(n)[1].role, Role::Elem);
#endif
}

// `a as u8 as u16` as a chain: each link is finished from the checkpoint taken before the
// first operand, so the node finished last becomes the first child of the next one.
TEST(Tree, FinishingFromAnEarlierCheckpointWrapsTheFinishedNode) {
  testing::LexedInput in = testing::lex_input("a as u8 as u16");
  Tree tree(in.buffer);
  Builder b(tree);
  const Builder::Checkpoint cp = b.start();
  b.token(0, Role::Path);
  const NodeId a = b.finish(Kind::PathExpr, cp, Role::Expr);
  b.token(1, Role::AsToken);
  b.token(2, Role::Ty);
  const NodeId inner = b.finish(Kind::CastExpr, cp, Role::Expr);
  b.token(3, Role::AsToken);
  b.token(4, Role::Ty);
  const NodeId outer = b.finish(Kind::CastExpr, cp, Role::None);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.at(0).ref, outer);
  EXPECT_EQ(or_none(tree.node(outer, Role::Expr)), std::int64_t{inner});
  EXPECT_EQ(or_none(tree.node(inner, Role::Expr)), std::int64_t{a});
  EXPECT_EQ(text_of(tree, outer), "a as u8 as u16 ");
  EXPECT_EQ(text_of(tree, inner), "a as u8 ");
}

TEST(Tree, LookupsByRole) {
  testing::LexedInput in = testing::lex_input("& 'a mut T");
  Tree tree(in.buffer);
  Builder b(tree);
  const Builder::Checkpoint ref = b.start();
  b.token(0, Role::Amp);
  const Builder::Checkpoint lt = b.start();
  b.token(1, Role::Apostrophe);
  b.token(2, Role::Ident);
  const NodeId lifetime = b.finish(Kind::Lifetime, lt, Role::Lifetime);
  b.token(3, Role::MutToken);
  const Builder::Checkpoint ty = b.start();
  b.token(4, Role::Path);
  const NodeId elem = b.finish(Kind::PathType, ty, Role::Elem);
  const NodeId n = b.finish(Kind::RefType, ref, Role::None);

  ASSERT_TRUE(tree.find(n, Role::Amp));
  EXPECT_EQ(tree.find(n, Role::Amp)->ref, 0u);
  EXPECT_FALSE(tree.find(n, Role::DynToken));
  EXPECT_TRUE(tree.has(n, Role::MutToken));
  EXPECT_FALSE(tree.has(n, Role::Colon));
  EXPECT_EQ(or_none(tree.token_of(n, Role::MutToken)), std::int64_t{3u});
  EXPECT_EQ(or_none(tree.node(n, Role::Lifetime)), std::int64_t{lifetime});
  EXPECT_EQ(or_none(tree.node(n, Role::Elem)), std::int64_t{elem});
  // A token is not a node and a node is not a token.
  EXPECT_FALSE(tree.node(n, Role::MutToken).has_value());
  EXPECT_FALSE(tree.token_of(n, Role::Elem).has_value());
  EXPECT_FALSE(tree.node(n, Role::Colon).has_value());
  EXPECT_EQ(or_none(tree.token_of(lifetime, Role::Ident)), std::int64_t{2u});
}

TEST(Tree, ListItemsByRoleInOrder) {
  testing::LexedInput in = testing::lex_input("a , b , c");
  Tree tree(in.buffer);
  Builder b(tree);
  const Builder::Checkpoint list = b.start();
  plovis::Vec<NodeId> items;
  for (TokenId t = 0; t < 5; ++t) {
    if (t % 2 == 1) {
      b.token(t, Role::Sep);
      continue;
    }
    const Builder::Checkpoint item = b.start();
    b.token(t, Role::Path);
    items.push_back(b.finish(Kind::PathType, item, Role::Elems));
  }
  const NodeId tuple = b.finish(Kind::TupleType, list, Role::None);
  EXPECT_EQ(tree.nodes(tuple, Role::Elems), items);
  EXPECT_TRUE(tree.nodes(tuple, Role::Sep).empty());  // separators are tokens
  EXPECT_EQ(tree.find(tuple, Role::Sep)->ref, 1u);    // the first one
}

// An edit gives one node new children; every other node, and the node's old children where a
// pass copied them, stay as they were. A parent sees the edit through the node's id.
TEST(Tree, SetChildrenIsCopyOnWrite) {
  testing::LexedInput in = testing::lex_input("x : u8 = 1");
  Tree tree(in.buffer);
  Builder b(tree);
  const Builder::Checkpoint outer = b.start();
  b.token(0, Role::Pat);
  b.token(1, Role::Colon);
  const Builder::Checkpoint ty = b.start();
  b.token(2, Role::Path);
  const NodeId type = b.finish(Kind::PathType, ty, Role::Ty);
  const Builder::Checkpoint init = b.start();
  b.token(3, Role::Eq);
  b.token(4, Role::Expr);
  const NodeId value = b.finish(Kind::LocalInit, init, Role::Init);
  const NodeId parent = b.finish(Kind::LetStmt, outer, Role::None);
  const std::uint32_t nodes_before = tree.node_count();
  const plovis::Vec<Child> old_type = tree.copy_children(type);
  const plovis::Vec<Child> old_value = tree.copy_children(value);
  const plovis::Vec<Child> old_parent = tree.copy_children(parent);

  const TokenId generated = tree.add_token(make_ident("u16", Span::call_site()));
  tree.set_children(type, {Child::token(generated, Role::Path)});

  EXPECT_EQ(tree.node_count(), nodes_before);
  EXPECT_EQ(tree.kind(type), Kind::PathType);
  ASSERT_EQ(tree.children(type).size(), 1u);
  EXPECT_EQ(tree.children(type)[0].ref, generated);
  EXPECT_EQ(texts(to_tokens(tree, type)), "u16 ");
  EXPECT_EQ(text_of(tree, parent), "x : u16 = 1 ");
  // The nodes not edited keep their children.
  const plovis::Vec<Child> now_value = tree.copy_children(value);
  const plovis::Vec<Child> now_parent = tree.copy_children(parent);
  ASSERT_EQ(now_value.size(), old_value.size());
  ASSERT_EQ(now_parent.size(), old_parent.size());
  for (std::size_t i = 0; i < old_value.size(); ++i) {
    EXPECT_EQ(now_value[i].ref, old_value[i].ref);
    EXPECT_EQ(now_value[i].role, old_value[i].role);
  }
  for (std::size_t i = 0; i < old_parent.size(); ++i) {
    EXPECT_EQ(now_parent[i].ref, old_parent[i].ref);
    EXPECT_EQ(now_parent[i].role, old_parent[i].role);
  }
  // The old children, put back, give the old node again.
  tree.set_children(type, old_type);
  EXPECT_EQ(text_of(tree, parent), "x : u8 = 1 ");
  tree.set_kind(type, Kind::InferType);
  EXPECT_EQ(tree.kind(type), Kind::InferType);
}

TEST(Tree, GeneratedTokensFollowTheInput) {
  testing::LexedInput in = testing::lex_input("a b");
  Tree tree(in.buffer);
  const TokenId first = tree.add_token(make_ident("c", Span::call_site()));
  const TokenId second = tree.add_token(make_punct(';', Spacing::Alone, Span::mixed_site()));
  EXPECT_EQ(first, in.buffer.size());
  EXPECT_EQ(second, first + 1);
  EXPECT_TRUE(tree.is_input_token(1));
  EXPECT_FALSE(tree.is_input_token(first));
  EXPECT_EQ(tree.token(1).text, "b");
  EXPECT_EQ(tree.token(first).text, "c");
  EXPECT_TRUE(tree.token(second).is_punct(';'));
  EXPECT_EQ(tree.token(second).span, Span::mixed_site());
}

// A token child prints one token; a token tree child its whole group, delimiters included, or
// its one leaf; a node child its children in order.
TEST(Tree, PrintingChildren) {
  testing::LexedInput in = testing::lex_input("m ! ( a [ b ] « c » ) ;");
  Tree tree(in.buffer);
  plovis::Vec<Token> out;
  print(tree, Child::token(2, Role::Open), out);
  EXPECT_EQ(texts(out), "( ");
  out.clear();
  print(tree, Child::tree(2, Role::Tokens), out);
  ASSERT_EQ(out.size(), 9u);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(same_token(out[i], in.buffer[2 + i])) << i;
  out.clear();
  print(tree, Child::tree(11, Role::Semi), out);
  EXPECT_EQ(texts(out), "; ");

  const plovis::Vec<Child> call = {Child::token(0, Role::Path), Child::token(1, Role::Bang),
                                   Child::tree(2, Role::Tokens)};
  const NodeId mac = tree.add_node(Kind::MacroCall, call);
  const NodeId item =
      tree.add_node(Kind::MacroItem, {Child::node(mac, Role::Mac), Child::token(11, Role::Semi)});
  out.clear();
  print(tree, Child::node(item, Role::None), out);
  EXPECT_EQ(out.size(), in.buffer.size());
  EXPECT_EQ(testing::compare_printed(in.buffer.tokens(), in.buffer.size(), out), "");
  EXPECT_EQ(to_tokens(tree, item).size(), in.buffer.size());
  // The dump of a token tree child lists its tokens, one a line, each with the child's role.
  const std::string d = dump(tree, Child::tree(4, Role::Tokens));
  EXPECT_EQ(d, "Tokens: " + token_text(in.buffer[4]) + "\nTokens: " + token_text(in.buffer[5]) +
                   "\nTokens: " + token_text(in.buffer[6]) + "\n");
}

// `( &'a mut T )` with spans @1 to @7, and a ParenType around a RefType built over it.
struct SampleRef {
  TokenBuffer input = *TokenBuffer::build({
      make_punct('(', Spacing::Alone, Span::from_handle(1)),
      make_punct('&', Spacing::Alone, Span::from_handle(2)),
      make_punct('\'', Spacing::Joint, Span::from_handle(3)),
      make_ident("a", Span::from_handle(4)),
      make_ident("mut", Span::from_handle(5)),
      make_ident("T", Span::from_handle(6)),
      make_punct(')', Spacing::Alone, Span::from_handle(7)),
  });
  Tree tree{input};
  NodeId ref = 0;
  NodeId paren = 0;

  SampleRef() {
    const plovis::Vec<Child> lifetime = {Child::token(2, Role::Apostrophe),
                                         Child::token(3, Role::Ident)};
    const NodeId segment = tree.add_node(Kind::PathSegment, {Child::token(5, Role::Ident)});
    const NodeId path = tree.add_node(Kind::Path, {Child::node(segment, Role::Segments)});
    const NodeId elem = tree.add_node(Kind::PathType, {Child::node(path, Role::Path)});
    ref = tree.add_node(Kind::RefType, {Child::token(1, Role::Amp),
                                        Child::node(tree.add_node(Kind::Lifetime, lifetime),
                                                    Role::Lifetime),
                                        Child::token(4, Role::MutToken),
                                        Child::node(elem, Role::Elem)});
    paren = tree.add_node(Kind::ParenType, {Child::token(0, Role::Open), Child::node(ref, Role::Elem),
                                            Child::token(6, Role::Close)});
  }
};

TEST(Tree, PrintsChildrenInSourceOrder) {
  SampleRef s;
  EXPECT_EQ(texts(to_tokens(s.tree, s.ref)), "& ' a mut T ");
  EXPECT_EQ(texts(to_tokens(s.tree, s.paren)), "( & ' a mut T ) ");
}

TEST(Tree, DumpShowsKindsRolesAndSpans) {
  SampleRef s;
  const std::string ref_dump =
      "RefType\n"
      "  Amp: Punct \"&\" @2\n"
      "  Lifetime: Lifetime\n"
      "    Apostrophe: Punct \"'\" @3 joint\n"
      "    Ident: Ident \"a\" @4\n"
      "  MutToken: Ident \"mut\" @5\n"
      "  Elem: PathType\n"
      "    Path: Path\n"
      "      Segments: PathSegment\n"
      "        Ident: Ident \"T\" @6\n";
  EXPECT_EQ(dump(s.tree, s.ref), ref_dump);
  // A child dumped on its own shows the role it has in its parent.
  EXPECT_EQ(dump(s.tree, Child::node(s.ref, Role::Elem)), "Elem: " + ref_dump);
}

// A node replaced by its own child in its parent: the child's id stays valid after the edit,
// and the old parent node is left intact.
TEST(Tree, ANodeCanBeReplacedByItsOwnChild) {
  SampleRef s;
  const NodeId holder = s.tree.add_node(Kind::SliceType, {Child::node(s.paren, Role::Elem)});
  plovis::Vec<Child> children = s.tree.copy_children(holder);
  children[0] = *s.tree.find(s.paren, Role::Elem);
  s.tree.set_children(holder, children);
  EXPECT_EQ(texts(to_tokens(s.tree, holder)), "& ' a mut T ");
  EXPECT_EQ(or_none(s.tree.node(holder, Role::Elem)), std::int64_t{s.ref});
  EXPECT_EQ(texts(to_tokens(s.tree, s.paren)), "( & ' a mut T ) ");
}

// Every strict and reserved keyword of the language, and words that only resemble one.
TEST(Tree, ReservedKeywordsAreExactlyTheLanguages) {
  for (std::string_view kw :
       {"Self",  "abstract", "as",     "async",  "await",    "become", "box",     "break",
        "const", "continue", "crate",  "do",     "dyn",      "else",   "enum",    "extern",
        "false", "final",    "fn",     "for",    "if",       "impl",   "in",      "let",
        "loop",  "macro",    "match",  "mod",    "move",     "mut",    "override", "priv",
        "pub",   "ref",      "return", "self",   "static",   "struct", "super",   "trait",
        "true",  "try",      "type",   "typeof", "unsafe",   "unsized", "use",    "virtual",
        "where", "while",    "yield"}) {
    EXPECT_TRUE(is_reserved_keyword(kw)) << kw;
  }
  for (std::string_view word : {"", "_", "a", "s", "S", "Selfish", "self_", "types", "Fn", "r#fn",
                                "union", "macro_rules", "raw", "safe", "default", "auto",
                                "abstracts", "continues", "$crate"}) {
    EXPECT_FALSE(is_reserved_keyword(word)) << word;
  }
}

// The other two sets the parser looks words up in, and the words near them: the lookup must
// find exactly these, whatever shares a slot or a first and last character with them.
TEST(Tree, PathAndEditionKeywordsAreExactlyTheseWords) {
  struct Case {
    std::string_view word;
    bool path;
    bool edition;
  };
  for (const Case c : {Case{"self", true, false}, {"Self", true, false}, {"super", true, false},
                       {"crate", true, false}, {"$crate", true, false}, {"async", false, true},
                       {"await", false, true}, {"dyn", false, true}, {"try", false, true},
                       {"$crat", false, false}, {"crates", false, false}, {"sels", false, false},
                       {"sElf", false, false}, {"supper", false, false}, {"asynd", false, false},
                       {"dn", false, false}, {"tr", false, false}, {"gen", false, false},
                       {"union", false, false}, {"", false, false}, {"_", false, false}}) {
    EXPECT_EQ(is_path_keyword(c.word), c.path) << c.word;
    EXPECT_EQ(is_edition_keyword(c.word), c.edition) << c.word;
  }
}

TEST(Tree, KindAndRoleNames) {
  EXPECT_STREQ(kind_name(Kind::TraitDef), "TraitDef");
  EXPECT_STREQ(kind_name(Kind::Count), "?");
  EXPECT_STREQ(role_name(Role::WhereClause), "WhereClause");
  EXPECT_STREQ(role_name(Role::Count), "?");
}

}  // namespace
}  // namespace plovis::syntax
