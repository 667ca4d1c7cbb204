// Heap use of the benchmark binary: every operator new and delete of the process passes
// through heap_counter.cpp, which keeps the bytes live now and the most live since the last
// reset. For the memory columns of the growth benchmarks only; never part of the product.
#pragma once

#include <cstddef>

namespace plovis::bench {

std::size_t live_heap_bytes();
// Starts a new peak at the bytes live now.
void reset_peak_heap_bytes();
std::size_t peak_heap_bytes();

}  // namespace plovis::bench
