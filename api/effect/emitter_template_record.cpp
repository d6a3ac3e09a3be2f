/*
 * Reads a template record field by field in its stored order, with the record's version deciding
 * which fields are present. ReadRecord sets defaults before the optional fields, so a field that
 * an older record lacks still ends with a defined value. ReadParticleTypes runs in the middle,
 * because the types lie between the plain fields and the emitter curves. Once the whole record is
 * read, the template is stamped with the current versions, so every test of the stored version
 * must come before that.
 */
#include "animation/track_kinds.h"
#include "effect/emitter_template.h"
#include "effect/record_load_context.h"
#include "effect/record_nesting.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

// The versions from which the fields of the record are stored.
constexpr uint32_t kVersionInterpolation = 2;
constexpr uint32_t kVersionBackground = 4;
/// Up to this version the 2-D start position was stored unscaled.
constexpr uint32_t kLastVersionUnscaledPosition = 5;
constexpr uint32_t kVersionDirected = 7;
constexpr uint32_t kVersionCreatedCopy = 8;
constexpr uint32_t kVersionElevation = 9;
constexpr uint32_t kVersionTracks = 10;
constexpr uint32_t kVersionMarked3d = 11;
constexpr uint32_t kVersionSortingFlag = 12;
constexpr uint32_t kVersionSorting = 13;
/// Up to this version one orientation setting served every particle type.
constexpr uint32_t kLastVersionOldOrientation = 13;
constexpr uint32_t kVersionTail = 15;
constexpr uint32_t kVersionSecondBlock = 16;
constexpr uint32_t kVersionFirstOrientation = 17;
constexpr uint32_t kVersionOwnPictures = 18;
constexpr uint32_t kVersionSecondOrientation = 18;

/// The old orientation settings skipped a value: 3 and up moved one place on.
constexpr int kOldOrientationGap = 3;
constexpr int kOldOrientationMax = 4;
/// Direction curves of the first version held their angles two turns lower.
constexpr float kDirectionOffset = 720.0f;

void AddToY(std::span<CPset> points, float offset) {
    for (CPset& point : points) {
        point.point.y += offset;
    }
}

}  // namespace

void CParticleSystemLib::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsStoring()) {
        return;
    }
    RecordNestingGuard nesting(stream);
    if (!nesting.Allowed()) {
        return;
    }
    ReadRecord(stream, skip_bodies);
}

