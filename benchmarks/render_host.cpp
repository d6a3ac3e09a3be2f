#include "render_host.h"

#include <cstddef>

namespace Quenvaro::benchmarks {

namespace {

/// Fewer than the layout needs: every attribute goes into one interleaved vertex array.
constexpr int kOneVertexArray = 1;
constexpr int kVertexArray = 0;
constexpr int kIndexArray = 1;

uint8_t* Reserve(std::vector<uint8_t>& buffer, const KYREL_ARRAY_INFO& info) {
    const size_t bytes = static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size);
    if (buffer.size() < bytes) {
        // A quarter more, so that a count that wavers round its peak does not grow the buffer every frame.
        buffer.resize(bytes + bytes / 4);
    }
    return buffer.data();
}

}  // namespace

int RenderHost::PrepareAndFill(int emitter) {
    context_ = Kyrel_PrepareRenderArrays(emitter, &start_, kOneVertexArray, KYREL_COLOUR_ARGB, true);
    if (context_ == nullptr) {
        return -1;
    }
    if (start_.particles == 0) {
        return 0;
    }
    KYREL_ARRAY_INFO vertices{};
    KYREL_ARRAY_INFO indices{};
    if (Kyrel_GetRenderArrayData(context_, kVertexArray, &vertices) != KYREL_RESULT_SUCCESS ||
        Kyrel_GetRenderArrayData(context_, kIndexArray, &indices) != KYREL_RESULT_SUCCESS ||
        Kyrel_SetRenderArrayData(context_, kVertexArray, Reserve(vertices_, vertices), 0, 0) != KYREL_RESULT_SUCCESS ||
        Kyrel_SetRenderArrayData(context_, kIndexArray, Reserve(indices_, indices), 0, 0) != KYREL_RESULT_SUCCESS ||
        Kyrel_FillRenderArrays(context_) != KYREL_RESULT_SUCCESS) {
        return -1;
    }
    return start_.particles;
}

int RenderHost::DrawPortions() {
    int drawn = 0;
    KYREL_PORTION portion{};
    KYREL_RENDER_STATE state{};
    while (Kyrel_GetVertices(context_, &portion) == KYREL_RESULT_SUCCESS) {
        while (Kyrel_GetNextRenderState(context_, &state) == KYREL_RESULT_SUCCESS) {
        }
        drawn += portion.count;
    }
    return drawn;
}

}  // namespace Quenvaro::benchmarks
