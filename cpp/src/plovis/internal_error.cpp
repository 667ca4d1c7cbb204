/*
 * Joins a fixed prefix and the detail into one message, then renders it as a call-site
 * SyntaxError.
 */
#include "plovis/internal_error.h"

#include "util/string.h"

#include "plovis/render_error.h"

namespace plovis {

Vec<Token> internal_error_tokens(Str detail) {
  String message = "internal error in plovis: ";
  message += detail;
  return render_error(SyntaxError::at(std::move(message), Span::call_site()));
}

}  // namespace plovis
