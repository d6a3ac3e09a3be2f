#pragma once

// Pass groups of quads laid out by hand, without gathering: records with corners and colours that follow a
// closed form, parts with passes of chosen vertex formats, and host arrays with guard bytes around them and
// padding inside their strides.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"

namespace Quenvaro::testing {

/// A pass's vertex-format word.
inline uint32_t PassFormat(bool colour, int texture_sets, bool normal = false) {
    uint32_t format = 0;
    SetVertexFormatColor(format, colour);
    SetVertexFormatTexture(format, texture_sets);
    SetVertexFormatNormal(format, normal);
    return format;
}

/// Corner `corner` of quad record `record` of a group: distinct, exactly representable values.
inline KYREL_POSITION CornerOf(int group, int record, int corner) {
    return {static_cast<float>(1000 * group + 10 * record + corner), static_cast<float>(-0.5 * record - corner),
            static_cast<float>(0.25 * corner + group)};
}
inline uint32_t ColourOf(int group, int record) {
    return 0x80402010u + static_cast<uint32_t>(group) * 0x01000000u + static_cast<uint32_t>(record) * 0x00010101u;
}

class QuadGroups {
public:
    QuadGroups() { sorter.emitter = &emitter; }

    /// Appends a group of `count` quads drawn by passes of the given formats.
    void AddGroup(int count, const std::vector<uint32_t>& pass_formats) {
        RENDER_PART& part = parts.emplace_back(nullptr);
        part.link = link;
        for (uint32_t format : pass_formats) {
            RENDER_PASS& pass = part.passes.emplace_back();
            pass.vertex_format = format;
            // With frames to take them from, every coordinate set of the pass shows the first frame.
            for (int set = 0; layer != nullptr && set < GetVertexFormatTexture(format); ++set) {
                pass.coordinates.push_back({layer, 0, 2 * set, set});
            }
        }
        const int group_index = sorter.group_count;
        if (sorter.groups.size() <= static_cast<size_t>(group_index)) {
            sorter.groups.resize(static_cast<size_t>(group_index) + 1);
        }
        RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(group_index)];
        group = RENDER_LOCKER{};
        group.render_part = &part;
        group.emitter = &emitter;
        group.record_count = count;
        group.first_record = sorter.quad_count;
        sorter.quads.resize(static_cast<size_t>(sorter.quad_count + count));
        for (int k = 0; k < count; ++k) {
            KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(sorter.quad_count + k)];
            for (int i = 0; i < 4; ++i) {
                record.corners[i] = CornerOf(group_index, k, i);
            }
            record.colour = ColourOf(group_index, k);
            record.centre = {static_cast<float>(k), static_cast<float>(2 * k), static_cast<float>(-k)};
            record.particle_index = k;
            record.index_in_group = k;
        }
        sorter.quad_count += count;
        sorter.particle_count += count;
        ++sorter.group_count;
    }

    int Layout(int maximal_arrays, int colour_order = KYREL_COLOUR_ABGR, bool wide = true, int alignment = 0) {
        return sorter.CalculateBuffers(&format, alignment, 0, maximal_arrays, colour_order, wide);
    }

    CKyrelEmitter emitter;
    CParticleSorter sorter;
    /// Where the passes made after they are set take their frames from.
    CMaterialLink* link = nullptr;
    CTrackMaterial* layer = nullptr;
    std::deque<RENDER_PART> parts;
    KYREL_VERTEX_FORMAT format{};
};

/// Host memory for one array: `end` elements of `stride` bytes, guard bytes before and after. Every byte the
/// library must not write keeps the fill pattern.
class HostArray {
public:
    static constexpr int kGuard = 32;
    static constexpr uint8_t kPattern = 0xA5;

    HostArray(const KYREL_ARRAY_INFO& info, int padding)
        : info_(info),
          stride_(info.element_size + padding),
          bytes_(static_cast<size_t>(2 * kGuard + info.end * stride_ + padding), kPattern) {}

    /// Hands the memory to the library as array `index`, by buffer and offset.
    int Give(CParticleSorter& sorter, int index) {
        return sorter.SetVertexArrayData(index, bytes_.data(), kGuard, stride_);
    }

    const uint8_t* Element(int v) const { return bytes_.data() + kGuard + static_cast<ptrdiff_t>(v) * stride_; }
    int stride() const { return stride_; }
    const KYREL_ARRAY_INFO& info() const { return info_; }

    /// The bytes outside the written elements, and the padding inside `written` bytes of each element, are
    /// as they were.
    ::testing::AssertionResult Untouched(int written) const {
        for (size_t b = 0; b < bytes_.size(); ++b) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(b) - kGuard;
            const bool in_elements = at >= 0 && at < static_cast<ptrdiff_t>(info_.end) * stride_;
            const int v = in_elements ? static_cast<int>(at / stride_) : -1;
            const bool written_byte = in_elements && v >= info_.first && at % stride_ < written;
            if (!written_byte && bytes_[b] != kPattern) {
                return ::testing::AssertionFailure() << "byte " << at << " of array kind " << info_.kind << " changed";
            }
        }
        return ::testing::AssertionSuccess();
    }

    bool Pristine() const {
        for (uint8_t b : bytes_) {
            if (b != kPattern) {
                return false;
            }
        }
        return true;
    }

private:
    KYREL_ARRAY_INFO info_;
    int stride_;
    std::vector<uint8_t> bytes_;
};

inline float FloatAt(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline uint32_t WordAt(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace Quenvaro::testing
