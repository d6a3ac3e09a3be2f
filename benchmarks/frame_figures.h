#pragma once

// The figures of a host's steady frames: each frame's update and draw timed apart, and their medians over the
// frames divided by the live particles, handed to Google Benchmark as counters. The median keeps a frame that
// the machine interrupted from moving the figure.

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

    /// Sets the counters: "update_ns/particle" and "draw_ns/particle" (medians over the frames), "live" (the
    /// particles simulated), "drawn" (the particles drawn a frame) and "allocations" (all that the timed
    /// frames made).
    void Report(benchmark::State& state, double live, double drawn_per_frame, uint64_t allocations);

private:
    std::vector<double> update_ns_;
    std::vector<double> draw_ns_;
};

/// The median of the samples, which it reorders; 0 for none.
double Median(std::vector<double>& samples);

/// Seconds of a duration, as Google Benchmark takes a manually timed iteration.
inline double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace Quenvaro::benchmarks
