// The whole attribute on real source: argument and item parsing with their errors, the
// driver's choice of methods and attributes, body rewriting, `self` replacement, `impl Trait`
// associated types and bodiless impl methods. Each golden case is a trait or impl with its
// `#[plovis...]` attribute; sections:
//   output  the expanded item (or the compile error), one line per attribute and member
//   spans   the same with the span of every generated or respanned token (see expand_render.h)
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "expand_render.h"
#include "golden.h"
#include "plovis/args.h"
#include "plovis/expand.h"
#include "plovis/receiver.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"

namespace plovis {
namespace {

using testing::GoldenCase;

bool wants(const GoldenCase& c, const char* section) {
  for (const auto& s : c.sections) {
    if (s.first == section) return true;
  }
  return false;
}

std::map<std::string, std::string> run_case(const GoldenCase& c) {
  std::map<std::string, std::string> out;
  expand_test::CaseRun run = expand_test::run_attribute_on(c.input);
  if (!run.ok) {
    out["output"] = "(the case does not lex)";
    return out;
  }
  expand_test::SpanNames names(run.input);
  out["output"] = expand_test::render_lines(run.output, nullptr);
  if (wants(c, "spans")) out["spans"] = expand_test::render_lines(run.output, &names);
  return out;
}

TEST(Expand, Arguments) { testing::check_golden_file("expand/args.txt", run_case); }
TEST(Expand, ItemParsing) { testing::check_golden_file("expand/item_parse.txt", run_case); }
TEST(Expand, Driver) { testing::check_golden_file("expand/driver.txt", run_case); }
TEST(Expand, Bodies) { testing::check_golden_file("expand/body.txt", run_case); }
TEST(Expand, ReplaceSelf) { testing::check_golden_file("expand/replace_self.txt", run_case); }
TEST(Expand, ImplTraitAssocTypes) { testing::check_golden_file("expand/assoc_types.txt", run_case); }

}  // namespace
}  // namespace plovis
