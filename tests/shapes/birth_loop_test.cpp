#include "shapes/birth_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/fake_birth_sink.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {
namespace {

using testing::FakeBirthSink;

constexpr double kDegree = 3.141592653589793 / 180.0;
/// The fast sine and cosine are good to about 0.0011; positions scale that by the radius.
constexpr float kTrig = 0.0012f;

/// The angle of a circle position in degrees, 0 to 360: the circle places the birth angle a at (r cos a, -r sin a).
double CircleAngle(const KYREL_PARTICLE2& p) {
    double degrees = std::atan2(-p.y, p.x) / kDegree;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

/// The difference of two angles in degrees, brought into [-180, 180).
double AngleGap(double a, double b) {
    return std::remainder(a - b, 360.0);
}

double Degrees(float radians) {
    return radians / kDegree;
}

std::vector<std::string> Calls(std::initializer_list<std::string> calls) {
    return calls;
}

TEST(BirthLoop, EvenStepsGoRoundTheShapeAndContinueFromCallToCall) {
    CEmiterTypeCircleLib circle(nullptr);
    circle.SetOutside(true);
    FakeBirthSink set;
    set.params.size_a = 10.0f;
    set.params.size_b = 10.0f;
    set.params.angle_step_count = 4;

    // The counter is raised before it is used, so the first step is the second position.
    ASSERT_EQ(circle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 4);
    const double expected_angles[] = {90.0, 180.0, 270.0, 0.0};
    ASSERT_EQ(set.newborns.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const BIRTH_RECORD& record = set.newborns[i].record;
        EXPECT_NEAR(record.position.x, 10.0 * std::cos(expected_angles[i] * kDegree), 10 * kTrig);
        EXPECT_NEAR(record.position.y, -10.0 * std::sin(expected_angles[i] * kDegree), 10 * kTrig);
        // Outward: a quarter turn on from the position angle.
        EXPECT_NEAR(Degrees(record.direction), expected_angles[i] + 90.0, 1e-4);
        EXPECT_EQ(record.elevation, 0.0f);
    }
    EXPECT_EQ(set.counters.angle, 4u);
    EXPECT_EQ(std::vector<std::string>(set.calls.begin(), set.calls.begin() + 5),
              Calls({"add 0", "record 0", "align 0", "alive 0", "copy 0"}));

    set.newborns.clear();
    ASSERT_EQ(circle.CreateParticles(set, 2, 0.0f, 0, 0.0f), 8);
    EXPECT_NEAR(CircleAngle(set.newborns[0].record.position), 90.0, 0.1);
    EXPECT_EQ(set.counters.angle, 12u);
}

TEST(BirthLoop, TheDirectionFollowsTheInsideAndOutsideSwitches) {
    struct Case {
        const char* what;
        bool inside;
        bool outside;
        int angle_steps;
        int count;
        /// The direction minus the position angle, per newborn, in degrees.
        std::vector<double> turns;
    };
    const Case cases[] = {
        {"outward, steps", false, true, 4, 1, {90, 90, 90, 90}},
        {"inward, random angles", true, false, 0, 4, {270, 270, 270, 270}},
        // Both ways: 2N positions a cycle, inward where the step number is even.
        {"both ways, two steps", true, true, 2, 1, {90, 270, 90, 270}},
        {"inward, steps", true, false, 2, 2, {270, 270, 270, 270}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEmiterTypeCircleLib circle(nullptr);
        circle.SetInside(test.inside);
        circle.SetOutside(test.outside);
        FakeBirthSink set;
        set.params.angle_step_count = test.angle_steps;
        SetRndIndex(5);
        ASSERT_EQ(circle.CreateParticles(set, test.count, 0.0f, 0, 0.0f), 4);
        for (size_t i = 0; i < 4; ++i) {
            const BIRTH_RECORD& record = set.newborns[i].record;
            EXPECT_NEAR(AngleGap(Degrees(record.direction), CircleAngle(record.position) + test.turns[i]), 0.0, 0.2)
                << i;
        }
    }
}

TEST(BirthLoop, DrawsHappenInTheirOrder) {
    // Neither way, random angles and elevations, undirected, in 3-D: per particle the angle, the direction,
    // the direction's and the position's elevation, the undirected angle and elevation, then the placement's
    // spread and radius.
    CEmiterTypeCircleLib circle(nullptr);
    FakeBirthSink set;
    set.params.birth_shape_3d = true;
    set.params.directed = false;
    set.params.direction_min = 10.0f;
    set.params.direction_max = 50.0f;
    set.params.elevation_min = -0.5f;
    set.params.elevation_max = 0.75f;
    set.params.size_a = 3.0f;
    set.params.size_b = 8.0f;
    SetRndIndex(77);
    ASSERT_EQ(circle.CreateParticles(set, 3, 0.0f, 0, 0.0f), 3);

    SetRndIndex(77);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GetRndFloat(10.0f, 50.0f);
        const float direction = GetRndFloat(10.0f, 50.0f);
        const float direction_elevation = GetRndFloat(-0.5f, 0.75f);
        GetRndFloat(-0.5f, 0.75f);
        GetRndFloat(0.0f, 6.2831855f);
        GetRndFloat(-6.2831855f, 6.2831855f);
        // A spread count of 3 moves the inner radius out by a random share of the outer one.
        const float share = GetRndFloat(0.0f, 3.0f);
        const float spread = static_cast<float>(8.0 * share / 3.0);
        const float radius = GetRndFloat(8.0f - spread > 3.0f ? 8.0f - spread : 3.0f, 8.0f);
        const BIRTH_RECORD& record = set.newborns[i].record;
        EXPECT_FLOAT_EQ(Degrees(record.direction), direction + 90.0f);
        EXPECT_FLOAT_EQ(record.elevation, static_cast<float>(direction_elevation * 1.5707963267948966));
        const KYREL_PARTICLE2& p = record.position;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), radius, 2 * radius * kTrig);
    }

