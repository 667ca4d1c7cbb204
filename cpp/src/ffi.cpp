#include "ffi.h"

#include <exception>
#include <new>

#include "plovis/entry.h"
#include "plovis/internal_error.h"
#include "token/wire.h"
#include "util/fault.h"
#include "util/stack_budget.h"
#include "util/vec.h"

namespace {

using plovis::StackBudget;

#ifdef PLOVIS_FAULT_INJECTION
// Test builds only: identifiers in the item that make the expander fail in each way a fault
// deep inside it could, to show that none of them escapes through the C ABI. True when the
// item asks for an answer the shim must refuse instead.
bool inject_faults(const plovis::TokenBuffer& item) {
  bool bad_answer = false;
  for (std::uint32_t i = 0; i < item.size(); ++i) {
    const plovis::Token& t = item[i];
    if (t.is_ident("__plovis_fault_exception")) throw plovis::Fault("injected fault");
    if (t.is_ident("__plovis_fault_bad_alloc")) throw std::bad_alloc();
    if (t.is_ident("__plovis_fault_unknown")) throw 42;
    if (t.is_ident("__plovis_fault_bad_span")) bad_answer = true;
  }
  return bad_answer;
}

// An identifier at a span handle the shim never gave.
plovis::Vec<std::uint8_t> bad_span_answer() {
  const std::uint8_t bytes[] = {plovis::wire::kIdent, 1, 'x',
                                0xff, 0xff, 0xff, 0xff, 0x07,  // location 2^31 - 1
                                0xff, 0xff, 0xff, 0xff, 0x07,  // resolution
                                plovis::wire::kEnd};
  return plovis::Vec<std::uint8_t>(bytes, bytes + sizeof bytes);
}
#endif

// What the entry's own frame, the sink, the allocator and an exception on its way out may
// need beyond what the attribute measures: kept out of the attribute's budget.
constexpr std::size_t kReserveBytes = std::size_t{64} << 10;

plovis::Vec<std::uint8_t> answer(const std::uint8_t* input, std::size_t size, StackBudget stack) {
  plovis::Optional<plovis::wire::Input> decoded = plovis::wire::decode_input(input, size);
  if (!decoded) {
    return plovis::wire::encode_output(
        plovis::internal_error_tokens("the token stream from the compiler could not be decoded"),
        plovis::TokenBuffer());
  }
#ifdef PLOVIS_FAULT_INJECTION
  if (inject_faults(decoded->item)) return bad_span_answer();
#endif
  // Encoded straight from the tree the expansion was printed from.
  const plovis::Expansion expansion(decoded->args, decoded->item, stack);
  return plovis::wire::encode_output(expansion.tokens(), decoded->item);
}

}  // namespace

int plovis_expand(const std::uint8_t* input, std::size_t size, plovis_sink sink, void* context,
                  std::size_t stack_bytes) noexcept {
  plovis::Vec<std::uint8_t> bytes;
  bool ran_out = false;
  // Measured from here: the start of the call's stack.
  const plovis::StackBudget stack(
      &bytes, stack_bytes > 2 * kReserveBytes ? stack_bytes - kReserveBytes : stack_bytes / 2,
      &ran_out);
  try {
    bytes = answer(input, size, stack);
  } catch (const std::exception& e) {
    try {
      bytes = plovis::wire::encode_output(plovis::internal_error_tokens(e.what()),
                                          plovis::TokenBuffer());
    } catch (...) {
      bytes.clear();
    }
  } catch (...) {
    try {
      bytes = plovis::wire::encode_output(plovis::internal_error_tokens("unknown exception"),
                                          plovis::TokenBuffer());
    } catch (...) {
      bytes.clear();
    }
  }
  sink(context, bytes.data(), bytes.size());
  return ran_out ? 1 : 0;
}
