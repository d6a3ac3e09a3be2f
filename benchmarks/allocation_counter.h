#pragma once

// Counts every allocation the program makes through operator new, the library's included: the benchmark
// programs replace the global operator new, so a steady update that allocates shows up here.

#include <cstdint>

namespace Quenvaro::benchmarks {

/// Allocations made so far by the whole program.
uint64_t AllocationCount();

}  // namespace Quenvaro::benchmarks
