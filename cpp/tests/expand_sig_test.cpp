// Signature rewriting of the uniform-tree core and the analyses it uses, on the golden tables
// of the current core: each case is a trait or impl, optionally preceded by `#[plovis]` or
// `#[plovis(?Send)]`, and every `async` method in it is rewritten (or analysed) on its own.
// Sections:
//   sig       the rewritten signatures, one line per async method
//   where     only their where clauses (`-` when there is none)
//   spans     the same as sig, with each generated or moved token's span (see expand_render.h)
//   collect   the arguments after naming elided lifetimes alone, with the two lists
//   capture   the arguments after the impl-Trait lifetime capture alone
//   has_self  whether the signature, and the body, use `self`/`Self`
//   mut_pat   for each typed argument, the `mut` binding found in its pattern
//   has_bound whether the trait's supertraits name Send and Sync
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "expand_render.h"
#include "golden.h"
#include "plovis/bound.h"
#include "plovis/expand.h"
#include "plovis/lifetime.h"
#include "plovis/receiver.h"
#include "std_text.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "token/lexer.h"
#include "util/vec.h"

namespace plovis {
namespace {

using syntax::Kind;
using syntax::NodeId;
using syntax::Role;
using syntax::Tree;
using testing::GoldenCase;

using expand_test::render;
using expand_test::SpanNames;

// A case lexed, with a leading `#[plovis(...)]` taken off, and its trait or impl parsed. Every
// input token records its index as origin so the span view can tell kept tokens.
class ParsedCase {
 public:
  explicit ParsedCase(const std::string& text) {
    Result<LexedFile> lexed = lex(text);
    if (!lexed.ok()) {
      ADD_FAILURE() << "lex: " << lexed.error().message;
      return;
    }
    input = lexed.value().tokens;
    for (std::size_t i = 0; i < input.size(); ++i) input[i].origin = static_cast<std::uint32_t>(i);
    std::size_t start = 0;
    if (input.size() > 2 && input[0].is_punct('#') && input[1].is_open(Delimiter::Bracket) &&
        input[2].is_ident("plovis")) {
      // Up to the bracket's matching close; a `?` inside is `?Send`.
      std::size_t i = 2;
      for (int depth = 1; i < input.size(); ++i) {
        if (input[i].is_open()) ++depth;
        if (input[i].is_close() && --depth == 0) break;
        if (input[i].is_punct('?')) maybe_send = true;
      }
      start = i + 1;
    }
    buffer_ = TokenBuffer::build(plovis::Vec<Token>(input.begin() + static_cast<std::ptrdiff_t>(start), input.end()));
    if (!buffer_) {
      ADD_FAILURE() << "unbalanced input";
      return;
    }
    tree_.emplace(*buffer_);
    syntax::Parser p(*tree_);
    syntax::Cursor c(*buffer_);
    if (!syntax::parse_item(p, c, Role::None)) {
      ADD_FAILURE() << "parse: " << (p.error() ? p.error()->message : "?");
      tree_.reset();
      return;
    }
    item = p.b.last().ref;
  }
  ParsedCase(const ParsedCase&) = delete;
  ParsedCase& operator=(const ParsedCase&) = delete;

  bool ok() const { return tree_.has_value(); }
  Tree& tree() { return *tree_; }
  bool is_trait() const { return tree_->kind(item) == Kind::TraitDef; }

  // Calls `f(context, method)` for every `async` method of the parsed trait or impl.
  template <typename F>
  void for_each_async_method(F&& f) {
    if (!ok()) return;
    if (tree_->kind(item) != Kind::TraitDef && tree_->kind(item) != Kind::ImplBlock) {
      ADD_FAILURE() << "not a trait or impl";
      return;
    }
    const expand::Context context{&*tree_, is_trait(), item, &assoc_};
    for (NodeId member : tree_->nodes(item, Role::Items)) {
      if (tree_->kind(member) != Kind::FnItem) continue;
      const NodeId sig = syntax::FnItemView(*tree_, member).sig();
      if (syntax::SignatureView(*tree_, sig).async_token()) f(context, member, sig);
    }
  }

  plovis::Vec<Token> input;
  NodeId item = 0;
  bool maybe_send = false;

