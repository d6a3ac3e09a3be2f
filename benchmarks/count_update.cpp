// Drives a fountain's steady update for an instruction counter: loads the entry (flat_10k unless another is
// named) from the benchmark file, or from the effect file named third, runs it into its steady state, then
// makes `updates` host frames inside MeasuredUpdates, the one function the counter is told to collect in.
// Prints the particles updated per frame and the frames made, and the allocations the measured frames made.
//
//     count_update [entry] [updates] [effect file]

#include <kyrel/kyrel.h>

#include <cstdio>
#include <cstdlib>

#include "allocation_counter.h"
#include "speed_fountain.h"

using namespace Quenvaro::benchmarks;

extern "C" __attribute__((noinline)) void MeasuredUpdates(int emitter, int updates) {
    for (int i = 0; i < updates; ++i) {
        Kyrel_Update(emitter, kFrameMs);
    }
}

int main(int argc, char** argv) {
    const char* entry = argc > 1 ? argv[1] : kFlat10k;
    const int updates = argc > 2 ? std::atoi(argv[2]) : 60;
    const char* path = argc > 3 ? argv[3] : nullptr;
    const SpeedEffect effect;
    const int emitter = path != nullptr ? LoadSteadyFromFile(path, entry) : effect.LoadSteady(entry);
    if (emitter == 0 || updates <= 0) {
        std::fprintf(stderr, "count_update: cannot load %s\n", entry);
        return 1;
    }
    const int before = CountParticles(emitter);
    const uint64_t allocations = AllocationCount();
    MeasuredUpdates(emitter, updates);
    const uint64_t allocated = AllocationCount() - allocations;
    const int after = CountParticles(emitter);
    std::printf("entry %s\nupdates %d\nparticles %.1f\nallocations %llu\n", entry, updates, 0.5 * (before + after),
                static_cast<unsigned long long>(allocated));
    return 0;
}