    // Outward in 2-D: the birth angle, then the undirected angle and an elevation all the same, then the
    // placement; the direction follows the birth angle and the position the undirected one.
    circle.SetOutside(true);
    FakeBirthSink flat;
    flat.params.directed = false;
    flat.params.size_a = 8.0f;
    flat.params.size_b = 8.0f;
    SetRndIndex(78);
    ASSERT_EQ(circle.CreateParticles(flat, 3, 0.0f, 0, 0.0f), 3);
    SetRndIndex(78);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float angle = GetRndFloat(0.0f, 360.0f);
        const float own_angle = GetRndFloat(0.0f, 6.2831855f);
        GetRndFloat(-6.2831855f, 6.2831855f);
        GetRndFloat(0.0f, 3.0f);
        GetRndFloat(8.0f, 8.0f);
        const BIRTH_RECORD& record = flat.newborns[i].record;
        EXPECT_FLOAT_EQ(Degrees(record.direction), angle + 90.0f);
        EXPECT_NEAR(AngleGap(CircleAngle(record.position), own_angle / kDegree), 0.0, 0.2);
        EXPECT_EQ(record.elevation, 0.0f);
    }
}

TEST(BirthLoop, TheLimitCutsTheCallAndRefusedParticlesStillCount) {
    CEmiterTypeCircleLib circle(nullptr);
    {
        FakeBirthSink full;
        full.params.particle_limit = 10;
        full.emitter_count = 10;
        EXPECT_EQ(circle.CreateParticles(full, 3, 0.0f, 0, 0.0f), 0);
        EXPECT_TRUE(full.calls.empty());
    }
    {
        // 0 + 2 and 2 + 2 fit, then only one more: the call makes 5 of 6.
        FakeBirthSink set;
        set.SetParents(3);
        set.params.particle_limit = 5;
        EXPECT_EQ(circle.CreateParticles(set, 2, 0.0f, 0, 0.0f), 5);
        EXPECT_EQ(set.newborns.size(), 5u);
        EXPECT_EQ(set.newborns.back().record.parent, 102u);
    }
    {
        // A refused particle is handed back and takes nothing more; the next birth gets its slot again.
        FakeBirthSink set;
        set.refuse = [](int birth) { return birth == 1; };
        EXPECT_EQ(circle.CreateParticles(set, 3, 0.0f, 40, 0.5f), 3);
        EXPECT_EQ(set.calls, Calls({"add 0", "record 0", "align 0", "update 0", "copy 0", "add 1", "record 1",
                                    "align 1", "refuse 1", "add 1", "record 1", "align 1", "update 1", "copy 1"}));
        EXPECT_EQ(set.newborns[0].advance, 40u);
        EXPECT_EQ(set.newborns[0].step_factor, 0.5f);
        EXPECT_FALSE(set.newborns[0].listed);
        EXPECT_EQ(set.emitter_count, 2);
    }
}

