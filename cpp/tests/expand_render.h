// Running the whole attribute on a golden case and showing its output as readable Rust, for
// the expansion tests. A case is source text: an optional `#[plovis]` or `#[plovis(...)]` and
// the item. Each input token records its index as origin, so the span view can tell the tokens
// that kept their own span (shown bare) from generated or respanned ones: `fn@async` is located
// at the input's `async`, `{@{#2` at the second `{` of the input, `(..)` names a whole group,
// `/mixed` marks mixed-site resolution, and a run of call-site tokens is shown in ⟨ ⟩. The
// output is laid out one line per attribute, item and member of the trait or impl body.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "plovis/entry.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token.h"
#include "token/token_buffer.h"
#include "util/vec.h"

namespace plovis::expand_test {

class SpanNames {
 public:
  explicit SpanNames(const plovis::Vec<Token>& input) : input_(input) {
    std::map<std::string, int> seen;
    auto name = [&](std::uint32_t handle, std::string text) {
      int n = ++seen[text];
      names_[handle] = n == 1 ? text : text + "#" + std::to_string(n);
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
      const Token& t = input[i];
      if (t.is_open()) {
        char c = delimiter_open_char(t.delimiter);
        std::string open = c != 0 ? std::string(1, c) : "«";
        std::string close = c != 0 ? std::string(1, delimiter_close_char(t.delimiter)) : "»";
        name(t.group_span.location, open + ".." + close);
        name(t.span.location, open);
      } else if (t.is_close()) {
        char c = delimiter_close_char(t.delimiter);
        name(t.span.location, c != 0 ? std::string(1, c) : "»");
      } else if (t.is_punct('\'') && i + 1 < input.size() && input[i + 1].is_ident()) {
        name(t.span.location, "'" + input[i + 1].text);
      } else {
        name(t.span.location, t.text.str());
      }
    }
  }

  std::string of(Span span) const {
    std::string out = handle(span.location);
    if (span.resolution != span.location) out += "/" + handle(span.resolution);
    return out;
  }

  // An input token still carrying its own span.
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

