#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

/// A particle type record of any version packed by hand after the stored layout, every field that the version
/// stores holding a value of its own, so that a reader that misplaces a field shows it. The records inside it
/// (curves, shapes, lists, blocks) come from the effect builder. The type owns a material of one texture layer,
/// so that its texture block has exactly one part.
struct TypeBytes {
    uint32_t version = 26;
    /// False leaves out the leading marker: the sub-version word is then 0.
    bool marker = true;
    uint32_t sub_version = 1;
    /// Which form the particle limit takes: 0 plain, -111 short, -112 long.
    int32_t limit_form = -112;
    /// False writes the orientation without its marker.
    bool orientation_marker = true;
    /// The texture block: the new form (third names and paths), and each part followed by the list's record.
    bool texture_marker = true;
    bool own_record = false;
    /// Pictures of the texture layer; 0 for a layer without.
    int picture_count = 1;
    /// A count stored in place of the picture count, for counts no record could hold.
    std::optional<int32_t> stored_picture_count;
    int table_size = 250;
    int forward_axis = 5;
    bool speed_range = true;
    /// The number curve of a type born on its parent.
    CurveRecord number = CurveRecord::MinMax(0.0f, 10.0f, 20.0f, 60.0f);

    std::vector<uint8_t> Pack() const;

    // The values the packed record holds.
    static constexpr float kColourRepeat = 2.5f;
    static constexpr int kMeshSpeedMin = 4;
    static constexpr int kMeshSpeedMax = 9;
    static constexpr int kOldFrameRate = 12;
    static constexpr uint32_t kTypeId = 21;
    static constexpr int kLimit = 1234;
    static constexpr int kOrientation = 6;
    static constexpr float kDirectionY = 10.0f;
    static constexpr float kCoefY = 50.0f;
};

}  // namespace Quenvaro::testing
