// Which arguments the future captures as they are and which it moves into a binding of its
// own: only a type that plainly has no drop glue goes without one, and only under a plain name.
#include <gtest/gtest.h>

#include <string>

#include "expand_render.h"
#include "token/text.h"

namespace plovis {
namespace {

// The expanded body of `async fn m(&self, ARG)` without spaces.
std::string body_of(const std::string& arg) {
  const std::string source = "#[plovis] trait T { async fn m(&self, " + arg + ") {} }";
  return expand_test::compact_expansion_from(source, "asyncmove");
}

TEST(Rebinding, OnlyArgumentsPlainlyWithoutDropGlueGoUnbound) {
  struct Case {
    const char* arg;
    bool rebound;
  };
  const Case cases[] = {
      // Nothing to drop, spelled so that no user type can stand behind the name.
      {"x: &mut String", false},
      {"x: (&u8)", false},
      {"x: *const String", false},
      {"x: fn(String) -> String", false},
      {"x: ()", false},
      {"x: ::core::primitive::u64", false},
      {"x: [::std::primitive::bool; 4]", false},
      {"x: (&str, *mut u8, (::core::primitive::char,))", false},
      // Primitives spelled as such; a type of the user's in scope under a primitive's name is
      // taken for the primitive, but any other path to it keeps the binding.
      {"x: u64", false},
      {"x: [u8; 32]", false},
      {"x: (&str, u8, f64, bool, char)", false},
      {"x: shadow::u32", true},
      {"x: u64<T>", true},
      {"x: String", true},
      {"x: core::primitive::u64", true},
      {"x: ::core::primitive::Vec", true},
      {"x: String", true},
      {"x: Box<&u8>", true},
      {"x: [String; 2]", true},
      {"x: (&str, String)", true},
      {"x: Self", true},
      {"x: impl Copy", true},
      {"x: <u8 as Tr>::Out", true},
      // The signature keeps only the name: `mut`, `ref` and `@` live in the binding.
      {"mut x: *const u8", true},
      {"ref x: *const u8", true},
      {"x @ _: *const u8", true},
  };
  for (const Case& c : cases) {
    const std::string body = body_of(c.arg);
    EXPECT_EQ(body.find("letx=x;") != std::string::npos ||
                  body.find("letmutx=x;") != std::string::npos ||
                  body.find("letrefx=x;") != std::string::npos ||
                  body.find("let__arg1=__arg1;") != std::string::npos,
              c.rebound)
        << c.arg << ": " << body;
  }
}

}  // namespace
}  // namespace plovis
