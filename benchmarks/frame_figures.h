#pragma once

// The figures of a host's steady frames: each frame's update and draw timed apart, and the mean of the middle
// half of each over the frames divided by the live particles, handed to Google Benchmark as counters. Leaving
// out the fastest and slowest quarters keeps a frame that the machine interrupted from moving the figure, and
// unlike a median it still counts an interpolated emitter, which steps on some frames only, at its average.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace Quenvaro::benchmarks {

using Clock = std::chrono::steady_clock;

class FrameFigures {
public:
    /// One frame: the time its updates took and the time its drawing took.
    void Add(Clock::duration update, Clock::duration draw);

    /// Sets the counters: "update_ns/particle" and "draw_ns/particle" (middle-half means over the frames), "live" (the
    /// particles simulated), "drawn" (the particles drawn a frame) and "allocations" (all that the timed
    /// frames made).
    void Report(benchmark::State& state, double live, double drawn_per_frame, uint64_t allocations);

private:
    std::vector<double> update_ns_;
    std::vector<double> draw_ns_;
};

/// The median of the samples, which it reorders; 0 for none.
double Median(std::vector<double>& samples);

/// The mean of the middle half of the samples (the fastest and slowest quarters left out), which it sorts;
/// 0 for none.
double MiddleHalfMean(std::vector<double>& samples);

/// Seconds of a duration, as Google Benchmark takes a manually timed iteration.
inline double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace Quenvaro::benchmarks
