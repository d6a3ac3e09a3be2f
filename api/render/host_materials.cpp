// The materials a host draws by when it filters the render-state changes: one record per distinct look of a
// pass, shared by every program that draws it.

#include "render/host_materials.h"

#include <cstring>

#include "materials/render_state_names.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"
#include "resources/checksum.h"

namespace Quenvaro {

// Clearing comes first because the flag words below are only added to with |=, so bits from an
// earlier fill would otherwise survive in a reused record.
void API_KYREL_MATERIAL::From_RENDER_STATE(const RENDER_STATE& state, int vertex_format, bool depth_write) {
    Clear();
    // Hosts know no mask: it is drawn as opacity.
    blending = state.blending == kBlendMask ? kBlendOpacity : state.blending;
    stages.reserve(state.stages.size());
    for (const RENDER_STATE_TEXTURE& stage : state.stages) {
        stages.push_back({stage.value_a, stage.value_b, ConvertTextureOperation(stage.colour_operation),
                          stage.colour_argument_1, stage.colour_argument_2,
                          ConvertTextureOperation(stage.alpha_operation), stage.alpha_argument_1,
                          stage.alpha_argument_2});
    }
    // The lookup uses the state's own blending, not the value stored above, so a masked pass
    // reports opacity while its flags come from the mask's entry.
    const BLEND_DATA& entry = Blending::GetInstance().Entry(state.blending);
    if (entry.uses_alpha) {
        flags |= kNotAdditive;
    }
    // Without a z-buffer nothing about depth concerns the host.
    if (is_depth_enabled) {
        // With depth disabled neither bit is set, so two passes that differ only in depth_write
        // produce equal records and share one index.
        if (entry.blended) {
            flags |= kBlended;
        }
        if (depth_write) {
            flags |= kDepthWrite;
        }
    }
    const uint32_t format = static_cast<uint32_t>(vertex_format);
    if (IsVertexFormatColor(format)) {
        vertex_flags |= kVertexColour;
    }
    texture_count = GetVertexFormatTexture(format);
}

bool API_KYREL_MATERIAL::IsEqual(const API_KYREL_MATERIAL& other) const {
    if (checksum != other.checksum || blending != other.blending || stages.size() != other.stages.size() ||
        flags != other.flags || vertex_flags != other.vertex_flags || texture_count != other.texture_count) {
        return false;
    }
    // The stage counts are known to match by now, so the comparison stays inside both arrays. The
    // empty case is answered first, as data() may then be null.
    return stages.empty() ||
           std::memcmp(stages.data(), other.stages.data(), stages.size() * sizeof(KYREL_MATERIAL_STAGE)) == 0;
}

void API_KYREL_MATERIAL::Clear() {
    blending = 0;
    stages.clear();
    flags = 0;
    vertex_flags = 0;
    texture_count = 0;
    checksum = 0;
}

// Flattens the fields into ints, five for the material and eight per stage, and sums their bytes:
// two stages give 5 + 2 * 8 = 21 words. The stored checksum is left out of the sum.
uint32_t API_KYREL_MATERIAL::CalcluateCRC() const {
    std::vector<int> words{blending, static_cast<int>(stages.size()), flags, vertex_flags, texture_count};
    for (const KYREL_MATERIAL_STAGE& stage : stages) {
        words.insert(words.end(),
                     {stage.value_a, stage.value_b, stage.colour_operation, stage.colour_argument1,
                      stage.colour_argument2, stage.alpha_operation, stage.alpha_argument1, stage.alpha_argument2});
    }
    CRC crc;
    crc.Create(reinterpret_cast<const unsigned char*>(words.data()),
               static_cast<unsigned int>(words.size() * sizeof(int)));
    return crc.ToInt();
}

// The stages are lent, not copied: the pointer holds while this record lives and its stage vector
// is not changed.
void API_KYREL_MATERIAL::ToPublic(KYREL_MATERIAL* out) const {
    out->blending = blending;
    out->stage_count = static_cast<int>(stages.size());
    out->stages = stages.empty() ? nullptr : stages.data();
    out->flags = flags;
    out->vertex_flags = vertex_flags;
    out->texture_count = texture_count;
}

// A linear search, so its cost grows with the number of distinct materials; the first equal record
// wins.
int API_MATERIALS::FindMaterial(const API_KYREL_MATERIAL& material) const {
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (materials_[i]->IsEqual(material)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int API_MATERIALS::AddMaterial(const API_KYREL_MATERIAL& material) {
    // Every record has its own allocation, so when the vector grows only the owning pointers move
    // and stage addresses already handed out by ToPublic stay valid.
    materials_.push_back(std::make_unique<API_KYREL_MATERIAL>(material));
    return static_cast<int>(materials_.size()) - 1;
}

const API_KYREL_MATERIAL* API_MATERIALS::Get(int index) const {
    // This also turns the -1 of a failed FindMaterial into null.
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return materials_[static_cast<size_t>(index)].get();
}

API_MATERIALS& GetAPIMaterials() {
    // Process-wide: the host keeps material indices across `Kyrel_DestroyAll`.
    static API_MATERIALS materials;
    return materials;
}

// The probe is a local record, copied into the list only when no equal one is found, so
// registering the same look twice gives the same index.
int AddAPIMaterial2(const RENDER_STATE* state, int vertex_format, bool depth_write) {
    API_KYREL_MATERIAL probe;
    probe.From_RENDER_STATE(*state, vertex_format, depth_write);
    API_MATERIALS& materials = GetAPIMaterials();
    const int found = materials.FindMaterial(probe);
    return found >= 0 ? found : materials.AddMaterial(probe);
}

int AddAPIMaterial(RENDER_PASS* pass, const RENDER_STATE* state, bool depth_write, int pass_count) {
    const int format = static_cast<int>(pass->vertex_format);
    const int index = AddAPIMaterial2(state, format, depth_write);
    pass->host_material = index;
    pass->host_material_depth = index;
    // Where some passes of the emitter are sorted by distance and others are not, the host needs the variant
    // that leaves depth alone for the passes drawn after the opaque ones.
    if (is_depth_enabled && pass_count >= 2 && depth_write) {
        // If the depth-writing variant got index 4 and this one is appended as 5, host_material
        // becomes 5 while host_material_depth and the result stay 4. With a pass_count of 1 both
        // fields would hold 4.
        pass->host_material = AddAPIMaterial2(state, format, false);
    }
    return index;
}

}  // namespace Quenvaro
