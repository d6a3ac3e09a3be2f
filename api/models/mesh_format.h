#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quenvaro {

class CKyrelStream;

/// The attribute set types a vertex format chooses from, in the order an object keeps them.
enum MeshFormatSet : int {
    kFormatVertexSet = 0,
    kFormatUVSet = 1,
    kFormatNormalSet = 2,
    kFormatTangentSet = 3,
    kFormatBinormalSet = 4,
    kFormatColourSet = 5,
};
inline constexpr int kFormatSetTypeCount = 6;
/// A set index a format does not use.
inline constexpr int kFormatSetUnused = -1;

/// What a particle type's shaders need of a model: which set of each type, which UV sets feed the texture
/// coordinate channels, and whether vertex colour is wanted. The mesh list compiles one vertex layout per
/// distinct format (and colour blend) in every object part.
struct MESH_FORMAT {
    /// The most texture coordinate channels a format names.
    static constexpr int kMaxUVSets = 16;
    /// The least a stored format takes: version, six indices, no channels and the colour flag.
    static constexpr uint64_t kSmallestRecordSize = 4 + 4 * kFormatSetTypeCount + 4 + 1;

    MESH_FORMAT() = default;
    MESH_FORMAT(const MESH_FORMAT& other) { *this = other; }
    /// Copies the indices, the UV list and the colour flag; the version stays.
    MESH_FORMAT& operator=(const MESH_FORMAT& other);
    /// The version is not compared.
    bool operator==(const MESH_FORMAT& other) const;
    bool operator!=(const MESH_FORMAT& other) const { return !(*this == other); }

    void Clear();
    /// Reading refuses a UV count that is negative, above the channel limit or past the stream's end.
    void Serialize(CKyrelStream& stream);

    int GetUVCount() const { return static_cast<int>(uv_sets.size()); }
    bool IsSet(int type) const { return set_indices[static_cast<size_t>(type)] != kFormatSetUnused; }

    int version = 0;
    std::array<int, kFormatSetTypeCount> set_indices{kFormatSetUnused, kFormatSetUnused, kFormatSetUnused,
                                                     kFormatSetUnused, kFormatSetUnused, kFormatSetUnused};
    /// Per texture coordinate channel, the index of the object's UV set.
    std::vector<uint32_t> uv_sets;
    bool colour = false;
};

}  // namespace Quenvaro
