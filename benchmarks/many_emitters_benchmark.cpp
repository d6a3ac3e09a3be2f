// The way games use the library: many small effects at once. A thousand emitters of a fountain of about 50
// drops, each loaded and run into its steady state, and then steady frames: every emitter updated, then every
// emitter's arrays prepared and filled through one host's buffers and its portions walked. The updates of a
// frame are timed together; each emitter's preparation and fill is timed on its own, so that the portion walk
// stays out of the figure (the two clock readings per emitter stay in it, some 1 ns a particle).

#include <benchmark/benchmark.h>
#include <kyrel/kyrel.h>

#include <vector>

#include "allocation_counter.h"
#include "frame_figures.h"
#include "render_host.h"
#include "speed_fountain.h"

namespace {

using namespace Quenvaro::benchmarks;

constexpr int kEmitters = 1000;
constexpr const char* kSmallFountain = "flat_50";

void ManyEmitters(benchmark::State& state) {
    const SpeedEffect effect;
    std::vector<int> emitters;
    emitters.reserve(kEmitters);
    RenderHost host;
    for (int i = 0; i < kEmitters; ++i) {
        const int emitter = effect.LoadSteady(kSmallFountain);
        if (emitter == 0 || host.PrepareAndFill(emitter) < 0) {
            state.SkipWithError("the small fountain does not load or draw");
            return;
        }
        host.DrawPortions();
        emitters.push_back(emitter);
    }
    const auto count_live = [&] {
        double live = 0.0;
        for (const int emitter : emitters) {
            live += CountParticles(emitter);
        }
        return live;
    };
    const double live_before = count_live();
    FrameFigures figures;
    double drawn = 0.0;
    uint64_t allocations = 0;
    for ([[maybe_unused]] auto _ : state) {
        const uint64_t allocations_before = AllocationCount();
        const Clock::time_point start = Clock::now();
        for (const int emitter : emitters) {
            Kyrel_Update(emitter, kFrameMs);
        }
        const Clock::time_point updated = Clock::now();
        Clock::duration draw{};
        for (const int emitter : emitters) {
            const Clock::time_point before_draw = Clock::now();
            drawn += host.PrepareAndFill(emitter);
            draw += Clock::now() - before_draw;
            host.DrawPortions();
        }
        allocations += AllocationCount() - allocations_before;
        figures.Add(updated - start, draw);
        state.SetIterationTime(Seconds(updated - start + draw));
    }
    const double live = 0.5 * (live_before + count_live());
    figures.Report(state, live, drawn / static_cast<double>(state.iterations()), allocations);
    state.counters["emitters"] = kEmitters;
}

BENCHMARK(ManyEmitters)->Name("frame/1000_emitters_of_50")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
