// The C ABI the Rust shim calls. Nothing may unwind through it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Receives the answer; called exactly once per plovis_expand call. A call with size 0 means
// the core could not produce any answer and the shim must report an internal error itself.
typedef void (*plovis_sink)(void* context, const std::uint8_t* data, std::size_t size);

// Decodes a shim message (see token/wire.h), runs the attribute and hands the encoded answer
// to `sink`. Internal faults become a compile_error! naming an internal error in plovis.
// `stack_bytes` is the stack the call may use from its own frame on (what is left of the
// calling thread's stack, less what the sink needs); input nested deeper than that allows
// gets a compile_error! saying so. Returns 1 when the call ran out of that stack anywhere
// (the answer may then differ from one with more stack: call again on a bigger one), else 0.
int plovis_expand(const std::uint8_t* input, std::size_t size, plovis_sink sink, void* context,
                  std::size_t stack_bytes) noexcept;
}
