// The steady drawing of the benchmark fountains, timed per frame and per particle: each iteration is one host
// frame's preparation and fill (one interleaved vertex array, 4-byte indices). The update and the portion
// walk of the frame run outside the timing. The counters give the particles drawn, the time per particle and
// the allocations the timed calls made.
//
// The trail and cube fountains are timed for whatever of them is drawn: where ribbons or meshes are not drawn
// (yet) their frames draw no particle, and the counters say so rather than the case being skipped. Their
// "alive" counter gives the particles simulated, so that the two can be told apart.

#include <benchmark/benchmark.h>
#include <kyrel/kyrel.h>

#include "allocation_counter.h"
#include "render_host.h"
#include "speed_fountain.h"

namespace {

using namespace Quenvaro::benchmarks;

enum class Drawn { kSome, kWhateverIs };

void SteadyRender(benchmark::State& state, const char* entry, Drawn expected = Drawn::kSome) {
    const SpeedEffect effect;
    const int emitter = effect.LoadSteady(entry);
    RenderHost host;
    const int first = emitter != 0 ? host.PrepareAndFill(emitter) : -1;
    if (first < 0 || (first == 0 && expected == Drawn::kSome)) {
        state.SkipWithError("the fountain does not draw");
        return;
    }
    host.DrawPortions();
    double drawn = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Kyrel_Update(emitter, kFrameMs);
        const uint64_t before = AllocationCount();
        state.ResumeTiming();
        const int particles = host.PrepareAndFill(emitter);
        state.PauseTiming();
        allocations += AllocationCount() - before;
        drawn += particles;
        host.DrawPortions();
        state.ResumeTiming();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["particles"] = drawn / frames;
    if (expected == Drawn::kWhateverIs) {
        state.counters["alive"] = CountParticles(emitter);
    }
    // A steady frame allocates nothing; only a new peak of the particle count may grow a list now and then.
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["time_per_particle"] =
        benchmark::Counter(drawn, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(drawn));
}

BENCHMARK_CAPTURE(SteadyRender, flat_1k, kFlat1k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, flat_10k, kFlat10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, flat_60k, kFlat60k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, solid_10k, kSolid10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, smooth_10k, kSmooth10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, trail_1k, kTrail1k, Drawn::kWhateverIs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyRender, mesh_1k, kMesh1k, Drawn::kWhateverIs)->Unit(benchmark::kMicrosecond);

}  // namespace