void CParticleSystemLib::ReadRecord(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    // With skip_bodies the present particle types must survive, because ReadParticleTypes then
    // reads one flag into each of them.
    if (!skip_bodies) {
        Clear();
    }
    const uint32_t v = block_version;
    stream >> name >> colour >> duration >> creation_rate >> interval_1 >> interval_2 >> update_speed >>
        draw_all_particles_always >> frame_rate >> spare_flag >> block_word;
    if (v >= kVersionBackground) {
        background_rectangle.Serialize(stream);
    }
    if (!skip_bodies) {
        if (v >= kVersionOwnPictures) {
            picture_list.Serialize(stream);
        } else {
            // Older records hold a picture list at this place too; reading it into a throwaway
            // leaves the stream at the next field.
            CPictureListLib dropped;
            dropped.Serialize(stream);
        }
        picture_list.manager = CurrentRecordLoadContext().textures;
    }
    stream.Transfer(picture_frame.width, picture_frame.height, picture_frame.centre_x, picture_frame.centre_y);
    picture_list.Clear();

    loop_mode = kLoopRestart;
    random_mode = false;
    int32_t steps = 0;
    stream >> steps;
    // The first number is either a marker or the step count itself. The values 0xFFFFFF, 1, 8 give
    // loop mode 1 and 8 steps; 0xFFFFFE has the random mode between those two; a plain 8 is 8
    // steps with the restart loop mode.
    if (steps == kLoopModeMarker) {
        stream >> loop_mode >> steps;
    } else if (steps == kLoopAndRandomModeMarker) {
        stream >> loop_mode >> random_mode >> steps;
    }
    angle_step_count = steps;

    // These resets are needed even though Clear exists: a read with skip_bodies has not called it,
    // and an older record would otherwise leave the values of the previous read standing.
    sorting_mode = kDefaultSortingMode;
    directed = true;
    tail_settings.Clear();
    elevation_step_count = 0;
    elevation_range = {0.0f, 0.0f};
    first_orientation_range = {-1.0f, 1.0f};
    second_orientation_range = {0.0f, 360.0f};
    view_camera.Clear();
    start_position_3d = {};
    start_angle_2d = 0.0f;
    start_rotation_3d = kIdentityQuaternion;
    timeline_duration = 0.0;
    timeline_frame_rate = 0;
    timeline_start = 0.0;
    position_and_direction_mode = true;
    block_float = 1.0f;
    block_float_pair = {0.5f, 0.5f};
    for (CTrack* track : {track_2d.get(), track_3d.get()}) {
        if (track != nullptr) {
            track->Clear();
        }
    }
    int old_orientation = kOldOrientationDefault;

    if (v >= kVersionDirected) {
        stream >> directed;
    }
    if (v >= kVersionElevation) {
        stream >> elevation_step_count >> elevation_range[0] >> elevation_range[1];
    }
    if (v >= kVersionFirstOrientation) {
        stream >> first_orientation_range[0] >> first_orientation_range[1];
    }
    if (v >= kVersionElevation && v <= kLastVersionOldOrientation) {
        stream >> old_orientation;
        // A stored 2 stays 2 and a stored 3 becomes 4. A stored 4 becomes 5, which is out of range
        // and falls back to the default 4, as a negative value does.
        if (old_orientation >= kOldOrientationGap) {
            ++old_orientation;
        }
        if (old_orientation < 0 || old_orientation > kOldOrientationMax) {
            old_orientation = kOldOrientationDefault;
        }
    }
    if (v >= kVersionElevation) {
        view_camera.Serialize(stream);
        stream >> start_position_3d.x >> start_position_3d.y >> start_position_3d.z;
    }
    if (v >= kVersionTracks) {
        stream >> start_angle_2d;
        KyrelQuaternionSerialize(&start_rotation_3d, stream);
        stream >> timeline_duration >> timeline_frame_rate >> timeline_start >> block_float >> block_float_pair[0] >>
            block_float_pair[1] >> position_and_direction_mode;
        for (std::unique_ptr<CTrack>* track : {&track_2d, &track_3d}) {
            if (*track != nullptr) {
                (*track)->Serialize(stream);
            } else {
                CTrackEmpty dropped(&timeline);
                dropped.is_3d = track == &track_3d;
                dropped.Serialize(stream);
            }
        }
    }
    // This one version stored a yes or no: no means mode 0, yes keeps the default mode. Later
    // versions store the mode itself.
    if (v == kVersionSortingFlag) {
        bool sorted = false;
        stream >> sorted;
        if (!sorted) {
            sorting_mode = 0;
        }
    } else if (v >= kVersionSorting) {
        stream >> sorting_mode;
    }
    if (v >= kVersionTail) {
        tail_settings.Serialize(stream);
    }
    stream >> start_position_2d >> rectangle >> clip >> particle_limit >> batch;
    // For records older than the field the value is false, although a new template starts with
    // true. The interpolation mode below is treated the same way.
    no_created_copy = false;
    if (v >= kVersionCreatedCopy) {
        stream >> no_created_copy;
    }
    stream >> sub_step_factor >> particle_time_factor >> icon_index >> fixed_seed;
    block_flag = false;
    stream >> start_scale_2d >> picture_scale;
    interpolation_mode = false;
    target_exclusion = false;
    if (v >= kVersionInterpolation) {
        stream >> interpolation_mode;
    }
    if (v >= kVersionMarked3d) {
        stream >> target_exclusion;
    }
    if (v >= kVersionSecondOrientation) {
        stream >> second_orientation_range[0] >> second_orientation_range[1];
    }
    // This has to wait until the scale has been read. A stored x of 100 with a scale of 0.5
    // becomes 50, and fractions are cut off.
    if (v <= kLastVersionUnscaledPosition) {
        start_position_2d.x = TruncateToInt(static_cast<double>(start_position_2d.x * start_scale_2d));
        start_position_2d.y = TruncateToInt(static_cast<double>(start_position_2d.y * start_scale_2d));
    }

    ReadParticleTypes(stream, skip_bodies);
    // A damaged stream ends the read here, with the curves and the shape unread and the version
    // stamp not yet renewed.
    if (stream.IsDamaged()) {
        return;
    }
    // The setting is read long before the types exist, so it is handed out only now. Records
    // before version 9 store none and give every type the default.
    if (v <= kLastVersionOldOrientation) {
        for (const std::unique_ptr<CParticlesLib>& type : particle_types) {
            type->orientation = old_orientation;
        }
    }

    // The order of this list is the stored order, which differs from that of ParamIndex; changing
    // it would read curves into the wrong members.
    for (CParamLib* curve : {&life_factor, &number_factor, &size_factor, &velocity_factor, &weight_factor, &spin_factor,
                             &angular_velocity_factor, &motion_randomness_factor, &colour_take_over_factor,
                             &visibility_factor, &colour_take_over}) {
        curve->Serialize(stream);
    }
    direction_range.Serialize(stream);
    // Version 0 only: a stored angle of -630 becomes 90. Both point lists move by the same amount,
    // which keeps the interval's width, and the Bézier data is rebuilt after the move.
    if (v == 0) {
        AddToY(direction_range.GetPoints(), kDirectionOffset);
        AddToY(direction_range.GetIntervalPoints(), kDirectionOffset);
        direction_range.CreateBeziers();
        direction_range.MarkEdited();
    }
    start_angle_range.Serialize(stream);
    shape_holder->Serialize(stream, skip_bodies);
    current_shape = shape_holder->GetCurrentIndex();
    if (!skip_bodies) {
        video_clip.Serialize(stream);
    }
    if (v >= kVersionSecondBlock) {
        Serialize2(stream, skip_bodies);
    }
    // Stamped last, because ReadParticleTypes also tests block_version and needs the stored
    // number.
    block_version = kCurrentVersion;
    sub_version = kSubVersion;
}

