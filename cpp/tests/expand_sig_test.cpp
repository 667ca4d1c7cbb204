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

// Names for the spans of the input tokens: a token's text (a lifetime's apostrophe is named
// by the whole lifetime), a group's whole span `(..)`, and `#n` for the n-th occurrence of a
// name.
class SpanNames {
 public:
  explicit SpanNames(const std::vector<Token>& input) : input_(input) {
    std::map<std::string, int> seen;
    auto name = [&](std::uint32_t handle, std::string text) {
      int n = ++seen[text];
      names_[handle] = n == 1 ? text : text + "#" + std::to_string(n);
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
      const Token& t = input[i];
      switch (t.kind) {
        case TokenKind::Open: {
          char c = delimiter_open_char(t.delimiter);
          std::string open = c != 0 ? std::string(1, c) : "«";
          std::string close = c != 0 ? std::string(1, delimiter_close_char(t.delimiter)) : "»";
          name(t.group_span.location, open + ".." + close);
          name(t.span.location, open);
          break;
        }
        case TokenKind::Close: {
          char c = delimiter_close_char(t.delimiter);
          name(t.span.location, c != 0 ? std::string(1, c) : "»");
          break;
        }
        case TokenKind::Punct:
          if (t.is_punct('\'') && i + 1 < input.size() && input[i + 1].is_ident()) {
            name(t.span.location, "'" + input[i + 1].text);
          } else {
            name(t.span.location, t.text);
          }
          break;
        default:
          name(t.span.location, t.text);
      }
    }
  }

  std::string of(Span span) const {
    std::string out = handle(span.location);
    if (span.resolution != span.location) out += "/" + handle(span.resolution);
    return out;
  }

  // Whether `t` is an input token still carrying its own span.
  bool kept(const Token& t) const {
    if (t.origin >= input_.size()) return false;
    const Token& in = input_[t.origin];
    return in.kind == t.kind && in.text == t.text && in.span == t.span;
  }

 private:
  std::string handle(std::uint32_t h) const {
    if (h == kCallSiteHandle) return "call";
    if (h == kMixedSiteHandle) return "mixed";
    auto it = names_.find(h);
    return it == names_.end() ? "?" + std::to_string(h) : it->second;
  }

  const std::vector<Token>& input_;
  std::map<std::uint32_t, std::string> names_;
};

const std::set<std::string> kSpacedKeywords = {"mut", "dyn", "impl", "where", "as", "in",
                                               "const", "ref", "move", "return", "unsafe"};

bool lifetime_tail_of(const std::vector<Token>& tokens, std::size_t i) {
  return i > 0 && tokens[i - 1].is_punct('\'') && tokens[i].is_ident() &&
         tokens[i - 1].span == tokens[i].span;
}

