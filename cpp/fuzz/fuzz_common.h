// Shared by the fuzz targets: calling the core as the shim does, and stopping the run with a
// message when a property fails (libFuzzer keeps the input that did it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../tools/big_stack.h"
#include "ffi.h"
#include "token/token.h"
#include "util/vec.h"

namespace plovis::fuzz {

inline void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

// On a thread with the shim's stack, as the shim calls it. The shim starts a thread per call;
// here one thread serves the whole run, since under AddressSanitizer every thread started
// leaves a few hundred bytes behind, and a run of many hours would end out of memory.
inline plovis::Vec<std::uint8_t> call_core(const std::uint8_t* data, std::size_t size) {
  static tools::StackThread core_thread(tools::kCoreThreadStack);
  plovis::Vec<std::uint8_t> reply;
  core_thread.run([&] {
    plovis_expand(data, size, &collect, &reply, tools::kCoreThreadBudget);
  });
  return reply;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Equal but for spans and origins: what survives a trip through the wire format when the
// handles are numbered afresh.
inline bool same_shape(const Token& a, const Token& b) {
  return a.kind == b.kind && a.delimiter == b.delimiter && a.spacing == b.spacing && a.text == b.text;
}

// Whether the answer is the compile_error! the entry makes of a fault inside the core:
// `::core::compile_error! { "internal error in plovis: ..." }` and nothing else. (The text
// alone proves nothing: a doc comment in the item may say the same.)
inline bool is_internal_error(const plovis::Vec<Token>& out) {
  std::size_t i = 0;
  while (i < out.size() && !out[i].is_ident("compile_error")) ++i;
  if (i > 6 || i + 3 >= out.size() || !out[i + 1].is_punct('!') || !out[i + 2].is_open()) return false;
  return out[i + 3].is_literal() &&
         plovis::Str(out[i + 3].text).starts_with("\"internal error in plovis");
}

}  // namespace plovis::fuzz
