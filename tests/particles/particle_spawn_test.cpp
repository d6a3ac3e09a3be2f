/*
 * Checks how a particle born from an event on another particle gets its place, angle, heading and
 * inherited values, and when its birth is refused. A live parent sits in set 0, and a birth in set
 * 1 is asked for with an action that names type 1, the child's place and optional directions. The
 * call answers the newborn's slot or -1, and that slot indexes the set's main array and its
 * optional arrays. The tables, limits, zone and emitter frame are shared state that a birth reads,
 * so each test changes them on its own fixture before it spawns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/attachments.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

// Radians in one degree. Emitter angles are given in degrees and a particle's headings are held in
// radians, so expected headings are multiplied by this.
constexpr double kDegree = kPi / 180.0;

// A fixture whose set 0 holds one live parent particle and whose births are placed without draws.
struct SpawnFixture : testing::ParticleSetFixture {
    // Two types are the least Spawn can work with, since the parent lives in set 0 and the
    // children go to set 1.
    explicit SpawnFixture(int types = 2) : ParticleSetFixture(types) {
        // Both ends of each range are equal, so a draw can give only one value and the tests can
        // compare with exact numbers.
        compi_system.start_angle = {20.0f, 20.0f};
        compi_system.direction = {30.0f, 30.0f};
        sets.particle_limit = 100;
        parent = Set(0).AddNewParticle();
        // Differs from the placement angle of 20, and x differs from the event's 1, so a child
        // that wrongly copied its parent would show it.
        Parent().angle = 40.0f;
        Parent().x = 5.0f;
        for (int i = 0; i < types; ++i) {
            CDimension& set = Set(i);
            // With no curves of their own, the children take inherited values straight from the
            // parent's value and the factor. A test that needs a curve sets its table back after
            // construction.
            set.velocity_table = nullptr;
            set.weight_table = nullptr;
            set.spin_table = nullptr;
            set.angular_velocity_table = nullptr;
            set.motion_randomness_table = nullptr;
            set.visibility_table = nullptr;
        }
    }

    // Looks the parent up by slot at each call, because main is a vector and a reference into it
    // would dangle once set 0 grows.
    PARTICLE_MAIN& Parent() { return Set(0).main[static_cast<size_t>(parent)]; }
    // Asks for one child in set 1 at the fixed place (1, 2, 3) and answers its slot, or -1 when
    // the birth is refused. The directions may stay null as long as the action's mode does not
    // need them.
    int Spawn(const ACTION_EMITTER& action, const KYREL_POSITION* direction = nullptr,
              const KYREL_POSITION* reverse = nullptr) {
        const KYREL_POSITION at{1.0f, 2.0f, 3.0f};
        return Set(1).CreateParticleEvent(&Set(0), parent, &at, &action, direction, reverse);
    }
    PARTICLE_MAIN& Child(int slot) { return Set(1).main[static_cast<size_t>(slot)]; }

    int parent = -1;
};

TEST(Spawn, AChildIsBornWhereTheEventHappenedAndJoinsTheNextAliveList) {
    SpawnFixture fixture;
    RENDER_LOCKER walking;
    walking.particle_index = 5;
    // Registers a walk in progress before the spawn. The index 5 is only a mark: a birth that used
    // the host's locker for itself would move it.
    fixture.sets.frame.active_locker = &walking;
    ACTION_EMITTER action;
    action.particle_type = 1;
    const int slot = fixture.Spawn(action);
    // A refused birth answers -1, which as a size_t would index far outside main, so the slot is
    // checked before Child is called.
    ASSERT_GE(slot, 0);
    const PARTICLE_MAIN& child = fixture.Child(slot);
    // The host's walk goes on where it was; a template without created copies holds the newborn still.
    EXPECT_EQ(walking.particle_index, 5);
    EXPECT_EQ(walking.particle, nullptr);
    EXPECT_NE(child.flags & kCopiesOffHold, 0u);
    EXPECT_EQ(child.x, 1.0f);
    EXPECT_EQ(child.y, 2.0f);
    EXPECT_EQ(child.z, 3.0f);
    EXPECT_GT(child.life_left, 0u);
    EXPECT_FLOAT_EQ(child.angle, 20.0f);  // placement's start angle
    EXPECT_EQ(fixture.Set(1).alive_count, 1);
    // The parent and the child: the live count spans the whole emitter, while alive_count belongs
    // to one set.
    EXPECT_EQ(fixture.sets.live_count, 2);
    // The newborn is counted at once but waits in the next list, so a walk over the current alive
    // list does not meet it before the lists are exchanged.
    ASSERT_EQ(fixture.Set(1).next_alive.count, 1);
    EXPECT_EQ(fixture.Set(1).next_alive.entries[0], static_cast<uint32_t>(slot));
    // The record the host may be walking is left as it was.
    EXPECT_EQ(fixture.iteration.x, 0.0f);
    EXPECT_EQ(fixture.sets.frame.iteration, &fixture.iteration);
}

TEST(Spawn, TheLimitsRefuseOnlyALimitedSpawn) {
    // The emitter's limit is compared with the live particles of all sets, where the parent
    // already counts as one; the type's limit looks at set 1 alone. With limits 2 and 0, one live
    // particle leaves room for one more, and the 0 does not restrict the type.
    struct Case {
        int emitter_limit;
        int type_limit;
        bool limited;
        bool born;
    } const cases[] = {
        {1, 0, true, false},  // the emitter is full with the parent
        {1, 0, false, true},  // an unlimited spawn ignores it
        {2, 0, true, true},
        {100, 1, true, true},  // the type holds none yet
        {100, 1, false, true},
        {100, std::numeric_limits<int>::max(), true, true},  // a file's largest type limit holds no room back
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so that each starts with the parent as its one live
        // particle.
        SpawnFixture fixture;
        fixture.sets.particle_limit = c.emitter_limit;
        fixture.Set(1).type_limit = c.type_limit;
        ACTION_EMITTER action;
        action.particle_type = 1;
        action.limited = c.limited;
        EXPECT_EQ(fixture.Spawn(action) >= 0, c.born) << c.emitter_limit << " " << c.type_limit;
        EXPECT_EQ(fixture.Set(1).alive_count, c.born ? 1 : 0);
        // A birth refused by a limit has not taken a slot at all, unlike one refused by its zone,
        // which leaves a used slot on the deleted list.
        EXPECT_EQ(fixture.Set(1).GetUsedCount(), c.born ? 1 : 0);
    }
    // The type's own limit: a second limited child of a type limited to 1 is refused.
    SpawnFixture fixture;
    fixture.Set(1).type_limit = 1;
    ACTION_EMITTER action;
    action.particle_type = 1;
    // The action's limited flag keeps its default here, so the refusal that follows also pins down
    // that spawns are limited unless told otherwise.
    ASSERT_GE(fixture.Spawn(action), 0);
    EXPECT_EQ(fixture.Spawn(action), -1);
    EXPECT_EQ(fixture.Set(1).alive_count, 1);
}

TEST(Spawn, ARefusedPlacementGivesTheSlotBack) {
    SpawnFixture fixture;
    // This zone turns down the placement, which comes after the slot has been handed out, so the
    // birth has to be undone.
    fixture.context.current_zone = &fixture.context.birth_never;
    ACTION_EMITTER action;
    action.particle_type = 1;
    // Repeated so that a leak adds up: a slot lost at each refusal would leave 50 used instead of
    // 1.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(fixture.Spawn(action), -1);
    }
    CDimension& target = fixture.Set(1);
    EXPECT_EQ(target.alive_count, 0);
    EXPECT_EQ(fixture.sets.live_count, 1);
    EXPECT_EQ(target.next_alive.count, 0);
    // One slot, handed out and given back each time: the arrays do not grow behind a refusing zone.
    EXPECT_EQ(target.GetUsedCount(), 1);
    EXPECT_EQ(target.deleted.count, 1);
    fixture.context.current_zone = &fixture.context.birth_always;
    // Slot 0 again: the birth takes the slot from the deleted list and does not open slot 1.
    EXPECT_EQ(fixture.Spawn(action), 0);
}

TEST(Spawn, AnInheritedAngleOutlastsPlacement) {
    SpawnFixture fixture;
    ACTION_EMITTER action;
    action.particle_type = 1;
    // For an angle the number is added in degrees, not multiplied: 40 + 30 = 70. Placement writes
    // 20 into the same field, so inheritance has to come after it.
    action.heritable = {{HERITABLE_DATA::kAngle, 30.0f}};
    const int slot = fixture.Spawn(action);
    ASSERT_GE(slot, 0);
    EXPECT_FLOAT_EQ(fixture.Child(slot).angle, 70.0f);
}

TEST(Spawn, InheritedPropertiesFollowTheParentsCurves) {
    SpawnFixture fixture;
    CDimension& parents = fixture.Set(0);
    CDimension& children = fixture.Set(1);
    // The reference stays good across the spawn because the child goes into set 1 and set 0 does
    // not grow. It hides nothing of fixture.parent, which is still the slot number used below.
    PARTICLE_MAIN& parent = fixture.Parent();
    parent.size = 8.0f;
    parent.size_factor = 0.5f;
    parent.speed = 3.0f;
    // The optional arrays are empty until created, so each is made before the parent's slot in it
    // is written.
    parents.CreateSpinArray();
    parents.spin[static_cast<size_t>(fixture.parent)] = 6.0f;
    parents.CreateAngularVelocityArray();
    parents.angular_velocity[static_cast<size_t>(fixture.parent)] = {15.0f, 4.0f};
    parents.CreateMotionRandArray();
    parents.motion_rand[static_cast<size_t>(fixture.parent)] = {1.0f, 2.0f, 3.0f, 4.0f};
    parents.visibility = {};  // a parent without one counts as fully visible
    // Neither side has weights, so the spawn must both make the child's array and cope with a
    // parent that has no value to read.
    ASSERT_TRUE(parents.weight.empty());
    ASSERT_TRUE(children.weight.empty());

    ACTION_EMITTER action;
    action.particle_type = 1;
    action.heritable = {{HERITABLE_DATA::kSize, 0.5f},
                        {HERITABLE_DATA::kVelocity, 2.0f},
                        {HERITABLE_DATA::kWeight, 2.0f},
                        {HERITABLE_DATA::kSpin, 0.5f},
                        {HERITABLE_DATA::kAngularVelocity, 0.5f},
                        {HERITABLE_DATA::kMotionRand, 2.0f},
                        {HERITABLE_DATA::kVisibility, 0.25f}};
    const int slot = fixture.Spawn(action);
    ASSERT_GE(slot, 0);
    const size_t i = static_cast<size_t>(slot);
    const PARTICLE_MAIN& child = fixture.Child(slot);
    // Size is 8 * 0.5 = 4, and by the same rule speed is 3 * 2 = 6 and spin 6 * 0.5 = 3.
    EXPECT_EQ(child.size, 4.0f);
    EXPECT_EQ(child.size_factor, 0.5f);
    EXPECT_EQ(child.speed, 6.0f);
    // The missing arrays are made; a parent without one counts as 0, or as full visibility.
    ASSERT_FALSE(children.weight.empty());
    EXPECT_EQ(children.weight[i], 0.0f);
    ASSERT_FALSE(children.spin.empty());
    EXPECT_EQ(children.spin[i], 3.0f);
    ASSERT_FALSE(children.angular_velocity.empty());
    EXPECT_EQ(children.angular_velocity[i].speed, 2.0f);
    // The swing's amplitudes carry over; it starts its swing afresh.
    ASSERT_FALSE(children.motion_rand.empty());
    const PARTICLE_MOTION_RAND& swing = children.motion_rand[i];
    EXPECT_EQ(swing.deflection, 0.0f);
    // Of the parent's {1, 2, 3, 4} the two amplitudes are doubled to 4 and 6, while the deflection
    // 1 and the timer 4 are dropped for 0.
    EXPECT_EQ(swing.amplitude, 4.0f);
    EXPECT_EQ(swing.base_amplitude, 6.0f);
    EXPECT_EQ(swing.timer, 0.0f);
    ASSERT_FALSE(children.visibility.empty());
    // Full visibility is 100, so a quarter of it is 25.
    EXPECT_EQ(children.visibility[i], 25.0f);
}

TEST(Spawn, InheritingIntoAnArrayThatExistsLeavesTheOtherParticlesAlone) {
    SpawnFixture fixture;
    CDimension& children = fixture.Set(1);
    // Added directly to the set, without an event, so that slot is already taken when the child is
    // born.
    const int older = children.AddNewParticle();
    children.CreateSpinArray();
    children.CreateVisibleArray();
    children.spin[static_cast<size_t>(older)] = 9.0f;
    children.visibility[static_cast<size_t>(older)] = 70.0f;
    fixture.Set(0).CreateSpinArray();
    fixture.Set(0).spin[static_cast<size_t>(fixture.parent)] = 6.0f;
    fixture.Set(0).CreateVisibleArray();
    fixture.Set(0).visibility[static_cast<size_t>(fixture.parent)] = 80.0f;
    ACTION_EMITTER action;
    action.particle_type = 1;
    action.heritable = {{HERITABLE_DATA::kSpin, 0.5f}, {HERITABLE_DATA::kVisibility, 0.5f}};
    const int slot = fixture.Spawn(action);
    ASSERT_GE(slot, 0);
    ASSERT_NE(slot, older);
    EXPECT_EQ(children.spin[static_cast<size_t>(slot)], 3.0f);
    EXPECT_EQ(children.visibility[static_cast<size_t>(slot)], 40.0f);
    // Filling a whole array for the newborn's sake would lose the 9 and the 70; inheritance may
    // write only the new slot: 6 * 0.5 = 3 and 80 * 0.5 = 40.
    EXPECT_EQ(children.spin[static_cast<size_t>(older)], 9.0f);
    EXPECT_EQ(children.visibility[static_cast<size_t>(older)], 70.0f);
}

TEST(Spawn, AChildWhoseOwnCurveStartsAtZeroKeepsItsOwnValue) {
    // The uncompiled tables of the fixture's type read 0 everywhere: no factor could carry the parent's value.
    SpawnFixture fixture;
    CDimension& children = fixture.Set(1);
    children.velocity_table = &fixture.Type(1).over_life_tables[0];
    // The set keeps just a pointer to this table, so it has to outlive the spawn.
    const CCompilatorArrayVisible zero_visibility;
    children.visibility_table = &zero_visibility;
    ASSERT_EQ(children.velocity_table->GetYFromArray(0), 0.0f);
    ASSERT_EQ(children.visibility_table->GetYFromArray(0), 0.0f);
    fixture.Parent().speed = 3.0f;
    ACTION_EMITTER action;
    action.particle_type = 1;
    action.heritable = {{HERITABLE_DATA::kVelocity, 2.0f}, {HERITABLE_DATA::kVisibility, 0.5f}};
    const int slot = fixture.Spawn(action);
    ASSERT_GE(slot, 0);
    // Inheritance would ask for 3 * 2 = 6, but over a curve of 0 that needs a division by 0, so
    // the child keeps its own speed.
    EXPECT_EQ(fixture.Child(slot).speed, 1.0f);  // the fixture's drawn velocity
    ASSERT_FALSE(children.visibility.empty());
    const float visibility = children.visibility[static_cast<size_t>(slot)];
    EXPECT_TRUE(std::isfinite(visibility));
    EXPECT_NE(visibility, 50.0f);  // what the parent's full visibility would give over a curve of 1
}

// Pointing right, (1, 0, 0) gives the polar angle of (-1, 0), which is pi; less a quarter turn
// that is pi / 2, and an emitter angle of 90 takes it to 0. The random rows expect 120, the
// fixture's 30 plus a quarter turn.
TEST(Spawn, TheStartDirectionFollowsTheMode) {
    const KYREL_POSITION right{1.0f, 0.0f, 0.0f};
    const KYREL_POSITION left{-1.0f, 0.0f, 0.0f};
    struct Case {
        int mode;
        float emitter_angle;
        double heading;
    } const cases[] = {
        // In the plane: polar angle of (-x, y) less a quarter turn and the emitter's angle.
        {ACTION_EMITTER::kDirectionGiven, 0.0f, kPi / 2},
        {ACTION_EMITTER::kDirectionReverse, 0.0f, -kPi / 2},
        {ACTION_EMITTER::kDirectionGiven, 90.0f, 0.0},
        // A random start draws in the emitter's direction range, measured from up; so does a mode the
        // library does not know.
        {ACTION_EMITTER::kDirectionRandom, 0.0f, 120.0 * kDegree},
        {7, 0.0f, 120.0 * kDegree},
        {-1, 0.0f, 120.0 * kDegree},
    };
    for (const Case& c : cases) {
        SpawnFixture fixture;
        fixture.context.emitter_angle = c.emitter_angle;
        ACTION_EMITTER action;
        action.particle_type = 1;
        action.direction_mode = c.mode;
        // Both directions are passed in every row, so the mode alone decides which of them, if
        // any, is used.
        const int slot = fixture.Spawn(action, &right, &left);
        ASSERT_GE(slot, 0);
        EXPECT_NEAR(fixture.Child(slot).direction1, c.heading, 1e-5) << c.mode << " " << c.emitter_angle;
    }
}

TEST(Spawn, AFlatChildOfATemplateDrawnIn3DLeavesAlongTheGivenDirection) {
    // Such a type moves by (sin h, -cos h), turned by minus the emitter's angle.
    const KYREL_POSITION down_right{0.6f, -0.8f, 0.0f};
    const KYREL_POSITION up_left{-0.6f, 0.8f, 0.0f};
    struct Case {
        int mode;
        float emitter_angle;
    } const cases[] = {
        {ACTION_EMITTER::kDirectionGiven, 0.0f},    {ACTION_EMITTER::kDirectionGiven, 90.0f},
        {ACTION_EMITTER::kDirectionGiven, -30.0f},  {ACTION_EMITTER::kDirectionReverse, 0.0f},
        {ACTION_EMITTER::kDirectionReverse, 45.0f},
    };
    for (const Case& c : cases) {
        SpawnFixture fixture;
        fixture.owner_template.drawn_in_3d = true;
        fixture.context.emitter_angle = c.emitter_angle;
        ACTION_EMITTER action;
        action.particle_type = 1;
        action.direction_mode = c.mode;
        const int slot = fixture.Spawn(action, &up_left, &down_right);
        ASSERT_GE(slot, 0);
        // The heading is turned back into a movement and compared as a vector, so headings a full
        // turn apart count as equal. For up_left at emitter angle 90, a is -90 degrees, and the
        // heading must give x = -0.8 and y = -0.6, which the turn brings to (-0.6, 0.8).
        const double h = fixture.Child(slot).direction1;
        const double a = -c.emitter_angle * kDegree;
        const double x = std::sin(h);
        const double y = -std::cos(h);
        const KYREL_POSITION& expected = c.mode == ACTION_EMITTER::kDirectionGiven ? up_left : down_right;
        EXPECT_NEAR(x * std::cos(a) - y * std::sin(a), expected.x, 1e-5) << c.mode << " " << c.emitter_angle;
        EXPECT_NEAR(x * std::sin(a) + y * std::cos(a), expected.y, 1e-5) << c.mode << " " << c.emitter_angle;
    }
}

TEST(Spawn, A3DChildTakesBothAnglesOfTheGivenDirection) {
    SpawnFixture fixture;
    fixture.Type(1).flags.shape_3d = true;
    // Equal ends again fix the draw: 0.5 quarter turns is pi / 4.
    fixture.owner_template.elevation_range = {0.5f, 0.5f};
    ACTION_EMITTER action;
    action.particle_type = 1;
    action.direction_mode = ACTION_EMITTER::kDirectionGiven;
    // Up and to the right: heading a quarter turn, elevation an eighth.
    const KYREL_POSITION up_right{1.0f, 1.0f, 0.0f};
    int slot = fixture.Spawn(action, &up_right);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(fixture.Child(slot).direction1, kPi / 2, 1e-5);
    EXPECT_NEAR(fixture.Child(slot).direction2, kPi / 4, 1e-5);

    // A random 3D start draws its elevation from the template's range, in quarter turns.
    action.direction_mode = ACTION_EMITTER::kDirectionRandom;
    slot = fixture.Spawn(action);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(fixture.Child(slot).direction2, kPi / 4, 1e-5);
}

TEST(Spawn, AChildStaysWhereTheEventHappenedUnderATurnedEmitter) {
    // Placement turns a birth place with the emitter; the event's place is turned already.
    SpawnFixture flat;
    flat.context.emitter_angle = 90.0f;
    ACTION_EMITTER action;
    action.particle_type = 1;
    const KYREL_POSITION at{3.0f, -10.0f, 0.0f};
    int slot = flat.Set(1).CreateParticleEvent(&flat.Set(0), flat.parent, &at, &action, nullptr, nullptr);
    ASSERT_GE(slot, 0);
    // The tolerance is wide but still tells the cases apart: a second quarter turn would put the
    // child at (10, 3) or (-10, -3).
    EXPECT_NEAR(flat.Child(slot).x, 3.0f, 0.05f);
    EXPECT_NEAR(flat.Child(slot).y, -10.0f, 0.05f);

    SpawnFixture deep;
    deep.Type(1).flags.shape_3d = true;
    const float half = std::sqrt(0.5f);
    // A quarter turn about z as a quaternion with w last: the sine and cosine of half the angle,
    // 45 degrees, are both the root of a half.
    deep.context.emitter_direction = {0.0f, 0.0f, half, half};
    slot = deep.Set(1).CreateParticleEvent(&deep.Set(0), deep.parent, &at, &action, nullptr, nullptr);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(deep.Child(slot).x, 3.0f, 1e-5f);
    EXPECT_NEAR(deep.Child(slot).y, -10.0f, 1e-5f);
    EXPECT_NEAR(deep.Child(slot).z, 0.0f, 1e-5f);
}

TEST(Spawn, AChildOfAWorldPlacedParentStartsInTheEmittersFrame) {
    SpawnFixture fixture;
    // The mark is a bit inside total_life, so it is added with an or, which keeps the life stored
    // beside it.
    fixture.Parent().total_life |= kLifeWorldPlaced;
    fixture.sets.frame.position = {10.0f, 20.0f, 0.0f};
    fixture.sets.frame.scale = 2.0f;
    ACTION_EMITTER action;
    action.particle_type = 1;
    const KYREL_POSITION world{14.0f, 30.0f, 6.0f};
    const int slot =
        fixture.Set(1).CreateParticleEvent(&fixture.Set(0), fixture.parent, &world, &action, nullptr, nullptr);
    ASSERT_GE(slot, 0);
    // The emitter's position is taken off before dividing by its scale: (14 - 10) / 2 = 2, (30 -
    // 20) / 2 = 5 and (6 - 0) / 2 = 3.
    EXPECT_EQ(fixture.Child(slot).x, 2.0f);
    EXPECT_EQ(fixture.Child(slot).y, 5.0f);
    EXPECT_EQ(fixture.Child(slot).z, 3.0f);
}

}  // namespace
}  // namespace Quenvaro
