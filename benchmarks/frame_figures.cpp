/*
 * Gathers each frame's two timings as nanoseconds and reduces them to counters. Add extends both
 * lists together, while Report sorts each on its own, so afterwards equal indices no longer mean
 * the same frame.
 */
#include "frame_figures.h"

#include <algorithm>

namespace Quenvaro::benchmarks {

double Median(std::vector<double>& samples) {
    if (samples.empty()) {
        return 0.0;
    }
    // An even count gives the upper of the two middle values, not their mean: four samples pick
    // index 2, the third smallest.
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

double MiddleHalfMean(std::vector<double>& samples) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    // Ten samples lose two at each end and average six; fewer than four lose none, so the divisor
    // below stays above zero.
    const size_t first = samples.size() / 4;
    const size_t end = samples.size() - first;
    double sum = 0.0;
    for (size_t i = first; i < end; ++i) {
        sum += samples[i];
    }
    return sum / static_cast<double>(end - first);
}

void FrameFigures::Add(Clock::duration update, Clock::duration draw) {
    update_ns_.push_back(std::chrono::duration<double, std::nano>(update).count());
    draw_ns_.push_back(std::chrono::duration<double, std::nano>(draw).count());
}

void FrameFigures::Report(benchmark::State& state, double live, double drawn_per_frame, uint64_t allocations) {
    const double per_particle = live > 0.0 ? 1.0 / live : 0.0;
    state.counters["update_ns/particle"] = MiddleHalfMean(update_ns_) * per_particle;
    state.counters["draw_ns/particle"] = MiddleHalfMean(draw_ns_) * per_particle;
    state.counters["live"] = live;
    state.counters["drawn"] = drawn_per_frame;
    state.counters["allocations"] = static_cast<double>(allocations);
}

}  // namespace Quenvaro::benchmarks
