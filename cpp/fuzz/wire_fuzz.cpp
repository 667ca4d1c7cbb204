// Fuzzes the wire decoder with raw bytes, as a broken or hostile shim could send them. Whatever
// the bytes, the core must answer through the C ABI with a message that decodes; a request
// that decodes must encode back to one that decodes to the same tokens; and the answer's
// decoder, which the tests and tools use, must not misbehave on raw bytes either.
#include <cstdint>
#include "util/optional.h"
#include "util/vec.h"

#include "fuzz_common.h"
#include "token/token.h"
#include "token/token_buffer.h"
#include "token/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plovis;
  plovis::Optional<wire::Input> input = wire::decode_input(data, size);
  TokenBuffer none;
  const TokenBuffer& base = input ? input->item : none;

  plovis::Vec<std::uint8_t> reply = fuzz::call_core(data, size);
  fuzz::check(!reply.empty(), "the core answers");
  fuzz::check(wire::decode_output(reply.data(), reply.size(), base).has_value(), "the answer decodes");
  fuzz::check(fuzz::call_core(data, size) == reply, "the answer is deterministic");

  if (input) {
    plovis::Vec<std::uint8_t> again = wire::encode_input(input->args.tokens(), input->item.tokens());
    plovis::Optional<wire::Input> back = wire::decode_input(again.data(), again.size());
    fuzz::check(back.has_value(), "a decoded request encodes to one that decodes");
    fuzz::check(back->item.tokens().size() == input->item.tokens().size() &&
                    back->args.tokens().size() == input->args.tokens().size(),
                "re-encoding keeps the token counts");
    for (std::size_t i = 0; i < input->item.tokens().size(); ++i) {
      fuzz::check(same_token(back->item.tokens()[i], input->item.tokens()[i]),
                  "re-encoding keeps the tokens");
    }
  }

  // Raw bytes read as an answer.
  (void)wire::decode_output(data, size, base);
  return 0;
}
