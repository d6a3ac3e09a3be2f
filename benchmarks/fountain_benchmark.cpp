// The steady frames of the benchmark fountains, as a host makes them: one update, then the preparation and
// fill of the arrays (one interleaved vertex array, 4-byte indices), then the walk over the portions. The
// update and the preparation with the fill are timed apart in every frame; the portion walk is not timed.
// Each benchmark loads a fresh emitter and runs it into its steady state first.

#include <benchmark/benchmark.h>
#include <kyrel/kyrel.h>

#include <string>

#include "allocation_counter.h"
#include "frame_figures.h"
#include "render_host.h"
#include "speed_fountain.h"

namespace {

using namespace Quenvaro::benchmarks;

void SteadyFrame(benchmark::State& state, const char* entry) {
    const SpeedEffect effect;
    const int emitter = effect.LoadSteady(entry);
    RenderHost host;
    if (emitter == 0 || host.PrepareAndFill(emitter) < 0) {
        state.SkipWithError("the fountain does not load or draw");
        return;
    }
    host.DrawPortions();
    const int live_before = CountParticles(emitter);
    FrameFigures figures;
    double drawn = 0.0;
    uint64_t allocations = 0;
    for ([[maybe_unused]] auto _ : state) {
        const uint64_t allocations_before = AllocationCount();
        const Clock::time_point start = Clock::now();
        Kyrel_Update(emitter, kFrameMs);
        const Clock::time_point updated = Clock::now();
        const int particles = host.PrepareAndFill(emitter);
        const Clock::time_point filled = Clock::now();
        host.DrawPortions();
        allocations += AllocationCount() - allocations_before;
        drawn += particles;
        figures.Add(updated - start, filled - updated);
        state.SetIterationTime(Seconds(filled - start));
    }
    // The count drifts a little with the random number of births; the mean of both ends stands for it.
    const double live = 0.5 * (live_before + CountParticles(emitter));
    figures.Report(state, live, drawn / static_cast<double>(state.iterations()), allocations);
}

// Flat, 3-D sorted and interpolated fountains at three sizes, and the two that draw trails and cubes (their
// "drawn" counter says whether those are drawn).
constexpr const char* kFountains[] = {kFlat1k,  "solid_1k",  "smooth_1k",  kFlat10k, kSolid10k, kSmooth10k,
                                      kFlat60k, "solid_60k", "smooth_60k", kTrail1k, kMesh1k};

// Registered at load, as the benchmark library's own macros do; a throw here can only end the run before it starts.
const bool registered = [] {  // NOLINT(cert-err58-cpp)
    for (const char* entry : kFountains) {
        benchmark::RegisterBenchmark((std::string("frame/") + entry).c_str(), SteadyFrame, entry)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
