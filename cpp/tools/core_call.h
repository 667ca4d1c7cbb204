// Runs the attribute on argument and item tokens taken from a lexed file, the way the compiler
// does: through the wire format and the C ABI, on a thread with the shim's stack. Spans in the answer are turned back into the
// file's handles; call-site and mixed-site spans, and any handle the file does not know, become
// `fallback` (the attribute's `#`), where the compiler would report them.
#pragma once

#include <cstdint>
#include "util/optional.h"
#include <string>

#include "big_stack.h"
#include "ffi.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace plovis::tools {

struct CoreAnswer {
  plovis::Vec<Token> tokens;
  // Set when the core gave no usable answer.
  plovis::Optional<std::string> failure;
};

namespace detail {

inline void collect_answer(void* context, const std::uint8_t* data, std::size_t size) {
  auto* out = static_cast<plovis::Vec<std::uint8_t>*>(context);
  out->assign(data, data + size);
}

// Records which file handle each handle of the decoded stream stands for.
inline void pair_handles(const plovis::Vec<Token>& file, const plovis::Vec<Token>& decoded,
                         plovis::Vec<std::uint32_t>& table) {
  const auto set = [&table](std::uint32_t from, std::uint32_t to) {
    if (from >= table.size()) table.resize(from + 1, kCallSiteHandle);
    table[from] = to;
  };
  for (std::size_t i = 0; i < file.size() && i < decoded.size(); ++i) {
    set(decoded[i].span.location, file[i].span.location);
    if (decoded[i].is_open() || decoded[i].is_close()) {
      set(decoded[i].group_span.location, file[i].group_span.location);
    }
  }
}

inline Span to_file_span(Span s, const plovis::Vec<std::uint32_t>& table, Span fallback) {
  const auto map = [&](std::uint32_t h) {
    return h >= kFirstInputHandle && h < table.size() && table[h] >= kFirstInputHandle
               ? table[h]
               : fallback.location;
  };
  return {map(s.location), map(s.resolution)};
}

}  // namespace detail

inline CoreAnswer call_core(const plovis::Vec<Token>& args, const plovis::Vec<Token>& item,
                            Span fallback) {
  plovis::Vec<std::uint8_t> request = wire::encode_input(args, item);
  plovis::Vec<std::uint8_t> reply;
  run_with_stack(kCoreThreadStack, [&] {
    plovis_expand(request.data(), request.size(), &detail::collect_answer, &reply, kCoreThreadBudget);
  });
  if (reply.empty()) return {{}, std::string("the core gave no answer")};

  plovis::Optional<wire::Input> input = wire::decode_input(request.data(), request.size());
  if (!input) return {{}, std::string("the tool's own request could not be decoded")};
  plovis::Optional<plovis::Vec<Token>> out = wire::decode_output(reply.data(), reply.size(), input->item);
  if (!out) return {{}, std::string("the core's answer could not be decoded")};

  plovis::Vec<std::uint32_t> table;
  detail::pair_handles(args, input->args.tokens(), table);
  detail::pair_handles(item, input->item.tokens(), table);
  for (Token& t : *out) {
    t.span = detail::to_file_span(t.span, table, fallback);
    t.group_span = detail::to_file_span(t.group_span, table, fallback);
  }
  return {std::move(*out), plovis::nullopt};
}

}  // namespace plovis::tools