TEST(BirthLoop, ChildrenAreBornOnTheirParents) {
    CEmiterTypeCircleLib circle(nullptr);
    circle.SetOutside(true);
    for (const bool attach : {false, true}) {
        SCOPED_TRACE(attach);
        FakeBirthSink set;
        set.SetParents(3);
        set.parents[1].detached = true;
        set.parents[2].y = 5.0f;
        set.params.parent_direction = true;
        set.params.attach_to_parent = attach;
        set.params.drawn_in_3d = true;
        set.params.size_a = 1.0f;
        set.params.size_b = 1.0f;
        set.params.angle_step_count = 4;

        // A world-placed parent gives birth to nothing and is not counted.
        ASSERT_EQ(circle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 8);
        EXPECT_EQ(set.calls.front(), "direction 100");
        EXPECT_EQ(set.calls[4 * 5 + 1], "direction 102");
        for (size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const FakeBirthSink::Newborn& newborn = set.newborns[i];
            const BIRTH_PARENT& parent = set.parents[i < 4 ? 0 : 2];
            EXPECT_EQ(newborn.record.parent, parent.index);
            EXPECT_EQ(newborn.record.attached, attach);
            EXPECT_TRUE(newborn.record.note_parent);
            EXPECT_EQ(newborn.px, parent.x);
            EXPECT_EQ(newborn.py, parent.y);
            // Placed on the unit circle, turned over, then moved to the parent unless attached.
            const double angle = 90.0 * static_cast<double>((i + 1) % 4);
            const float shift_x = attach ? 0.0f : parent.x;
            const float shift_y = attach ? 0.0f : parent.y;
            EXPECT_NEAR(newborn.record.position.x, std::cos(angle * kDegree) + shift_x, kTrig);
            EXPECT_NEAR(newborn.record.position.y, std::sin(angle * kDegree) + shift_y, kTrig);
        }
    }
}

TEST(BirthLoop, ElevationStepsCountOnlyIn3D) {
    CEmiterTypeCircleLib circle(nullptr);
    circle.SetOutside(true);
    {
        FakeBirthSink flat;
        flat.params.angle_step_count = 4;
        flat.params.elevation_step_count = 3;
        EXPECT_EQ(circle.CreateParticles(flat, 1, 0.0f, 0, 0.0f), 4);
        EXPECT_EQ(flat.counters.elevation, 0u);
        for (const auto& newborn : flat.newborns) {
            EXPECT_EQ(newborn.record.elevation, 0.0f);
        }
    }
    {
        // One step: every particle at the lower bound, half a quarter turn below the equator of the sphere.
        FakeBirthSink set;
        set.params.birth_shape_3d = true;
        set.params.elevation_step_count = 1;
        set.params.elevation_min = 0.5f;
        set.params.elevation_max = 1.0f;
        set.params.size_a = 10.0f;
        set.params.size_b = 10.0f;
        EXPECT_EQ(circle.CreateParticles(set, 5, 0.0f, 0, 0.0f), 5);
        EXPECT_EQ(set.counters.elevation, 5u);
        for (const auto& newborn : set.newborns) {
            EXPECT_NEAR(newborn.record.position.y, -10.0 * std::sin(45.0 * kDegree), 10 * kTrig);
            EXPECT_FLOAT_EQ(newborn.record.elevation, static_cast<float>(0.5 * 1.5707963267948966));
        }
    }
    {
        // Four angle steps of two elevation steps each, over the range from the equator to the pole.
        FakeBirthSink set;
        set.params.birth_shape_3d = true;
        set.params.angle_step_count = 4;
        set.params.elevation_step_count = 2;
        set.params.elevation_min = 0.0f;
        set.params.elevation_max = 1.0f;
        EXPECT_EQ(circle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 8);
        // The elevation counter moves on when the angle steps come round.
        EXPECT_EQ(set.counters.elevation, 2u);
        int at_pole = 0;
        for (const auto& newborn : set.newborns) {
            at_pole += std::fabs(newborn.record.elevation - 1.5707964f) < 1e-6f ? 1 : 0;
        }
        EXPECT_EQ(at_pole, 4);
    }
}

