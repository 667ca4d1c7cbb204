// The parse corpus run: every file listed (one path a line) in the
// file named by the environment variable PLOVIS_CORPUS_LIST is lexed, parsed as a File and
// printed back, and must give back its tokens exactly. Each failure prints as
// `file:line:col: message`, then the totals; with PLOVIS_CORPUS_REPORT set, the same lines also
// go to that file. Skipped when PLOVIS_CORPUS_LIST is unset (scripts/corpus.sh sets it up over
// the installed crates). With PLOVIS_CORPUS_MUTATE=N, each file is also parsed N more times
// with one token taken out (spread over the file): those parses may fail, but must not crash
// (run it in a sanitizer build) and must print back whatever they accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "std_text.h"
#include "syntax/roundtrip.h"
#include "token/lexer.h"
#include "util/vec.h"

namespace plovis::syntax {
namespace {

struct FileResult {
  bool ok = false;
  std::size_t tokens = 0;
  std::string message;
};

std::string place(const std::string& file, const SourceMap& map, Span span) {
  plovis::Optional<Position> p = map.position(span);
  if (!p) return file + ":end";
  return file + ":" + std::to_string(p->line) + ":" + std::to_string(p->column);
}

FileResult check_one(const std::string& file, int mutations) {
  FileResult r;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    r.message = file + ": cannot read the file";
    return r;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  SourceMap map;
  Result<plovis::Vec<Token>> tokens = lex(source, map);
  if (!tokens.ok()) {
    r.message = place(file, map, tokens.error().start) + ": lex: " + tokens.error().message;
    return r;
  }
  r.tokens = tokens.value().size();
  Result<RoundTripStats> rt = check_file_roundtrip(tokens.value());
  if (!rt.ok()) {
    r.message = place(file, map, rt.error().start) + ": " + rt.error().message;
    return r;
  }
  for (int k = 0; k < mutations; ++k) {
    const plovis::Vec<Token>& all = tokens.value();
    std::size_t at =
        all.size() * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(mutations + 1);
    while (at < all.size() && (all[at].is_open() || all[at].is_close())) ++at;
    if (at >= all.size()) continue;
    plovis::Vec<Token> mutated = all;
    mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(at));
    Result<RoundTripStats> m = check_file_roundtrip(mutated);
    if (!m.ok() && Str(m.error().message).starts_with("round trip")) {
      r.message = place(file, map, m.error().start) + ": without token " + std::to_string(at) +
                  ": " + m.error().message;
      return r;
    }
  }
  r.ok = true;
  return r;
}

TEST(Corpus, EveryFileRoundTrips) {
  const char* list_path = std::getenv("PLOVIS_CORPUS_LIST");
  if (list_path == nullptr || *list_path == '\0') GTEST_SKIP() << "PLOVIS_CORPUS_LIST is not set";
  std::ifstream list(list_path);
  ASSERT_TRUE(list) << "cannot read " << list_path;
  plovis::Vec<std::string> files;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) files.push_back(line);
  }

  const char* mutate = std::getenv("PLOVIS_CORPUS_MUTATE");
  const int mutations = mutate != nullptr ? std::atoi(mutate) : 0;
  plovis::Vec<FileResult> results(files.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
  plovis::Vec<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++)
        results[i] = check_one(files[i], mutations);
    });
  }
  for (std::thread& t : pool) t.join();

  std::ostringstream report;
  std::size_t failed = 0;
  std::size_t tokens = 0;
  for (const FileResult& r : results) {
    tokens += r.tokens;
    if (r.ok) continue;
    ++failed;
    report << r.message << "\n";
  }
  report << "corpus: " << files.size() << " files, " << (files.size() - failed)
         << " round-tripped, " << failed << " failed, " << tokens << " tokens\n";
  std::cout << report.str();
  if (const char* out = std::getenv("PLOVIS_CORPUS_REPORT"); out != nullptr && *out != '\0') {
    std::ofstream(out) << report.str();
  }
  EXPECT_EQ(failed, 0u) << "see the lines above";
}

}  // namespace
}  // namespace plovis::syntax
