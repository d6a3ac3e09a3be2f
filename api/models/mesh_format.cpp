/*
 * Copies, compares, empties and streams a vertex format through one transfer sequence for both
 * directions, while the version travels in the stream but takes no part in copying or comparison.
 */
#include "models/mesh_format.h"

#include "foundation/stream.h"

namespace Quenvaro {

MESH_FORMAT& MESH_FORMAT::operator=(const MESH_FORMAT& other) {
    if (this != &other) {
        set_indices = other.set_indices;
        uv_sets = other.uv_sets;
        colour = other.colour;
    }
    return *this;
}

bool MESH_FORMAT::operator==(const MESH_FORMAT& other) const {
    // The UV lists compare in order, so channels {0, 1} and {1, 0} make different formats.
    return set_indices == other.set_indices && colour == other.colour && uv_sets == other.uv_sets;
}

void MESH_FORMAT::Clear() {
    set_indices.fill(kFormatSetUnused);
    uv_sets.clear();
    uv_sets.shrink_to_fit();
    colour = false;
}

void MESH_FORMAT::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        set_indices.fill(kFormatSetUnused);
        // Emptied here so that the count taken from the list below starts at 0 when loading.
        uv_sets.clear();
    }
    stream.Transfer(version);
    for (int& index : set_indices) {
        stream.Transfer(index);
    }
    int uv_count = GetUVCount();
    stream.Transfer(uv_count);
    if (stream.IsLoading()) {
        if (uv_count > kMaxUVSets) {
            stream.MarkDamaged();
        }
        if (!stream.CanHold(uv_count, sizeof(uint32_t))) {
            uv_count = 0;
        }
        uv_sets.resize(static_cast<size_t>(uv_count));
    }
    // The channels travel as one block of little-endian words.
    if (!uv_sets.empty()) {
        // Two channels make 8 bytes here, and a whole record of 4 + 24 + 4 + 8 + 1 = 41 bytes.
        const uint32_t bytes = static_cast<uint32_t>(uv_sets.size() * sizeof(uint32_t));
        if (stream.IsStoring()) {
            stream.Write(uv_sets.data(), bytes);
        } else {
            stream.Read(uv_sets.data(), bytes);
        }
    }
    stream.Transfer(colour);
    version = 0;
}

}  // namespace Quenvaro
