// Signature rewriting and the analyses it uses, as golden tables over real source: each case
// is a trait or impl, optionally preceded by `#[plovis]` or `#[plovis(?Send)]`, and every
// `async` method in it is rewritten (or analysed) on its own. Sections:
//   sig       the rewritten signatures, one line per async method
//   where     only their where clauses (`-` when there is none)
//   spans     the same as sig, with each generated or moved token's span: `fn@async` is located at
//             the input's `async`, `>@(..)` at a whole parenthesized group, `&#2` names the
//             second `&` of the input, `/mixed` marks mixed-site resolution; a run of tokens
//             at the call site is shown in ⟨ ⟩; tokens kept where they were have no mark
//   collect   the arguments after naming elided lifetimes alone, with the two lists
//   capture   the arguments after the impl-Trait lifetime capture alone
//   has_self  whether the signature, and the body, use `self`/`Self`
//   mut_pat   for each typed argument, the `mut` binding found in its pattern
//   has_bound whether the trait's supertraits name Send and Sync
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "expand_render.h"
#include "golden.h"
#include "plovis/bound.h"
#include "plovis/expand.h"
#include "plovis/lifetime.h"
#include "plovis/receiver.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/lexer.h"

namespace plovis {
namespace {

using testing::GoldenCase;

using expand_test::render;
using expand_test::SpanNames;

struct Parsed {
  std::vector<Token> input;
  syntax::Item item;
  bool maybe_send = false;
};

// Lexes the case, takes off a leading `#[plovis(...)]`, and parses the trait or impl. Every
// input token records its index as origin so the span view can tell kept tokens.
Parsed parse_case(const std::string& text) {
  Parsed p;
  Result<LexedFile> lexed = lex(text);
  if (!lexed.ok()) {
    ADD_FAILURE() << "lex: " << lexed.error().message;
    return p;
  }
  std::vector<Token> tokens = lexed.value().tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].origin = static_cast<std::uint32_t>(i);
  p.input = tokens;
  std::size_t start = 0;
  if (tokens.size() > 2 && tokens[0].is_punct('#') && tokens[1].is_open(Delimiter::Bracket) &&
      tokens[2].is_ident("plovis")) {
    // Up to the bracket's matching close; a `?` inside is `?Send`.
    std::size_t i = 2;
    for (int depth = 1; i < tokens.size(); ++i) {
      if (tokens[i].is_open()) ++depth;
      if (tokens[i].is_close() && --depth == 0) break;
      if (tokens[i].is_punct('?')) p.maybe_send = true;
    }
    start = i + 1;
  }
  std::vector<Token> body(tokens.begin() + static_cast<std::ptrdiff_t>(start), tokens.end());
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(body);
  if (!buffer) {
    ADD_FAILURE() << "unbalanced input";
    return p;
  }
  syntax::ParseState state;
  syntax::Cursor c(*buffer, state);
  Result<syntax::Item> item = syntax::parse_item(c);
  if (!item.ok()) {
    ADD_FAILURE() << "parse: " << item.error().message;
    return p;
  }
  p.item = std::move(item).value();
  return p;
}

// Calls `f(context, method)` for every `async` method of the parsed trait or impl.
template <typename F>
void for_each_async_method(Parsed& p, F&& f) {
  std::set<std::string> assoc;
  std::vector<syntax::Item>* items = nullptr;
  expand::Context context{expand::TraitContext{nullptr, nullptr}};
  if (auto* trait = plovis::get_if<syntax::TraitDef>(&p.item.node)) {
    context.kind = expand::TraitContext{&trait->generics, &trait->supertraits};
    items = &trait->items;
  } else if (auto* impl = plovis::get_if<syntax::ImplBlock>(&p.item.node)) {
    context.kind = expand::ImplContext{&impl->generics, &assoc};
    items = &impl->items;
  } else {
    ADD_FAILURE() << "not a trait or impl";
    return;
  }
  for (syntax::Item& item : *items) {
    auto* method = plovis::get_if<syntax::FnItem>(&item.node);
    if (method != nullptr && method->sig.async_token) f(context, *method);
  }
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string lifetime_list(const std::vector<syntax::Lifetime>& list, const SpanNames& names) {
  std::string out;
  for (const syntax::Lifetime& l : list) {
    out += " '" + std::string(l.name());
    if (!names.kept(l.apostrophe)) out += "@" + names.of(l.apostrophe.span);
  }
  return out.empty() ? " (none)" : out;
}

// The argument list, parentheses included, as printed.
std::vector<Token> argument_tokens(const syntax::Signature& sig) {
  std::vector<Token> out{sig.open};
  syntax::Punctuated<syntax::FnArg>::each_field(sig.inputs, [&out](const auto& child) {
    if constexpr (std::is_same_v<std::decay_t<decltype(child)>, Token>) {
      out.push_back(child);
    } else {
      syntax::print(child, out);
    }
  });
  out.push_back(sig.close);
  return out;
}

bool wants(const GoldenCase& c, const char* section) {
  for (const auto& s : c.sections) {
    if (s.first == section) return true;
  }
  return false;
}

std::map<std::string, std::string> run_case(const GoldenCase& c) {
  std::map<std::string, std::string> out;
  if (wants(c, "sig") || wants(c, "spans") || wants(c, "where")) {
    Parsed p = parse_case(c.input);
    SpanNames names(p.input);
    std::vector<std::string> sigs, spans, wheres;
    const bool is_trait = plovis::holds_alternative<syntax::TraitDef>(p.item.node);
    for_each_async_method(p, [&](const expand::Context& context, syntax::FnItem& method) {
      // As the driver computes it: a trait's default body counts, an impl's does not.
      bool has_self = receiver::has_self_in_sig(method.sig);
      const bool has_default = is_trait && method.body.has_value();
      if (has_default) has_self = receiver::has_self_in_block(*method.body) || has_self;
      expand::transform_sig(context, method.sig, has_self, has_default, p.maybe_send);
      std::vector<Token> tokens = syntax::to_tokens(method.sig);
      sigs.push_back(render(tokens));
      spans.push_back(render(tokens, &names));
      wheres.push_back(method.sig.where_clause ? render(syntax::to_tokens(*method.sig.where_clause))
                                               : "-");
    });
    if (wants(c, "sig")) out["sig"] = join_lines(sigs);
    if (wants(c, "spans")) out["spans"] = join_lines(spans);
    if (wants(c, "where")) out["where"] = join_lines(wheres);
  }
  if (wants(c, "collect")) {
    Parsed p = parse_case(c.input);
    SpanNames names(p.input);
    std::vector<std::string> lines;
    for_each_async_method(p, [&](const expand::Context&, syntax::FnItem& method) {
      lifetime::CollectLifetimes collect;
      for (syntax::FnArg& arg : method.sig.inputs.items) {
        if (auto* receiver = plovis::get_if<syntax::Receiver>(&arg.node)) {
          collect.visit_receiver(*receiver);
        } else if (auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
          collect.visit_type(typed->ty);
        }
      }
      lines.push_back(render(argument_tokens(method.sig), &names));
      lines.push_back("elided:" + lifetime_list(collect.elided_lifetimes, names));
      lines.push_back("explicit:" + lifetime_list(collect.explicit_lifetimes, names));
    });
    out["collect"] = join_lines(lines);
  }
  if (wants(c, "capture")) {
    Parsed p = parse_case(c.input);
    SpanNames names(p.input);
    std::vector<std::string> lines;
    for_each_async_method(p, [&](const expand::Context&, syntax::FnItem& method) {
      for (syntax::FnArg& arg : method.sig.inputs.items) {
        if (auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
          lifetime::AddLifetimeToImplTrait capture;
          capture.visit_type(typed->ty);
        }
      }
      lines.push_back(render(argument_tokens(method.sig), &names));
    });
    out["capture"] = join_lines(lines);
  }
  if (wants(c, "has_self")) {
    Parsed p = parse_case(c.input);
    std::vector<std::string> lines;
    for_each_async_method(p, [&](const expand::Context&, syntax::FnItem& method) {
      std::string line = std::string("sig: ") +
                         (receiver::has_self_in_sig(method.sig) ? "true" : "false");
      if (method.body) {
        line += std::string(", block: ") +
                (receiver::has_self_in_block(*method.body) ? "true" : "false");
      }
      lines.push_back(line);
    });
    out["has_self"] = join_lines(lines);
  }
  if (wants(c, "mut_pat")) {
    Parsed p = parse_case(c.input);
    SpanNames names(p.input);
    std::vector<std::string> lines;
    for_each_async_method(p, [&](const expand::Context&, syntax::FnItem& method) {
      for (syntax::FnArg& arg : method.sig.inputs.items) {
        if (auto* typed = plovis::get_if<syntax::TypedArg>(&arg.node)) {
          plovis::Optional<Token> found = receiver::mut_pat(typed->pat);
          lines.push_back(render(syntax::to_tokens(typed->pat)) + " => " +
                          (found ? found->text.str() + "@" + names.of(found->span) : "none"));
        }
      }
    });
    out["mut_pat"] = join_lines(lines);
  }
  if (wants(c, "has_bound")) {
    Parsed p = parse_case(c.input);
    if (auto* trait = plovis::get_if<syntax::TraitDef>(&p.item.node)) {
      out["has_bound"] =
          std::string("Send: ") +
          (bound::has_bound(trait->supertraits, bound::InferredBound::Send) ? "true" : "false") +
          ", Sync: " +
          (bound::has_bound(trait->supertraits, bound::InferredBound::Sync) ? "true" : "false");
    }
  }
  return out;
}

TEST(ExpandSig, Rewrite) { testing::check_golden_file("expand/sig_rewrite.txt", run_case); }
TEST(ExpandSig, SelfBounds) { testing::check_golden_file("expand/sig_self_bounds.txt", run_case); }
TEST(ExpandSig, Lifetimes) { testing::check_golden_file("expand/sig_lifetimes.txt", run_case); }
TEST(ExpandSig, Analyses) { testing::check_golden_file("expand/sig_analyses.txt", run_case); }

TEST(ExpandSig, InferredBoundsPrintAsAbsolutePaths) {
  std::vector<Token> tokens;
  for (bound::InferredBound b : {bound::InferredBound::Sync, bound::InferredBound::Send}) {
    bound::print(b, tokens);
    tokens.push_back(make_punct('+', Spacing::Alone, Span::call_site()));
  }
  EXPECT_EQ(render(tokens), "::core::marker::Sync + ::core::marker::Send +");
  for (const Token& t : tokens) EXPECT_EQ(t.span, Span::call_site());
  EXPECT_EQ(bound::as_str(bound::InferredBound::Send), "Send");
  EXPECT_TRUE(bound::matches(make_ident("Sync", Span::call_site()), bound::InferredBound::Sync));
  EXPECT_FALSE(bound::matches(make_ident("Send", Span::call_site()), bound::InferredBound::Sync));
}

TEST(ExpandSig, PositionalNamesAgreeAndResolveAtMixedSite) {
  syntax::Pat pat{syntax::WildPat{make_punct('_', Spacing::Alone, Span::from_handle(7))}};
  Token a = expand::positional_arg(10, pat);
  Token b = expand::positional_arg(10, pat);
  EXPECT_TRUE(same_token(a, b));
  EXPECT_EQ(a.text, "__arg10");
  EXPECT_EQ(a.span, Span::from_handle(7).resolved_at(Span::mixed_site()));
}

TEST(ExpandSig, ContextLifetimesReferToTheItemsParameters) {
  // `<'a, T, 'b>` asked for `'b` and `'a`: declaration order, the parameters themselves.
  auto lifetime = [](const char* name, std::uint32_t h) {
    return syntax::Lifetime{make_punct('\'', Spacing::Joint, Span::from_handle(h)),
                            make_ident(name, Span::from_handle(h + 1))};
  };
  syntax::Generics generics;
  generics.params.items.push_back(syntax::GenericParam{syntax::LifetimeParam{{}, lifetime("a", 2), {}, {}}});
  syntax::TypeParam t;
  t.ident = make_ident("T", Span::from_handle(4));
  generics.params.items.push_back(syntax::GenericParam{t});
  generics.params.items.push_back(syntax::GenericParam{syntax::LifetimeParam{{}, lifetime("b", 5), {}, {}}});
  std::set<std::string> assoc;
  expand::Context context{expand::ImplContext{&generics, &assoc}};
  std::vector<const syntax::LifetimeParam*> found =
      context.lifetimes({lifetime("b", 20), lifetime("c", 22), lifetime("a", 24)});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], &plovis::get<syntax::LifetimeParam>(generics.params.items[0].node));
  EXPECT_EQ(found[1], &plovis::get<syntax::LifetimeParam>(generics.params.items[2].node));
  EXPECT_EQ(&context.item_generics(), &generics);
}

TEST(ExpandSig, WhereClauseIsCreatedOnlyWhenAsked) {
  plovis::Optional<syntax::WhereClause> where;
  syntax::WhereClause& created = expand::where_clause_or_default(where);
  ASSERT_TRUE(where.has_value());
  EXPECT_TRUE(created.where_token.is_ident("where"));
  EXPECT_EQ(created.where_token.span, Span::call_site());
  EXPECT_TRUE(created.predicates.empty());
  created.where_token.span = Span::from_handle(9);
  EXPECT_EQ(expand::where_clause_or_default(where).where_token.span, Span::from_handle(9));
}

}  // namespace
}  // namespace plovis
