#pragma once

#include <memory>
#include <vector>

namespace Quenvaro {

class CKyrelStream;

/// One layer of a vertex-colour blend: a colour set of the object, turned by a parameter and combined into the
/// colour so far by an operation, once for the RGB channels and once for alpha. The four ids index the global
/// tables of the blend operations and parameters.
struct MESH_COLOR_BLEND {
    /// The bytes of a stored layer.
    static constexpr int kRecordSize = 25;

    /// Equal when on and the five ids are; the version is not compared.
    bool operator==(const MESH_COLOR_BLEND& other) const;
    bool operator!=(const MESH_COLOR_BLEND& other) const { return !(*this == other); }
    void Serialize(CKyrelStream& stream);

    int version = 0;
    bool on = true;
    /// An index past the object's colour sets stands for set 0.
    int colour_set = 0;
    int rgb_operation = 0;
    int rgb_parameter = 0;
    int alpha_operation = 0;
    int alpha_parameter = 0;
};

/// A colour blend: layers applied in order, then the channel switches and the grey setting. A particle type
/// keeps one per material part; each object part compiles it once into a colour table.
class MESH_FORMAT_COLOR {
public:
    /// The bytes of a stored blend without layers.
    static constexpr int kEmptyRecordSize = 13;

    MESH_FORMAT_COLOR() = default;
    MESH_FORMAT_COLOR(const MESH_FORMAT_COLOR& other) { *this = other; }
    /// The layers and the six switches; the version stays.
    MESH_FORMAT_COLOR& operator=(const MESH_FORMAT_COLOR& other);
    bool operator==(const MESH_FORMAT_COLOR& other) const;
    bool operator!=(const MESH_FORMAT_COLOR& other) const { return !(*this == other); }

    /// No layers, the switches as made.
    void Clear();
    /// This becomes the form of `source` that is compiled: only the layers that are on, the first of them
    /// replacing whatever came before, so that blends that draw alike compare equal. A source with no layer
    /// on gives a blend without layers and with the switches as made.
    void Correction(const MESH_FORMAT_COLOR* source);

    // Editing for the authoring tool.
    /// Appends a layer as made and returns it.
    MESH_COLOR_BLEND* Add();
    /// Removes layer `i`; nothing for an index out of range.
    void Delete(int i);
    /// Swaps two layers; nothing when either index is out of range.
    void Exchange(int i, int j);

    /// The alpha switch is not part of the record: a blend read back always keeps alpha.
    void Serialize(CKyrelStream& stream);

    int GetLayerCount() const { return static_cast<int>(layers.size()); }
    bool HasLayers() const { return !layers.empty(); }
    bool KeepsAllChannels() const { return red_on && green_on && blue_on && alpha_on; }

    int version = 0;
    std::vector<MESH_COLOR_BLEND> layers;
    /// An off colour channel becomes 0, an off alpha 1.
    bool red_on = true;
    bool green_on = true;
    bool blue_on = true;
    bool alpha_on = true;
    /// The colour turns grey at the brightest of its red, green and blue.
    bool maximum_grey = false;
    /// The compiled colours are multiplied by the particle's colour when drawn.
    bool particle_tint = true;
};

/// The colour blends of a particle type or model item, one per material part.
struct MESH_FORMAT_COLOR_LIST {
    MESH_FORMAT_COLOR_LIST() = default;
    MESH_FORMAT_COLOR_LIST(const MESH_FORMAT_COLOR_LIST& other) { *this = other; }
    MESH_FORMAT_COLOR_LIST& operator=(const MESH_FORMAT_COLOR_LIST& other);
    bool operator==(const MESH_FORMAT_COLOR_LIST& other) const;
    bool operator!=(const MESH_FORMAT_COLOR_LIST& other) const { return !(*this == other); }

    void Clear();
    /// Entry `i`, the list first growing to i + 1 blends as made; null for a negative index.
    MESH_FORMAT_COLOR* GetPart(int i);
    /// This list becomes one corrected blend per blend of `source`.
    void Correction(const MESH_FORMAT_COLOR_LIST* source);
    void Serialize(CKyrelStream& stream);

    int GetCount() const { return static_cast<int>(entries.size()); }

    std::vector<std::unique_ptr<MESH_FORMAT_COLOR>> entries;
};

}  // namespace Quenvaro
