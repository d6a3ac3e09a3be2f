#pragma once

// A host's drawing of one frame, as the benchmarks make it: the arrays prepared with every attribute
// interleaved into one vertex array and 4-byte indices, the host's memory handed over, the fill, and the walk
// over the portions and their state changes. The host's buffers only grow, so a steady frame allocates
// nothing on the host's side either.

#include <kyrel/kyrel.h>

#include <cstdint>
#include <vector>

namespace Quenvaro::benchmarks {

class RenderHost {
public:
    /// Prepares and fills the arrays of `emitter`. Answers the particles drawn, or -1 when a call failed.
    int PrepareAndFill(int emitter);
    /// Hands out every portion of the last fill with its state changes; answers the indices drawn.
    int DrawPortions();

    const KYREL_RENDERING_START& start() const { return start_; }

private:
    void* context_ = nullptr;
    KYREL_RENDERING_START start_{};
    std::vector<uint8_t> vertices_;
    std::vector<uint8_t> indices_;
};

}  // namespace Quenvaro::benchmarks
