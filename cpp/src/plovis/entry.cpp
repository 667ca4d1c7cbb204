#include "plovis/entry.h"

namespace plovis {

std::vector<Token> run_attribute(const TokenBuffer& /*args*/, const TokenBuffer& item) {
  return item.tokens();
}

}  // namespace plovis
