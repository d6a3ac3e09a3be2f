/*
 * Stores techniques and keeps their constant values in step with the shaders they pair. A list is
 * written as a count followed by its entries, and on loading the count is checked before memory is
 * taken for it. Constant records exist in two layouts, told apart by their first word, and storing
 * writes the newer one. Rebuilding a constant list matches entries by ID, so the technique's own
 * values survive a change in the shader.
 */
#include "shaders/technique.h"

#include "foundation/stream.h"
#include "shaders/shader.h"

namespace Quenvaro {

namespace {

// The least each stored entry takes: a varying's type and an empty name; a constant of the old layout.
constexpr uint64_t kSmallestVarying = 4 + 1;
// This comes to 24 bytes. Records of the newer layout are longer, so a bound taken from them would
// turn away valid lists of old records.
constexpr uint64_t kSmallestConstant = 4 + 4 + 4 * 4;

template <class Entry>
void TransferList(CKyrelStream& stream, std::vector<Entry>& list, uint64_t smallest) {
    int count = static_cast<int>(list.size());
    stream.Transfer(count);
    if (stream.IsLoading()) {
        list.clear();
        // Checked before `resize`, where a negative count would turn into a huge size. On failure
        // the list stays empty.
        if (count == 0 || !stream.CanHold(count, smallest)) {
            return;
        }
        list.resize(static_cast<size_t>(count));
    }
    for (Entry& entry : list) {
        // Entries after the damage keep their default values, and the list keeps its full length.
        if (stream.IsDamaged()) {
            break;
        }
        entry.Serialize(stream);
    }
}

}  // namespace

void SHADER_VARYING::Serialize(CKyrelStream& stream) {
    stream.Transfer(type, name);
}

void SHADER_CONST_TECH::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        uint32_t marker = kRecordMarker;
        version = kCurrentVersion;
        stream.Transfer(marker, version, id);
    } else {
        stream.Transfer(id);
        version = 0;
        // The first word is either the marker or an old record's ID; after the marker come the
        // version and the real ID.
        if (id == kRecordMarker) {
            stream.Transfer(version, id);
        }
    }
    stream.Transfer(type, values[0], values[1], values[2], values[3]);
    if (stream.IsLoading() && version < kCurrentVersion) {
        // The old layout stored the type one lower and had no name.
        ++type;
        name = "";
    } else {
        stream.Transfer(name);
    }
    // Whichever layout was read, the entry in memory now follows the current one.
    version = kCurrentVersion;
}

void CTechnique::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsLoading()) {
        ClearTechnique();
    }
    CShaderBaseItem::Serialize(stream, skip_bodies);
    stream.Transfer(technique_version, vertex_shader_id, pixel_shader_id, normal, tangent_binormal, colour,
                    texture_coord_count);
    TransferList(stream, varyings, kSmallestVarying);
    TransferList(stream, vertex_constants, kSmallestConstant);
    TransferList(stream, pixel_constants, kSmallestConstant);
}

void CTechnique::ClearTechnique() {
    varyings.clear();
    vertex_constants.clear();
    pixel_constants.clear();
}

// The pointer holds only until the list next changes, since growing may move the entries.
SHADER_VARYING* CTechnique::AddVarying() {
    return &varyings.emplace_back();
}

void CTechnique::DeleteVarying(int i) {
    if (i >= 0 && i < static_cast<int>(varyings.size())) {
        varyings.erase(varyings.begin() + i);
    }
}

void CTechnique::UpdateConstants(const CShaderFolder* folder) {
    const uint32_t shaders[] = {vertex_shader_id, pixel_shader_id};
    std::vector<SHADER_CONST_TECH>* lists[] = {&vertex_constants, &pixel_constants};
    for (int i = 0; i < 2; ++i) {
        // An ID of 0 empties the list, unlike an ID that is not found, which leaves it alone.
        if (shaders[i] == 0) {
            lists[i]->clear();
        } else if (const CShader* shader = folder != nullptr ? folder->FindShader(shaders[i]) : nullptr) {
            UpdateConstants(*shader);
        }
    }
}

void CTechnique::UpdateConstants(const CShader& shader) {
    // The list is chosen by the shader's own kind, whichever of the two IDs named it.
    std::vector<SHADER_CONST_TECH>& list = shader.IsVertexShader() ? vertex_constants : pixel_constants;
    // Built aside because the old list is searched for every constant. With old IDs 3 and 7 and
    // shader constants 7 and 9, the result is 7 with its kept values and 9 with the shader's; 3 is
    // dropped.
    std::vector<SHADER_CONST_TECH> rebuilt;
    for (const SHADER_CONST& constant : shader.constants) {
        SHADER_CONST_TECH& entry = rebuilt.emplace_back();
        entry.id = constant.id;
        entry.values = constant.values;
        for (const SHADER_CONST_TECH& old : list) {
            if (old.id == constant.id) {
                entry.values = old.values;
                entry.name = old.name;
                break;
            }
        }
    }
    list = std::move(rebuilt);
}

}  // namespace Quenvaro
