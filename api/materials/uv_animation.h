#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/vector.h"

namespace Quenvaro {

class CTrackMaterial;
struct KYREL_TEXTURE;

/// A texture coordinate pair.
struct UV_POINT {
    float u = 0.0f;
    float v = 0.0f;
};

/// The four corners of a quad's texture coordinates: (left, top), (right, top), (right, bottom), (left, bottom).
struct UV_RECT {
    std::array<UV_POINT, 4> corners{};
};

/// One channel of a layer's compiled texture-coordinate animation: what its step reads.
struct UV_CHANNEL {
    /// The constant value (pair or, for the rotation, an angle in radians in `constant[0]`).
    std::array<float, 2> constant{};
    /// Per second: offsets, per-cent factors or radians.
    std::array<float, 2> speed{};
    /// The sampled values, `stride` floats a sample; empty for an unsampled channel.
    std::vector<float> table;
    int sample_count = 0;
    /// Milliseconds the samples span before they repeat.
    uint32_t period = 0;

    /// The sample at `time` milliseconds, looping over the period. A period of 0 (a loop shorter than a
    /// millisecond) always answers the first sample rather than dividing by it.
    const float* SampleAt(uint32_t time, int stride) const;
};

/// The work record of one texture-coordinate transform: the layer's compiled steps read and write it. Render
/// preparation keeps one per draw, so that the rotation's cosine and sine carry over between the particles.
struct TRANSFORM_UV {
    using ScaleApply = void (*)(TRANSFORM_UV*, float factor_u, float factor_v);
    using RotateApply = void (*)(TRANSFORM_UV*, float angle);

    /// Chosen by the form of the call: the quad's corners or the indexed coordinates.
    ScaleApply scale_apply = nullptr;
    RotateApply rotate_apply = nullptr;
    /// Milliseconds.
    uint32_t time = 0;
    // The indexed form's coordinates.
    int index_count = 0;
    const int* indices = nullptr;
    CPointVector* output = nullptr;
    /// The last angle turned by, with its cosine and sine.
    float cached_angle = 0.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    /// What the position step found.
    float position_u = 0.0f;
    float position_v = 0.0f;
    /// The frame's size in pixels.
    float frame_width = 0.0f;
    float frame_height = 0.0f;
    UV_RECT rect;
    /// What the anchor step found, about the frame's centre.
    float anchor_u = 0.0f;
    float anchor_v = 0.0f;
    const KYREL_TEXTURE* texture = nullptr;
    const CTrackMaterial* layer = nullptr;
    // The layer's constants at the start of the call, replaced by its speed and table steps.
    float anchor_value_u = 0.0f;
    float anchor_value_v = 0.0f;
    float position_value_u = 0.0f;
    float position_value_v = 0.0f;
    float scale_u = 1.0f;
    float scale_v = 1.0f;
    float rotation = 0.0f;
};

/// The step functions a layer's animation is compiled into, and the functions that apply a scale or a turn to
/// the coordinates of either form. Names ending in `_P` take the material's per-cent units.
void TransformUV_Position_Const(TRANSFORM_UV* record);
void TransformUV_Position_Const_P(TRANSFORM_UV* record);
void TransformUV_Position_Speed(TRANSFORM_UV* record);
void TransformUV_Position_Speed_P(TRANSFORM_UV* record);
void TransformUV_Position_Timeline(TRANSFORM_UV* record);
void TransformUV_Position_Timeline_P(TRANSFORM_UV* record);
void TransformUV_Anchor_Const(TRANSFORM_UV* record);
void TransformUV_Anchor_Const_P(TRANSFORM_UV* record);
void TransformUV_Anchor_Speed(TRANSFORM_UV* record);
void TransformUV_Anchor_Speed_P(TRANSFORM_UV* record);
void TransformUV_Anchor_Timeline(TRANSFORM_UV* record);
void TransformUV_Anchor_Timeline_P(TRANSFORM_UV* record);
/// The anchor value alone, for callers that place the anchor themselves.
void TransformUV_Anchor_Speed_General(TRANSFORM_UV* record);
void TransformUV_Anchor_Timeline_General(TRANSFORM_UV* record);
void TransformUV_Rotate_Const(TRANSFORM_UV* record);
void TransformUV_Rotate_Speed(TRANSFORM_UV* record);
void TransformUV_Rotate_Timeline(TRANSFORM_UV* record);
void TransformUV_Scale_Const(TRANSFORM_UV* record);
void TransformUV_Scale_Speed(TRANSFORM_UV* record);
void TransformUV_Scale_Timeline(TRANSFORM_UV* record);

void TransformUV_Scale(TRANSFORM_UV* record, float factor_u, float factor_v);
void TransformUV_Scale__ArrayIndex(TRANSFORM_UV* record, float factor_u, float factor_v);
/// Scales the first three corners only, for a triangle.
void TransformUV_Scale__Triangle(TRANSFORM_UV* record, float factor_u, float factor_v);
void TransformUV_Rotate(TRANSFORM_UV* record, float angle);
void TransformUV_Rotate__ArrayIndex(TRANSFORM_UV* record, float angle);

}  // namespace Quenvaro
