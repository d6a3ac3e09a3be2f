/*
 * Moves one texture layer's settings through a stream in either direction, then repairs loaded
 * values that later drawing code relies on.
 */
#include "materials/picture_data.h"

#include "foundation/stream.h"

namespace Quenvaro {

void PICTURE_DATA::Serialize(CKyrelStream& stream) {
    // The argument order is not the order the fields are declared in.
    stream.Transfer(version, part_index, mirror_horizontal, mirror_vertical, random_mirror, random_start_frame,
                    pass_value, frame_rate_min, frame_rate_max, frame_rate_range, frames_over_life, blending,
                    technique_id, vertex_shader_id, pixel_shader_id, blend_typed_frames, stage_value_a, stage_value_b,
                    colour_operation, colour_argument_1, colour_argument_2, alpha_operation, alpha_argument_1,
                    alpha_argument_2, normals);
    if (stream.IsLoading()) {
        // For example, a stored 5 to 9 without the range flag loads as 5 to 5.
        if (!frame_rate_range) {
            frame_rate_max = frame_rate_min;
        }
        // The blending indexes the blending table wherever the layer is drawn.
        if (blending < 0 || blending >= kBlendingCount) {
            blending = kBlendNormal;
        }
    }
    // Reset after saving too, so the number read is not kept.
    version = 0;
}

}  // namespace Quenvaro
