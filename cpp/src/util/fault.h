// What the core throws when it meets a state its own code should never reach: the C ABI entry
// turns it into an internal error for the user. The message is kept inline, so that making
// one allocates nothing.
#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>

#include "util/str.h"

namespace plovis {

class Fault : public std::exception {
 public:
  // The pieces of the message, one after another, cut short to fit.
  explicit Fault(Str a, Str b = Str(), Str c = Str(), Str d = Str()) noexcept {
    std::size_t n = 0;
    for (Str part : {a, b, c, d}) {
      for (char ch : part) {
        if (n + 1 < sizeof text_) text_[n++] = ch;
      }
    }
    text_[n] = '\0';
  }
  const char* what() const noexcept override { return text_; }

 private:
  char text_[192];
};

}  // namespace plovis
