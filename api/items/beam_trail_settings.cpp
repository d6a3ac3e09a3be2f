/*
 * Sets the defaults of the beam and trail records and moves each record through a stream with one
 * sequence of transfers for both directions, so the order of those calls is the stored layout.
 * Three of the records transfer their version as it stands and then set it to 0. BEAM_CONFIG alone
 * branches on its version, so that it can read streams that lack its later fields.
 */
#include "items/beam_trail_settings.h"

#include "foundation/stream.h"

namespace Quenvaro {

void BEAM_PROPERTIES::Clear() {
    noise = false;
    first_int = 1;
    first_float = 10.0f;
    noise_amplitude = 50;
    fixed_break_distance = false;
    break_distance = 100;
    whole_path = true;
    segment_length = 100;
    gap_length = 50;
    segment_limit = 0;
    start_offset = 0;
    second_float = 0.0f;
    path_mode = kPathPiecesWithPartial;
    wrap = false;
    third_float = 0.0f;
    minimum_flag_value = 100.0f;
    flags = {false, false, false, true, true};
    own_uv_length = true;
    last_flag = false;
    surface_count = 1;
    trailing_floats = {0.0f, 45.0f, 0.0f};
    last_float = 0.0f;
}

void BEAM_PROPERTIES::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, noise, first_int, first_float, noise_amplitude, fixed_break_distance, break_distance,
                    whole_path, segment_length, gap_length, segment_limit, start_offset, second_float, path_mode, wrap,
                    third_float, minimum_flag_value);
    // The array goes element by element with no count, so its size of five is part of the stored
    // layout.
    for (bool& flag : flags) {
        stream.Transfer(flag);
    }
    stream.Transfer(fourth_float, own_uv_length, last_flag, surface_count);
    for (float& value : trailing_floats) {
        stream.Transfer(value);
    }
    stream.Transfer(last_float);
    version = 0;
}

void TB_PROPERTIES::Clear() {
    ribbon_uv = kRibbonStretched;
    texture_repeat = 1.0f;
    plane_mode = kPlaneFacingCamera;
    start_angle = 0.0f;
    surface_count = 1;
    continuous = true;
}

void TB_PROPERTIES::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, continuous, ribbon_uv, texture_repeat, plane_mode, start_angle, surface_count);
    version = 0;
}

void TRAILS_PROPERTIES::Clear() {
    segment_length = 20.0f;
    maximum_length = 120.0f;
    shrink_speed = 30.0f;
    minimum_length = 0.0f;
}

void TRAILS_PROPERTIES::Serialize(CKyrelStream& stream) {
    // Minimum length goes before shrink speed here, the reverse of their declaration.
    stream.Transfer(version, segment_length, maximum_length, minimum_length, shrink_speed);
    version = 0;
}

void BEAM_CONFIG::Clear() {
    segment_count = 5;
    grow_along_path = false;
    anchor_at_start = false;
    follow_direction = false;
    forward_axis = 0;
    noise = false;
    amplitude_a = 0;
    amplitude_b = 15;
    random_amplitude_range = true;
    noise_3d_mode = 0;
    noise_rate = 10.0f;
    common_noise = true;
    noise_interpolation = false;
}

void BEAM_CONFIG::Serialize(CKyrelStream& stream) {
    // Set before the transfer, so a store writes 2 and passes both version checks below, whatever
    // version the object held.
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    }
    stream.Transfer(version, segment_count, grow_along_path);
    if (version >= kVersionWithAnchor) {
        stream.Transfer(anchor_at_start);
    } else if (stream.IsLoading()) {
        anchor_at_start = false;
    }
    stream.Transfer(follow_direction, forward_axis, noise);
    // The field sits in the middle of the record, so an older stream must skip this read or the
    // amplitudes after it would be misaligned. A version 1 stream supplies the anchor but leaves
    // interpolation false.
    if (version >= kVersionWithInterpolation) {
        stream.Transfer(noise_interpolation);
    } else if (stream.IsLoading()) {
        noise_interpolation = false;
    }
    stream.Transfer(amplitude_a, amplitude_b, random_amplitude_range, noise_3d_mode, noise_rate, common_noise);
    version = kCurrentVersion;
}

}  // namespace Quenvaro
