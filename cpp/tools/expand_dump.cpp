// expand-dump FILE...: runs the attribute on every trait and trait impl of each Rust file, at
// any depth of items and bodies, once as `#[plovis]` and once as `#[plovis(?Send)]`, and prints
// every output token with its span (and its input origin, which the wire encoder relies on), or
// the error, and a hash of the answer the C ABI gives the compiler shim for it (so that a change
// of the wire encoder shows too). Two builds of the core (before and after a change) expand
// alike when their outputs are equal. Files the parser rejects print one error line.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "big_stack.h"
#include "ffi.h"
#include "plovis/entry.h"
#include "syntax/dump.h"
#include "syntax/parse/parse.h"
#include "syntax/print.h"
#include "token/lexer.h"
#include "token/source_map.h"
#include "token/token_buffer.h"
#include "token/wire.h"
#include "util/vec.h"


namespace {

using plovis::Token;

// Every trait and trait impl under `n`, outermost first, as printed.
void find_items(const plovis::syntax::Tree& tree, plovis::syntax::NodeId n,
                plovis::Vec<plovis::Vec<Token>>& out) {
  using plovis::syntax::Kind;
  const Kind kind = tree.kind(n);
  if (kind == Kind::TraitDef ||
      (kind == Kind::ImplBlock && tree.has(n, plovis::syntax::Role::TraitPart))) {
    out.push_back(plovis::syntax::to_tokens(tree, n));
  }
  for (const plovis::syntax::Child& c : tree.children(n)) {
    if (c.is_node()) find_items(tree, c.ref, out);
  }
}

bool collect_items(const plovis::TokenBuffer& buffer, plovis::Vec<plovis::Vec<Token>>& out,
                   plovis::SyntaxError& error) {
  plovis::syntax::Tree tree(buffer);
  plovis::syntax::Parser p(tree);
  plovis::syntax::Cursor c(buffer);
  if (!plovis::syntax::parse_file(p, c, plovis::syntax::Role::None) || !p.expect_end(c)) {
    if (p.error()) error = *p.error();
    return false;
  }
  find_items(tree, p.b.last().ref, out);
  return true;
}

void collect_answer(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

// The answer's bytes through the C ABI, as the shim asks for them: FNV-1a and length.
void print_answer(const plovis::TokenBuffer& args, const plovis::TokenBuffer& item) {
  const plovis::Vec<std::uint8_t> request = plovis::wire::encode_input(args.tokens(), item.tokens());
  plovis::Vec<std::uint8_t> reply;
  plovis::tools::run_with_stack(plovis::tools::kCoreThreadStack, [&] {
    plovis_expand(request.data(), request.size(), &collect_answer, &reply,
                  plovis::tools::kCoreThreadBudget);
  });
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : reply) hash = (hash ^ b) * 0x100000001b3ull;
  std::printf("  answer %016llx %zu\n", static_cast<unsigned long long>(hash), reply.size());
}

void print_tokens(const plovis::Vec<Token>& tokens) {
  for (const Token& t : tokens) {
    std::string line = plovis::syntax::token_text(t);
    if (t.origin != plovis::kNoOrigin) line += " <" + std::to_string(t.origin);
    std::printf("  %s\n", line.c_str());
  }
}

void dump_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  plovis::SourceMap map;
  plovis::Result<plovis::Vec<Token>> lexed = plovis::lex(text.str(), map);
  if (!lexed.ok()) {
    std::printf("%s lex-error\n", path.c_str());
    return;
  }
  plovis::Vec<Token> tokens = std::move(lexed).value();
  // Origins as the compiler shim gives them, so the dump shows which tokens stay references.
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i].origin = static_cast<std::uint32_t>(i);
  plovis::Optional<plovis::TokenBuffer> buffer = plovis::TokenBuffer::build(std::move(tokens));
  if (!buffer) {
    std::printf("%s unbalanced\n", path.c_str());
    return;
  }
  plovis::Vec<plovis::Vec<Token>> items;
  plovis::SyntaxError error;
  if (!collect_items(*buffer, items, error)) {
    plovis::Optional<plovis::Position> at = map.position(error.start);
    std::printf("%s error %u:%u %s\n", path.c_str(), at ? at->line : 0u, at ? at->column : 0u,
                std::string(error.message).c_str());
    return;
  }
  const plovis::TokenBuffer no_args = *plovis::TokenBuffer::build({});
  const plovis::TokenBuffer maybe_send = *plovis::TokenBuffer::build(
      {plovis::make_punct('?', plovis::Spacing::Alone, plovis::Span::call_site()),
       plovis::make_ident("Send", plovis::Span::call_site())});
  for (std::size_t i = 0; i < items.size(); ++i) {
    plovis::Optional<plovis::TokenBuffer> item = plovis::TokenBuffer::build(items[i]);
    if (!item) continue;
    for (const plovis::TokenBuffer* args : {&no_args, &maybe_send}) {
      std::printf("%s item %zu%s\n", path.c_str(), i, args == &no_args ? "" : " ?Send");
      print_tokens(plovis::run_attribute(*args, *item));
      print_answer(*args, *item);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) dump_file(argv[i]);
  return 0;
}
