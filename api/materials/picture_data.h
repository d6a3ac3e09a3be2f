#pragma once

#include <cstdint>

#include "materials/render_state_names.h"

namespace Quenvaro {

class CKyrelStream;

/// Texture-stage combiner operations and arguments, as stored; the render state reports them to the host.
enum TextureStageValue : int {
    kStageOperationSelectFirst = 1,
    kStageOperationModulate = 4,
    kStageArgumentTexture = 1,
    kStageArgumentCurrent = 2,
};

/// The frame-animation and drawing settings of one texture layer.
struct PICTURE_DATA {
    /// A frame rate in frames per second.
    static constexpr float kDefaultFrameRate = 3.0f;

    /// Reads or writes the record. A stored blending outside the table counts as "Normal"; a record without a
    /// frame-rate range has its maximum equal to its minimum.
    void Serialize(CKyrelStream& stream);

    int version = 0;
    bool mirror_horizontal = false;
    bool mirror_vertical = false;
    /// Each particle shows the pictures mirrored in a way its seed chooses.
    bool random_mirror = false;
    /// Each particle starts its frame animation at a frame its seed chooses.
    bool random_start_frame = false;
    float frame_rate_min = kDefaultFrameRate;
    float frame_rate_max = kDefaultFrameRate;
    /// Each particle draws its frame rate between the minimum and the maximum.
    bool frame_rate_range = false;
    /// The frames are spread over the particle's life instead of played at a rate.
    bool frames_over_life = false;
    int blending = kBlendNormal;
    /// Items of the file's shader library; 0 for none.
    uint32_t vertex_shader_id = 0;
    uint32_t pixel_shader_id = 0;
    uint32_t technique_id = 0;
    /// The layer's atlas frame type follows its blending.
    bool blend_typed_frames = true;
    /// Two values the render state hands to the host per texture stage.
    int stage_value_a = 0;
    int stage_value_b = 0;
    /// Set when the layer's texture records are prepared; never stored.
    int animation_frames = 0;
    int total_frames = 0;
    /// The render part the layer's passes belong to.
    int part_index = 0;
    /// The mesh texture-coordinate set the layer's coordinates come from; copied into the passes it heads.
    int pass_value = 0;
    int colour_operation = kStageOperationModulate;
    int colour_argument_1 = kStageArgumentTexture;
    int colour_argument_2 = kStageArgumentCurrent;
    int alpha_operation = kStageOperationModulate;
    int alpha_argument_1 = kStageArgumentTexture;
    int alpha_argument_2 = kStageArgumentCurrent;
    /// The passes the layer heads need vertex normals.
    bool normals = false;
};

}  // namespace Quenvaro
