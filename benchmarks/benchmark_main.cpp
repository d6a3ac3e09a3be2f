// The benchmark program: Google Benchmark's own options, and any other argument names an effect file whose
// opening and loading is timed besides the benchmark file's.
//
//     kyrel_benchmarks [--benchmark_...] [effect file ...]

#include <benchmark/benchmark.h>

#include "open_benchmark.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Quenvaro::benchmarks::RegisterOpenBenchmarks(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
