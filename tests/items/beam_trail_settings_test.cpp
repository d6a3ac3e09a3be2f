/*
 * Checks the stored form of the tail, beam, surface, trail and beam configuration records against
 * byte strings put together by hand. A test reads such a string into a record and compares the end
 * position with the string's size, which shows that exactly the whole record was consumed, then
 * checks the fields. Where writing or clearing is tested too, it follows on the same object, so
 * those checks depend on the values the read left there. Changing a field's type, order or default
 * means changing the matching string or expectation here.
 */
#include "items/beam_trail_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "items/item_bytes.h"
#include "items/tail_settings.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

// Covers the defaults, the memory layout and the stored form of one record. The layout matters
// because the struct has a fixed field order that the offsets below pin down.
TEST(TailSettings, ANewRecordHasTheDefaultsAndTheStoredOrder) {
    KYREL_TAIL_EX tail;
    EXPECT_EQ(tail.existing_particles, 0);
    EXPECT_EQ(tail.distance_unit, 100.0f);
    EXPECT_TRUE(tail.random_placement);
    EXPECT_TRUE(tail.without_parent);
    EXPECT_TRUE(tail.along_the_tail);
    EXPECT_TRUE(tail.after_the_end);
    // Five 4-byte fields fill bytes 0 to 19. Three bools take 20 to 22, one byte of padding
    // follows, and five floats from 24 to 43 put the last bool at 44.
    EXPECT_EQ(offsetof(KYREL_TAIL, random_placement), 20u);
    EXPECT_EQ(offsetof(KYREL_TAIL, curve_position), 24u);
    EXPECT_EQ(offsetof(KYREL_TAIL, after_the_end), 44u);

    // The stored form has no padding: eleven 4-byte values and four one-byte bools make 48 bytes.
    // The move takes the result out of the temporary before it ends with the statement.
    const Bytes bytes = std::move(Bytes()
                                      .I32(3)
                                      .I32(1)
                                      .F32(0.5f)
                                      .I32(7)
                                      .F32(50.0f)
                                      .F32(2.0f)
                                      .Bool(false)
                                      .Bool(true)
                                      .Bool(false)
                                      .F32(10.0f)
                                      .F32(20.0f)
                                      .F32(30.0f)
                                      .F32(4.0f)
                                      .F32(5.0f)
                                      .Bool(false));
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), tail).position, bytes.size());
    // The stored version is 3, but the record holds 0 once it has been read.
    EXPECT_EQ(tail.version, 0);
    EXPECT_EQ(tail.existing_particles, 1);
    EXPECT_EQ(tail.particle_factor, 0.5f);
    EXPECT_EQ(tail.particle_count, 7);
    EXPECT_EQ(tail.distance_unit, 50.0f);
    EXPECT_EQ(tail.step, 2.0f);
    EXPECT_FALSE(tail.random_placement);
    EXPECT_TRUE(tail.without_parent);
    EXPECT_FALSE(tail.along_the_tail);
    EXPECT_EQ(tail.curve_position, 10.0f);
    EXPECT_EQ(tail.age_to, 30.0f);
    EXPECT_EQ(tail.size_at_end, 5.0f);
    EXPECT_FALSE(tail.after_the_end);
    // Reading left the version at 0, so it has to be 3 again for the written bytes to match.
    // Writing stores the field as it stands and then sets it to 0, which means that a second write
    // would give different bytes.
    tail.version = 3;
    EXPECT_EQ(item_bytes::Write(tail), bytes.bytes());
    EXPECT_EQ(tail.version, 0);
}

TEST(TailSettings, EqualityComparesEveryFieldAsStored) {
    KYREL_TAIL a;
    KYREL_TAIL b;
    KyrelTail_Clear(&a);
    KyrelTail_Clear(&b);
    EXPECT_TRUE(KyrelTail_IsEqual(&a, &b));
    b.after_the_end = false;
    EXPECT_FALSE(KyrelTail_IsEqual(&a, &b));
    // Copying first undoes the changed flag, which leaves the NaN as the only reason for the next
    // result.
    b = a;
    b.age_from = NAN;
    // The fields are compared as numbers, since a comparison of raw memory would call a record
    // equal to itself even with a NaN in it.
    EXPECT_FALSE(KyrelTail_IsEqual(&b, &b)) << "a NaN is never equal";
}

