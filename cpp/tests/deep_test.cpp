// Deep nesting through the C ABI: every recursive form of the grammar expands at 10,000 levels
// on a thread with stack enough for it; past what the stack budget allows it is one
// compile_error!; and the deepest input a budget accepts expands on a thread with no more
// stack than that budget, so no pass after the parser can overflow it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "../tools/big_stack.h"
#include "../tools/core_call.h"
#include "ffi.h"
#include "std_text.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace plovis {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A method body, an argument type, a return type or a statement around nested code.
std::string in_body(const std::string& body) {
  return "impl T for S { async fn f(&self, x: u8) -> u8 { " + body + " } }";
}
std::string in_let(const std::string& pat) { return in_body("let " + pat + " = x; a"); }
std::string in_return(const std::string& ty) {
  return "impl T for S { async fn f(&self) -> " + ty + " { x } }";
}
std::string in_arg(const std::string& ty) {
  return "trait T { async fn f(&self, a: " + ty + "); }";
}

struct Form {
  const char* name;
  // The nested code at `n` levels, and the item around it.
  std::function<std::string(int)> nested;
  std::function<std::string(const std::string&)> item;
  // Whether the expansion keeps the nested code as written (a body; a return type).
  bool kept;
};

const plovis::Vec<Form>& forms() {
  static const plovis::Vec<Form> all = {
      // Expressions.
      {"parentheses", [](int n) { return repeat("(", n) + "x" + repeat(")", n); }, in_body, true},
      {"blocks", [](int n) { return repeat("{ let y = x; ", n) + "y" + repeat(" }", n); }, in_body, true},
      {"else if", [](int n) { return "if a { 0 }" + repeat(" else if a { 0 }", n) + " else { 1 }"; }, in_body, true},
      {"closures", [](int n) { return repeat("|a| ", n) + "a + x"; }, in_body, true},
      {"tuples", [](int n) { return repeat("(", n) + "x" + repeat(",)", n); }, in_body, true},
      {"arrays", [](int n) { return repeat("[", n) + "x" + repeat("]", n); }, in_body, true},
      {"not", [](int n) { return repeat("!", n) + "x"; }, in_body, true},
      {"negation", [](int n) { return repeat("- ", n) + "x"; }, in_body, true},
      {"references", [](int n) { return repeat("& ", n) + "x"; }, in_body, true},
      {"dereferences", [](int n) { return repeat("* ", n) + "x"; }, in_body, true},
      {"casts", [](int n) { return "x" + repeat(" as u8", n); }, in_body, true},
      {"calls", [](int n) { return repeat("f(", n) + "x" + repeat(")", n); }, in_body, true},
      {"indexing", [](int n) { return repeat("x[", n) + "0" + repeat("]", n); }, in_body, true},
      {"struct literals", [](int n) { return repeat("S { a: ", n) + "x" + repeat(" }", n); }, in_body, true},
      {"match arms", [](int n) { return repeat("match x { _ => ", n) + "x" + repeat(" }", n); }, in_body, true},
      {"loops", [](int n) { return repeat("loop { ", n) + "break" + repeat(" }", n); }, in_body, true},
      {"async blocks", [](int n) { return repeat("async move { ", n) + "x" + repeat(" }", n); }, in_body, true},
      {"returns", [](int n) { return repeat("return ", n) + "x"; }, in_body, true},
      {"self", [](int n) { return repeat("(self, ", n) + "self" + repeat(")", n); }, in_body, false},
      {"functions", [](int n) { return repeat("fn g() { ", n) + repeat("} ", n) + "x"; }, in_body, true},
      {"modules", [](int n) { return repeat("mod m { ", n) + repeat("} ", n) + "x"; }, in_body, true},
      {"use trees", [](int n) { return "use a::" + repeat("{b::", n) + "c" + repeat("}", n) + "; x"; }, in_body, true},
      // Patterns.
      {"tuple patterns", [](int n) { return repeat("(", n) + "a" + repeat(",)", n); }, in_let, true},
      {"slice patterns", [](int n) { return repeat("[", n) + "a" + repeat("]", n); }, in_let, true},
      {"reference patterns", [](int n) { return repeat("& ", n) + "a"; }, in_let, true},
      {"tuple struct patterns", [](int n) { return repeat("Some(", n) + "a" + repeat(")", n); }, in_let, true},
      {"struct patterns", [](int n) { return repeat("S { a: ", n) + "a" + repeat(" }", n); }, in_let, true},
      {"box patterns", [](int n) { return repeat("box ", n) + "a"; }, in_let, true},
      {"argument patterns", [](int n) { return repeat("(", n) + "a" + repeat(",)", n); },
       [](const std::string& pat) { return "impl T for S { async fn f(" + pat + ": X) { a } }"; }, true},
      // Types.
      {"generic arguments", [](int n) { return repeat("Option<", n) + "u8" + repeat(">", n); }, in_return, true},
      {"two generic arguments", [](int n) { return repeat("Result<u8, ", n) + "u8" + repeat(">", n); }, in_return, true},
      {"reference types", [](int n) { return repeat("&", n) + "u8"; }, in_arg, false},
      {"slice types", [](int n) { return repeat("[", n) + "u8" + repeat("]", n); }, in_return, true},
      {"array types", [](int n) { return repeat("[", n) + "u8" + repeat("; 1]", n); }, in_return, true},
      {"tuple types", [](int n) { return repeat("(", n) + "u8" + repeat(",)", n); }, in_return, true},
      {"pointer types", [](int n) { return repeat("*const ", n) + "u8"; }, in_return, true},
      {"function pointers", [](int n) { return repeat("fn(", n) + "u8" + repeat(")", n); }, in_return, true},
      {"closure traits", [](int n) { return repeat("Box<dyn Fn(", n) + "u8" + repeat(")>", n); }, in_arg, true},
      {"qualified paths", [](int n) { return repeat("<", n) + "T" + repeat(">::A", n); }, in_return, true},
      {"impl Trait", [](int n) { return repeat("impl Into<", n) + "u8" + repeat(">", n); }, in_arg, false},
      {"bounds", [](int n) { return repeat("Into<Box<dyn Into<", n) + "u8" + repeat(">>>", n); },
       [](const std::string& bound) {
         return "trait T { async fn f<A>(&self, a: A) where A: " + bound + "; }";
       },
       true},
  };
  return all;
}

