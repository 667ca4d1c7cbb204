// Fuzzes the whole road an item takes: source text through the lexer, the wire codec, the C ABI
// entry (decode, parse, expansion, printing, encode) and back through the answer's decoder,
// with the properties that must hold for every input the lexer accepts:
//   - lexed tokens survive encode_input and decode_input unchanged;
//   - the core always answers, and its answer decodes;
//   - no answer is an internal error (a fault the core caught in itself);
//   - the answer printed as text lexes again;
//   - the same request gives the same bytes.
// The input's first line is the attribute's arguments (`?Send`, or empty), the rest the item.
// With PLOVIS_FUZZ_WIRE_SEEDS=DIR every request is also written to DIR, which is how the wire
// decoder's seeds are made from this target's corpus (-runs=0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "util/optional.h"
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "token/lexer.h"
#include "token/text.h"
#include "token/token.h"
#include "token/wire.h"
#include "util/vec.h"

namespace {

void write_seed(const plovis::Vec<std::uint8_t>& bytes) {
  static const char* dir = std::getenv("PLOVIS_FUZZ_WIRE_SEEDS");
  if (dir == nullptr) return;
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(h));
  std::string path = std::string(dir) + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovis;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t nl = text.find('\n');
  std::string_view args_text = nl == std::string_view::npos ? std::string_view() : text.substr(0, nl);
  std::string_view item_text = nl == std::string_view::npos ? text : text.substr(nl + 1);

  Result<LexedFile> args = lex(args_text);
  Result<LexedFile> item = lex(item_text);
  if (!args.ok() || !item.ok()) return 0;

  plovis::Vec<std::uint8_t> request = wire::encode_input(args.value().tokens, item.value().tokens);
  write_seed(request);
  plovis::Optional<wire::Input> input = wire::decode_input(request.data(), request.size());
  fuzz::check(input.has_value(), "an encoded request decodes");
  const plovis::Vec<Token>& lexed = item.value().tokens;
  fuzz::check(input->item.tokens().size() == lexed.size(), "decoding keeps the token count");
  for (std::size_t i = 0; i < lexed.size(); ++i) {
    fuzz::check(fuzz::same_shape(input->item.tokens()[i], lexed[i]), "decoding gives the lexed tokens back");
  }

  plovis::Vec<std::uint8_t> reply = fuzz::call_core(request.data(), request.size());
  fuzz::check(!reply.empty(), "the core answers");
  plovis::Optional<plovis::Vec<Token>> out = wire::decode_output(reply.data(), reply.size(), input->item);
  fuzz::check(out.has_value(), "the answer decodes");
  fuzz::check(!fuzz::is_internal_error(*out), "the answer is not an internal error");

  std::string printed = tokens_to_source(*out);
  fuzz::check(lex(printed).ok(), "the printed answer lexes");

  fuzz::check(fuzz::call_core(request.data(), request.size()) == reply, "the answer is deterministic");
  return 0;
}
