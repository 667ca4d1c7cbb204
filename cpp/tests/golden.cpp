/*
 * Reads golden files into cases, runs a test's function on each, and either compares the returned
 * sections with the expected ones or writes them back to the same file. The reader and the
 * rewriting step share one layout, so a change to the header lines or the trimming must be made in
 * both. Trailing newlines are cut from expected and actual text alike, which is why blank lines
 * between cases never affect a comparison.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include "std_text.h"

namespace plovis::testing {
namespace {

std::string full_path(const std::string& path) { return std::string(PLOVIS_TESTDATA) + "/" + path; }

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void trim_trailing_newlines(std::string& s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
}

}  // namespace

plovis::Vec<GoldenCase> read_golden_file(const std::string& path) {
  std::ifstream in(full_path(path));
  plovis::Vec<GoldenCase> cases;
  std::string line;
  // Points at the string that receives the following lines. Appending a case or section may move
  // the strings, so it is set anew right after each append. While it is null, before the first
  // case, lines are dropped.
  std::string* target = nullptr;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (starts_with(line, "=== ")) {
      cases.push_back(GoldenCase{line.substr(4), "", {}, number});
      target = &cases.back().input;
    } else if (starts_with(line, "--- ") && !cases.empty()) {
      cases.back().sections.emplace_back(line.substr(4), "");
      target = &cases.back().sections.back().second;
    } else if (target != nullptr) {
      *target += line;
      *target += '\n';
    }
  }
  for (GoldenCase& c : cases) {
    trim_trailing_newlines(c.input);
    for (auto& s : c.sections) trim_trailing_newlines(s.second);
  }
  return cases;
}

void check_golden_file(
    const std::string& path,
    const std::function<std::map<std::string, std::string>(const GoldenCase&)>& run) {
  plovis::Vec<GoldenCase> cases = read_golden_file(path);
  ASSERT_FALSE(cases.empty()) << "no cases in " << full_path(path);
  const char* update_env = std::getenv("PLOVIS_UPDATE");
  // Only the exact value `1` turns on rewriting; unset or any other value compares.
  const bool update = update_env != nullptr && std::string(update_env) == "1";
  for (GoldenCase& c : cases) {
    std::map<std::string, std::string> actual = run(c);
    for (auto& [name, text] : actual) trim_trailing_newlines(text);
    if (update) {
      for (auto& [name, text] : actual) {
        bool found = false;
        for (auto& s : c.sections) {
          if (s.first == name) {
            s.second = text;
            found = true;
          }
        }
        if (!found) c.sections.emplace_back(name, text);
      }
      continue;
    }
    for (const auto& [name, expected] : c.sections) {
      auto it = actual.find(name);
      // A listed section the run did not return is skipped here, so one file can hold sections
      // that different tests check.
      if (it == actual.end()) continue;
      EXPECT_EQ(it->second, expected)
          << full_path(path) << ":" << c.line << ": case '" << c.name << "', section '" << name
          << "'";
    }
    // The reverse direction: a returned section the file lacks is a failure. This also catches a
    // case that expects `error` but now yields `tokens`, which the loop above would skip.
    for (const auto& [name, text] : actual) {
      bool listed = false;
      for (const auto& s : c.sections) listed = listed || s.first == name;
      EXPECT_TRUE(listed) << full_path(path) << ":" << c.line << ": case '" << c.name
                          << "' has no section '" << name << "'; actual:\n"
                          << text;
    }
  }
  if (update) {
    std::ofstream out(full_path(path));
    for (const GoldenCase& c : cases) {
      out << "=== " << c.name << "\n" << c.input << "\n";
      for (const auto& s : c.sections) out << "--- " << s.first << "\n" << s.second << "\n";
      out << "\n";
    }
  }
}

}  // namespace plovis::testing
