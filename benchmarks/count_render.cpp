// Drives a fountain's steady drawing for an instruction counter: loads the entry (flat_10k unless another is
// named) from the benchmark file, or from the effect file named third, runs it into its steady state, then
// makes `frames` host frames. Each frame updates the emitter and draws it; only the preparation and the fill
// run inside MeasuredRender, the one function the counter is told to collect in. Prints the particles drawn
// per frame, the frames made and the allocations the measured calls made.
//
//     count_render [entry] [frames] [effect file]

#include <kyrel/kyrel.h>

#include <cstdio>
#include <cstdlib>

#include "allocation_counter.h"
#include "render_host.h"
#include "speed_fountain.h"

using namespace Quenvaro::benchmarks;

extern "C" __attribute__((noinline)) int MeasuredRender(RenderHost* host, int emitter) {
    return host->PrepareAndFill(emitter);
}

int main(int argc, char** argv) {
    const char* entry = argc > 1 ? argv[1] : kFlat10k;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
    const char* path = argc > 3 ? argv[3] : nullptr;
    const SpeedEffect effect;
    const int emitter = path != nullptr ? LoadSteadyFromFile(path, entry) : effect.LoadSteady(entry);
    if (emitter == 0 || frames <= 0) {
        std::fprintf(stderr, "count_render: cannot load %s\n", entry);
        return 1;
    }
    RenderHost host;
    // One frame outside the count gives the host its buffers.
    if (host.PrepareAndFill(emitter) <= 0) {
        std::fprintf(stderr, "count_render: %s draws nothing\n", entry);
        return 1;
    }
    host.DrawPortions();
    long long drawn = 0;
    uint64_t allocated = 0;
    for (int frame = 0; frame < frames; ++frame) {
        Kyrel_Update(emitter, kFrameMs);
        const uint64_t before = AllocationCount();
        const int particles = MeasuredRender(&host, emitter);
        allocated += AllocationCount() - before;
        if (particles < 0) {
            std::fprintf(stderr, "count_render: the fill failed\n");
            return 1;
        }
        drawn += particles;
        host.DrawPortions();
    }
    std::printf("entry %s\nframes %d\nparticles %.1f\nallocations %llu\n", entry, frames,
                static_cast<double>(drawn) / frames, static_cast<unsigned long long>(allocated));
    return 0;
}
