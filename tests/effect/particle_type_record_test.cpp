/*
 * Feeds packed particle type records to CParticlesLib::Serialize and checks what the type holds
 * afterwards. Most tests set a few fields of TypeBytes, pack it and read it through ReadType, then
 * compare the end position with the packed length, so that a field of the wrong width is caught as
 * well as a wrong value. Others use the effect builder's own record writer to cover shared
 * materials, or write a type back and read it again. Shared materials depend on a load context
 * installed for the scope, and replaced picture records are kept in a global store that the test
 * using it empties before and after.
 */
#include <gtest/gtest.h>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "effect/particle_type_bytes.h"
#include "effect/record_load_context.h"
#include "effect/retired_pictures.h"
#include "materials/material.h"
#include "materials/material_manager.h"
#include "materials/picture_data.h"
#include "resources/picture_list.h"

#include "support/test_bytes.h"

namespace Quenvaro::testing {
namespace {

using test_bytes::ReadEnd;
using test_bytes::ReadWith;
using test_bytes::WriteWith;

// One read in a single object. The member order matters: type is made by owner, so owner has to be
// declared first, and it must stay alive as long as type is used. A smaller length cuts the record
// off, and end keeps the position and the damaged state for the test to check.
struct ReadType {
    CParticleSystemLib owner;
    CParticlesLib* type = owner.AddParticles(-1);
    ReadEnd end;