// Tokens as one line of Rust, spaced as people write signatures, so expected outputs read like
// source. Joint punctuation stays glued, so `->`, `::` and lifetimes come out whole.
std::string render(const std::vector<Token>& tokens, const SpanNames* names = nullptr) {
  std::string out;
  int angle_depth = 0;
  bool prev_closed_angle = false;
  bool in_call_run = false;
  bool prev_marked = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const Token* prev = i > 0 ? &tokens[i - 1] : nullptr;
    const Token* prev2 = i > 1 ? &tokens[i - 2] : nullptr;
    const bool prev_is_lifetime_name =
        prev != nullptr && prev->is_ident() && prev2 != nullptr && prev2->is_punct('\'');
    const bool prev_is_plain_ident = prev != nullptr && prev->is_ident() &&
                                     !kSpacedKeywords.count(prev->text) && !prev_is_lifetime_name;
    const bool prev_ends_colon2 = prev != nullptr && prev->is_punct(':') && !prev->joint() &&
                                  prev2 != nullptr && prev2->is_punct(':') && prev2->joint();
    const bool is_arrow_head = t.is_punct('>') && prev != nullptr && prev->joint() &&
                               (prev->is_punct('-') || prev->is_punct('='));

    bool space = true;
    const bool closes = t.is_close() || t.is_punct(',') || t.is_punct(';');
    if (prev_marked) {
      // In the span view a mark ends with a space unless punctuation closes it off.
      space = !closes && !lifetime_tail_of(tokens, i);
    } else if (prev != nullptr && prev->is_open(Delimiter::Brace)) {
      space = !t.is_close();
    } else if (t.is_close() && t.delimiter == Delimiter::Brace) {
      space = true;
    } else if (prev != nullptr && prev->is_punct('=') && prev2 != nullptr && prev2->is_punct('.') &&
               prev2->joint()) {
      // The end of `..=`.
      space = false;
    } else if (prev == nullptr || prev->joint() || prev->is_open() || prev_ends_colon2) {
      space = false;
    } else if (t.is_close() || t.is_punct(',') || t.is_punct(';')) {
      space = false;
    } else if (t.is_punct('.')) {
      // A field or range after an operand; `..` rest patterns keep their space.
      space = !(prev->is_ident() || prev->is_literal() || prev->is_close());
    } else if (t.is_punct(':')) {
      space = t.joint() && !prev_is_plain_ident && !prev_closed_angle && !prev->is_close();
    } else if (prev->is_punct('&') || prev->is_punct('#') || prev->is_punct('?') ||
               prev->is_punct('.') || prev->is_punct('*') || prev->is_punct('<') ||
               prev->is_punct('!')) {
      space = false;
    } else if (t.is_punct('<')) {
      space = !(prev_is_plain_ident || prev->is_ident("for") || prev_ends_colon2);
    } else if (t.is_punct('>') && angle_depth > 0) {
      space = false;
    } else if (t.is_open(Delimiter::Paren) || t.is_open(Delimiter::Bracket)) {
      space = !(prev_is_plain_ident || prev_closed_angle);
    } else if (t.is_punct('!') && prev->is_ident()) {
      space = false;
    }

    if (t.is_punct('<')) ++angle_depth;
    prev_closed_angle = false;
    if (t.is_punct('>') && !is_arrow_head && angle_depth > 0) {
      --angle_depth;
      prev_closed_angle = true;
    }

    // In the span view: the part of a lifetime after its apostrophe shares the mark.
    const bool lifetime_tail = lifetime_tail_of(tokens, i);
    const bool at_call_site = names != nullptr && t.span == Span::call_site() && !names->kept(t);
    if (names != nullptr && !lifetime_tail) {
      if (in_call_run && !at_call_site) {
        out += "⟩";
        in_call_run = false;
      }
    }
    if (space) out += ' ';
    if (names != nullptr && !lifetime_tail && at_call_site && !in_call_run) {
      out += "⟨";
      in_call_run = true;
    }

    if (t.is_open() || t.is_close()) {
      char c = t.is_open() ? delimiter_open_char(t.delimiter) : delimiter_close_char(t.delimiter);
      if (c != 0) out += c;
    } else {
      out += t.text;
    }
    const bool lifetime_head = t.is_punct('\'') && i + 1 < tokens.size() &&
                               tokens[i + 1].is_ident() && tokens[i + 1].span == t.span;
    prev_marked = false;
    if (names != nullptr && !lifetime_head && !at_call_site && !names->kept(t)) {
      out += "@" + names->of(t.span);
      prev_marked = true;
    }
  }
  if (in_call_run) out += "⟩";
  return out;
}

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
  std::optional<TokenBuffer> buffer = TokenBuffer::build(body);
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
  if (auto* trait = std::get_if<syntax::TraitDef>(&p.item.node)) {
    context.kind = expand::TraitContext{&trait->generics, &trait->supertraits};
    items = &trait->items;
  } else if (auto* impl = std::get_if<syntax::ImplBlock>(&p.item.node)) {
    context.kind = expand::ImplContext{&impl->generics, &assoc};
    items = &impl->items;
  } else {
    ADD_FAILURE() << "not a trait or impl";
    return;
  }
  for (syntax::Item& item : *items) {
    auto* method = std::get_if<syntax::FnItem>(&item.node);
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
    out += " '" + l.name();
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
    const bool is_trait = std::holds_alternative<syntax::TraitDef>(p.item.node);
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
        if (auto* receiver = std::get_if<syntax::Receiver>(&arg.node)) {
          collect.visit_receiver(*receiver);
        } else if (auto* typed = std::get_if<syntax::TypedArg>(&arg.node)) {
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
        if (auto* typed = std::get_if<syntax::TypedArg>(&arg.node)) {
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
        if (auto* typed = std::get_if<syntax::TypedArg>(&arg.node)) {
          std::optional<Token> found = receiver::mut_pat(typed->pat);
          lines.push_back(render(syntax::to_tokens(typed->pat)) + " => " +
                          (found ? found->text + "@" + names.of(found->span) : "none"));
        }
      }
    });
    out["mut_pat"] = join_lines(lines);
  }
  if (wants(c, "has_bound")) {
    Parsed p = parse_case(c.input);
    if (auto* trait = std::get_if<syntax::TraitDef>(&p.item.node)) {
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
  EXPECT_EQ(found[0], &std::get<syntax::LifetimeParam>(generics.params.items[0].node));
  EXPECT_EQ(found[1], &std::get<syntax::LifetimeParam>(generics.params.items[2].node));
  EXPECT_EQ(&context.item_generics(), &generics);
}

TEST(ExpandSig, WhereClauseIsCreatedOnlyWhenAsked) {
  std::optional<syntax::WhereClause> where;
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
