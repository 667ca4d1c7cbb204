// Failures are values: a parse gives a node or the first syntax error, and nothing is thrown.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "token/token.h"

namespace plovis {

// A message placed on a range of the input; an error made from one span has it as both ends.
struct SyntaxError {
  std::string message;
  Span start;
  Span end;

  static SyntaxError at(std::string message, Span span) { return {std::move(message), span, span}; }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}           // NOLINT
  Result(SyntaxError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& value() const& { return std::get<0>(v_); }
  const SyntaxError& error() const& { return std::get<1>(v_); }
  SyntaxError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, SyntaxError> v_;
};

// A parse that only succeeds or fails.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace plovis

// Assigns the value of a Result expression to `target`, or returns its error from the
// enclosing function (whose return type is any Result).
#define PLOVIS_TRY(target, expr)                                 \
  do {                                                           \
    auto plovis_try_result_ = (expr);                            \
    if (!plovis_try_result_.ok()) {                              \
      return std::move(plovis_try_result_).error();              \
    }                                                            \
    target = std::move(plovis_try_result_).value();              \
  } while (0)

// Returns the error of a Status (or any Result whose value is not needed).
#define PLOVIS_CHECK(expr)                                       \
  do {                                                           \
    auto plovis_check_result_ = (expr);                          \
    if (!plovis_check_result_.ok()) {                            \
      return std::move(plovis_check_result_).error();            \
    }                                                            \
  } while (0)
