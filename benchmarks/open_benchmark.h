#pragma once

namespace Quenvaro::benchmarks {

/// Registers the opening and loading of the benchmark file, and of every effect file named among the
/// arguments (those Google Benchmark left over).
void RegisterOpenBenchmarks(int argc, char** argv);

}  // namespace Quenvaro::benchmarks
