// Fuzzes large items: the input's methods placed after up to 511 generated ones, in a trait or
// impl with up to seven type parameters. These are the shapes under which the expansion's
// arrays grow while a walk is under way (many methods before the one being rewritten, many
// parameters and arguments to copy, argument attributes that add nodes), which the small
// items of the pipeline target seldom reach.
//
// Input: two control bytes, then the source text of the methods under test (the tail).
//   byte 0          how many generated methods come first (low eight bits)
//   byte 1 bits 0-2 how many type parameters the trait or impl has
//          bit 3    an impl block rather than a trait
//          bit 4    `?Send`
//          bit 5    256 more generated methods
//          bits 6-7 which kind of generated method (see filler())
// Properties: those of the pipeline target (the core answers, the answer decodes, is not an
// internal error, prints to source that lexes; the pipeline target also checks that it is the
// same twice), and that the generated methods change nothing else: the answer for the tail
// alone is the answer for the whole item less one run of tokens, the generated methods' own
// expansion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/optional.h"
#include "util/vec.h"

namespace {

using plovis::Token;
using plovis::Vec;

struct Shape {
  unsigned methods;
  unsigned params;
  bool impl;
  bool maybe_send;
  unsigned kind;
};

std::string param(const Shape& s, unsigned k) {
  return s.params == 0 ? std::string("u8") : "P" + std::to_string(k % s.params);
}

// Generated method number `k`: plain async methods, methods whose arguments carry an
// attribute and take the item's parameters, methods that are not async, and methods without
// a body (which an impl keeps as raw tokens).
std::string filler(const Shape& s, unsigned k) {
  const std::string n = std::to_string(k);
  switch (s.kind) {
    case 0:
      return "async fn f" + n + "(&self) {}\n";
    case 1:
      return "async fn f" + n + "(&self, #[expect(unused_variables)] a: " + param(s, k) +
             ", b: &" + param(s, k + 1) + ", (c, _): (u8, u8)) -> " + param(s, k + 2) +
             " { loop {} }\n";
    case 2:
      return "fn f" + n + "(&self, a: " + param(s, k) + ") {}\n";
    default:
      return "async fn f" + n + "(&self, a: &" + param(s, k) + ") -> u8;\n";
  }
}

std::string item_text(const Shape& s, unsigned methods, std::string_view tail) {
  std::string params;
  std::string args;
  for (unsigned k = 0; k < s.params; ++k) {
    const std::string name = (k ? ", P" : "P") + std::to_string(k);
    params += name + (k % 2 ? "" : ": Send");
    args += name;
  }
  std::string text;
  if (s.impl) {
    text = "impl<" + params + "> T<" + args + "> for S<" + args + "> {\n";
  } else {
    text = "trait T<" + params + "> {\n";
  }
  for (unsigned k = 0; k < methods; ++k) text += filler(s, k);
  text.append(tail.data(), tail.size());
  text += "\n}\n";
  return text;
}

// The answer's tokens, after every check a single answer must pass.
Vec<Token> expand(const Vec<Token>& args, const std::string& item) {
  using namespace plovis;
  Result<LexedFile> lexed = lex(item);
  fuzz::check(lexed.ok(), "the generated item lexes");
  Vec<std::uint8_t> request = wire::encode_input(args, lexed.value().tokens);
  Optional<wire::Input> input = wire::decode_input(request.data(), request.size());
  fuzz::check(input.has_value(), "an encoded request decodes");

  Vec<std::uint8_t> reply = fuzz::call_core(request.data(), request.size());
  fuzz::check(!reply.empty(), "the core answers");
  Optional<Vec<Token>> out = wire::decode_output(reply.data(), reply.size(), input->item);
  fuzz::check(out.has_value(), "the answer decodes");
  fuzz::check(!fuzz::is_internal_error(*out), "the answer is not an internal error");
  fuzz::check(lex(tokens_to_source(*out)).ok(), "the printed answer lexes");
  return std::move(*out);
}

// Whether `part` is `whole` with one run of tokens taken out.
bool is_whole_less_one_run(const Vec<Token>& part, const Vec<Token>& whole) {
  if (part.size() > whole.size()) return false;
  std::size_t front = 0;
  while (front < part.size() && plovis::fuzz::same_shape(part[front], whole[front])) ++front;
  std::size_t back = 0;
  while (back < part.size() - front &&
         plovis::fuzz::same_shape(part[part.size() - 1 - back], whole[whole.size() - 1 - back])) {
    ++back;
  }
  return front + back == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovis;
  if (size < 2) return 0;
  const Shape shape{static_cast<unsigned>(data[0]) + ((data[1] & 0x20) ? 256u : 0u), data[1] & 7u, (data[1] & 8) != 0,
                    (data[1] & 0x10) != 0, static_cast<unsigned>(data[1] >> 6u)};
  std::string_view tail(reinterpret_cast<const char*>(data + 2), size - 2);
  // Lexed inside a block, as it will stand (no shebang line at its start, a line comment
  // ended): a tail that lexes there has balanced delimiters, so it cannot close the block.
  Result<LexedFile> block = lex("{\n" + std::string(tail) + "\n}");
  if (!block.ok()) return 0;
  // Inner attributes are only allowed first in the block, before the generated methods.
  const Vec<Token>& bt = block.value().tokens;
  const bool inner_attr = bt.size() > 2 && bt[1].is_punct('#') && bt[2].is_punct('!');

  Result<LexedFile> args = lex(shape.maybe_send ? "?Send" : "");
  const Vec<Token> whole = expand(args.value().tokens, item_text(shape, shape.methods, tail));
  if (shape.methods == 0 || inner_attr) return 0;
  const Vec<Token> alone = expand(args.value().tokens, item_text(shape, 0, tail));
  fuzz::check(is_whole_less_one_run(alone, whole),
              "the generated methods change nothing in the expansion but themselves");
  return 0;
}
