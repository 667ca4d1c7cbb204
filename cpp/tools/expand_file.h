// Expands every plovis item of a lexed file through the core and collects the errors the core
// reports, as the compiler would for the whole file. Answers are scanned again for plovis
// items, to a fixed depth, since the compiler expands attributes in a macro's output too.
#pragma once

#include <cstddef>
#include <string>

#include "compile_error.h"
#include "core_call.h"
#include "item_scan.h"
#include "token/token.h"
#include "token/token_buffer.h"
#include "util/vec.h"

namespace plovis::tools {

struct ExpandResult {
  plovis::Vec<Token> tokens;
  plovis::Vec<CompileError> errors;
  std::size_t items = 0;
};

inline constexpr int kMaxExpansionDepth = 16;

inline ExpandResult expand_plovis_items(const plovis::Vec<Token>& tokens, int depth = 0) {
  ExpandResult result;
  plovis::Optional<TokenBuffer> buffer = TokenBuffer::build(tokens);
  if (!buffer || depth >= kMaxExpansionDepth) {
    result.tokens = tokens;
    return result;
  }
  const TokenBuffer& t = *buffer;
  plovis::Vec<Token>& out = result.tokens;
  std::size_t floor = 0;
  for (std::size_t i = 0; i < tokens.size();) {
    // A macro's input stays as written, whatever it holds.
    if (const std::size_t end = macro_input_end(t, i); end != 0) {
      out.insert(out.end(), tokens.begin() + i, tokens.begin() + end);
      i = end;
      continue;
    }
    plovis::Optional<PlovisItem> item = plovis_item_at(t, i, floor);
    if (!item) {
      out.push_back(tokens[i++]);
      continue;
    }
    ++result.items;
    // The outer attributes before the plovis one were copied already; they go to the core.
    out.resize(out.size() - (i - item->begin));
    plovis::Vec<Token> args(tokens.begin() + item->args_begin, tokens.begin() + item->args_end);
    plovis::Vec<Token> body(tokens.begin() + item->begin, tokens.begin() + item->attr_begin);
    body.insert(body.end(), tokens.begin() + item->attr_end, tokens.begin() + item->end);
    const Span attr_span = tokens[item->attr_begin].span;
    CoreAnswer answer = call_core(args, body, attr_span);
    if (answer.failure) {
      result.errors.push_back({"internal error in plovis-expand: " + *answer.failure, attr_span});
    } else if (plovis::Optional<CompileError> error = as_compile_error(answer.tokens)) {
      result.errors.push_back(std::move(*error));
    } else {
      ExpandResult inner = expand_plovis_items(answer.tokens, depth + 1);
      out.insert(out.end(), inner.tokens.begin(), inner.tokens.end());
      result.errors.insert(result.errors.end(), inner.errors.begin(), inner.errors.end());
      result.items += inner.items;
    }
    i = item->end;
    floor = i;
  }
  return result;
}

}  // namespace plovis::tools
