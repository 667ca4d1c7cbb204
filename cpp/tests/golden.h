// Golden-file tests: many small named cases per file.
//
//   === name of the case
//   input text, any number of lines
//   --- section
//   expected text of that section
//   --- another section
//   ...
//
// A test runs each case and returns the actual text of each section it checks; a mismatch
// fails with both texts. With PLOVIS_UPDATE=1 in the environment the file is rewritten with the
// actual texts instead, for review with git diff.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "util/vec.h"

namespace plovis::testing {

struct GoldenCase {
  std::string name;
  std::string input;
  // Section name to expected text, in file order.
  plovis::Vec<std::pair<std::string, std::string>> sections;
  int line = 0;
};

plovis::Vec<GoldenCase> read_golden_file(const std::string& path);

// Runs `run` on every case of `path` (relative to cpp/testdata) and compares each section it
// returns with the file. Sections the case lists but `run` does not return are kept.
void check_golden_file(
    const std::string& path,
    const std::function<std::map<std::string, std::string>(const GoldenCase&)>& run);

}  // namespace plovis::testing
