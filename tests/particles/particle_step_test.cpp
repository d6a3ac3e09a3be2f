#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "animation/curve_kinds.h"
#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/motion.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

// A live particle on the current alive list, flying along `heading` at `speed`, its curves off.
int Flying(testing::ParticleSetFixture& fixture, float heading, float speed, int type = 0) {
    CDimension& set = fixture.Set(type);
    set.velocity_table = nullptr;
    set.weight_table = nullptr;
    set.spin_table = nullptr;
    set.size_table = nullptr;
    const int slot = set.AddNewParticle();
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.direction1 = heading;
    p.direction2 = 0.0f;
    p.speed = speed;
    p.flags = kNoCreatedCopy;
    p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    p.angle = 0.0f;
    set.alive.Push(static_cast<uint32_t>(slot));
    return slot;
}

// One update of the set: every listed particle stepped, the survivors listed for the next.
int Update(CDimension& set, unsigned ms, float seconds) {
    const int survivors = set.StepAliveParticles(ms, seconds);
    set.ExchangeAliveList();
    return survivors;
}

TEST(ParticleStep, AParticleDiesInTheStepThatUsesUpItsLife) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int ends = Flying(fixture, 0.0f, 0.0f);
    const int stays = Flying(fixture, 0.0f, 0.0f);
    set.main[static_cast<size_t>(ends)].life_left = 20;
    set.main[static_cast<size_t>(stays)].life_left = 21;

    EXPECT_EQ(Update(set, 20, 0.02f), 1);
    EXPECT_EQ(set.main[static_cast<size_t>(ends)].life_left, 0u);
    EXPECT_EQ(set.main[static_cast<size_t>(stays)].life_left, 1u);
    ASSERT_EQ(set.alive.count, 1);
    EXPECT_EQ(set.alive.entries[0], static_cast<uint32_t>(stays));
    ASSERT_EQ(set.deleted.count, 1);
    EXPECT_EQ(set.deleted.entries[0], static_cast<uint32_t>(ends));
    EXPECT_EQ(set.alive_count, 1);
}

TEST(ParticleStep, ANewbornHeldForItsCopyWaitsForTheRelease) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int slot = Flying(fixture, 0.0f, 100.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.flags = kNoCreatedCopy | kCopiesOffHold;

    // Without the release the particle only ages.
    fixture.context.release_created_copies = false;
    Update(set, 100, 0.1f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.life_left, 1900u);
    EXPECT_EQ(p.flags, kNoCreatedCopy | kCopiesOffHold);
    // The first step with the release lets go of it, and it still stands where it was born.
    fixture.context.release_created_copies = true;
    Update(set, 100, 0.1f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.flags, kNoCreatedCopy);
    // From then on it flies.
    Update(set, 100, 0.1f);
    EXPECT_NEAR(p.y, 10.0f, 0.02f);
}

TEST(ParticleStep, ConstantVelocityAndWeightFollowTheClosedForm) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.CreateWeightArray();
    const double heading = 2.5;
    const int slot = Flying(fixture, static_cast<float>(heading), 150.0f);
    set.weight[static_cast<size_t>(slot)] = 90.0f;
    const int steps = 60;
    for (int i = 0; i < steps; ++i) {
        Update(set, 16, 0.016f);
    }
    // Each step moves by (sin h, cos h) x 150 x 0.016 and falls by 90 x 0.016.
    const PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    EXPECT_NEAR(p.x, steps * std::sin(heading) * 2.4, 0.2);
    EXPECT_NEAR(p.y, steps * (std::cos(heading) * 2.4 + 1.44), 0.2);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.life_left, 2000u - steps * 16);
}

