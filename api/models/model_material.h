#pragma once

#include <array>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"

namespace Quenvaro {

class CKyrelStream;

// A model's materials are carried as authored and only compared: the mesh list merges equal materials of its
// models into one table, while drawing uses the particle type's own material.

/// One texture reference of a model material, stored and compared field by field.
class MESH_TEXTURE_INFO {
public:
    /// The least a stored record takes: three empty strings, the numbers and the vectors.
    static constexpr uint64_t kSmallestRecordSize =
        4 + 1 + 1 + 4 + 4 + 3 * 4 + 2 + 8 + 12 + 8 + 12 + 12 + 4 + 1 + 6 * 4;

    void Serialize(CKyrelStream& stream);
    /// Compares everything but the version and `ignored_value`.
    bool operator==(const MESH_TEXTURE_INFO& other) const;
    bool operator!=(const MESH_TEXTURE_INFO& other) const { return !(*this == other); }

    int version = 0;
    CKyrelString first_text;
    CKyrelString second_text;
    /// Not part of the comparison.
    int ignored_value = 0;
    float factor = 0.0f;
    std::array<int, 3> first_values{};
    std::array<bool, 2> flags{};
    CPointVector first_pair;
    CPointVector3 first_triple;
    CPointVector second_pair;
    CPointVector3 second_triple;
    CPointVector3 third_triple;
    int trailing_value = 0;
    CKyrelString third_text;
    std::array<int, 6> last_values{};
};

class MESH_TEXTURE {
public:
    static constexpr uint64_t kSmallestRecordSize = 8;

    void Clear() { infos.clear(); }
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_TEXTURE& other) const { return infos == other.infos; }
    bool operator!=(const MESH_TEXTURE& other) const { return !(*this == other); }

    int version = 0;
    std::vector<MESH_TEXTURE_INFO> infos;
};

class MESH_TEXTURE_ARRAY {
public:
    static constexpr uint64_t kSmallestRecordSize = 8;

    virtual ~MESH_TEXTURE_ARRAY() = default;
    void Clear() { textures.clear(); }
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_TEXTURE_ARRAY& other) const { return textures == other.textures; }
    bool operator!=(const MESH_TEXTURE_ARRAY& other) const { return !(*this == other); }

    int version = 0;
    std::vector<MESH_TEXTURE> textures;
};

/// A material of a model: a name and up to 17 texture slots.
class MESH_MATERIAL {
public:
    static constexpr int kSlotCount = 17;
    /// The least a stored record takes: version, empty name and slot count.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4;

    virtual ~MESH_MATERIAL() = default;
    /// Deletes the texture arrays; the name stays.
    void Clear();
    void Serialize(CKyrelStream& stream);
    /// Equal when every slot holds equal texture arrays (an empty slot equals only an empty one); the name
    /// and the version play no part.
    bool operator==(const MESH_MATERIAL& other) const;
    bool operator!=(const MESH_MATERIAL& other) const { return !(*this == other); }

    int version = 0;
    CKyrelString name;
    std::array<std::unique_ptr<MESH_TEXTURE_ARRAY>, kSlotCount> slots;
};

}  // namespace Quenvaro