TEST(BirthLoop, In3DInwardBirthsAlsoTurnTheirElevationOver) {
    // An elevation range of one value, so that only the sign of each direction's elevation can change; the
    // azimuth turns inward (half a turn) together with it.
    struct Case {
        const char* what;
        bool inside;
        bool outside;
        int angle_steps;
        int elevation_steps;
        /// Per newborn: the azimuth points inward, and the direction's elevation is turned down.
        std::vector<bool> inward;
        std::vector<bool> turned_down;
    };
    const std::vector<bool> none(4, false);
    const std::vector<bool> all(4, true);
    const Case cases[] = {
        {"inward, random", true, false, 0, 0, all, all},
        {"outward, random", false, true, 0, 0, none, none},
        // Both ways with even angle steps: every other step, by the angle counter.
        {"both ways, angle steps", true, true, 2, 0, {false, true, false, true}, {false, true, false, true}},
        // Both ways without any steps: nothing says which way, so all go out.
        {"both ways, random", true, true, 0, 0, none, none},
        // Both ways with elevation steps only: by the elevation counter, before and after its step.
        {"both ways, elevation steps", true, true, 0, 1, {true, false, true, false}, {true, false, true, false}},
        {"inward, elevation steps", true, false, 0, 1, all, all},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEmiterTypeCircleLib circle(nullptr);
        circle.SetInside(test.inside);
        circle.SetOutside(test.outside);
        FakeBirthSink set;
        set.params.birth_shape_3d = true;
        set.params.direction_min = 30.0f;
        set.params.direction_max = 30.0f;
        set.params.elevation_min = 0.5f;
        set.params.elevation_max = 0.5f;
        set.params.angle_step_count = test.angle_steps;
        set.params.elevation_step_count = test.elevation_steps;
        // Even steps are taken twice, once each way, when the shape gives birth both ways.
        const int ways = test.inside && test.outside ? 2 : 1;
        const int cycle = std::max(test.angle_steps * ways, 1) * std::max(test.elevation_steps * ways, 1);
        ASSERT_EQ(circle.CreateParticles(set, 4 / cycle, 0.0f, 0, 0.0f), 4);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const BIRTH_RECORD& record = set.newborns[i].record;
            const float up = static_cast<float>(0.5 * 1.5707963267948966);
            EXPECT_FLOAT_EQ(record.elevation, test.turned_down[i] ? -up : up);
            // Random angles sit at 30 degrees; two even steps over an empty range too.
            const double outward = 30.0 + 90.0;
            EXPECT_NEAR(AngleGap(Degrees(record.direction), test.inward[i] ? outward + 180.0 : outward), 0.0, 1e-3);
        }
    }
}

TEST(BirthLoop, UndirectedShapesDrawTheirOwnAngle) {
    CEmiterTypeCircleLib circle(nullptr);
    circle.SetOutside(true);
    FakeBirthSink set;
    set.params.directed = false;
    set.params.direction_min = 0.0f;
    set.params.direction_max = 10.0f;
    SetRndIndex(9);
    ASSERT_EQ(circle.CreateParticles(set, 400, 0.0f, 0, 0.0f), 400);
    int quadrants[4] = {};
    for (const auto& newborn : set.newborns) {
        ++quadrants[static_cast<int>(CircleAngle(newborn.record.position) / 90.0) % 4];
        // The direction still comes from the birth angle of the range.
        EXPECT_GE(Degrees(newborn.record.direction), 90.0 - 1e-4);
        EXPECT_LE(Degrees(newborn.record.direction), 100.0 + 1e-4);
    }
    for (const int quadrant : quadrants) {
        EXPECT_GT(quadrant, 60);
    }
}

TEST(BirthLoop, FileValuesThatOverflowOrMakeNoSense) {
    CEmiterTypeCircleLib circle(nullptr);
    circle.SetInside(true);
    circle.SetOutside(true);
    {
        // count x 2 x angle steps x 2 x elevation steps overflows 64 bits; the limit bounds the call.
        FakeBirthSink set;
        set.params.birth_shape_3d = true;
        set.params.angle_step_count = INT_MAX;
        set.params.elevation_step_count = INT_MAX;
        set.params.particle_limit = 50;
        EXPECT_EQ(circle.CreateParticles(set, INT_MAX, 0.0f, 0, 0.0f), 50);
        EXPECT_EQ(set.newborns.size(), 50u);
    }
    {
        FakeBirthSink set;
        EXPECT_EQ(circle.CreateParticles(set, -5, 0.0f, 0, 0.0f), 0);
        EXPECT_TRUE(set.newborns.empty());
    }
    {
        // Negative step counts are none: random angles, and the counters stay.
        FakeBirthSink set;
        set.params.birth_shape_3d = true;
        set.params.angle_step_count = -4;
        set.params.elevation_step_count = -2;
        EXPECT_EQ(circle.CreateParticles(set, 3, 0.0f, 0, 0.0f), 3);
        EXPECT_EQ(set.counters.angle, 0u);
        EXPECT_EQ(set.counters.elevation, 0u);
    }
    {
        // The counters wrap in a long-running effect.
        FakeBirthSink set;
        set.params.angle_step_count = 3;
        set.counters.angle = UINT32_MAX - 1;
        EXPECT_EQ(circle.CreateParticles(set, 2, 0.0f, 0, 0.0f), 12);
        EXPECT_EQ(set.counters.angle, 10u);
        for (const auto& newborn : set.newborns) {
            EXPECT_TRUE(std::isfinite(newborn.record.position.x) && std::isfinite(newborn.record.position.y));
        }
    }
}

}  // namespace
}  // namespace Quenvaro
