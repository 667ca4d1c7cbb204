// The core's strings (util/str.h, util/string.h) meet the standard library's in the tools and
// tests: conversions, and printing to streams.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "util/str.h"
#include "util/string.h"

namespace plovis {

inline std::string_view std_view(Str text) { return {text.data(), text.size()}; }
inline std::string std_string(Str text) { return {text.data(), text.size()}; }

// Messages the tools build from the core's pieces.
inline std::string& operator+=(std::string& out, const String& text) {
  return out.append(text.data(), text.size());
}

inline std::ostream& operator<<(std::ostream& out, Str text) { return out << std_view(text); }
inline std::ostream& operator<<(std::ostream& out, const String& text) {
  return out << std_view(text);
}

}  // namespace plovis
