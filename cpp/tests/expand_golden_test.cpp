// The whole attribute of the uniform-tree core on the expansion golden files the current core
// is checked against: argument and item parsing with their errors, the driver's choice of
// methods and attributes, body rewriting, `self` replacement, `impl Trait` associated types and
// bodiless impl methods. Sections:
//   output  the expanded item (or the compile error), one line per attribute and member
//   spans   the same with the span of every generated or respanned token (see expand_render.h)
// The rustdoc notes of rewritten methods appear in expand/doc_note.txt only.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "expand_render.h"
#include "golden.h"
#include "std_text.h"

namespace plovis {
namespace {

using testing::GoldenCase;

bool wants(const GoldenCase& c, const char* section) {
  for (const auto& s : c.sections) {
    if (s.first == section) return true;
  }
  return false;
}

std::map<std::string, std::string> run_case(const GoldenCase& c, bool doc_notes) {
  std::map<std::string, std::string> out;
  expand_test::CaseRun run = expand_test::run_attribute_on(c.input);
  if (!run.ok) {
    out["output"] = "(the case does not lex)";
    return out;
  }
  if (!doc_notes) run.output = expand_test::without_doc_notes(run.output);
  expand_test::SpanNames names(run.input);
  out["output"] = expand_test::render_lines(run.output, nullptr);
  if (wants(c, "spans")) out["spans"] = expand_test::render_lines(run.output, &names);
  return out;
}

class Expand : public ::testing::TestWithParam<const char*> {};

TEST_P(Expand, MatchesGoldenFile) {
  const bool doc_notes = std::string(GetParam()) == "expand/doc_note.txt";
  testing::check_golden_file(GetParam(),
                             [doc_notes](const GoldenCase& c) { return run_case(c, doc_notes); });
}

INSTANTIATE_TEST_SUITE_P(Files, Expand,
                         ::testing::Values("expand/args.txt", "expand/item_parse.txt",
                                           "expand/driver.txt", "expand/body.txt",
                                           "expand/replace_self.txt", "expand/assoc_types.txt",
                                           "expand/body_places.txt", "expand/doc_note.txt"));

}  // namespace
}  // namespace plovis
