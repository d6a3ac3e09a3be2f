/*
 * Reads and writes the record of one particle type. Writing is a single pass in the newest layout;
 * reading takes the head and look, the main block, the texture block if wanted and the curves, in
 * that order, because the stream can only be followed in sequence. While reading, `version` and
 * `sub_version` hold the record's own numbers and decide which fields are present; absent ones get
 * fixed defaults. Once all is read, both are set to the current numbers.
 */
#include <algorithm>

#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "foundation/matrix.h"
#include "materials/material.h"
#include "materials/picture_data.h"
#include "models/mesh_manager.h"

namespace Quenvaro {

namespace {

/// Stands in front of the sub-version word and the version of every record but the oldest.
constexpr uint32_t kRecordMarker = 0xFFFFFFFF;
/// Stand in place of the particle limit when the born-from-parent flag follows it: with the orbit settings
/// (-112), or alone (-111).
constexpr int32_t kLimitWithOrbit = -112;
constexpr int32_t kLimitWithBirth = -111;
/// Stands in place of the orientation setting when the turns-with-emitter flag comes first.
constexpr int32_t kOrientationMarker = 0xFFFFFF;
/// Blending the old texture flags give a type drawn from an item.
constexpr int kOldGraphicsBlending = 1;

// The versions from which the parts of the record are stored.
constexpr uint32_t kVersionSecondColourSwitch = 5;
constexpr uint32_t kVersionFirstFlag = 7;
constexpr uint32_t kVersionDieWithParent = 8;
constexpr uint32_t kVersionTableSize = 9;
constexpr uint32_t kVersionThirdMirrorFlag = 10;
constexpr uint32_t kVersionOwnDirected = 11;
constexpr uint32_t kVersionOwnElevation = 12;
constexpr uint32_t kVersionRegularSwing = 14;
constexpr uint32_t kVersionParentDirection = 17;
constexpr uint32_t kVersionOrientation = 18;
constexpr uint32_t kVersionTail = 19;
constexpr uint32_t kVersionVariables = 20;
/// The last version with the old graphics flag and texture flags, before materials and meshes.
constexpr uint32_t kLastVersionOldLook = 20;
// Follows directly on `kLastVersionOldLook`, so a record has one look or the other: 20 carries the
// old flags, 21 the meshes and material.
constexpr uint32_t kVersionMaterial = 21;
constexpr uint32_t kVersionPath = 23;
constexpr uint32_t kVersionBirthOffset = 26;

}  // namespace

void CParticlesLib::Serialize(CKyrelStream& stream, bool names_only, bool no_textures) {
    if (stream.IsStoring()) {
        WriteRecord(stream, names_only, no_textures);
    } else {
        ReadRecord(stream, no_textures);
    }
}

void CParticlesLib::ReadRecord(CKyrelStream& stream, bool no_textures) {
    ReadHeadAndLook(stream, no_textures);
    ReadMainBlock(stream);
    // `ReadMainBlock` marks the stream damaged when the table size makes no sense, and stops in
    // mid-record. Reading on would take the remaining fields for textures and curves, so the type
    // stays partly filled and the caller has to look at the stream's damage mark.
    if (stream.IsDamaged()) {
        return;
    }
    if (!no_textures) {
        ReadTextureBlock(stream);
    }
    ReadCurves(stream, no_textures);
    // Depends on the mesh list and the type mode, so it has to wait until both have been read.
    CalculateMeshCount();
    // Set only now: done earlier, `ReadCurves` would take old curves for current ones and skip
    // their conversions.
    version = kCurrentVersion;
    sub_version = kCurrentSubVersion;
}

void CParticlesLib::ReadHeadAndLook(CKyrelStream& stream, bool no_textures) {
    const RecordLoadContext& context = CurrentRecordLoadContext();
    uint32_t first = 0;
    // The first word is either the marker or the version itself. 0xFFFFFFFF is followed by the
    // sub-version and then the version; a first word of 7 means version 7 with sub-version 0.
    stream >> first;
    if (first == kRecordMarker) {
        stream >> sub_version >> version;
    } else {
        version = first;
        sub_version = 0;
    }
    const uint32_t v = version;
    stream >> name;
    item_flag = true;
    if (v >= kVersionFirstFlag) {
        stream >> item_flag;
    }
    bool old_graphics_flag = false;
    if (v <= kLastVersionOldLook) {
        // Read here because of its place in the record, but needed only further down, where the
        // blending is set.
        stream >> old_graphics_flag;
    }
    stream >> life_tables.colour_repeat;
    // The second switch is stored between the other two, and only from version 5; before that it
    // has to be off whatever the type held earlier.
    colour_switches[1] = false;
    stream >> spare_switch >> colour_switches[0];
    if (v >= kVersionSecondColourSwitch) {
        stream >> colour_switches[1];
    }
    stream >> colour_switches[2];

    mesh_animation = MESH_ANIMATION{false, false, 3.0f, 3.0f};
    mesh_speed_range = false;
    if (v >= kVersionMaterial) {
        stream >> mesh_animation.random_start >> mesh_animation.speed_minimum >> mesh_animation.speed_maximum >>
            mesh_speed_range >> mesh_animation.stretch_over_life;
        meshes.Serialize(stream);
        // Set in both branches, so that an empty list is linked to the loading file's meshes as
        // well.
        meshes.manager = context.meshes;
        material.SerializeData(stream, no_textures);
    } else {
        meshes.Clear();
        meshes.manager = context.meshes;
        // Before materials, a type kept its texture animation in four flags and a frame rate of its own.
        bool mirror_horizontal = false;
        bool mirror_vertical = false;
        bool random_mirror = false;
        bool random_start_frame = false;
        int frame_rate = 0;
        stream >> mirror_horizontal >> mirror_vertical;
        // Versions below 10 store two mirror flags, and the random start frame comes right after
        // them.
        if (v >= kVersionThirdMirrorFlag) {
            stream >> random_mirror;
        }
        stream >> random_start_frame >> frame_rate;
        CMaterial* own = material.GetMaterial();
        // The flags have been read by now whether or not there is a material to take them, which
        // keeps the stream in step. A stored rate of 25 becomes a minimum and a maximum of 25.0
        // with the range switched off.
        if (PICTURE_DATA* data = own != nullptr ? own->GetData(0) : nullptr) {
            data->mirror_horizontal = mirror_horizontal;
            data->mirror_vertical = mirror_vertical;
            data->random_mirror = random_mirror;
            data->random_start_frame = random_start_frame;
            data->frame_rate_min = static_cast<float>(frame_rate);
            data->frame_rate_max = static_cast<float>(frame_rate);
            data->frame_rate_range = false;
            data->frames_over_life = false;
            if (old_graphics_flag) {
                data->blending = kOldGraphicsBlending;
            }
        }
    }
    // With the range off, the stored maximum is dropped: 2 and 5 become 2 and 2. An old record
    // ends with 3 and 3.
    if (!mesh_speed_range) {
        mesh_animation.speed_maximum = mesh_animation.speed_minimum;
    }
    material.material_manager = context.materials;
    material.shader_library = context.shader_library;
}

// Runs before the version-dependent fields are read, so that a field the record lacks gets a fixed
// value instead of what the type held before. A stored field simply overwrites its default
// afterwards. This matters when a type that already has contents is read again: its path, for one,
// would otherwise survive a record from before version 23.
void CParticlesLib::ResetMainBlockDefaults() {
    regular_swing = false;
    // Not the member's initial value: a new type starts with 4, a record below version 18 gives 2.
    orientation = kRecordOrientation;
    orientation_quaternion = kIdentityQuaternion;
    turns_with_emitter = false;
    KyrelTail_Clear(&tail);
    variables.Clear();
    // Survives only for version 0, since all later records store a limit.
    particle_limit = kDefaultParticleLimit;
    born_from_parent = false;
    orbit = false;
    orbit_in_degrees = false;
    orbit_axis = 1;
    has_parent = false;
    die_with_parent = false;
    parent_direction_setting = false;
    own_elevation_range = {0.0f, 1.0f};
    own_elevation_step_count = 0;
    first_orientation_range = {-1.0f, 1.0f};
    second_orientation_range = {0.0f, 360.0f};
    spare_mode = 0;
    spin_axis_mode = 1;
    mesh_facing_mode = 0;
    type_mode = kModeParticles;
    beam.Clear();
    path_end_mode = 0;
    path_follows_direction = false;
    spare_axis = 0;
    forward_axis = kDefaultForwardAxis;
    weight_before_frame = true;
    rotate_with_particle = true;
    birth_offset = {};
    swing_divisor = 1.5f;
    motion_randomness_mode = 0;
    hold_time = 0.5f;
    pause_time = 0.0f;
    hold_distance = 35.0f;
    pause_distance = 0.0f;
    path.reset();
    collision_radius.Clear();
    events.Clear();
    pivot_3d.Clear();
    surface.Clear();
    trail.Clear();
    beam_config.Clear();
    spare_int = 5;
    colour_formats.Clear();
}

void CParticlesLib::ReadMainBlock(CKyrelStream& stream) {
    const uint32_t v = version;
    // Takes up a place in the record whose value is dropped; `WriteRecord` fills it with 0.
    int32_t reserved = 0;
    stream >> order_flags[0] >> order_flags[1] >> alignment[0] >> alignment[1] >> alignment[2];
    stream >> random_angle_low >> random_angle_high >> reserved >> texture_pivot >> single_particle;
    stream >> id >> parent_id;
    // The cached pointer belongs to the former `parent_id`; clearing it makes `GetParentParticles`
    // look up the new one.
    parent_ = nullptr;
    stream >> own_angle_step_count;
    own_directed = true;
    if (v >= kVersionOwnDirected) {
        stream >> own_directed;
    }
    life_tables.sample_count = LifeTableSource::kDefaultSampleCount;
    if (v >= kVersionTableSize) {
        int table_size = LifeTableSource::kDefaultSampleCount;
        stream >> table_size;
        // Exactly 1000000 still passes. Zero and negative sizes are no damage but are raised to 1,
        // so a table has at least one life point.
        if (table_size > kMaxLifeTableSize) {
            stream.MarkDamaged();
            return;
        }
        life_tables.sample_count = std::max(table_size, 1);
    }

    ResetMainBlockDefaults();
    // The oldest record's main block ends here, and the defaults just set stand for the rest.
    if (v == 0) {
        return;
    }
    int32_t limit = 0;
    stream >> limit;
    // The word is a marker or the limit itself. With -112 the real limit, the birth flag and three
    // orbit values follow; with -111 the limit and the birth flag, and the orbit stays off. Any
    // other value, such as 300, is the limit, and the birth flag stays false.
    if (limit == kLimitWithOrbit) {
        stream >> particle_limit >> born_from_parent >> orbit >> orbit_in_degrees >> orbit_axis;
    } else if (limit == kLimitWithBirth) {
        stream >> particle_limit >> born_from_parent;
    } else {
        particle_limit = limit;
    }
    stream >> has_parent;
    if (v >= kVersionDieWithParent) {
        stream >> die_with_parent;
    }
    // These tests follow the order of the fields in the record, not of the version numbers: the
    // part from 17 stands before those from 12 and 14. Sorting them by number would misread the
    // stream.
    if (v >= kVersionParentDirection) {
        stream >> parent_direction_setting;
    }
    if (v >= kVersionOwnElevation) {
        stream >> own_elevation_range[0] >> own_elevation_range[1] >> own_elevation_step_count;
    }
    if (v >= kVersionMaterial) {
        stream >> first_orientation_range[0] >> first_orientation_range[1] >> spare_mode >> spin_axis_mode >>
            seed_offset >> mesh_facing_mode;
    }
    if (v >= kVersionRegularSwing) {
        stream >> regular_swing;
    }
    if (v >= kVersionOrientation) {
        int32_t word = 0;
        stream >> word;
        // Older records hold the orientation directly, so a word of 2 is orientation 2. After the
        // marker come the emitter flag and then the orientation.
        if (word == kOrientationMarker) {
            stream >> turns_with_emitter >> orientation;
        } else {
            orientation = word;
        }
        KyrelQuaternionSerialize(&orientation_quaternion, stream);
    }
    if (v >= kVersionTail) {
        tail.Serialize(stream);
    }
    if (v >= kVersionVariables) {
        variables.Serialize(stream);
        // A record without the leading marker has sub-version 0 and goes straight on after the
        // variables; these three parts then stay cleared.
        if (sub_version != 0) {
            collision_radius.Serialize(stream);
            events.Serialize(stream);
            pivot_3d.Serialize(stream);
        }
    }
    if (v >= kVersionMaterial) {
        stream >> type_mode;
        beam.Serialize(stream);
        stream >> path_end_mode >> path_follows_direction;
    }
    if (v >= kVersionPath) {
        bool has_path = false;
        stream >> has_path;
        if (has_path) {
            // The defaults dropped any earlier path, so one has to be made before it can read
            // itself.
            CreateKeyArrayPath();
            path->Serialize(stream);
        }
        surface.Serialize(stream);
        trail.Serialize(stream);
        beam_config.Serialize(stream);
        stream >> spare_int;
        colour_formats.Serialize(stream);
        stream >> second_orientation_range[0] >> second_orientation_range[1];
        stream >> spare_axis >> forward_axis >> weight_before_frame >> rotate_with_particle;
        // The value indexes the six entries of `forward_axis_array`; -1 or 6 becomes 1, the
        // positive Y axis.
        if (forward_axis < 0 || forward_axis >= kForwardAxisCount) {
            forward_axis = kDefaultForwardAxis;
        }
    }
    // A version 25 record stops before this and keeps the defaults, such as a swing divisor of 1.5
    // and a hold time of 0.5.
    if (v >= kVersionBirthOffset) {
        stream >> birth_offset.x >> birth_offset.y >> birth_offset.z >> swing_divisor >> motion_randomness_mode >>
            hold_time >> pause_time >> hold_distance >> pause_distance;
    }
}

// Writes each part in the order in which the reading methods expect it. A field added here needs a
// higher version number, a test for that number at the same place on the reading side, and a
// default for the records that lack it.
void CParticlesLib::WriteRecord(CKyrelStream& stream, bool names_only, bool no_textures) {
    version = kCurrentVersion;
    sub_version = kCurrentSubVersion;
    const uint32_t marker = kRecordMarker;
    stream << marker << sub_version << version << name << item_flag << life_tables.colour_repeat;
    stream << spare_switch << colour_switches[0] << colour_switches[1] << colour_switches[2];
    stream << mesh_animation.random_start << mesh_animation.speed_minimum << mesh_animation.speed_maximum
           << mesh_speed_range << mesh_animation.stretch_over_life;
    meshes.Serialize(stream);
    material.SerializeData(stream, no_textures);

    const int32_t reserved = 0;
    stream << order_flags[0] << order_flags[1] << alignment[0] << alignment[1] << alignment[2];
    stream << random_angle_low << random_angle_high << reserved << texture_pivot << single_particle;
    stream << id << parent_id << own_angle_step_count << own_directed << life_tables.sample_count;
    // The marker is written whatever the settings are, so the orbit values are stored even when
    // the orbit is off, and a limit of 0 stands as an ordinary value behind it.
    stream << kLimitWithOrbit << particle_limit << born_from_parent << orbit << orbit_in_degrees << orbit_axis;
    stream << has_parent << die_with_parent << parent_direction_setting;
    stream << own_elevation_range[0] << own_elevation_range[1] << own_elevation_step_count;
    stream << first_orientation_range[0] << first_orientation_range[1] << spare_mode << spin_axis_mode << seed_offset
           << mesh_facing_mode;
    stream << regular_swing << kOrientationMarker << turns_with_emitter << orientation;
    KyrelQuaternionSerialize(&orientation_quaternion, stream);
    tail.Serialize(stream);
    variables.Serialize(stream);
    collision_radius.Serialize(stream);
    events.Serialize(stream);
    pivot_3d.Serialize(stream);
    stream << type_mode;
    beam.Serialize(stream);
    stream << path_end_mode << path_follows_direction;
    // The flag tells the reader whether a path follows, since null has no record of its own.
    const bool has_path = path != nullptr;
    stream << has_path;
    if (has_path) {
        path->Serialize(stream);
    }
    surface.Serialize(stream);
    trail.Serialize(stream);
    beam_config.Serialize(stream);
    stream << spare_int;
    colour_formats.Serialize(stream);
    stream << second_orientation_range[0] << second_orientation_range[1];
    stream << spare_axis << forward_axis << weight_before_frame << rotate_with_particle;
    stream << birth_offset.x << birth_offset.y << birth_offset.z << swing_divisor << motion_randomness_mode << hold_time
           << pause_time << hold_distance << pause_distance;

    // Nothing written here tells whether the texture block is present, so the record has to be
    // read with the same `no_textures` as it was written with.
    if (!no_textures) {
        WriteTextureBlock(stream, names_only);
    }
    // The same order as in `ReadCurves`, which takes these forms unconverted at the current
    // version. `own_current_shape` is not written, as reading takes it from the shape holder.
    colour_over_life.Serialize(stream);
    trail_alpha.Serialize(stream);
    life.Serialize(stream);
    number.Serialize(stream);
    size.Serialize(stream);
    velocity.Serialize(stream);
    weight.Serialize(stream);
    spin.Serialize(stream);
    angular_velocity.Serialize(stream);
    motion_randomness.Serialize(stream);
    visibility.Serialize(stream);
    size_over_life.Serialize(stream);
    velocity_over_life.Serialize(stream);
    weight_over_life.Serialize(stream);
    spin_over_life.Serialize(stream);
    angular_velocity_over_life.Serialize(stream);
    motion_randomness_over_life.Serialize(stream);
    visibility_over_life.Serialize(stream);
    shape_holder->Serialize(stream, no_textures);
    direction_range.Serialize(stream);
    start_angle_range.Serialize(stream);
}

}  // namespace Quenvaro