TEST(BeamProperties, MovesEveryFieldInOrder) {
    Bytes bytes;
    // The numbers mostly count upwards, so a wrong value in a field below points to the stored
    // place it was taken from.
    bytes.I32(4).Bool(true).I32(2).F32(3.0f).I32(4).Bool(true).I32(5).Bool(false).U32(6).I32(7).I32(8).I32(9);
    bytes.F32(10.0f).I32(2).Bool(true).F32(11.0f).F32(0.0f);
    bytes.Bool(true).Bool(true).Bool(false).Bool(false).Bool(false).F32(12.0f).Bool(false).Bool(true).I32(3);
    bytes.F32(13.0f).F32(14.0f).F32(15.0f).F32(16.0f);
    BEAM_PROPERTIES beam;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), beam).position, bytes.size());
    EXPECT_EQ(beam.version, 0);
    EXPECT_TRUE(beam.noise);
    EXPECT_EQ(beam.noise_amplitude, 4);
    EXPECT_EQ(beam.break_distance, 5);
    EXPECT_FALSE(beam.whole_path);
    EXPECT_EQ(beam.segment_length, 6u);
    EXPECT_EQ(beam.segment_limit, 8);
    EXPECT_EQ(beam.path_mode, BEAM_PROPERTIES::kPathClosedLoop);
    EXPECT_TRUE(beam.wrap);
    EXPECT_EQ(beam.minimum_flag_value, 0.0f);
    EXPECT_TRUE(beam.IsReversed());
    EXPECT_EQ(beam.fourth_float, 12.0f);
    EXPECT_FALSE(beam.own_uv_length);
    EXPECT_EQ(beam.surface_count, 3);
    // The record ends with the floats 13, 14, 15 and 16. The first three fill the array, so index
    // 2 holds 15, and the fourth has a field of its own.
    EXPECT_EQ(beam.trailing_floats[2], 15.0f);
    EXPECT_EQ(beam.last_float, 16.0f);

    // Clearing has to come after the read: only then does the 12 in fourth_float show that this
    // one value survives. A beam that is cleared and used again still carries the float of its
    // last read.
    beam.Clear();
    EXPECT_EQ(beam.segment_length, 100u);
    EXPECT_EQ(beam.gap_length, 50);
    EXPECT_EQ(beam.flags, (std::array<bool, 5>{false, false, false, true, true}));
    EXPECT_EQ(beam.trailing_floats[1], 45.0f);
    EXPECT_EQ(beam.fourth_float, 12.0f) << "clearing leaves the float only reading sets";
}

TEST(SurfaceSettings, StoreTheContinuousSwitchFirst) {
    const Bytes bytes = std::move(Bytes().I32(1).Bool(false).I32(2).F32(3.0f).I32(1).F32(90.0f).I32(4));
    TB_PROPERTIES surface;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), surface).position, bytes.size());
    EXPECT_FALSE(surface.continuous);
    EXPECT_EQ(surface.ribbon_uv, TB_PROPERTIES::kRibbonByLength);
    EXPECT_EQ(surface.texture_repeat, 3.0f);
    EXPECT_EQ(surface.plane_mode, TB_PROPERTIES::kPlaneUpright);
    EXPECT_EQ(surface.start_angle, 90.0f);
    EXPECT_EQ(surface.surface_count, 4);
    // The stored count of 4 is used only when the argument is true and the plane is upright. With
    // false, or with the plane facing the camera, the answer is 1 whatever was stored.
    EXPECT_EQ(surface.GetSurfaces(false), 1);
    EXPECT_EQ(surface.GetSurfaces(true), 4);
    surface.plane_mode = TB_PROPERTIES::kPlaneFacingCamera;
    EXPECT_EQ(surface.GetSurfaces(true), 1);
}

