// Whatever goes wrong inside the expander must reach the user as a compile error, never as an
// exception through the C ABI into the compiler. This test binary is built with the entry's
// fault-injection hook: the identifiers below make the expander throw, in each of the ways a
// fault deep inside could.
#include <gtest/gtest.h>

#include <cstdint>
#include "util/optional.h"
#include <string>

#include "expand_render.h"
#include "ffi.h"
#include "std_text.h"
#include "syntax/parse/parser.h"
#include "token/lexer.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace {

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

// The expansion of `source` through the C ABI, as text; nullopt if the answer does not decode.
plovis::Optional<std::string> expand(const std::string& source) {
  plovis::Result<plovis::LexedFile> item = plovis::lex(source);
  if (!item.ok()) return plovis::nullopt;
  const plovis::Vec<std::uint8_t> request = plovis::wire::encode_input({}, item.value().tokens);
  plovis::Optional<plovis::wire::Input> input =
      plovis::wire::decode_input(request.data(), request.size());
  if (!input) return plovis::nullopt;
  plovis::Vec<std::uint8_t> reply;
  plovis_expand(request.data(), request.size(), &collect, &reply, plovis::syntax::kDefaultStackBytes);
  plovis::Optional<plovis::Vec<plovis::Token>> out =
      plovis::wire::decode_output(reply.data(), reply.size(), input->item);
  if (!out) return plovis::nullopt;
  return plovis::expand_test::render(*out);
}

TEST(Faults, EveryInjectedFaultBecomesAnInternalErrorAtTheCallSite) {
  struct Case {
    const char* fault;
    const char* detail;
  };
  const Case cases[] = {
      {"__plovis_fault_exception", "injected fault"},
      {"__plovis_fault_bad_alloc", "std::bad_alloc"},
      {"__plovis_fault_unknown", "unknown exception"},
  };
  for (const Case& c : cases) {
    const plovis::Optional<std::string> out =
        expand(std::string("impl T for S { async fn f(&self) { ") + c.fault + "(); } }");
    ASSERT_TRUE(out.has_value()) << c.fault;
    EXPECT_EQ(*out, std::string("::core::compile_error! { \"internal error in plovis: ") +
                        c.detail + "\" }")
        << c.fault;
  }
}

// Without a fault the same entry expands as usual.
TEST(Faults, TheHookLeavesOtherInputAlone) {
  const plovis::Optional<std::string> out = expand("impl T for S { async fn f(&self) {} }");
  ASSERT_TRUE(out.has_value());
  EXPECT_NE(out->find("Box::pin(async move"), std::string::npos) << *out;
}

}  // namespace