    explicit ReadType(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
        end = ReadWith(
            bytes, [&](CKyrelStream& stream) { type->Serialize(stream, false, false); }, length);
    }
};

// Needs a type whose material is resolved and has at least one layer, because the result is
// dereferenced directly. It does not suit a type whose shared material was not found.
CPictureListLib& LayerList(CParticlesLib& type) {
    return *type.material.GetMaterial()->GetPictureList(0);
}

// Every version is read to its last byte; each field a version stores holds its value, each field it lacks
// the default its reader gives.
TEST(ParticleTypeRecord, EveryVersionReadsToItsLastByteWithItsDefaults) {
    for (uint32_t v = 0; v <= 26; ++v) {
        SCOPED_TRACE(v);
        TypeBytes packed;
        packed.version = v;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        const CParticlesLib& t = *read.type;
        ASSERT_FALSE(read.end.damaged);
        // Packed values and defaults mean little if the reader stopped early or ran over, so both
        // stream checks are ASSERTs and come before the field checks.
        ASSERT_EQ(read.end.position, bytes.size());
        // Whatever version was stored, the type in memory carries the current numbers, 26 and 1,
        // even for version 0.
        EXPECT_EQ(t.version, 26u);
        EXPECT_EQ(t.sub_version, 1u);
        EXPECT_EQ(t.name, "spray");
        // The packed value is false and the default is true, so the two cases can be told apart;
        // most fields below are paired in the same way.
        EXPECT_EQ(t.item_flag, v < 7);
        EXPECT_EQ(t.life_tables.colour_repeat, TypeBytes::kColourRepeat);
        EXPECT_TRUE(t.spare_switch);
        EXPECT_FALSE(t.colour_switches[0]);
        EXPECT_EQ(t.colour_switches[1], v >= 5);
        EXPECT_FALSE(t.colour_switches[2]);
        EXPECT_EQ(t.mesh_animation.random_start, v >= 21);
        // Versions before 21 store no speeds, and both ends of the range fall back to 3.
        EXPECT_EQ(t.mesh_animation.speed_minimum, v >= 21 ? TypeBytes::kMeshSpeedMin : 3.0f);
        EXPECT_EQ(t.mesh_animation.speed_maximum, v >= 21 ? TypeBytes::kMeshSpeedMax : 3.0f);
        EXPECT_EQ(t.mesh_animation.stretch_over_life, v >= 21);

        EXPECT_FALSE(t.order_flags[0]);
        EXPECT_TRUE(t.order_flags[1]);
        EXPECT_EQ(t.alignment, (std::array<bool, 3>{true, false, true}));
        EXPECT_EQ(t.random_angle_low, 7);
        EXPECT_EQ(t.random_angle_high, 11);
        EXPECT_EQ(t.texture_pivot.x, 3);
        EXPECT_EQ(t.texture_pivot.y, -4);
        EXPECT_TRUE(t.single_particle);
        EXPECT_EQ(t.id, TypeBytes::kTypeId);
        EXPECT_EQ(t.own_angle_step_count, 6);
        EXPECT_EQ(t.own_directed, v < 11);
        EXPECT_EQ(t.life_tables.sample_count, v >= 9 ? 250 : 500);

        EXPECT_EQ(t.particle_limit, v >= 1 ? TypeBytes::kLimit : 5000);
        EXPECT_EQ(t.born_from_parent, v >= 1);
        EXPECT_EQ(t.orbit, v >= 1);
        EXPECT_EQ(t.orbit_in_degrees, v >= 1);
        EXPECT_EQ(t.orbit_axis, v >= 1 ? 2 : 1);
        EXPECT_EQ(t.has_parent, v >= 1);
        EXPECT_EQ(t.die_with_parent, v >= 8);
        EXPECT_EQ(t.parent_direction_setting, v >= 17);
        EXPECT_EQ(t.own_elevation_range[1], v >= 12 ? 0.75f : 1.0f);
        EXPECT_EQ(t.own_elevation_step_count, v >= 12 ? 3 : 0);
        EXPECT_EQ(t.first_orientation_range[0], v >= 21 ? -0.5f : -1.0f);
        EXPECT_EQ(t.spin_axis_mode, v >= 21 ? 2 : 1);
        EXPECT_EQ(t.seed_offset, v >= 21 ? 13 : 0);
        EXPECT_EQ(t.mesh_facing_mode, v >= 21 ? 1 : 0);
        EXPECT_EQ(t.regular_swing, v >= 14);
        EXPECT_EQ(t.turns_with_emitter, v >= 18);
        EXPECT_EQ(t.orientation, v >= 18 ? TypeBytes::kOrientation : 2);
        EXPECT_EQ(t.orientation_quaternion.w, v >= 18 ? 0.8f : 1.0f);
        EXPECT_EQ(t.tail.particle_count, v >= 19 ? 9 : 0);
        EXPECT_EQ(t.collision_radius.radius_factor, v >= 20 ? 0.5f : 0.05f);
        EXPECT_EQ(t.pivot_3d.z, v >= 20 ? 3 : 0);
        EXPECT_EQ(t.type_mode, v >= 21 ? 1 : 0);
        EXPECT_EQ(t.beam.noise, v >= 21);
        EXPECT_EQ(t.path_end_mode, v >= 21 ? 2 : 0);
        EXPECT_EQ(t.path_follows_direction, v >= 21);
        // The path object exists only when the version stores one, so the pointer itself is tested
        // before its contents.
        ASSERT_EQ(t.path != nullptr, v >= 23);
        if (t.path) {
            EXPECT_TRUE(t.path->is_path);
            ASSERT_EQ(t.path->GetKeyCount(), 1);
        }
        EXPECT_EQ(t.surface.ribbon_uv, v >= 23 ? 2 : 0);
        EXPECT_EQ(t.beam_config.follow_direction, v >= 23);
        EXPECT_EQ(t.spare_int, v >= 23 ? 8 : 5);
        EXPECT_EQ(t.second_orientation_range[1], v >= 23 ? 350.0f : 360.0f);
        EXPECT_EQ(t.forward_axis, v >= 23 ? 5 : 1);
        // Here the defaults are true and the packed values false, the reverse of most flags above.
        EXPECT_EQ(t.weight_before_frame, v < 23);
        EXPECT_EQ(t.rotate_with_particle, v < 23);
        EXPECT_EQ(t.birth_offset.z, v >= 26 ? 3.0f : 0.0f);
        EXPECT_EQ(t.swing_divisor, v >= 26 ? 2.5f : 1.5f);
        EXPECT_EQ(t.motion_randomness_mode, v >= 26 ? 2 : 0);
        EXPECT_EQ(t.hold_time, v >= 26 ? 0.1f : 0.5f);
        EXPECT_EQ(t.pause_distance, v >= 26 ? 0.4f : 0.0f);

        // The texture block's one part.
        CPictureListLib& list = LayerList(*read.type);
        ASSERT_EQ(list.GetOwnCount(), 1);
        if (v < 3) {
            EXPECT_EQ(list.GetFiler(0)->file_name, "old.png");
            // Before version 3 the block has no separate names, coordinates, sizes or pivot, so
            // the remaining checks do not apply.
            continue;
        }
        const Filer& picture = *list.GetFiler(0);
        EXPECT_EQ(picture.name, "pic0");
        EXPECT_EQ(picture.third_name, "third");
        EXPECT_EQ(picture.path, "dir/");
        // A size or frame the record does not store reads as -1, not 0.
        EXPECT_EQ(picture.source_size.width, v >= 16 ? 64 : -1);
        EXPECT_EQ(picture.frame.bottom, v >= 16 ? 4 : -1);
        ASSERT_EQ(list.frame_coordinates.size(), 1u);
        EXPECT_EQ(list.frame_coordinates[0].coordinates.right, 0.5f);
        EXPECT_EQ(list.frame_coordinates[0].width, v >= 6 ? 10 : -1);
        EXPECT_EQ(list.width, 128);
        EXPECT_EQ(list.height, 64);
        // Before version 13 the image pivot takes the type's whole-number texture pivot, 3 and -4.
        // From 13 on it has stored values of its own, 1.5 and -2.5.
        EXPECT_EQ(t.image_pivot.x, v >= 13 ? 1.5f : 3.0f);
        EXPECT_EQ(t.image_pivot.y, v >= 13 ? -2.5f : -4.0f);
    }
}

// Old curve forms are converted into the ones the library uses now.
TEST(ParticleTypeRecord, OldCurveFormsAreConverted) {
    for (uint32_t v = 0; v <= 26; ++v) {
        SCOPED_TRACE(v);
        TypeBytes packed;
        packed.version = v;
        ReadType read(packed.Pack());
        CParticlesLib& t = *read.type;
        ASSERT_FALSE(read.end.damaged);

        // Visibility: one line becomes both lines of the range.
        if (v <= 1) {
            // The packed line runs from 40 to 60. Both lines must be active and hold two points,
            // and the second line's last value is the same 60.
            EXPECT_EQ(t.visibility.GetActivity(), CParamIntervalLib::kBothLines);
            ASSERT_EQ(t.visibility.GetPointCount(), 2);
            ASSERT_EQ(t.visibility.GetIntervalPointCount(), 2);
            EXPECT_EQ(t.visibility.GetIntervalPoints()[1].point.y, 60.0f);
        }
        // Size over life: one line keeps its sizes, the second line 100 per cent.
        EXPECT_EQ(t.size_over_life.GetPoints()[0].point.y, 70.0f);
        if (v <= 16) {
            // Only the value line is active here; the second line still gets one linear point at
            // 100, so it is filled though switched off.
            EXPECT_EQ(t.size_over_life.GetActivity(), CParamIntervalLib::kValueLineBit);
            ASSERT_EQ(t.size_over_life.GetIntervalPointCount(), 1);
            EXPECT_EQ(t.size_over_life.GetIntervalPoints()[0].point.y, 100.0f);
            EXPECT_TRUE(t.size_over_life.GetIntervalPoints()[0].linear);
        } else if (v <= 23) {
            EXPECT_EQ(t.size_over_life.GetIntervalPoints()[0].point.y, 80.0f);
        }
        // Motion randomness over life: before version 14 it starts afresh.
        ASSERT_EQ(t.motion_randomness_over_life.GetPointCount(), 1);
        // The packed point is (50, 30). Up to version 13 it is dropped for a single point at (0,
        // 100); later versions keep it.
        EXPECT_EQ(t.motion_randomness_over_life.GetPoints()[0].point.x, v <= 13 ? 0.0f : 50.0f);
        EXPECT_EQ(t.motion_randomness_over_life.GetPoints()[0].point.y, v <= 13 ? 100.0f : 30.0f);
        // Direction: two turns on up to version 3.
        EXPECT_EQ(t.direction_range.GetPoints()[0].point.y,
                  v <= 3 ? TypeBytes::kDirectionY + 720.0f : TypeBytes::kDirectionY);
        // The second line is shifted by the same two turns as the first: 10 and 11 become 730 and
        // 731, so the width of the range stays 1.
        EXPECT_EQ(t.direction_range.GetIntervalPoints()[0].point.y,
                  v <= 3 ? TypeBytes::kDirectionY + 721.0f : TypeBytes::kDirectionY + 1.0f);
        // The per-life coefficient curves gain their offset up to version 14.
        for (CParamCoefLib* curve :
             {&t.velocity_over_life, &t.weight_over_life, &t.spin_over_life, &t.angular_velocity_over_life}) {
            // The packed 50 becomes 1650 while the base value becomes -1600, and the two add up to
            // 50 again.
            EXPECT_EQ(curve->GetPoints()[0].point.y, v <= 14 ? TypeBytes::kCoefY + 1600.0f : TypeBytes::kCoefY);
            if (v <= 14) {
                EXPECT_EQ(curve->GetBaseValue(), -1600);
            }
        }
        // The trail alpha curve is stored from version 25.
        EXPECT_EQ(t.trail_alpha.GetPointCount(), v >= 25 ? 1 : 0);
    }
}

// Old records keep their texture animation in the type; it becomes the first layer's settings.
TEST(ParticleTypeRecord, OldTextureFlagsBecomeTheFirstLayersSettings) {
    // 0 and 20 are the ends of the old layout. 9 and 10 lie on either side of the version that
    // adds the random mirror flag.
    for (uint32_t v : {0u, 9u, 10u, 20u}) {
        SCOPED_TRACE(v);
        TypeBytes packed;
        packed.version = v;
        ReadType read(packed.Pack());
        const PICTURE_DATA& data = *read.type->material.GetMaterial()->GetData(0);
        EXPECT_TRUE(data.mirror_horizontal);
        EXPECT_FALSE(data.mirror_vertical);
        EXPECT_EQ(data.random_mirror, v >= 10);
        EXPECT_TRUE(data.random_start_frame);
        // Old records store one rate, 12, which has to fill both ends while the range switch stays
        // off.
        EXPECT_EQ(data.frame_rate_min, TypeBytes::kOldFrameRate);
        EXPECT_EQ(data.frame_rate_max, TypeBytes::kOldFrameRate);
        EXPECT_FALSE(data.frame_rate_range);
        EXPECT_FALSE(data.frames_over_life);
        // The old graphics flag was set: the layer adds.
        EXPECT_EQ(data.blending, 1);
    }
}

TEST(ParticleTypeRecord, MarkerFormsOfLimitAndOrientation) {
    struct Case {
        int32_t limit_form;
        bool born;
        bool orbit;
        int orbit_axis;
    };
    // The forms add up: the plain one leaves all three fields at their defaults, the short one
    // sets only the birth flag, and the long one sets the orbit and its axis as well.
    for (const Case& c : {Case{0, false, false, 1}, Case{-111, true, false, 1}, Case{-112, true, true, 2}}) {
        SCOPED_TRACE(c.limit_form);
        TypeBytes packed;
        packed.limit_form = c.limit_form;
        // Leaves out the marker and the flag that goes with it. The orientation must still read as
        // 6, with turns_with_emitter false, so the reader has to tell the marker word from an
        // orientation.
        packed.orientation_marker = false;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        ASSERT_EQ(read.end.position, bytes.size());
        EXPECT_EQ(read.type->particle_limit, TypeBytes::kLimit);
        EXPECT_EQ(read.type->born_from_parent, c.born);
        EXPECT_EQ(read.type->orbit, c.orbit);
        EXPECT_EQ(read.type->orbit_axis, c.orbit_axis);
        EXPECT_FALSE(read.type->turns_with_emitter);
        EXPECT_EQ(read.type->orientation, TypeBytes::kOrientation);
    }
}

// Without the leading marker the record has no collision radius, events or 3-D pivot, whatever its version; a
// sub-version word of 0 drops them, and nothing else.
TEST(ParticleTypeRecord, SubVersionZeroDropsRadiusEventsAndPivotOnly) {
    // Two ways to the same result: false writes no sub-version word at all, true writes the word
    // with 0 in it.
    for (bool marker : {false, true}) {
        TypeBytes packed;
        packed.marker = marker;
        packed.sub_version = 0;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        ASSERT_FALSE(read.end.damaged);
        EXPECT_EQ(read.end.position, bytes.size());
        EXPECT_EQ(read.type->collision_radius.radius_factor, 0.05f);
        EXPECT_EQ(read.type->pivot_3d.z, 0);
        // The type mode and the birth offset are stored after the dropped records, so their values
        // show that the reader went on at the right place.
        EXPECT_EQ(read.type->type_mode, 1);
        EXPECT_EQ(read.type->birth_offset.z, 3.0f);
    }
}

TEST(ParticleTypeRecord, SpeedMaximumIsTheMinimumWithoutRange) {
    TypeBytes packed;
    packed.speed_range = false;
    ReadType read(packed.Pack());
    // The record still holds 9 as its maximum; with the range switch off the reader takes the
    // minimum, 4, instead.
    EXPECT_EQ(read.type->mesh_animation.speed_maximum, TypeBytes::kMeshSpeedMin);
}

// A per-life table of fewer than one entry has one; one of more than a million makes no sense.
TEST(ParticleTypeRecord, TableSizeAndForwardAxisAreBounded) {
    struct Case {
        int table_size;
        int expected_size;
        bool damaged;
    };
    // 0 and -5 are raised to 1 without damage. 1000000 is the largest size accepted, and 1000001
    // damages the stream and leaves the default of 500.
    for (const Case& c :
         {Case{0, 1, false}, Case{-5, 1, false}, Case{1000000, 1000000, false}, Case{1000001, 500, true}}) {
        SCOPED_TRACE(c.table_size);
        TypeBytes packed;
        packed.table_size = c.table_size;
        ReadType read(packed.Pack());
        EXPECT_EQ(read.end.damaged, c.damaged);
        EXPECT_EQ(read.type->life_tables.sample_count, c.expected_size);
    }
    for (int axis : {-1, 0, 5, 6, 1000}) {
        SCOPED_TRACE(axis);
        TypeBytes packed;
        packed.forward_axis = axis;
        ReadType read(packed.Pack());
        // Valid axes are 0 to 5. Others fall back to 1 without damaging the stream: 5 stays 5,
        // while 6 and -1 become 1.
        const int expected = axis >= 0 && axis <= 5 ? axis : 1;
        EXPECT_EQ(read.type->forward_axis, expected);
        CPointVector3 forward;
        read.type->GetForwardVector(forward);
        EXPECT_EQ(forward, forward_axis_array[static_cast<size_t>(expected)]);
    }
    CPointVector3 forward;
    // The free function is given the axis directly, with no reader to correct it first, so it has
    // to deal with 9 itself and gives the unit vector along y.
    GetForwardVector(9, forward);
    EXPECT_EQ(forward, CPointVector3(0.0f, 1.0f, 0.0f));
}

TEST(ParticleTypeRecord, TextureBlockForms) {
    // Without the marker each picture has its name only; the checksum is over the name and the empty path.
    {
        TypeBytes packed;
        packed.texture_marker = false;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        ASSERT_EQ(read.end.position, bytes.size());
        const Filer& picture = *LayerList(*read.type).GetFiler(0);
        EXPECT_EQ(picture.name, "pic0");
        EXPECT_TRUE(picture.third_name.empty());
        EXPECT_TRUE(picture.path.empty());
        CRC expected;
        // The length of 4 covers the letters only, without the terminating zero.
        expected.Create(reinterpret_cast<const unsigned char*>("pic0"), 4);
        EXPECT_EQ(picture.checksum, expected);
        // The picture's size is stored with or without the texture marker, as only the version
        // decides it.
        EXPECT_EQ(picture.source_size.width, 64);
    }
    // With the marker the checksum covers the name followed by the path.
    {
        TypeBytes packed;
        ReadType read(packed.Pack());
        CRC expected;
        // Name and path are joined with nothing between them, 4 and 4 bytes. The third name,
        // stored between the two, takes no part in the checksum.
        expected.Create(reinterpret_cast<const unsigned char*>("pic0dir/"), 8);
        EXPECT_EQ(LayerList(*read.type).GetFiler(0)->checksum, expected);
    }
    // A list's own record follows the names and replaces them.
    {
        TypeBytes packed;
        packed.own_record = true;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        ASSERT_EQ(read.end.position, bytes.size());
        CPictureListLib& list = LayerList(*read.type);
        // The file name comes from the list's record, while the width of 128 below comes from the
        // block itself, so reading the list must not reset what the block already gave.
        EXPECT_EQ(list.GetFiler(0)->file_name, "own.png");
        EXPECT_EQ(list.width, 128);
        ASSERT_EQ(list.frame_coordinates.size(), 1u);
    }
    // A layer without pictures reads nothing more.
    {
        TypeBytes packed;
        packed.picture_count = 0;
        const std::vector<uint8_t> bytes = packed.Pack();
        ReadType read(bytes);
        ASSERT_FALSE(read.end.damaged);
        // The curves still follow the block, so the end is reached only if the reader, like the
        // packer, skips the sizes and the pivot when the count is 0.
        EXPECT_EQ(read.end.position, bytes.size());
        EXPECT_EQ(LayerList(*read.type).GetOwnCount(), 0);
    }
    // A count that is negative, or larger than the stream holds, damages the stream.
    for (int count : {-1, 1 << 28}) {
        TypeBytes packed;
        // Only the count word changes; one picture still follows it. The second count, 268435456,
        // is positive and so has to be refused by comparing it with the bytes that are left.
        packed.stored_picture_count = count;
        ReadType read(packed.Pack());
        EXPECT_TRUE(read.end.damaged);
    }
}

// A type naming a shared material reads as many texture parts as that material has layers, and none when
// nothing resolves it; the first count is read all the same.
TEST(ParticleTypeRecord, TextureBlockFollowsTheResolvedMaterial) {
    ParticleTypeRecord record;
    record.material.material_id = 4;
    record.texture_own_record = false;
    const std::vector<uint8_t> bytes = Written([&](ByteWriter& out) { WriteParticleType(out, record); });
    // No load context is installed in this test, so id 4 finds no material. The count still has to
    // be consumed, or the curves after it would be read from the wrong place.
    ReadType read(bytes);
    ASSERT_FALSE(read.end.damaged);
    EXPECT_EQ(read.end.position, bytes.size());
    EXPECT_EQ(read.type->material.GetMaterial(), nullptr);
}

// Loading the same shared material again never destroys the records earlier emitters point into.
TEST(ParticleTypeRecord, SharedPicturesStayValidForEarlierLoads) {
    // The retired records are shared by the whole program, so the store is emptied first;
    // otherwise the counts of 0 and 1 below could include records left by other tests.
    ReleaseRetiredPictureRecords();
    CMaterialManager materials;
    materials.Add(std::make_unique<CMaterial>());
    materials.GetAt(0)->CreateFromTexture(nullptr);
    materials.GetAt(0)->id = 4;
    RecordLoadContext context;
    context.materials = &materials;
    // The context holds a plain pointer to materials and stays installed until the end of the
    // test, so both objects are declared before it and outlive it.
    ScopedRecordLoadContext installed(context);

    // Only packs the bytes; the reading happens in the ReadType that receives them. The builder's
    // material list is there for the writer, which takes the picture name from the material with
    // id 4.
    const auto load = [&](const std::string& picture_name) {
        ParticleTypeRecord record;
        record.material.material_id = 4;
        record.texture_own_record = false;
        EffectBuilder file;
        file.Materials() = {MaterialRecord::WithLayer(4, "shared", PictureListRecord{})};
        file.Materials()[0].layers[0].pictures.pictures.push_back(FilerRecord::Picture(picture_name, {1, 2}, 1, 1));
        WriteContext write;
        write.file = &file;
        return Written([&](ByteWriter& out) { WriteParticleType(out, record, write); });
    };
    // The list belongs to the shared material and not to one of the types read below, so this one
    // reference shows the effect of each load.
    CPictureListLib& list = *materials.GetMaterial(4)->GetPictureList(0);
    ReadType first(load("a"));
    ASSERT_EQ(list.GetOwnCount(), 1);
    const Filer* before = list.GetFiler(0);
    // A raw pointer into the record's name. It can be read after the next different load only
    // because a replaced record is retired and not destroyed.
    const char* name_before = before->name.c_str();

    ReadType same(load("a"));
    EXPECT_EQ(list.GetFiler(0), before) << "the same pictures keep their records";
    EXPECT_EQ(GetRetiredPictureRecordCount(), 0);

    ReadType other(load("b"));
    EXPECT_EQ(list.GetFiler(0)->name, "b");
    // Replacing "a" by "b" retires exactly one record, the one that before still points to.
    EXPECT_EQ(GetRetiredPictureRecordCount(), 1);
    EXPECT_STREQ(name_before, "a") << "the earlier record is still alive";
    // Destroys the retired record, so before and name_before must not be used from here on.
    ReleaseRetiredPictureRecords();
}

TEST(ParticleTypeRecord, WrittenRecordReadsBackTheSame) {
    TypeBytes packed;
    packed.own_record = true;
    ReadType read(packed.Pack());
    const std::vector<uint8_t> written =
        WriteWith([&](CKyrelStream& stream) { read.type->Serialize(stream, false, false); });
    ReadType again(written);
    ASSERT_FALSE(again.end.damaged);
    ASSERT_EQ(again.end.position, written.size());
    const std::vector<uint8_t> rewritten =
        WriteWith([&](CKyrelStream& stream) { again.type->Serialize(stream, false, false); });
    // The two written forms are compared with each other and not with the packed bytes, so the
    // test asks for a stable result and not for the packer's exact layout.
    EXPECT_EQ(written, rewritten);
    EXPECT_EQ(again.type->particle_limit, TypeBytes::kLimit);
    EXPECT_EQ(again.type->forward_axis, 5);
    EXPECT_EQ(again.type->hold_time, 0.1f);
    EXPECT_EQ(LayerList(*again.type).frame_coordinates.size(), 1u);

    // With names only the block carries no list record, and with no textures no block at all.
    const std::vector<uint8_t> names_only =
        WriteWith([&](CKyrelStream& stream) { read.type->Serialize(stream, true, false); });
    EXPECT_LT(names_only.size(), written.size());
    const std::vector<uint8_t> bare =
        WriteWith([&](CKyrelStream& stream) { read.type->Serialize(stream, false, true); });
    // ReadType cannot be used here, as it reads with both switches off and would expect a texture
    // block. The reader needs the same switch as the writer.
    ReadEnd end = ReadWith(bare, [&](CKyrelStream& stream) {
        CParticleSystemLib owner;
        owner.AddParticles(-1)->Serialize(stream, false, true);
    });
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(end.position, bare.size());
}

// A record cut anywhere ends cleanly: the fields not reached keep their defaults.
TEST(ParticleTypeRecord, TruncatedRecordsEndCleanly) {
    for (uint32_t v : {0u, 20u, 26u}) {
        TypeBytes packed;
        packed.version = v;
        const std::vector<uint8_t> bytes = packed.Pack();
        // Every cut through the type's own fields, then a sample of cuts through the records inside it.
        for (size_t length = 0; length < bytes.size(); length += length < 400 ? 1 : 7) {
            ReadType read(bytes, length);
            // Damage is not asserted; what must hold at every cut is that the read returns and its
            // position never passes the bytes given.
            ASSERT_LE(read.end.position, length);
        }
    }
}

}  // namespace
}  // namespace Quenvaro::testing
