// tree-hash FILE...: parses each Rust file as a whole source file and prints one line per file:
// `FILE ok HASH TOKENS` with a hash of the tree dump, or `FILE error LINE:COL MESSAGE`. Two
// builds of the parser (before and after a change) agree when their outputs are equal. With
// `--dump`, prints the dump itself instead of its hash. The dump leaves out the children's
// roles, so that it compares with builds from before the dumps showed them, unless `--roles`
// comes first.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "token/lexer.h"
#include "token/source_map.h"
#include "token/token_buffer.h"
#include "util/vec.h"

namespace {

std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

struct Parsed {
  bool ok = false;
  std::string dump;
  plovis::SyntaxError error;
};

Parsed parse_whole_file(const plovis::TokenBuffer& buffer, plovis::syntax::DumpRoles roles) {
  Parsed out;
  plovis::syntax::Tree tree(buffer);
  plovis::syntax::Parser p(tree);
  plovis::syntax::Cursor c(buffer);
  if (plovis::syntax::parse_file(p, c, plovis::syntax::Role::None) && p.expect_end(c)) {
    out.ok = true;
    out.dump = plovis::syntax::dump(tree, p.b.last(), roles);
  } else if (p.error()) {
    out.error = *p.error();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool dump = false;
  plovis::syntax::DumpRoles roles = plovis::syntax::DumpRoles::Hide;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    if (path == "--dump") {
      dump = true;
      continue;
    }
    if (path == "--roles") {
      roles = plovis::syntax::DumpRoles::Show;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    plovis::SourceMap map;
    plovis::Result<plovis::Vec<plovis::Token>> lexed = plovis::lex(text.str(), map);
    if (!lexed.ok()) {
      std::printf("%s lex-error\n", path.c_str());
      continue;
    }
    const std::size_t count = lexed.value().size();
    plovis::Optional<plovis::TokenBuffer> buffer = plovis::TokenBuffer::build(std::move(lexed).value());
    if (!buffer) {
      std::printf("%s unbalanced\n", path.c_str());
      continue;
    }
    Parsed parsed = parse_whole_file(*buffer, roles);
    if (parsed.ok) {
      if (dump) {
        std::printf("%s", parsed.dump.c_str());
      } else {
        std::printf("%s ok %016llx %zu\n", path.c_str(),
                    static_cast<unsigned long long>(fnv1a(parsed.dump)), count);
      }
    } else {
      plovis::Optional<plovis::Position> at = map.position(parsed.error.start);
      std::printf("%s error %u:%u %s\n", path.c_str(), at ? at->line : 0u, at ? at->column : 0u,
                  std::string(parsed.error.message).c_str());
    }
  }
  return 0;
}
