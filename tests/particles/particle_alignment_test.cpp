#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

// A new particle of set `type` placed at (x, y, z), not yet aligned.
int Placed(testing::ParticleSetFixture& fixture, float x, float y, float z, int type = 0) {
    CDimension& set = fixture.Set(type);
    const int slot = set.AddNewParticle();
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.x = x;
    p.y = y;
    p.z = z;
    return slot;
}

TEST(ParticleAlignment, StartAnglesComeFromTheRangesAndTheParentsDirection) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    CParticlesLib& type = fixture.Type();

    // The compiled start-angle range, plus the parent's direction for a type that follows it.
    fixture.compi_system.start_angle = {20.0f, 20.0f};
    type.parent_direction = true;
    fixture.context.parent_direction_angle = static_cast<float>(kPi / 2);
    int slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
    set.main[static_cast<size_t>(slot)].direction1 = 1.0f;
    ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(set.main[static_cast<size_t>(slot)].angle, 110.0f);
    EXPECT_FLOAT_EQ(set.main[static_cast<size_t>(slot)].direction1, 1.0f + static_cast<float>(kPi / 2));
    EXPECT_EQ(set.main[static_cast<size_t>(slot)].flags, kNoCreatedCopy);

    // A whole random angle keeps its sign: -30 stays -30, and -400 is -40, not 320.
    type.parent_direction = false;
    type.flags.random_integer_angle = true;
    for (const auto& [bound, angle] : {std::pair{-30, -30.0f}, std::pair{-400, -40.0f}}) {
        type.random_angle_low = bound;
        type.random_angle_high = bound;
        slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
        const unsigned state = GetRndIndex();
        ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(set.main[static_cast<size_t>(slot)].angle, angle);
        EXPECT_EQ(GetRndIndex(), state);  // equal bounds take no draw
    }
}

TEST(ParticleAlignment, AParticleAlignedAtBirthFacesItsFirstMove) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    CParticlesLib& type = fixture.Type();
    type.flags.align_to_motion_at_birth = true;
    set.velocity_table = nullptr;
    fixture.compi_system.start_angle = {20.0f, 20.0f};
    // A plane move (sin h, cos h) faces h - 180 degrees: a heading of 190 degrees faces 10.
    int slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
    set.main[static_cast<size_t>(slot)].direction1 = static_cast<float>(190.0 * kPi / 180.0);
    set.main[static_cast<size_t>(slot)].speed = 100.0f;
    ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(set.main[static_cast<size_t>(slot)].angle, 10.0f, 0.1f);
    // A particle too slow for a first move faces its direction all the same.
    slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
    set.main[static_cast<size_t>(slot)].direction1 = static_cast<float>(190.0 * kPi / 180.0);
    set.main[static_cast<size_t>(slot)].speed = 0.0f;
    ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(set.main[static_cast<size_t>(slot)].angle, 10.0f, 0.1f);
    // A 3-D type that is not turned in 3-D keeps the angle it was born with.
    type.flags.shape_3d = true;
    slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
    set.main[static_cast<size_t>(slot)].angle = 0.0f;
    ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(set.main[static_cast<size_t>(slot)].angle, 0.0f);
}