TEST(ParticleStep, ANewHeadingIsFollowedAtOnce) {
    // The plain loop keeps each particle's direction while its heading stays; whatever turns the heading
    // between updates (the host, an obstacle) turns the flight with it.
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int slot = Flying(fixture, 0.0f, 100.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    Update(set, 100, 0.1f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5);
    EXPECT_NEAR(p.y, 10.0f, 0.02f);
    p.direction1 = static_cast<float>(kPi / 2);
    Update(set, 100, 0.1f);
    EXPECT_NEAR(p.x, 10.0f, 0.02f);
    EXPECT_NEAR(p.y, 10.0f, 0.02f);
    // The same heading with the other sign of zero is another key, and gives the same flight.
    p.direction1 = -0.0f;
    Update(set, 100, 0.1f);
    EXPECT_NEAR(p.x, 10.0f, 0.02f);
    EXPECT_NEAR(p.y, 20.0f, 0.04f);
}

// Bits of every field a step writes, to tell the plain and the general form apart.
bool SameParticle(const PARTICLE_MAIN& a, const PARTICLE_MAIN& b) {
    return std::memcmp(&a, &b, offsetof(KYREL_PARTICLE_EX, parent)) == 0 && a.life_left == b.life_left;
}

TEST(ParticleStep, ThePlainLoopStepsAsTheGeneralStepDoes) {
    // Two identical sets: one stepped by the update's chosen loop, one particle by particle.
    testing::ParticleSetFixture plain;
    testing::ParticleSetFixture general;
    for (testing::ParticleSetFixture* fixture : {&plain, &general}) {
        fixture->owner_template.drawn_in_3d = true;
        CDimension& set = fixture->Set();
        set.CreateWeightArray();
        set.CreateSpinArray();
        // Nothing that only the general form handles.
        set.angular_velocity.clear();
        set.motion_rand.clear();
        set.orientation_direction.clear();
        for (int i = 0; i < 12; ++i) {
            const int slot = Flying(*fixture, 0.55f * static_cast<float>(i), 40.0f + 7.0f * static_cast<float>(i));
            set.weight[static_cast<size_t>(slot)] = 25.0f * static_cast<float>(i % 4);
            set.spin[static_cast<size_t>(slot)] = 90.0f - 31.0f * static_cast<float>(i);
            set.main[static_cast<size_t>(slot)].life_left = 300 + 50 * static_cast<uint32_t>(i);
            set.main[static_cast<size_t>(slot)].emitter_rotation = i % 3 == 0 ? 30.0f : 0.0f;
        }
        // Signed zeros: a negated speed along heading 0 moves x by -0, which must leave -0 as it is.
        const int zeros = Flying(*fixture, 0.0f, -40.0f);
        set.main[static_cast<size_t>(zeros)].x = -0.0f;
        set.main[static_cast<size_t>(zeros)].z = -0.0f;
        set.weight[static_cast<size_t>(zeros)] = 0.0f;
        set.spin[static_cast<size_t>(zeros)] = 0.0f;
    }
    for (int update = 0; update < 40; ++update) {
        Update(plain.Set(), 20, 0.02f);
        CDimension& set = general.Set();
        int counter = 0;
        for (int i = 0; i < set.alive.count; ++i) {
            set.UpdateParticle(static_cast<int>(set.alive.entries[static_cast<size_t>(i)]), 20, 0.02f, counter);
        }
        set.ExchangeAliveList();
        ASSERT_EQ(counter, set.alive.count);
    }
    ASSERT_EQ(plain.Set().alive.count, general.Set().alive.count);
    for (int slot = 0; slot < 13; ++slot) {
        EXPECT_TRUE(
            SameParticle(plain.Set().main[static_cast<size_t>(slot)], general.Set().main[static_cast<size_t>(slot)]))
            << slot;
    }
}

TEST(ParticleStep, SpinWrapsTheAngleByWholeTurns) {
    struct Case {
        float angle;
        float spin;  // degrees per second, for a step of one second
        float expected;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {5.0f, 720.0f, 5.0f},     // 725 wraps to 5
        {10.0f, -370.0f, 0.0f},   // -360 wraps to 0
        {350.0f, 10.0f, 360.0f},  // 360 itself stays
        {1.0e9f, 40.0f, std::fmod(1.0e9f + 40.0f, 360.0f)},
        {infinity, 40.0f, infinity},
    };
    for (const Case& c : cases) {
        testing::ParticleSetFixture fixture;
        CDimension& set = fixture.Set();
        set.CreateSpinArray();
        const int slot = Flying(fixture, 0.0f, 0.0f);
        set.spin[static_cast<size_t>(slot)] = c.spin;
        set.main[static_cast<size_t>(slot)].angle = c.angle;
        Update(set, 1000, 1.0f);
        EXPECT_FLOAT_EQ(set.main[static_cast<size_t>(slot)].angle, c.expected) << c.angle << " " << c.spin;
    }
    // An angle that is not a number stays as it is and ends no loop of its own.
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.CreateSpinArray();
    const int slot = Flying(fixture, 0.0f, 0.0f);
    set.spin[static_cast<size_t>(slot)] = 10.0f;
    set.main[static_cast<size_t>(slot)].angle = std::numeric_limits<float>::quiet_NaN();
    Update(set, 1000, 1.0f);
    EXPECT_TRUE(std::isnan(set.main[static_cast<size_t>(slot)].angle));
}

TEST(ParticleStep, AParticleTurnsTowardsItsMotionByAtMostFifteenDegrees) {
    struct Case {
        float start;
        // The direction of motion faces this angle: a plane move (sin h, cos h) faces h - 180 degrees.
        float facing;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {350.0f, 10.0f, {5.0f, 10.0f, 10.0f}},
        {0.0f, 170.0f, {15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 170}},
        {20.0f, 350.0f, {5.0f, 350.0f}},
    };
    for (const Case& c : cases) {
        testing::ParticleSetFixture fixture;
        CParticlesLib& type = fixture.Type();
        type.flags.align_to_motion = true;
        type.flags.flat_aligned = true;
        CDimension& set = fixture.Set();
        const float heading = (c.facing + 180.0f) * 3.14159265f / 180.0f;
        const int slot = Flying(fixture, heading, 100.0f);
        set.main[static_cast<size_t>(slot)].angle = c.start;
        for (size_t i = 0; i < c.angles.size(); ++i) {
            Update(set, 10, 0.01f);
            // The fast sine leaves the direction a few hundredths of a degree off the exact one.
            EXPECT_NEAR(set.main[static_cast<size_t>(slot)].angle, c.angles[i], 0.1f) << c.start << " step " << i;
        }
    }
}

TEST(ParticleStep, SizeFollowsItsCurveAndASizeOfZeroHasNoFactor) {
    // A size over life that stays 0 for the first half of the life and then grows to 100 per cent.
    testing::ParticleSetFixture fixture;
    CParamNCoefLib& curve = fixture.Type().size_over_life;
    curve.ClearPoint();
    curve.AddPoint(0.0f, 0.0f, 0);
    curve.AddPoint(50.0f, 0.0f, 1);
    curve.AddPoint(100.0f, 100.0f, 2);
    fixture.Type().CompilationParams();
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_FALSE(set.base_size.empty());
    ASSERT_TRUE(set.size_table->IsEnabled());
    const int slot = set.AddNewParticle();
    set.alive.Push(static_cast<uint32_t>(slot));
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.flags = kNoCreatedCopy;
    p.size = 7.0f;
    p.size_factor = 7.0f;
    Update(set, 10, 0.01f);
    EXPECT_EQ(p.size, 0.0f);
    EXPECT_EQ(p.size_factor, 0.0f);  // not 0 / 0
    // Near the end of the life the size is nearly the full base size.
    p.life_left = 20;
    Update(set, 10, 0.01f);
    EXPECT_GT(p.size, 9.0f);
    EXPECT_LE(p.size, 10.0f);
}

TEST(ParticleStep, AChildOfADeadParentIsFreedOrDiesWithIt) {
    for (const bool die_with_parent : {false, true}) {
        testing::ParticleSetFixture fixture(2, true);
        fixture.Type(1).die_with_parent = die_with_parent;
        const int parent = Flying(fixture, 0.0f, 0.0f, 0);
        const int child = Flying(fixture, 0.0f, 0.0f, 1);
        PARTICLE_MAIN& p = fixture.Set(0).main[static_cast<size_t>(parent)];
        PARTICLE_MAIN& c = fixture.Set(1).main[static_cast<size_t>(child)];
        p.x = 100.0f;
        p.y = 50.0f;
        c.x = 3.0f;
        c.y = 4.0f;
        c.parent = &p;
        p.life_left = 0;
        const int survivors = Update(fixture.Set(1), 10, 0.01f);
        if (die_with_parent) {
            EXPECT_EQ(survivors, 0);
            EXPECT_EQ(c.life_left, 0u);
        } else {
            EXPECT_EQ(survivors, 1);
            EXPECT_EQ(c.parent, nullptr);
            EXPECT_EQ(c.x, 103.0f);
            EXPECT_EQ(c.y, 54.0f);
        }
    }
}

TEST(ParticleStep, TheRectangleClipTakesItsLeftEdgeAndLeavesItsRight) {
    struct Case {
        float x;
        bool inside;
    };
    // The clip rectangle [-100, 100) x [-100, 100) at a scale of 2: x 2 truncates toward 0, then 100 is outside
    // and -100 inside.
    const Case cases[] = {{-50.0f, true}, {49.9f, true}, {50.0f, false}, {-50.6f, false}};
    for (const Case& c : cases) {
        testing::ParticleSetFixture fixture;
        fixture.owner_template.start_scale_2d = 2.0f;
        fixture.context.rectangle_clip = true;
        CDimension& set = fixture.Set();
        const int slot = Flying(fixture, 0.0f, 0.0f);
        set.main[static_cast<size_t>(slot)].x = c.x;
        Update(set, 10, 0.01f);
        EXPECT_EQ(set.main[static_cast<size_t>(slot)].life_left, c.inside ? 1990u : 1u) << c.x;
    }
}

TEST(ParticleStep, AligningToAMoveFacesItOrTakesItAsTheRotationAxis) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int slot = Flying(fixture, 0.0f, 0.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.angle = 33.0f;
    set.AlignParticle(slot, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(p.angle, 33.0f);
    // In the plane y points down: a move along -y faces 90 - 90 = 0 degrees.
    set.AlignParticle(slot, {0.0f, -5.0f, 0.0f});
    EXPECT_NEAR(p.angle, 0.0f, 0.5f);
    set.AlignParticle(slot, {-5.0f, 0.0f, 0.0f});
    EXPECT_NEAR(p.angle, 90.0f, 1e-4);
    fixture.owner_template.drawn_in_3d = true;
    set.AlignParticle(slot, {0.0f, 5.0f, 0.0f});
    EXPECT_NEAR(p.angle, 0.0f, 0.5f);
}

}  // namespace
}  // namespace Quenvaro
