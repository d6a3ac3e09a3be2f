#pragma once

#include <cstdint>
#include <vector>

#include "materials/texture_record.h"

namespace Quenvaro {

struct RENDER_PASS;

// The vertex-format word of a pass: which vertex components it needs.
// Bits 0-11 texture-coordinate sets, 12-13 and 14-15 parameter vectors of the vertex and the pixel program,
// 16 normal, 17 tangent and binormal, 18 colour.
void SetVertexFormatTexture(uint32_t& format, int sets);
int GetVertexFormatTexture(uint32_t format);
void SetVertexFormatParamV(uint32_t& format, int vectors);
int GetVertexFormatParamV(uint32_t format);
void SetVertexFormatParamP(uint32_t& format, int vectors);
int GetVertexFormatParamP(uint32_t format);
void SetVertexFormatNormal(uint32_t& format, bool on);
bool IsVertexFormatNormal(uint32_t format);
void SetVertexFormatBinormal(uint32_t& format, bool on);
bool IsVertexFormatBinormal(uint32_t format);
void SetVertexFormatColor(uint32_t& format, bool on);
bool IsVertexFormatColor(uint32_t format);

/// The vertex components some pass of a preparation needs, summed over its passes.
struct FORMAT_VERTEX_SUM {
    static constexpr uint32_t kColour = 1;
    static constexpr uint32_t kNormal = 2;
    static constexpr uint32_t kTangentAndBinormal = 4;

    void Clear() {
        flags = 0;
        texture_sets = 0;
    }
    void CalculateFormatSum(const RENDER_PASS* pass);

    uint32_t flags = 0;
    /// The most texture-coordinate sets of one pass.
    int texture_sets = 0;
};

/// The texture a stage binds: enough to say which atlas page it lies on.
struct RENDER_TEXTURE_ENTRY {
    /// The frames of the stage's texture group; 1 for a shader texture, 0 when no texture was found.
    int frame_count = 0;
    /// The texture group of the material link; 0 for a shader texture, -1 when none.
    int group_index = -1;
    /// The group's first frame, or the shader texture's record; null when none.
    KYREL_TEXTURE* texture = nullptr;
    /// The group's frames lie on more than one page, so the page is chosen per particle.
    bool varies = false;

    /// The page to bind: -1 when it is chosen per particle or there is no texture.
    int GetAtlas() const { return varies || texture == nullptr ? -1 : texture->atlas_index; }
};

/// One texture stage of a render state.
struct RENDER_STATE_TEXTURE : RENDER_TEXTURE_ENTRY {
    static constexpr int kUnset = -1;

    int value_a = kUnset;
    int value_b = kUnset;
    int colour_operation = kUnset;
    int colour_argument_1 = kUnset;
    int colour_argument_2 = kUnset;
    int alpha_operation = kUnset;
    int alpha_argument_1 = kUnset;
    int alpha_argument_2 = kUnset;
};

/// What the host must have set to draw one pass.
struct RENDER_STATE {
    static constexpr int kUnset = -1;
    /// The depth value of the state before anything is drawn, while the z-buffer is in use.
    static constexpr int kDepthInitial = -2;

    void Clear();
    /// Makes `count` default stages, unless there are that many already.
    void CreateTexture(int count);
    /// The state of `pass`; `depth` writes depth for unblended passes.
    void Create(const RENDER_PASS* pass, bool depth);
    int GetStageCount() const { return static_cast<int>(stages.size()); }

    /// Index into the blending table; -1 when unset.
    int blending = kUnset;
    /// 0 for none; the program indices count only with a technique.
    uint32_t technique_id = 0;
    int vertex_program = 0;
    int pixel_program = 0;
    std::vector<RENDER_STATE_TEXTURE> stages;
    /// -1 unset (-2 before the first pass), else 0 or 1.
    int depth_write = kUnset;
    /// -1 unset, else 1 unless the blending is "Opacity".
    int not_opacity = kUnset;
};

/// One change the host applies: its kind (`RenderChangeKind`), the new value, and the stage or -1.
struct RENDER_CHANGE {
    int kind = -1;
    int value = -1;
    int stage = -1;
};

/// The changes that take the host from one render state to another. Texture bindings (kind 2) come last, in
/// one run from `texture_start`; every other change lies before them.
struct RENDER_STATES_CHANGES {
    void Clear();
    /// The changes from `from` to `to`; a `limit` above 0 stops the stage-wise changes at that many stages.
    void Create(const RENDER_STATE* from, const RENDER_STATE* to, int limit);
    /// Sets up the stages from `limit` on of `widest`, which no other pass of its part uses, so that the
    /// changes of its part need not repeat them.
    void AddChangesForMaximalTextures(const RENDER_STATE* widest, int limit, int widest_count);
    /// Drops the texture bindings that `previous` left bound, and settles the value of the others.
    void CorrectTextureData(const RENDER_STATES_CHANGES* previous);
    /// Page `atlas` was deleted: the pages above it move down by one.
    void DeleteAtlas(int atlas);
    /// Takes `other`'s changes and texture entries, keeping this list's entry array when it is large enough.
    void CopyHalf(const RENDER_STATES_CHANGES* other);
    /// Appends an unfilled record.
    RENDER_CHANGE& AddChange();
    /// An unfilled record at `position`, before the texture run; at or beyond the end it is appended.
    RENDER_CHANGE& InsertChange(int position);

    int GetCount() const { return static_cast<int>(changes.size()); }
    bool HasChanges() const { return !changes.empty(); }
    /// The texture entry of stage `stage`, or null.
    const RENDER_TEXTURE_ENTRY* GetTextureEntry(int stage) const;

    std::vector<RENDER_CHANGE> changes;
    int texture_start = 0;
    int texture_count = 0;
    /// One entry per stage of the state the list leads to, found by stage.
    std::vector<RENDER_TEXTURE_ENTRY> textures;
};

}  // namespace Quenvaro
