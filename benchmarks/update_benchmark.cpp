// The steady update of the benchmark fountains, timed per update and per particle. Each benchmark loads a
// fresh emitter, runs it into its steady state outside the timing and then times one host frame per
// iteration. The counters give the particles updated, the time per particle and the allocations made while
// timed.

#include <benchmark/benchmark.h>
#include <kyrel/kyrel.h>

#include "allocation_counter.h"
#include "speed_fountain.h"

namespace {

using namespace Quenvaro::benchmarks;

void SteadyUpdate(benchmark::State& state, const char* entry) {
    const SpeedEffect effect;
    const int emitter = effect.LoadSteady(entry);
    if (emitter == 0) {
        state.SkipWithError("the fountain does not load");
        return;
    }
    const int particles_before = CountParticles(emitter);
    const uint64_t allocations_before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kyrel_Update(emitter, kFrameMs));
    }
    const uint64_t allocations = AllocationCount() - allocations_before;
    // The count drifts a little with the random number of births; the mean of both ends stands for it.
    const double particles = 0.5 * (particles_before + CountParticles(emitter));
    const auto updates = static_cast<double>(state.iterations());
    state.counters["particles"] = particles;
    // All the allocations of the timed updates: a steady update makes none, and only a new peak of the
    // particle count may grow a list now and then.
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["time_per_particle"] =
        benchmark::Counter(particles * updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(particles * updates));
}

BENCHMARK_CAPTURE(SteadyUpdate, flat_1k, kFlat1k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, flat_10k, kFlat10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, flat_60k, kFlat60k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, solid_10k, kSolid10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, smooth_10k, kSmooth10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, trail_1k, kTrail1k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyUpdate, mesh_1k, kMesh1k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