// With skip_bodies no count is read: the number of flags taken from the stream is the number of
// types the template already holds, so both must match. Otherwise each type is appended first and
// then reads itself.
void CParticleSystemLib::ReadParticleTypes(CKyrelStream& stream, bool skip_bodies) {
    if (skip_bodies) {
        for (const std::unique_ptr<CParticlesLib>& type : particle_types) {
            stream >> type->item_flag;
        }
        return;
    }
    int32_t count = 0;
    stream >> count;
    // Below what the smallest particle type record takes: the oldest header, its fixed fields, every curve in
    // its oldest empty form and an empty shape holder come to about 290 bytes.
    constexpr uint64_t kSmallestTypeRecord = 256;
    // A type in memory is a hundred times its smallest record, so the count is checked against what remains
    // before each type: a stream that runs dry stops the reading instead of making default types from nothing.
    for (int32_t i = 0; i < count && !stream.IsDamaged(); ++i) {
        // The check covers all types still to come: with a count of 10 and four read, the other
        // six need at least 1536 bytes.
        if (!stream.CanHold(count - i, kSmallestTypeRecord)) {
            break;
        }
        AddParticles(-1)->Serialize(stream, false, false);
    }
    // A negative count skips the loop entirely and is reported as damage here.
    if (count < 0) {
        stream.MarkDamaged();
    }
    // Even the types of a damaged record must not send a walk up their parents round in circles.
    BreakParentLoops();
    if (stream.IsDamaged()) {
        return;
    }
    // Reordering follows parent links, so it comes after the loops have been cut.
    AntiErrorMoveParticles();
    InitCTrackAndCItem2(block_version >= kVersionTracks, Is3d(true));
}

}  // namespace Quenvaro
