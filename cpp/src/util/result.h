// Syntax errors are values: a parse gives a node or the first syntax error, never a throw.
// Only a fault in the core itself throws (a Fault, such as reading the member a Result does
// not hold, below), which the entry reports as an internal error.
#pragma once

#include <utility>
#include <new>
#include <type_traits>

#include "token/token.h"
#include "util/fault.h"
#include "util/string.h"

namespace plovis {

// A message placed on a range of the input; an error made from one span has it as both ends.
struct SyntaxError {
  String message;
  Span start;
  Span end;

  static SyntaxError at(String message, Span span) { return {std::move(message), span, span}; }
};

// A value or an error, in a plain union: std::variant<T, SyntaxError> cost the parser's compile
// time its layered machinery for every node type parsed.
template <typename T>
class [[nodiscard]] Result {
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  Result(T value) : ok_(true) { new (&value_) T(std::move(value)); }                // NOLINT
  Result(SyntaxError error) : ok_(false) { new (&error_) SyntaxError(std::move(error)); }  // NOLINT
  Result(Result&& other) noexcept : ok_(other.ok_) { take(other); }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      destroy();
      ok_ = other.ok_;
      take(other);
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { destroy(); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }
  // Checked, as std::get was: reading the other member would be undefined, and a throw
  // reaches the user as an internal error.
  T& value() & { return holding(true), value_; }
  T&& value() && { return holding(true), std::move(value_); }
  const T& value() const& { return holding(true), value_; }
  const SyntaxError& error() const& { return holding(false), error_; }
  SyntaxError&& error() && { return holding(false), std::move(error_); }

 private:
  void holding(bool ok) const {
    if (ok_ != ok) throw Fault(ok ? "Result: no value" : "Result: no error");
  }

  void take(Result& other) noexcept {
    if (ok_) {
      new (&value_) T(std::move(other.value_));
    } else {
      new (&error_) SyntaxError(std::move(other.error_));
    }
  }
  void destroy() noexcept {
    if (ok_) {
      value_.~T();
    } else {
      error_.~SyntaxError();
    }
  }

  union {
    T value_;
    SyntaxError error_;
  };
  bool ok_;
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