 private:
  Optional<TokenBuffer> buffer_;
  Optional<Tree> tree_;
  plovis::Vec<plovis::String> assoc_;
};

std::string join_lines(const plovis::Vec<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string lifetime_list(const Tree& tree, const plovis::Vec<NodeId>& list, const SpanNames& names) {
  std::string out;
  for (NodeId l : list) {
    const syntax::LifetimeView view(tree, l);
    out += " '" + std::string(view.name().data(), view.name().size());
    const Token& apostrophe = tree.token(view.apostrophe());
    if (!names.kept(apostrophe)) out += "@" + names.of(apostrophe.span);
  }
  return out.empty() ? " (none)" : out;
}

// The argument list, parentheses included, as printed.
plovis::Vec<Token> argument_tokens(const Tree& tree, NodeId sig) {
  plovis::Vec<Token> out;
  for (const syntax::Child& c : tree.children(sig)) {
    if (c.role == Role::Open || c.role == Role::Inputs || c.role == Role::Sep || c.role == Role::Close) {
      syntax::print(tree, c, out);
    }
  }
  return out;
}

bool wants(const GoldenCase& c, const char* section) {
  for (const auto& s : c.sections) {
    if (s.first == section) return true;
  }
  return false;
}

void run_sig(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  SpanNames names(p.input);
  plovis::Vec<std::string> sigs, spans, wheres;
  p.for_each_async_method([&](const expand::Context& context, NodeId method, NodeId sig) {
    Tree& t = p.tree();
    // As the driver computes it: a trait's default body counts, an impl's does not.
    bool has_self = receiver::has_self_in_sig(t, sig);
    const Optional<NodeId> body = syntax::FnItemView(t, method).body();
    const bool has_default = p.is_trait() && body.has_value();
    if (has_default) has_self = receiver::has_self_in_block(t, *body) || has_self;
    expand::transform_sig(t, context, sig, has_self, has_default, p.maybe_send);
    plovis::Vec<Token> tokens = syntax::to_tokens(t, sig);
    sigs.push_back(render(tokens));
    spans.push_back(render(tokens, &names));
    const Optional<NodeId> where = syntax::SignatureView(t, sig).where_clause();
    wheres.push_back(where ? render(syntax::to_tokens(t, *where)) : "-");
  });
  if (wants(c, "sig")) out["sig"] = join_lines(sigs);
  if (wants(c, "spans")) out["spans"] = join_lines(spans);
  if (wants(c, "where")) out["where"] = join_lines(wheres);
}

void run_collect(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  SpanNames names(p.input);
  plovis::Vec<std::string> lines;
  p.for_each_async_method([&](const expand::Context&, NodeId, NodeId sig) {
    Tree& t = p.tree();
    lifetime::CollectLifetimes collect(t);
    for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
      if (t.kind(arg) == Kind::Receiver) {
        collect.visit_receiver(arg);
      } else if (t.kind(arg) == Kind::TypedArg) {
        collect.visit_type(syntax::TypedArgView(t, arg).ty());
      }
    }
    lines.push_back(render(argument_tokens(t, sig), &names));
    lines.push_back("elided:" + lifetime_list(t, collect.elided_lifetimes, names));
    lines.push_back("explicit:" + lifetime_list(t, collect.explicit_lifetimes, names));
  });
  out["collect"] = join_lines(lines);
}

void run_capture(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  SpanNames names(p.input);
  plovis::Vec<std::string> lines;
  p.for_each_async_method([&](const expand::Context&, NodeId, NodeId sig) {
    Tree& t = p.tree();
    for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
      if (t.kind(arg) == Kind::TypedArg) {
        lifetime::add_lifetime_to_impl_trait(t, syntax::TypedArgView(t, arg).ty());
      }
    }
    lines.push_back(render(argument_tokens(t, sig), &names));
  });
  out["capture"] = join_lines(lines);
}

void run_has_self(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  plovis::Vec<std::string> lines;
  p.for_each_async_method([&](const expand::Context&, NodeId method, NodeId sig) {
    const Tree& t = p.tree();
    std::string line = std::string("sig: ") + (receiver::has_self_in_sig(t, sig) ? "true" : "false");
    if (const Optional<NodeId> body = syntax::FnItemView(t, method).body()) {
      line += std::string(", block: ") + (receiver::has_self_in_block(t, *body) ? "true" : "false");
    }
    lines.push_back(line);
  });
  out["has_self"] = join_lines(lines);
}

void run_mut_pat(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  SpanNames names(p.input);
  plovis::Vec<std::string> lines;
  p.for_each_async_method([&](const expand::Context&, NodeId, NodeId sig) {
    const Tree& t = p.tree();
    for (NodeId arg : syntax::SignatureView(t, sig).inputs()) {
      if (t.kind(arg) != Kind::TypedArg) continue;
      const NodeId pat = syntax::TypedArgView(t, arg).pat();
      const Optional<Span> found = receiver::mut_pat(t, pat);
      lines.push_back(render(syntax::to_tokens(t, pat)) + " => " +
                      (found ? "mut@" + names.of(*found) : "none"));
    }
  });
  out["mut_pat"] = join_lines(lines);
}

void run_has_bound(const GoldenCase& c, std::map<std::string, std::string>& out) {
  ParsedCase p(c.input);
  if (!p.ok() || !p.is_trait()) return;
  auto has = [&](bound::InferredBound b) {
    return bound::has_bound(p.tree(), p.item, b) ? "true" : "false";
  };
  out["has_bound"] = std::string("Send: ") + has(bound::InferredBound::Send) +
                     ", Sync: " + has(bound::InferredBound::Sync);
}

std::map<std::string, std::string> run_case(const GoldenCase& c) {
  std::map<std::string, std::string> out;
  if (wants(c, "sig") || wants(c, "spans") || wants(c, "where")) run_sig(c, out);
  if (wants(c, "collect")) run_collect(c, out);
  if (wants(c, "capture")) run_capture(c, out);
  if (wants(c, "has_self")) run_has_self(c, out);
  if (wants(c, "mut_pat")) run_mut_pat(c, out);
  if (wants(c, "has_bound")) run_has_bound(c, out);
  return out;
}

class ExpandSig : public ::testing::TestWithParam<const char*> {};

TEST_P(ExpandSig, MatchesGoldenFile) { testing::check_golden_file(GetParam(), run_case); }

INSTANTIATE_TEST_SUITE_P(Files, ExpandSig,
                         ::testing::Values("expand/sig_rewrite.txt", "expand/sig_self_bounds.txt",
                                           "expand/sig_lifetimes.txt", "expand/sig_analyses.txt",
                                           "expand/sig_places.txt"));

// A tree over no input, for the parts that build nodes from nothing.
struct EmptyTree {
  TokenBuffer buffer = *TokenBuffer::build({});
  Tree tree{buffer};
};

TEST(ExpandSig, InferredBoundsAreAbsolutePathsAtTheCallSite) {
  EmptyTree e;
  plovis::Vec<Token> tokens;
  for (bound::InferredBound b : {bound::InferredBound::Sync, bound::InferredBound::Send}) {
    syntax::print(e.tree, bound::path(e.tree, b), tokens);
    tokens.push_back(make_punct('+', Spacing::Alone, Span::call_site()));
  }
  EXPECT_EQ(render(tokens), "::core::marker::Sync + ::core::marker::Send +");
  for (const Token& t : tokens) EXPECT_EQ(t.span, Span::call_site());
  EXPECT_TRUE(bound::matches(make_ident("Sync", Span::call_site()), bound::InferredBound::Sync));
  EXPECT_FALSE(bound::matches(make_ident("Send", Span::call_site()), bound::InferredBound::Sync));
}

TEST(ExpandSig, PositionalNamesAgreeAndResolveAtMixedSite) {
  EmptyTree e;
  const syntax::Child underscore =
      syntax::Child::token(e.tree.add_token(make_punct('_', Spacing::Alone, Span::from_handle(7))),
                           Role::Underscore);
  const NodeId pat = e.tree.add_node(Kind::WildPat, &underscore, 1);
  const Token a = expand::positional_arg(e.tree, 10, pat);
  const Token b = expand::positional_arg(e.tree, 10, pat);
  EXPECT_TRUE(same_token(a, b));
  EXPECT_EQ(a.text, "__arg10");
  EXPECT_EQ(a.span, Span::from_handle(7).resolved_at(Span::mixed_site()));
}

}  // namespace
}  // namespace plovis