  const plovis::Vec<Token>& input_;
  std::map<std::uint32_t, std::string> names_;
};

// One line of tokens, spaced roughly as people write Rust; joint punctuation stays glued.
inline std::string render(const plovis::Vec<Token>& tokens, const SpanNames* names = nullptr) {
  static const std::set<std::string> kSpacedKeywords = {
      "mut", "dyn", "impl", "where", "as", "in", "const", "ref", "move", "return", "unsafe",
      "let", "if", "async", "fn"};
  std::string out;
  int angle_depth = 0;
  bool prev_closed_angle = false;
  bool in_call_run = false;
  // In the span view a marked token is kept apart from the next one even when joint.
  bool prev_marked = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const Token* prev = i > 0 ? &tokens[i - 1] : nullptr;
    const Token* prev2 = i > 1 ? &tokens[i - 2] : nullptr;
    const bool prev_is_lifetime_name =
        prev != nullptr && prev->is_ident() && prev2 != nullptr && prev2->is_punct('\'');
    const bool prev_is_plain_ident = prev != nullptr && prev->is_ident() &&
                                     !kSpacedKeywords.count(prev->text.str()) && !prev_is_lifetime_name;
    const bool prev_ends_colon2 = prev != nullptr && prev->is_punct(':') && !prev->joint() &&
                                  prev2 != nullptr && prev2->is_punct(':') && prev2->joint();
    const bool is_arrow_head = t.is_punct('>') && prev != nullptr && prev->joint() &&
                               (prev->is_punct('-') || prev->is_punct('='));

    bool space = true;
    if (prev_marked) {
      space = !(t.is_punct(',') || t.is_punct(';') || t.is_punct('.') || t.is_close());
    } else if (prev == nullptr || prev->joint() || prev_ends_colon2 ||
        (prev->is_open() && !prev->is_open(Delimiter::Brace))) {
      space = false;
    } else if (t.is_punct(',') || t.is_punct(';') ||
               t.is_punct('.')) {
      space = false;
    } else if (t.is_close()) {
      space = t.delimiter == Delimiter::Brace && !prev->is_open(Delimiter::Brace);
    } else if (t.is_punct(':')) {
      space = t.joint() && !prev_is_plain_ident && !prev_closed_angle && !prev->is_close();
    } else if (prev->is_punct('&') || prev->is_punct('#') || prev->is_punct('?') ||
               prev->is_punct('.') || prev->is_punct('*') || prev->is_punct('<') ||
               prev->is_punct('!')) {
      space = prev->is_punct('!') && t.is_open(Delimiter::Brace);
    } else if (t.is_punct('<')) {
      space = !(prev_is_plain_ident || prev->is_ident("for") || prev->is_ident("impl") ||
                prev_ends_colon2);
    } else if (t.is_punct('>') && angle_depth > 0) {
      space = false;
    } else if (t.is_open(Delimiter::Paren) || t.is_open(Delimiter::Bracket)) {
      space = !(prev_is_plain_ident || prev_closed_angle || prev->is_punct('!'));
    } else if (t.is_punct('!') && prev_is_plain_ident) {
      space = false;
    }

    if (t.is_punct('<')) ++angle_depth;
    prev_closed_angle = false;
    if (t.is_punct('>') && !is_arrow_head && angle_depth > 0) {
      --angle_depth;
      prev_closed_angle = true;
    }

    // In the span view the part of a lifetime after its apostrophe shares the mark.
    const bool lifetime_tail =
        prev != nullptr && prev->is_punct('\'') && t.is_ident() && prev->span == t.span;
    const bool at_call_site = names != nullptr && t.span == Span::call_site() && !names->kept(t);
    if (names != nullptr && !lifetime_tail && in_call_run && !at_call_site) {
      out += "⟩";
      in_call_run = false;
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
      out.append(t.text.data(), t.text.size());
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

// Splits the output into lines: each attribute and each item at the top level and inside the
// one brace group of the trait or impl body; everything deeper stays on its member's line.
inline plovis::Vec<plovis::Vec<Token>> split_lines(const plovis::Vec<Token>& tokens) {
  plovis::Vec<plovis::Vec<Token>> lines(1);
  // Per open group: whether it is a `#[...]` at item level, and whether it is the item's body
  // (a top-level brace group that is not a macro's, like `compile_error! { }`).
  plovis::Vec<bool> attribute_groups;
  plovis::Vec<bool> body_groups;
  auto item_level = [&body_groups] {
    return body_groups.empty() || (body_groups.size() == 1 && body_groups[0]);
  };
  auto end_line = [&lines] {
    if (!lines.back().empty()) lines.emplace_back();
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.is_close() && body_groups.size() == 1 && body_groups[0]) end_line();
    lines.back().push_back(t);
    if (t.is_open()) {
      const bool after_pound = i > 0 && tokens[i - 1].is_punct('#');
      const bool after_bang = i > 0 && tokens[i - 1].is_punct('!');
      attribute_groups.push_back(item_level() && t.delimiter == Delimiter::Bracket && after_pound);
      const bool body = body_groups.empty() && t.delimiter == Delimiter::Brace && !after_bang;
      body_groups.push_back(body);
      if (body) end_line();
    } else if (t.is_close()) {
      const bool attribute = !attribute_groups.empty() && attribute_groups.back();
      const bool was_body = !body_groups.empty() && body_groups.back();
      if (!body_groups.empty()) body_groups.pop_back();
      if (!attribute_groups.empty()) attribute_groups.pop_back();
      if (was_body || (item_level() && (attribute || t.delimiter == Delimiter::Brace))) end_line();
    } else if (t.is_punct(';') && item_level()) {
      end_line();
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

inline std::string render_lines(const plovis::Vec<Token>& tokens, const SpanNames* names) {
  std::string out;
  plovis::Vec<plovis::Vec<Token>> lines = split_lines(tokens);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Members of the body are indented: every line between the body's first and last.
    const bool member = i > 0 && i + 1 < lines.size() && !lines[0].empty() &&
                        lines[0].back().is_open(Delimiter::Brace) &&
                        lines.back().size() == 1 && lines.back()[0].is_close();
    out += (member ? "  " : "") + render(lines[i], names) + "\n";
  }
  return out;
}

// The tokens without the `#[cfg_attr(doc, doc = "...")]` notes of rewritten methods, which
// their own golden file shows, so that the other files show the code the compiler sees.
inline plovis::Vec<Token> without_doc_notes(const plovis::Vec<Token>& tokens) {
  const char* const note[] = {"#", "", "cfg_attr", "", "doc", ",", "doc", "="};
  plovis::Vec<Token> out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    bool match = i + 12 <= tokens.size() && tokens[i + 1].is_open(Delimiter::Bracket) &&
                 tokens[i + 3].is_open(Delimiter::Paren);
    for (std::size_t k = 0; match && k < 8; ++k) match = tokens[i + k].text == plovis::Str(note[k]);
    if (match && tokens[i + 8].is_literal() && tokens[i + 9].is_close() &&
        tokens[i + 10].is_close()) {
      i += 10;
      continue;
    }
    out.push_back(tokens[i]);
  }
  return out;
}

struct CaseRun {
  plovis::Vec<Token> input;
  plovis::Vec<Token> output;
  bool ok = false;
};

// Lexes the case, takes off a leading `#[plovis]` / `#[plovis(args)]` for the argument tokens
// and runs the attribute on the rest, as the compiler would.
inline CaseRun run_attribute_on(const std::string& text) {
  CaseRun run;
  Result<LexedFile> lexed = lex(text);
  if (!lexed.ok()) return run;
  plovis::Vec<Token> tokens = lexed.value().tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].origin = static_cast<std::uint32_t>(i);
  run.input = tokens;
  plovis::Optional<TokenBuffer> whole = TokenBuffer::build(tokens);
  if (!whole) return run;
  plovis::Vec<Token> args;
  std::size_t start = 0;
  if (tokens.size() > 3 && tokens[0].is_punct('#') && tokens[1].is_open(Delimiter::Bracket) &&
      tokens[2].is_ident("plovis")) {
    const std::size_t close = whole->match(1);
    if (tokens[3].is_open(Delimiter::Paren)) {
      args.assign(tokens.begin() + 4, tokens.begin() + whole->match(3));
    }
    start = close + 1;
  }
  plovis::Optional<TokenBuffer> args_buffer = TokenBuffer::build(args);
  plovis::Optional<TokenBuffer> item_buffer =
      TokenBuffer::build(plovis::Vec<Token>(tokens.begin() + static_cast<std::ptrdiff_t>(start), tokens.end()));
  if (!args_buffer || !item_buffer) return run;
  run.output = run_attribute(*args_buffer, *item_buffer);
  run.ok = true;
  return run;
}

// The answer for `source` as text without white space, from the first `marker` on (all of it
// when the marker is missing, so that a failed search shows what there was). A failed run
// fails the calling test.
inline std::string compact_expansion_from(const std::string& source, const std::string& marker) {
  const CaseRun run = run_attribute_on(source);
  EXPECT_TRUE(run.ok) << source;
  std::string text;
  for (char c : tokens_to_source(run.output)) {
    if (c != ' ' && c != '\n') text += c;
  }
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? text : text.substr(at);
}

}  // namespace plovis::expand_test
