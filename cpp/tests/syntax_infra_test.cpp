// The walk and the printer over hand-built trees: every field in source order, hooks reached
// through families, pruning by not walking, and edits by assignment.
#include <gtest/gtest.h>

#include "syntax/dump.h"
#include "syntax/parse/cursor.h"
#include "syntax/print.h"
#include "syntax/visit_mut.h"

namespace plovis::syntax {
namespace {

// Builds small type trees by hand and checks what walking, editing, printing and dumping do to
// them. Each token gets a numeric span handle, so the printed text shows token order while the
// dump also shows which token landed where. Most tests start from the `sample_ref` tree, change it
// through a visitor or by assignment, then flatten it with `to_tokens` and compare the text. The
// keyword test stands apart and uses no tree.
Token ident(const char* text, std::uint32_t h) { return make_ident(text, Span::from_handle(h)); }
Token punct(char c, std::uint32_t h, Spacing s = Spacing::Alone) {
  return make_punct(c, s, Span::from_handle(h));
}

// The segment's optional second part stays empty, so the path prints as its name alone.
Path single_path(const char* name, std::uint32_t h) {
  Path p;
  p.segments.items.push_back(PathSegment{ident(name, h), std::nullopt});
  return p;
}

Type path_type(const char* name, std::uint32_t h) {
  return Type{PathType{std::nullopt, single_path(name, h)}};
}

// `&'a mut T`
Type sample_ref() {
  // Handles 2 to 6 follow source order, leaving 1 and 7 for the parentheses some tests put around
  // this type.
  RefType r;
  r.amp = punct('&', 2);
  r.lifetime = Lifetime{punct('\'', 3, Spacing::Joint), ident("a", 4)};
  r.mut_token = ident("mut", 5);
  r.elem = path_type("T", 6);
  return Type{std::move(r)};
}

// Every token is followed by a space, the last included, so expected strings end in one. Spans and
// spacing do not show here; the dump test covers those.
std::string texts(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) out += t.text + " ";
  return out;
}

TEST(SyntaxInfra, PrintsFieldsInSourceOrder) {
  EXPECT_EQ(texts(to_tokens(sample_ref())), "& ' a mut T ");
}

class CountPathTypes final : public VisitMut {
 public:
  int count = 0;
  void visit_path_type(PathType& node) override {
    ++count;
    // Overriding the hook replaces the descent, so without this call path types nested inside this
    // one would go uncounted.
    walk(*this, node);
  }
};

class RenameTokens final : public VisitMut {
 public:
  void visit_token(Token& t) override {
    // Edits the token in place, so it keeps its span and its position in the tree.
    if (t.is_ident("T")) t.text = "U";
  }
  // Prunes lifetimes.
  void visit_lifetime(Lifetime&) override {}
};

TEST(SyntaxInfra, WalkReachesHooksAndTokens) {
  Type t = sample_ref();
  CountPathTypes counter;
  counter.visit_type(t);
  EXPECT_EQ(counter.count, 1);

  RenameTokens rename;
  rename.visit_type(t);
  EXPECT_EQ(texts(to_tokens(t)), "& ' a mut U ");
}

TEST(SyntaxInfra, CopiesAreDeepAndReplacementIsAssignment) {
  Type t = sample_ref();
  Type copy = t;
  // `copy` was taken before this edit, so it must still print `T` while `t` prints `_`; a shared
  // element would change both.
  plovis::get<RefType>(t.node).elem = Type{InferType{punct('_', 9)}};
  EXPECT_EQ(texts(to_tokens(t)), "& ' a mut _ ");
  EXPECT_EQ(texts(to_tokens(copy)), "& ' a mut T ");
}

// A node replaced by its own child: the child lives inside the value being dropped, so it must
// be taken out first (ASan sees a use after free otherwise).
TEST(SyntaxInfra, ANodeCanBeReplacedByItsOwnChild) {
  ParenType paren{punct('(', 1), Box<Type>(sample_ref()), punct(')', 7)};
  Type t{std::move(paren)};
  // The source sits inside the ParenType that `t.node` still holds, so the assignment has to take
  // the child out before it destroys the old value.
  t.node = std::move(plovis::get<ParenType>(t.node).elem->node);
  EXPECT_EQ(texts(to_tokens(t)), "& ' a mut T ");

  Type wrapped{ParenType{punct('(', 1), Box<Type>(sample_ref()), punct(')', 7)}};
  // A separate copy, so the argument to `emplace` does not live inside the value `emplace` drops.
  Type inner = *plovis::get<ParenType>(wrapped.node).elem;
  wrapped.node.emplace<RefType>(std::move(plovis::get<RefType>(inner.node)));
  EXPECT_EQ(texts(to_tokens(wrapped)), "& ' a mut T ");
  EXPECT_TRUE(plovis::holds_alternative<RefType>(wrapped.node));
  EXPECT_EQ(plovis::get_if<ParenType>(&wrapped.node), nullptr);
  // The expected type is `std::logic_error`, unlike `std::variant`, whose `bad_variant_access`
  // does not derive from it.
  EXPECT_THROW(plovis::get<ParenType>(wrapped.node), std::logic_error);
}

TEST(SyntaxInfra, DumpShowsKindsAndSpans) {
  // Each level indents by two spaces, `@` precedes the span handle, and only joint spacing is
  // spelled out. Absent optional parts leave no line.
  EXPECT_EQ(dump(sample_ref()),
            "RefType\n"
            "  Punct \"&\" @2\n"
            "  Lifetime\n"
            "    Punct \"'\" @3 joint\n"
            "    Ident \"a\" @4\n"
            "  Ident \"mut\" @5\n"
            "  PathType\n"
            "    Path\n"
            "      PathSegment\n"
            "        Ident \"T\" @6\n");
}

// Every strict and reserved keyword of the language, and words that only resemble one.
TEST(SyntaxInfra, ReservedKeywordsAreExactlyTheLanguages) {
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
  // Near misses: prefixes (`a`), longer words (`abstracts`), changed case (`Fn`), the raw form
  // `r#fn`, and contextual words such as `union`, which remain usable as identifiers.
  for (std::string_view word : {"", "_", "a", "s", "S", "Selfish", "self_", "types", "Fn", "r#fn",
                                "union", "macro_rules", "raw", "safe", "default", "auto",
                                "abstracts", "continues", "$crate"}) {
    EXPECT_FALSE(is_reserved_keyword(word)) << word;
  }
}

}  // namespace
}  // namespace plovis::syntax