TEST(ParticleAlignment, TheEmittersTurnMovesTheBirthPlace) {
    testing::ParticleSetFixture fixture(2, true);
    fixture.compi_system.start_angle = {20.0f, 20.0f};
    fixture.context.emitter_angle = 90.0f;

    // In the plane the place turns by minus the emitter's angle and the particle's angle by plus it.
    CDimension& root = fixture.Set(0);
    int slot = Placed(fixture, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(root.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    const PARTICLE_MAIN& p = root.main[static_cast<size_t>(slot)];
    EXPECT_NEAR(p.x, 0.0f, 0.02f);
    EXPECT_NEAR(p.y, -10.0f, 0.02f);
    EXPECT_FLOAT_EQ(p.angle, 110.0f);
    EXPECT_EQ(p.emitter_rotation, 90.0f);

    // A child born free beside its parent turns about the parent.
    CDimension& children = fixture.Set(1);
    slot = Placed(fixture, 110.0f, 0.0f, 0.0f, 1);
    ASSERT_TRUE(children.AlignNewParticle(slot, 100.0f, 0.0f, 0.0f));
    EXPECT_NEAR(children.main[static_cast<size_t>(slot)].x, 100.0f, 0.02f);
    EXPECT_NEAR(children.main[static_cast<size_t>(slot)].y, -10.0f, 0.02f);

    // A 3-D type turns its place by the emitter's quaternion, as a row vector, and takes it as its frame.
    fixture.Type(0).flags.shape_3d = true;
    const float half = std::sqrt(0.5f);
    fixture.context.emitter_direction = {0.0f, 0.0f, half, half};
    slot = Placed(fixture, 10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(root.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    const PARTICLE_MAIN& q = root.main[static_cast<size_t>(slot)];
    EXPECT_NEAR(q.x, 0.0f, 1e-5);
    EXPECT_NEAR(q.y, -10.0f, 1e-5);
    EXPECT_EQ(q.orientation.z, half);
    EXPECT_EQ(q.orientation.w, half);
}

TEST(ParticleAlignment, RefusedParticlesAreFreedAndBearNothing) {
    for (const bool by_limiter : {false, true}) {
        testing::ParticleSetFixture fixture;
        CDimension& set = fixture.Set();
        set.magnet_count = 3;
        if (by_limiter) {
            fixture.context.current_zone = &fixture.context.birth_never;
        } else {
            fixture.owner_template.clip = true;
        }
        // Outside the template's rectangle [-100, 100) (at scale 1).
        const int slot = Placed(fixture, 150.0f, 0.0f, 0.0f);
        EXPECT_FALSE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(set.main[static_cast<size_t>(slot)].life_left, 0u);
        EXPECT_EQ(set.magnet_count, 3);
    }
    // The same particle inside the rectangle is kept.
    testing::ParticleSetFixture fixture;
    fixture.owner_template.clip = true;
    const int slot = Placed(fixture, 99.0f, -100.0f, 0.0f);
    EXPECT_TRUE(fixture.Set().AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
}

TEST(ParticleAlignment, ChildTypesAreBornOnAKeptParticleOnly) {
    for (const bool kept : {true, false}) {
        testing::ParticleSetFixture fixture(2, true);
        fixture.Type(0).children_for_creation = {{1, 2.0f, 2.0f}};
        if (!kept) {
            fixture.context.current_zone = &fixture.context.birth_never;
        }
        CDimension& parents = fixture.Set(0);
        CDimension& children = fixture.Set(1);
        const int other = Placed(fixture, 0.0f, 0.0f, 0.0f);
        parents.alive.Push(static_cast<uint32_t>(other));
        const int slot = Placed(fixture, 5.0f, 6.0f, 0.0f);
        EXPECT_EQ(parents.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f), kept);
        // Two children, born on this particle alone; the parent set's own list is as it was.
        EXPECT_EQ(children.alive_count, kept ? 2 : 0);
        ASSERT_EQ(children.next_alive.count, kept ? 2 : 0);
        for (int i = 0; i < children.next_alive.count; ++i) {
            const PARTICLE_MAIN& child = children.main[children.next_alive.entries[static_cast<size_t>(i)]];
            EXPECT_EQ(child.parent, &parents.main[static_cast<size_t>(slot)]);
        }
        ASSERT_EQ(parents.alive.count, 1);
        EXPECT_EQ(parents.alive.entries[0], static_cast<uint32_t>(other));
    }
}

TEST(ParticleAlignment, TypesBornOnEachOthersParticlesGiveBirthOnce) {
    // A file can make a type its own child, or two types each other's: every birth would bear the next, without
    // end. A set that is bearing children on a particle takes no births from its own children.
    struct Case {
        int types;
        std::vector<int> born_on;   // the type each type's particles bear
        std::vector<int> expected;  // the particles of each type after one aligned birth of type 0
    };
    const Case cases[] = {
        {1, {0}, {1}},
        {2, {1, 0}, {1, 1}},
        {3, {1, 2, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        testing::ParticleSetFixture fixture(c.types);
        for (int i = 0; i < c.types; ++i) {
            fixture.Type(i).children_for_creation = {{c.born_on[static_cast<size_t>(i)], 1.0f, 1.0f}};
        }
        const int slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(fixture.Set(0).AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        for (int i = 0; i < c.types; ++i) {
            EXPECT_EQ(fixture.Set(i).alive_count, c.expected[static_cast<size_t>(i)]) << c.types << " type " << i;
        }
    }
}

TEST(ParticleAlignment, ATailPlacesItsParticlesAlongItsSteps) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    // The emitter at the origin at scale 1: world places are the particles' own.
    RENDER_POSITION placement{};
    placement.Clear();
    placement.offset_x = 0.0f;
    placement.offset_y = 0.0f;
    placement.offset_z = 0.0f;
    set.render_position = &placement;
    TailPlacement& tail = set.tail;
    tail.mode = TailPlacement::kInOrder;
    tail.total = 4;
    tail.countdown = 4;
    tail.step = 1.0;
    tail.length = 4.0f;
    tail.step_vector = {2.0f, 0.0f, 0.0f};
    tail.elapsed_from = 25.0f;
    tail.elapsed_to = 25.0f;

    // t = total - countdown steps: 0, 1, 2, 3 as the countdown runs 4 .. 1, then it restarts at 3.
    std::vector<float> places;
    for (int i = 0; i < 7; ++i) {
        const int slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        const PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
        places.push_back(p.x);
        EXPECT_TRUE(p.IsWorldPlaced());
        EXPECT_EQ(p.life_left, 1500u);  // a quarter of its life already lived
    }
    EXPECT_EQ(places, (std::vector<float>{0.0f, 2.0f, 4.0f, 6.0f, 2.0f, 4.0f, 6.0f}));
    EXPECT_EQ(tail.countdown, 3);

    // With the switch, the tail goes on at random once the countdown has run out.
    tail.switch_to_random = true;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tail.mode, TailPlacement::kInOrder);
        const int slot = Placed(fixture, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(set.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(tail.mode, TailPlacement::kRandom);
}

}  // namespace
}  // namespace Quenvaro