TEST(TrailSettings, StoreTheMinimumBeforeTheShrinkSpeed) {
    // The values behind the leading int are four floats of equal size, so swapping two of them
    // would still end at the right position. Only the distinct numbers show that 2 is the minimum
    // and 9 the shrink speed.
    const Bytes bytes = std::move(Bytes().I32(1).F32(5.0f).F32(50.0f).F32(2.0f).F32(9.0f));
    TRAILS_PROPERTIES trail;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), trail).position, bytes.size());
    EXPECT_EQ(trail.segment_length, 5.0f);
    EXPECT_EQ(trail.maximum_length, 50.0f);
    EXPECT_EQ(trail.minimum_length, 2.0f);
    EXPECT_EQ(trail.shrink_speed, 9.0f);
    trail.Clear();
    EXPECT_EQ(trail.shrink_speed, 30.0f);
    EXPECT_EQ(trail.maximum_length, 120.0f);
}

// Reads the same settings from three versions of the record. The later flags were put between
// older fields, not at the end, so reading a flag that is absent would take a byte of the next
// value and shift everything behind it.
TEST(BeamConfig, OlderVersionsLackTwoFlags) {
    struct Case {
        int version;
        Bytes bytes;
        bool anchor;
        bool interpolation;
    };
    const Case cases[] = {
        {0,
         std::move(Bytes()
                       .I32(0)
                       .I32(7)
                       .Bool(true)
                       .Bool(true)
                       .I32(2)
                       .Bool(true)
                       .I32(1)
                       .I32(2)
                       .Bool(false)
                       .I32(1)
                       .F32(5.0f)
                       .Bool(false)),
         false, false},
        {1,
         std::move(Bytes()
                       .I32(1)
                       .I32(7)
                       .Bool(true)
                       .Bool(true)
                       .Bool(true)
                       .I32(2)
                       .Bool(true)
                       .I32(1)
                       .I32(2)
                       .Bool(false)
                       .I32(1)
                       .F32(5.0f)
                       .Bool(false)),
         true, false},
        {2,
         std::move(Bytes()
                       .I32(2)
                       .I32(7)
                       .Bool(true)
                       .Bool(true)
                       .Bool(true)
                       .I32(2)
                       .Bool(true)
                       .Bool(true)
                       .I32(1)
                       .I32(2)
                       .Bool(false)
                       .I32(1)
                       .F32(5.0f)
                       .Bool(false)),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        BEAM_CONFIG config;
        // Both flags start as true, so finding false after an older record shows that the reader
        // resets them instead of leaving the old value.
        config.anchor_at_start = true;
        config.noise_interpolation = true;
        EXPECT_EQ(item_bytes::Read(c.bytes.bytes(), config).position, c.bytes.size());
        // The version is 2 after reading any of the three, so a record that was read in an old
        // form no longer remembers it.
        EXPECT_EQ(config.version, 2);
        EXPECT_EQ(config.segment_count, 7);
        EXPECT_TRUE(config.grow_along_path);
        EXPECT_EQ(config.anchor_at_start, c.anchor);
        EXPECT_TRUE(config.follow_direction);
        EXPECT_EQ(config.forward_axis, 2);
        EXPECT_TRUE(config.noise);
        EXPECT_EQ(config.noise_interpolation, c.interpolation);
        EXPECT_EQ(config.amplitude_a, 1);
        EXPECT_EQ(config.amplitude_b, 2);
        EXPECT_FALSE(config.random_amplitude_range);
        EXPECT_EQ(config.noise_3d_mode, 1);
        EXPECT_EQ(config.noise_rate, 5.0f);
        EXPECT_FALSE(config.common_noise);
    }
    // A flag takes one byte: version 0 has 33 bytes and version 2 has 35. A new record is written
    // in the longest form.
    EXPECT_EQ(cases[0].bytes.size() + 2, cases[2].bytes.size());
    BEAM_CONFIG config;
    EXPECT_EQ(item_bytes::Write(config).size(), cases[2].bytes.size());
}

}  // namespace
}  // namespace Quenvaro
