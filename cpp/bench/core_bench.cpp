// Throughput of the core's stages on large inputs, in tokens per second: lexing source text,
// the wire codec both ways, parsing the item, expanding it, printing it, and the whole call
// through the C ABI as the compiler makes it. The growth benchmarks show that the cost is
// linear in the input (a single body of up to 100 000 tokens, a trait of up to 10 000
// methods): Google Benchmark fits the complexity and prints it as BigO, with the RMS of the
// fit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "util/optional.h"
#include <string>

#include "../tools/big_stack.h"
#include "ffi.h"
#include "heap_counter.h"
#include "plovis/entry.h"
#include "plovis/expand.h"
#include "plovis/parse.h"
#include "syntax/parse/parser.h"
#include "syntax/print.h"
#include "token/lexer.h"
#include "token/token.h"
#include "token/token_buffer.h"
#include "token/wire.h"
#include "util/vec.h"

namespace {

using namespace plovis;

// ---- inputs: the method shapes of the benchmark crate (bench/gen/gen.py), in Rust source

const char* const kTraitMethods[] = {
    "async fn get_{k}(&self, key: u32) -> Option<String>;",
    "async fn set_{k}(&mut self, key: u32, value: String);",
    "async fn lookup_{k}(&self, name: &str, limit: usize) -> Vec<u32>;",
    "async fn generic_{k}<V: Clone + Send + 'static>(&self, value: V, n: usize) -> Vec<V>;",
    "async fn borrowed_{k}<'a>(&'a self, s: &'a str) -> &'a str;",
    "async fn make_{k}(seed: u64) -> u64;",
    "async fn pattern_{k}(&self, pair: (u32, u32), _: u8) -> u32;",
    "async fn provided_{k}(&self, x: u32) -> u32 { let mut acc = x; for i in 0..4u32 { acc = "
    "acc.wrapping_mul(31).wrapping_add(i); } acc }",
    "async fn consume_{k}(self: Box<Self>) -> String;",
    "async fn describe_{k}<D>(&self, d: D, it: impl Iterator<Item = u32> + Send) -> String "
    "where D: std::fmt::Display + Send;",
};

const char* const kImplMethods[] = {
    "async fn get_{k}(&self, key: u32) -> Option<String> { if key == 0 { return None; } let mut "
    "out = self.name.clone(); for (i, b) in self.data.iter().enumerate() { if (i as u32 + key) % "
    "3 == 0 { out.push(char::from(b'a' + b % 26)); } } Some(out) }",
    "async fn set_{k}(&mut self, key: u32, value: String) { self.v = self.v.wrapping_add(key); "
    "self.name = value; match key % 4 { 0 => self.data.clear(), 1 => self.data.push(key as u8), "
    "n => self.data.extend((0..n).map(|x| x as u8)), } }",
    "async fn lookup_{k}(&self, name: &str, limit: usize) -> Vec<u32> { let mut found = "
    "Vec::with_capacity(limit); for (i, c) in name.chars().enumerate().take(limit) { if "
    "c.is_alphanumeric() && self.data.get(i).copied().unwrap_or(0) > 3 { found.push(c as u32 + "
    "self.v); } } found.sort_unstable(); found }",
    "async fn generic_{k}<V: Clone + Send + 'static>(&self, value: V, n: usize) -> Vec<V> { let "
    "count = n.min(self.data.len() + 1); let mut out = Vec::new(); while out.len() < count { "
    "out.push(value.clone()); } out }",
    "async fn borrowed_{k}<'a>(&'a self, s: &'a str) -> &'a str { let cut = "
    "s.len().min(self.name.len()); if cut == 0 { self.name.as_str() } else { &s[..cut] } }",
    "async fn make_{k}(seed: u64) -> u64 { let mut x = seed ^ 0x9e37_79b9_7f4a_7c15; for _ in "
    "0..8 { x ^= x << 13; x ^= x >> 7; x ^= x << 17; } x }",
    "async fn pattern_{k}(&self, (a, b): (u32, u32), _: u8) -> u32 { let s = a.wrapping_mul(b); "
    "match (s % 5, self.v) { (0, v) if v > 10 => s + v, (1, _) => s.rotate_left(3), (r, v) => r "
    "^ v, } }",
    "fn plain_{k}(&self) -> u32 { self.v }",
    "async fn consume_{k}(self: Box<Self>) -> String { let mut s = self.name; for b in self.data "
    "{ s.push_str(if b % 2 == 0 { \"even\" } else { \"odd\" }); } s }",
    "async fn describe_{k}<D>(&self, d: D, it: impl Iterator<Item = u32> + Send) -> String where "
    "D: std::fmt::Display + Send { let total: u64 = it.map(u64::from).sum(); let mut s = "
    "d.to_string(); if total > u64::from(self.v) { s.push('+'); } s }",
};

std::string instantiate(const char* pattern, int k) {
  std::string s(pattern);
  std::string key = std::to_string(k);
  for (std::size_t at = s.find("{k}"); at != std::string::npos; at = s.find("{k}", at)) {
    s.replace(at, 3, key);
  }
  return s;
}

std::string trait_source(int methods) {
  std::string s = "pub trait Store: Send + Sync {\n";
  for (int k = 0; k < methods; ++k) s += "    " + instantiate(kTraitMethods[k % 10], k) + "\n";
  return s + "}\n";
}

std::string impl_source(int methods) {
  std::string s = "impl Store for Item {\n";
  for (int k = 0; k < methods; ++k) s += "    " + instantiate(kImplMethods[k % 10], k) + "\n";
  return s + "}\n";
}

// One async method whose body holds `statements` statements of about 25 tokens each.
std::string long_body_source(int statements) {
  std::string s = "impl Store for Item {\n    async fn run(&mut self, n: u64) -> u64 {\n";
  s += "        let mut acc = n;\n";
  for (int i = 0; i < statements; ++i) {
    const std::string k = std::to_string(i);
    s += i % 2 == 0 ? "        acc = acc.wrapping_mul(" + k + ").rotate_left((self.v % 7) as u32) ^ "
                          "self.data[" + k + " % 8] as u64;\n"
                    : "        if acc > " + k + " { self.v += 1; } else { acc = acc / 2 + n; }\n";
  }
  return s + "        acc\n    }\n}\n";
}

plovis::Vec<Token> lex_or_die(const std::string& text) {
  Result<LexedFile> lexed = lex(text);
  if (!lexed.ok()) {
    std::fprintf(stderr, "core_bench: input does not lex: %s\n", std::string(lexed.error().message).c_str());
    std::abort();
  }
  return std::move(lexed.value().tokens);
}

TokenBuffer buffer_or_die(plovis::Vec<Token> tokens) {
  plovis::Optional<TokenBuffer> b = TokenBuffer::build(std::move(tokens));
  if (!b) std::abort();
  return std::move(*b);
}

// A parsed trait or impl: its tree and its node.
struct ParsedItem {
  syntax::Tree tree;
  syntax::NodeId node = 0;
};

ParsedItem parse_or_die(const TokenBuffer& item) {
  ParsedItem out{syntax::Tree(item)};
  // As the attribute's entry reserves it.
  out.tree.reserve(item.size() + 64, 2 * item.size() + 64);
  syntax::Parser p(out.tree);
  syntax::Cursor c(item, Span::call_site());
  if (!parse::parse_item(p, c, out.node)) {
    std::fprintf(stderr, "core_bench: item does not parse: %s\n",
                 p.error() ? std::string(p.error()->message).c_str() : "(no error)");
    std::abort();
  }
  return out;
}

// The whole stack of an ordinary thread, as the expander would get without a budget.
StackBudget default_stack() {
  const char here = 0;
  return StackBudget(&here, syntax::kDefaultStackBytes);
}

// The benchmark inputs all expand: a failure is a fault in the benchmark or the core.
void expand_or_die(ParsedItem& item) {
  if (!expand::expand(item.tree, item.node, false, default_stack()).ok()) {
    std::fprintf(stderr, "core_bench: item does not expand\n");
    std::abort();
  }
}

// The input of a benchmark by its argument: impl or trait of `n` methods, or a long body.
enum Input { kImpl, kTrait, kBody };

std::string source(Input input, int n) {
  switch (input) {
    case kImpl: return impl_source(n);
    case kTrait: return trait_source(n);
    case kBody: return long_body_source(n);
  }
  return {};
}

void count(benchmark::State& state, std::size_t tokens) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["tok/s"] = benchmark::Counter(static_cast<double>(tokens),
                                               benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(static_cast<std::int64_t>(tokens));
}

// ---- stages

void BM_Lex(benchmark::State& state, Input input) {
  std::string text = source(input, static_cast<int>(state.range(0)));
  std::size_t tokens = lex_or_die(text).size();
  for (auto _ : state) {
    Result<LexedFile> lexed = lex(text);
    benchmark::DoNotOptimize(lexed);
  }
  count(state, tokens);
}

void BM_WireDecode(benchmark::State& state, Input input) {
  plovis::Vec<Token> tokens = lex_or_die(source(input, static_cast<int>(state.range(0))));
  plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, tokens);
  for (auto _ : state) {
    plovis::Optional<wire::Input> decoded = wire::decode_input(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(decoded);
  }
  count(state, tokens.size());
}

void BM_Parse(benchmark::State& state, Input input) {
  TokenBuffer item = buffer_or_die(lex_or_die(source(input, static_cast<int>(state.range(0)))));
  for (auto _ : state) {
    ParsedItem parsed = parse_or_die(item);
    benchmark::DoNotOptimize(parsed);
  }
  count(state, item.size());
}

// Expansion alone: each iteration rewrites a fresh copy of the parsed item (the copy is not
// timed).
void BM_Expand(benchmark::State& state, Input input) {
  TokenBuffer item = buffer_or_die(lex_or_die(source(input, static_cast<int>(state.range(0)))));
  ParsedItem parsed = parse_or_die(item);
  for (auto _ : state) {
    state.PauseTiming();
    ParsedItem copy = parsed;
    state.ResumeTiming();
    expand_or_die(copy);
    benchmark::DoNotOptimize(copy);
  }
  count(state, item.size());
}

void BM_Print(benchmark::State& state, Input input) {
  TokenBuffer item = buffer_or_die(lex_or_die(source(input, static_cast<int>(state.range(0)))));
  ParsedItem parsed = parse_or_die(item);
  expand_or_die(parsed);
  std::size_t out_tokens = 0;
  for (auto _ : state) {
    plovis::Vec<Token> out;
    syntax::print(parsed.tree, parsed.node, out);
    out_tokens = out.size();
    benchmark::DoNotOptimize(out);
  }
  count(state, item.size());
  state.counters["out tokens"] = static_cast<double>(out_tokens);
}

void BM_WireEncode(benchmark::State& state, Input input) {
  TokenBuffer item = buffer_or_die(lex_or_die(source(input, static_cast<int>(state.range(0)))));
  plovis::Vec<Token> out = run_attribute(TokenBuffer(), item);
  for (auto _ : state) {
    plovis::Vec<std::uint8_t> bytes = wire::encode_output(out, item);
    benchmark::DoNotOptimize(bytes);
  }
  count(state, item.size());
}

void collect(void* context, const std::uint8_t* data, std::size_t size) {
  static_cast<plovis::Vec<std::uint8_t>*>(context)->assign(data, data + size);
}

// What the compiler pays in the core: decode, parse, expand, print, encode.
void BM_Attribute(benchmark::State& state, Input input) {
  plovis::Vec<Token> tokens = lex_or_die(source(input, static_cast<int>(state.range(0))));
  plovis::Vec<std::uint8_t> bytes = wire::encode_input({}, tokens);
  for (auto _ : state) {
    plovis::Vec<std::uint8_t> reply;
    plovis_expand(bytes.data(), bytes.size(), &collect, &reply, tools::kCoreThreadBudget);
    benchmark::DoNotOptimize(reply);
  }
  count(state, tokens.size());
  // The most heap one call holds at once, over its input: flat when memory is proportional
  // to the input. Measured on one more call, outside the timed ones.
  plovis::Vec<std::uint8_t> reply;
  const std::size_t before = bench::live_heap_bytes();
  bench::reset_peak_heap_bytes();
  plovis_expand(bytes.data(), bytes.size(), &collect, &reply, tools::kCoreThreadBudget);
  const double peak = static_cast<double>(bench::peak_heap_bytes() - before);
  state.counters["peak KiB"] = peak / 1024;
  state.counters["peak B/tok"] = peak / static_cast<double>(tokens.size());
}

// Stages on the impl and trait of 200 methods (as one trait of the 200x10 crate, twenty
// times over) and on a body of 100 000 tokens.
#define PLOVIS_STAGE(fn)                                                              \
  BENCHMARK_CAPTURE(fn, impl, kImpl)->Arg(200)->Unit(benchmark::kMicrosecond);        \
  BENCHMARK_CAPTURE(fn, trait, kTrait)->Arg(200)->Unit(benchmark::kMicrosecond);      \
  BENCHMARK_CAPTURE(fn, body, kBody)->Arg(4000)->Unit(benchmark::kMicrosecond);

PLOVIS_STAGE(BM_Lex)
PLOVIS_STAGE(BM_WireDecode)
PLOVIS_STAGE(BM_Parse)
PLOVIS_STAGE(BM_Expand)
PLOVIS_STAGE(BM_Print)
PLOVIS_STAGE(BM_WireEncode)
PLOVIS_STAGE(BM_Attribute)

// Growth: the whole call for a body of 2 500 to 100 000 tokens and for traits of 625 to 10 000
// methods. Linear cost shows as BigO `N` with a small RMS and a flat tok/s column.
BENCHMARK_CAPTURE(BM_Attribute, growth_body, kBody)
    ->RangeMultiplier(2)
    ->Range(100, 4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_Attribute, growth_trait_methods, kTrait)
    ->RangeMultiplier(2)
    ->Range(625, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_Attribute, growth_impl_methods, kImpl)
    ->RangeMultiplier(2)
    ->Range(625, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

// The benchmarks run on a thread with the shim's stack, so the core is called as the shim calls it.
int main(int argc, char** argv) {
  int status = 0;
  plovis::tools::run_with_stack(plovis::tools::kCoreThreadStack, [&] {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      status = 1;
      return;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
  return status;
}
