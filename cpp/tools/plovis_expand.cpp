// plovis-expand: expands every `#[plovis]` item of a Rust file with the C++ core and prints the
// file back as text, or reports the core's errors the way the compiler shows them.
//
//   plovis-expand FILE.rs                    expand and print (through rustfmt when available)
//   plovis-expand --lex-roundtrip [--stats] FILE...
//                                            check lexer and wire codec on each file
//   plovis-expand --roundtrip [--stats] FILE...
//                                            check that parsing and printing each file gives
//                                            back its tokens and spans
//   plovis-expand --dump-tokens FILE.rs      print the lexed tokens with spans and positions
#include <cstdio>
#include <fstream>
#include <iostream>
#include "util/optional.h"
#include <sstream>
#include <string>

#include "expand_file.h"
#include "lex_roundtrip.h"
#include "rustfmt.h"
#include "syntax/roundtrip.h"
#include "token/dump.h"
#include "token/lexer.h"
#include "token/text.h"
#include "util/vec.h"

namespace {

using plovis::Position;

plovis::Optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return plovis::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string location(const std::string& file, const plovis::Optional<Position>& p) {
  if (!p) return file;
  return file + ":" + std::to_string(p->line) + ":" + std::to_string(p->column);
}

// `error: msg` and ` --> file:line:col`, the arrow indented by the width of the line number.
void report_error(const std::string& file, const std::string& message, const plovis::Optional<Position>& p) {
  std::string indent = p ? std::string(std::to_string(p->line).size(), ' ') : std::string(" ");
  std::fprintf(stderr, "error: %s\n%s--> %s\n", message.c_str(), indent.c_str(), location(file, p).c_str());
}

int usage() {
  std::fprintf(stderr,
               "usage: plovis-expand FILE.rs\n"
               "       plovis-expand --roundtrip [--stats] FILE...\n"
               "       plovis-expand --lex-roundtrip [--stats] FILE...\n"
               "       plovis-expand --dump-tokens FILE.rs\n");
  return 2;
}

int expand_main(const std::string& file) {
  plovis::Optional<std::string> source = read_file(file);
  if (!source) {
    std::fprintf(stderr, "error: cannot read %s\n", file.c_str());
    return 1;
  }
  plovis::SourceMap map;
  plovis::Result<plovis::Vec<plovis::Token>> lexed = plovis::lex(*source, map);
  if (!lexed) {
    report_error(file, lexed.error().message, map.position(lexed.error().start));
    return 1;
  }
  plovis::tools::ExpandResult result = plovis::tools::expand_plovis_items(lexed.value());
  if (!result.errors.empty()) {
    for (const plovis::tools::CompileError& e : result.errors) {
      report_error(file, e.message, map.position(e.span));
    }
    return 1;
  }
  std::string text = plovis::tokens_to_source(result.tokens);
  text += '\n';
  plovis::Optional<std::string> formatted = plovis::tools::rustfmt(text);
  std::fputs(formatted ? formatted->c_str() : text.c_str(), stdout);
  return 0;
}

// Runs `check` on each file; prints `file:line:col: message` per failing file and, with
// `stats`, the counts on stderr. Exit status 1 when any file failed.
template <typename Check>
int check_files(const char* label, const plovis::Vec<std::string>& files, bool stats,
                Check&& check) {
  std::size_t tokens = 0;
  std::size_t failed = 0;
  for (const std::string& file : files) {
    plovis::Optional<std::string> source = read_file(file);
    if (!source) {
      std::printf("%s: cannot read the file\n", file.c_str());
      ++failed;
      continue;
    }
    plovis::tools::RoundtripOutcome outcome = check(*source);
    tokens += outcome.tokens;
    if (outcome.failure) {
      std::printf("%s: %s\n", location(file, outcome.failure->position).c_str(),
                  outcome.failure->message.c_str());
      ++failed;
    }
  }
  std::fflush(stdout);
  if (stats) {
    std::fprintf(stderr, "%s: files %zu tokens %zu failed %zu\n", label, files.size(), tokens,
                 failed);
  }
  return failed == 0 ? 0 : 1;
}

// Lexes the file, parses it as a whole and checks that printing gives the same tokens back.
plovis::tools::RoundtripOutcome parse_roundtrip(const std::string& source) {
  plovis::tools::RoundtripOutcome outcome;
  plovis::SourceMap map;
  plovis::Result<plovis::Vec<plovis::Token>> lexed = plovis::lex(source, map);
  if (!lexed) {
    outcome.failure = plovis::tools::RoundtripFailure{lexed.error().message,
                                                      map.position(lexed.error().start)};
    return outcome;
  }
  outcome.tokens = lexed.value().size();
  plovis::Result<plovis::syntax::RoundTripStats> checked =
      plovis::syntax::check_file_roundtrip(lexed.value());
  if (!checked) {
    outcome.failure = plovis::tools::RoundtripFailure{checked.error().message,
                                                      map.position(checked.error().start)};
  }
  return outcome;
}

int dump_tokens_main(const std::string& file) {
  plovis::Optional<std::string> source = read_file(file);
  if (!source) {
    std::fprintf(stderr, "error: cannot read %s\n", file.c_str());
    return 1;
  }
  plovis::SourceMap map;
  plovis::Result<plovis::Vec<plovis::Token>> lexed = plovis::lex(*source, map);
  if (!lexed) {
    report_error(file, lexed.error().message, map.position(lexed.error().start));
    return 1;
  }
  std::fputs(plovis::dump_tokens(lexed.value(), &map).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plovis::Vec<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& mode = args[0];

  if (mode == "--lex-roundtrip" || mode == "--roundtrip") {
    bool stats = false;
    plovis::Vec<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--stats") {
        stats = true;
      } else {
        files.push_back(args[i]);
      }
    }
    if (mode == "--roundtrip") return check_files("roundtrip", files, stats, parse_roundtrip);
    return check_files("lex-roundtrip", files, stats, plovis::tools::lex_roundtrip);
  }

  if (mode == "--dump-tokens" && args.size() == 2) return dump_tokens_main(args[1]);
  if (args.size() == 1 && mode.rfind("--", 0) != 0) return expand_main(mode);
  return usage();
}
