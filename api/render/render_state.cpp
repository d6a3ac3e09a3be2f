/*
 * Packs and unpacks the bit fields of the vertex-format word, and turns a render pass into the
 * state its drawing needs. A state is built in a fixed order: it is emptied and given its stages,
 * blending and depth come from the head layer, and then each stage looks for its texture. Last
 * come either the program indices or the combiner settings, depending on whether a technique
 * applies. Textures are held by pointer and not copied, so a state depends on the material link's
 * records staying where they are.
 */
#include "render/render_state.h"

#include <algorithm>

#include "materials/material_link.h"
#include "materials/picture_data.h"
#include "materials/render_passes.h"
#include "materials/render_state_names.h"
#include "materials/track_material.h"
#include "render/render_program.h"

namespace Quenvaro {

namespace {

constexpr uint32_t kTextureSetMask = 0xFFF;
constexpr int kParamVShift = 12;
constexpr int kParamPShift = 14;
constexpr uint32_t kParamMask = 3;
constexpr uint32_t kNormalBit = 1u << 16;
constexpr uint32_t kBinormalBit = 1u << 17;
constexpr uint32_t kColourBit = 1u << 18;

void SetBit(uint32_t& format, uint32_t bit, bool on) {
    format = on ? (format | bit) : (format & ~bit);
}

// A pass of one stored "select the first argument" is drawn as "select" with both arguments the first, the form
// the host's combiner understands.
void NormaliseSelect(int& operation, int& argument_1, int argument_2) {
    if (operation == kStageOperationSelectFirst) {
        operation = 0;
        argument_1 = argument_2;
    }
}

// The texture of a stage whose frames lie on several pages is bound per particle.
bool FramesVary(const KYREL_TEXTURE* frames, int count) {
    // With a count of 0 or 1 the loop never runs, so the frames are not read and the pointer may
    // then be null.
    for (int f = 1; f < count; ++f) {
        if (frames[f].atlas_index != frames[0].atlas_index) {
            return true;
        }
    }
    return false;
}

}  // namespace

void SetVertexFormatTexture(uint32_t& format, int sets) {
    // Clearing the field first lets a smaller count replace a larger one. The count is cut to 12
    // bits, so 4096 would be stored as 0.
    format = (format & ~kTextureSetMask) | (static_cast<uint32_t>(sets) & kTextureSetMask);
}

int GetVertexFormatTexture(uint32_t format) {
    return static_cast<int>(format & kTextureSetMask);
}

void SetVertexFormatParamV(uint32_t& format, int vectors) {
    // Masking before the shift keeps a large count out of the neighbouring field: 3 is stored as
    // 0x3000, while 5 keeps only its low two bits and is stored as 0x1000.
    format = (format & ~(kParamMask << kParamVShift)) | ((static_cast<uint32_t>(vectors) & kParamMask) << kParamVShift);
}

int GetVertexFormatParamV(uint32_t format) {
    return static_cast<int>((format >> kParamVShift) & kParamMask);
}

void SetVertexFormatParamP(uint32_t& format, int vectors) {
    format = (format & ~(kParamMask << kParamPShift)) | ((static_cast<uint32_t>(vectors) & kParamMask) << kParamPShift);
}

int GetVertexFormatParamP(uint32_t format) {
    return static_cast<int>((format >> kParamPShift) & kParamMask);
}

void SetVertexFormatNormal(uint32_t& format, bool on) {
    SetBit(format, kNormalBit, on);
}

bool IsVertexFormatNormal(uint32_t format) {
    return (format & kNormalBit) != 0;
}

void SetVertexFormatBinormal(uint32_t& format, bool on) {
    SetBit(format, kBinormalBit, on);
}

bool IsVertexFormatBinormal(uint32_t format) {
    return (format & kBinormalBit) != 0;
}

void SetVertexFormatColor(uint32_t& format, bool on) {
    SetBit(format, kColourBit, on);
}

bool IsVertexFormatColor(uint32_t format) {
    return (format & kColourBit) != 0;
}

// Adds one pass to the running sum. Nothing is reset here, so the sum has to be cleared before the
// first pass. Flags accumulate while the set count is a maximum: passes with 2 and 3 sets give 3,
// not 5.
void FORMAT_VERTEX_SUM::CalculateFormatSum(const RENDER_PASS* pass) {
    const uint32_t format = pass->vertex_format;
    if (IsVertexFormatColor(format)) {
        flags |= kColour;
    }
    if (IsVertexFormatNormal(format)) {
        flags |= kNormal;
    }
    if (IsVertexFormatBinormal(format)) {
        flags |= kTangentAndBinormal;
    }
    texture_sets = std::max(texture_sets, GetVertexFormatTexture(format));
}

void RENDER_STATE::Clear() {
    stages.clear();
    blending = kUnset;
    technique_id = 0;
    vertex_program = 0;
    pixel_program = 0;
    depth_write = kUnset;
    not_opacity = kUnset;
}

void RENDER_STATE::CreateTexture(int count) {
    // Stages are left untouched, old contents included, when the count already matches. A negative
    // count is taken as 0.
    if (count != GetStageCount()) {
        stages.assign(static_cast<size_t>(std::max(count, 0)), RENDER_STATE_TEXTURE{});
    }
}

void RENDER_STATE::Create(const RENDER_PASS* pass, bool depth) {
    // Must come before CreateTexture, which would otherwise keep the previous pass's stages
    // whenever the counts agree, and stages that find no texture below would show the old one.
    Clear();
    CreateTexture(pass->GetStageCount());
    CTrackMaterial* head = pass->material_pass != nullptr ? pass->material_pass->GetHead() : pass->first_layer;
    // Without a head layer the state keeps its default stages, and blending, depth and opacity
    // stay unset.
    if (head == nullptr) {
        return;
    }
    const BLEND_DATA& mode = Blending::GetInstance().Entry(head->data.blending);
    blending = head->data.blending;
    depth_write = depth && !mode.blended ? 1 : 0;
    not_opacity = mode.mode == kBlendOpacity ? 0 : 1;

    for (int i = 0; i < GetStageCount(); ++i) {
        const RENDER_PASS_STAGE& entry = pass->stages[static_cast<size_t>(i)];
        RENDER_STATE_TEXTURE& stage = stages[static_cast<size_t>(i)];
        CMaterialLink* link = entry.link;
        if (entry.layer != nullptr) {
            // These are the layer's values; a matching shader texture record further down replaces
            // them.
            stage.value_a = entry.layer->data.stage_value_a;
            stage.value_b = entry.layer->data.stage_value_b;
        }
        // -1 covers both a missing link or layer and, as the test below treats it, a layer without
        // a group; such a stage may still be a shader texture.
        const int group = link != nullptr && entry.layer != nullptr ? link->FindGroup(entry.layer) : -1;
        if (group >= 0) {
            stage.group_index = group;
            stage.texture = link->GetTexturePtr(group);
            stage.frame_count = link->GetFrameCount(group);
            stage.varies = FramesVary(stage.texture, stage.frame_count);
            continue;
        }
        if (link == nullptr) {
            continue;
        }
        // A texture a shader samples: the record of its variable says everything about the stage.
        for (int k = 0; k < link->GetShaderTextureCount(); ++k) {
            SHADER_TEXTURE* record = link->GetShaderTexture(k);
            // The sign is tested before the cast, since -1 would turn into 0xFFFFFFFF and be
            // compared as a real id.
            if (entry.variable_id >= 0 && record->variable_id == static_cast<uint32_t>(entry.variable_id)) {
                stage.frame_count = 1;
                stage.group_index = 0;
                stage.texture = &record->texture;
                stage.value_a = record->setting_a;
                stage.value_b = record->setting_b;
                break;
            }
        }
    }

    // Both programs are needed for a technique. If either is -1, or the head layer's technique is
    // 0, the pass falls through to the combiner settings.
    if (pass->vertex_program != -1 && pass->pixel_program != -1) {
        technique_id = head->data.technique_id;
        if (technique_id != 0) {
            vertex_program = pass->vertex_program;
            pixel_program = pass->pixel_program;
            // The combiner fields stay at -1 here; the change list does not read them when the
            // state it leads to has a technique.
            return;
        }
    }
    for (int i = 0; i < GetStageCount(); ++i) {
        const CTrackMaterial* layer = pass->stages[static_cast<size_t>(i)].layer;
        if (layer == nullptr) {
            continue;
        }
        RENDER_STATE_TEXTURE& stage = stages[static_cast<size_t>(i)];
        const PICTURE_DATA& data = layer->data;
        stage.colour_operation = data.colour_operation;
        stage.colour_argument_1 = data.colour_argument_1;
        stage.colour_argument_2 = data.colour_argument_2;
        stage.alpha_operation = data.alpha_operation;
        stage.alpha_argument_1 = data.alpha_argument_1;
        stage.alpha_argument_2 = data.alpha_argument_2;
        NormaliseSelect(stage.colour_operation, stage.colour_argument_1, stage.colour_argument_2);
        NormaliseSelect(stage.alpha_operation, stage.alpha_argument_1, stage.alpha_argument_2);
    }
}

}  // namespace Quenvaro
