#pragma once

#include <cstdint>
#include <vector>

#include "models/colour_format.h"
#include "models/triangle.h"

namespace Quenvaro {

class CKyrelStream;
class MESH_OBJECT;

/// A colour blend compiled for one object part: the distinct blended colours, in the order the corners first
/// meet them, and per face the colour of each corner. Colours are packed for the host: byte 0 blue, 1 green,
/// 2 red, 3 alpha.
class MESH_COLOR_PART {
public:
    /// The least a stored compilation takes: a blend without layers and no faces or colours.
    static constexpr uint64_t kSmallestRecordSize = 4 + MESH_FORMAT_COLOR::kEmptyRecordSize + 4 + 4;

    void Clear();
    /// Blends the colour sets of part `part` of `object` as `colour` says, corner by corner. A layer whose colour
    /// set the object lacks reads opaque white.
    void Compilation(const MESH_OBJECT* object, int part, const MESH_FORMAT_COLOR* colour);
    void Serialize(CKyrelStream& stream);

    int GetFaceCount() const { return static_cast<int>(corner_colours.size()); }
    int GetColourCount() const { return static_cast<int>(colours.size()); }

    int version = 0;
    MESH_FORMAT_COLOR colour_format;
    /// Per face, the index into `colours` of each corner.
    std::vector<MESH_FACE> corner_colours;
    std::vector<uint32_t> colours;
};

}  // namespace Quenvaro