struct Expansion {
  bool decoded = false;
  std::string text;
  // What the call returned: whether it ran out of its stack anywhere.
  bool ran_out = false;
};

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

// The whole call, as the shim makes it, on a thread of `thread_stack` bytes that lets the core
// use `budget` of them.
Expansion expand(const std::string& item, std::size_t thread_stack, std::size_t budget) {
  Expansion out;
  Result<LexedFile> lexed = lex(item);
  EXPECT_TRUE(lexed.ok()) << item.substr(0, 200);
  if (!lexed.ok()) return out;
  const plovis::Vec<std::uint8_t> request = wire::encode_input({}, lexed.value().tokens);
  plovis::Vec<std::uint8_t> reply;
  tools::run_with_stack(thread_stack, [&] {
    out.ran_out = plovis_expand(request.data(), request.size(), &collect, &reply, budget) != 0;
  });
  Optional<wire::Input> input = wire::decode_input(request.data(), request.size());
  if (!input) return out;
  Optional<plovis::Vec<Token>> tokens = wire::decode_output(reply.data(), reply.size(), input->item);
  if (!tokens) return out;
  out.decoded = true;
  out.text = tokens_to_source(*tokens);
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text the printer gives `source`, for finding it in an expansion.
std::string printed(const std::string& source) {
  Result<LexedFile> lexed = lex(source);
  return lexed.ok() ? tokens_to_source(lexed.value().tokens) : std::string();
}

const std::string kTooDeep = "this is nested too deeply for plovis to read";

// The one error deep input may give: the whole answer is the compile_error!.
bool is_nesting_error(const Expansion& e) {
  return e.decoded && count(e.text, "compile_error") == 1 && count(e.text, kTooDeep) == 1 &&
         e.text.find("internal error") == std::string::npos;
}

// ThreadSanitizer keeps a call stack of its own, of a fixed depth that tens of thousands of
// nested calls overrun; the nesting these tests reach is for the other builds.
#if defined(__SANITIZE_THREAD__)
#define PLOVIS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLOVIS_THREAD_SANITIZER 1
#endif
#endif
#ifdef PLOVIS_THREAD_SANITIZER
#define PLOVIS_SKIP_DEEP_UNDER_TSAN() GTEST_SKIP() << "ThreadSanitizer's call stack is too shallow"
#else
#define PLOVIS_SKIP_DEEP_UNDER_TSAN() static_cast<void>(0)
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Enough for 10,000 repetitions of the deepest form (several levels each) at what a level
// counts for, with the frames of an unoptimised or AddressSanitizer build to spare.
constexpr std::size_t kDeepThread = std::size_t{2048} * kMiB;

// One test per form, so that CTest runs them side by side.
class DeepForm : public testing::TestWithParam<std::size_t> {};

TEST_P(DeepForm, ExpandsAtTenThousandLevels) {
  PLOVIS_SKIP_DEEP_UNDER_TSAN();
  const int levels = 10000;
  const Form& form = forms()[GetParam()];
  const std::string nested = form.nested(levels);
  const Expansion e = expand(form.item(nested), kDeepThread, kDeepThread - kMiB);
  ASSERT_TRUE(e.decoded);
  EXPECT_EQ(count(e.text, "compile_error"), 0u) << e.text.substr(0, 300);
  if (form.kept) {
    EXPECT_NE(e.text.find(printed(nested)), std::string::npos);
  }
}

std::string form_test_name(const testing::TestParamInfo<std::size_t>& info) {
  std::string name;
  for (const char* c = forms()[info.param].name; *c != 0; ++c) name += *c == ' ' ? '_' : *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryRecursiveForm, DeepForm, testing::Range<std::size_t>(0, forms().size()),
                         form_test_name);

TEST(DeepNesting, EverySelfIsRenamedAtTenThousandLevels) {
  PLOVIS_SKIP_DEEP_UNDER_TSAN();
  const int levels = 10000;
  // The owned receiver's binding adds one.
  const std::string selfs = repeat("(self, ", levels) + "self" + repeat(")", levels);
  const std::string item = "impl T for S { async fn f(self, x: u8) -> u8 { " + selfs + " } }";
  const Expansion e = expand(item, kDeepThread, kDeepThread - kMiB);
  EXPECT_EQ(count(e.text, "__self"), static_cast<std::size_t>(levels) + 2);
}

TEST(DeepNesting, PastTheBudgetIsOneCompileError) {
  const int levels = 20000;
  for (const Form& form : forms()) {
    const Expansion e = expand(form.item(form.nested(levels)), 8 * kMiB, kMiB);
    EXPECT_TRUE(is_nesting_error(e)) << form.name << ": " << e.text.substr(0, 300);
    // The call says so, for the shim to try again on a bigger stack.
    EXPECT_TRUE(e.ran_out) << form.name;
  }
}

// The shim calls the core on the compiler's own thread first and moves to a thread of its own
// only when the call says it ran out of stack: ordinary items must not, deep ones must.
TEST(DeepNesting, TheCallSaysWhetherItRanOutOfStack) {
  EXPECT_FALSE(expand("trait T { async fn f(&self) -> u8; }", 8 * kMiB, 2 * kMiB).ran_out);
  const std::string deep = repeat("(", 3000) + "x" + repeat(")", 3000);
  const Expansion shallow_budget = expand(in_body(deep), 8 * kMiB, 64 * 1024);
  EXPECT_TRUE(shallow_budget.ran_out);
  PLOVIS_SKIP_DEEP_UNDER_TSAN();
  const Expansion big_budget = expand(in_body(deep), kDeepThread, kDeepThread - kMiB);
  EXPECT_FALSE(big_budget.ran_out);
  EXPECT_EQ(count(big_budget.text, "compile_error"), 0u);
}

// The deepest input a budget accepts is expanded on a thread whose stack is that budget and
// what lies above the core's call: were any pass after the parser to need more than the
// parser left it, the thread would overflow into its guard page and end the test program.
TEST(DeepNesting, TheDeepestAcceptedInputFitsTheBudget) {
  const std::size_t budget = 2 * kMiB;
  const std::size_t thread_stack = budget + 64 * 1024;
  for (const Form& form : forms()) {
    int accepted = 0;
    // Past what the budget holds at the least a level counts for.
    int refused = 4096;
    while (refused - accepted > 1) {
      const int n = accepted + (refused - accepted) / 2;
      const Expansion e = expand(form.item(form.nested(n)), thread_stack, budget);
      ASSERT_TRUE(e.decoded) << form.name << " at " << n;
      if (is_nesting_error(e)) {
        refused = n;
      } else {
        EXPECT_EQ(count(e.text, "compile_error"), 0u) << form.name << " at " << n;
        accepted = n;
      }
    }
    // Some nesting fits, so the deepest accepted input was expanded in full.
    EXPECT_GE(accepted, 1) << form.name;
  }
}

// The tool calls the core on a thread of the shim's size, with the shim's budget: input far
// deeper than any compiler accepts is the one error there too.
TEST(DeepNesting, ToolCallPastTheShimsBudgetIsOneCompileError) {
  PLOVIS_SKIP_DEEP_UNDER_TSAN();
  const int levels = 200000;
  Result<LexedFile> item = lex(in_body(repeat("(", levels) + "x" + repeat(")", levels)));
  ASSERT_TRUE(item.ok());
  tools::CoreAnswer answer = tools::call_core({}, item.value().tokens, Span::call_site());
  ASSERT_FALSE(answer.failure) << *answer.failure;
  Expansion e{true, tokens_to_source(answer.tokens)};
  EXPECT_TRUE(is_nesting_error(e)) << e.text.substr(0, 300);
}

}  // namespace
}  // namespace plovis
