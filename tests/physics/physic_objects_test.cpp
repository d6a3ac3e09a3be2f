// Obstacles and winds as objects: reference counting, the animation an emitter drives, copies, and the
// descriptions made from an effect's obstacle and wind items.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "animation/timeline.h"
#include "animation/track.h"
#include "animation/track_kinds.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"
#include "physics/physic_base.h"
#include "physics/wind.h"

namespace Quenvaro {
namespace {

// Tests obstacles and winds through their common base with the emitter side replaced. The fixture
// swaps the global physics_hooks for lambdas that write into a HookLog; a test sets emitter times
// there and reads back which controls were added or deleted and which objects were handed over for
// destruction. Emitter time flows through SetTimelineEmitter into the object's timeline, while
// UpdatePhysicData takes the values of the first track. The description tests need no fixture:
// they fill plain records and compare them with directions and triangles worked out by hand.
constexpr float kTolerance = 1e-6f;
constexpr float kHalfRoot2 = 0.70710678f;  // the square root of a half, to the float

/// Emitters stand in as addresses only: the objects never look inside them.
struct FakeEmitters {
    // Three separate bytes give three distinct addresses, so Get takes 0 to 2. The pointers serve
    // as identities and map keys and must not be dereferenced.
    std::array<char, 3> storage{};
    CKyrelEmitter* Get(int i) { return reinterpret_cast<CKyrelEmitter*>(&storage[static_cast<size_t>(i)]); }
};

struct HookLog {
    // In milliseconds, while timelines count in seconds: a step from 1000.0 to 1250.0 moves a
    // timeline by 0.25.
    std::map<const CKyrelEmitter*, double> times;
    std::vector<std::pair<const CKyrelEmitter*, const CPhysicBase*>> added;
    std::vector<std::pair<const CKyrelEmitter*, const CPhysicBase*>> deleted;
    std::vector<const CPhysicBase*> destroyed;
    // The answer releases_physics gives for every emitter. With false, an object that loses its
    // last reference is not handed to a destroy hook, which is the reload case.
    bool releasing = true;
};

// The hook lambdas capture nothing and reach the running test's log through this pointer, without
// a null check. It is set only between SetUp and TearDown; objects local to a test body are
// destroyed before TearDown, so their destructors still run while it is valid.
HookLog* log_ = nullptr;

class PhysicObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the first hook is replaced, so that TearDown can put back the whole set and
        // no lambda of this fixture stays installed for another test.
        saved_ = physics_hooks;
        log_ = &log;
        physics_hooks.add_physic_control = [](CKyrelEmitter& e, CPhysicBase& o) { log_->added.emplace_back(&e, &o); };
        physics_hooks.delete_physic_control = [](CKyrelEmitter& e, CPhysicBase& o) {
            log_->deleted.emplace_back(&e, &o);
        };
        // The lookup inserts 0.0 for an emitter whose time was never set, so tests about
        // references can skip the clock.
        physics_hooks.emitter_time = [](CKyrelEmitter& e) { return log_->times[&e]; };
        physics_hooks.releases_physics = [](const CKyrelEmitter&) { return log_->releasing; };
        // Only records the address and frees nothing. The tests pass objects that live on the
        // stack, where a real delete would be an error.
        physics_hooks.destroy_obstacle = [](CKyrelObstacle& o) { log_->destroyed.push_back(&o); };
        physics_hooks.destroy_wind = [](CKyrelWind& w) { log_->destroyed.push_back(&w); };
    }
    void TearDown() override {
        physics_hooks = saved_;
        log_ = nullptr;
    }

    HookLog log;
    FakeEmitters emitters;

private:
    PhysicsHooks saved_;
};

/// An object that counts how often its animation gave it new values.
class CountingObject final : public CPhysicBase {
public:
    void UpdatePhysicData() override { ++updates; }
    int updates = 0;
};

// CreateTimelineData has to come first, because an object has no timeline data until then. The
// object owns the timeline, so the returned reference is good only as long as the object keeps it.
CTimeline& GiveTimeline(CPhysicBase& object, double length) {
    object.CreateTimelineData();
    object.GetTimelineData()->timeline = std::make_unique<CTimeline>();
    CTimeline& timeline = *object.GetTimelineData()->timeline;
    timeline.settings.length = length;
    return timeline;
}

// ---------------------------------------------------------------------------------------------------------------
// The animation

TEST_F(PhysicObjects, TheDrivingEmittersTimeMovesTheTimelineWhichStartsOverWithoutTheRemainder) {
    CountingObject object;
    CTimeline& timeline = GiveTimeline(object, 2.0);
    // Starts half a second before the end, so that the first full second overshoots the length by
    // 0.5 and a carried remainder would show.
    timeline.current_time = 1.5;
    CKyrelEmitter* emitter = emitters.Get(0);

    // The first drive only takes the emitter's time as the starting point.
    log.times[emitter] = 0.0;
    object.SetTimelineEmitter(emitter);
    EXPECT_EQ(timeline.current_time, 1.5);
    EXPECT_EQ(object.updates, 0);

    // (time, timeline time afterwards, updates so far): 1.5 + 1.0 reaches the length and starts over at 0.0,
    // not at 0.5; a clock that went back moves nothing but becomes the new starting point.
    const std::vector<std::tuple<double, double, int>> steps = {
        {1000.0, 0.0, 1}, {1250.0, 0.25, 2}, {1000.0, 0.25, 2}, {1500.0, 0.75, 3}, {1500.0, 0.75, 3}};
    // The fourth step proves that the clock's step back was taken over: 1500 - 1000 gives 0.5 and
    // the timeline reaches 0.75, whereas measured from 1250 it would reach only 0.5. The fifth
    // repeats the same time, and a step of zero brings no update.
    for (const auto& [ms, expected, updates] : steps) {
        log.times[emitter] = ms;
        object.SetTimelineEmitter(emitter);
        EXPECT_DOUBLE_EQ(timeline.current_time, expected) << "at " << ms << " ms";
        EXPECT_EQ(object.updates, updates) << "at " << ms << " ms";
    }
}

TEST_F(PhysicObjects, TheFirstEmitterOfTheListDrivesTheObject) {
    CountingObject object;
    // Long enough that no step here reaches the end, so the expected times are plain sums.
    CTimeline& timeline = GiveTimeline(object, 100.0);
    CKyrelEmitter* first = emitters.Get(0);
    CKyrelEmitter* second = emitters.Get(1);
    log.times[first] = 1000.0;
    log.times[second] = 5000.0;
    object.SetTimelineEmitter(first);
    // A second emitter joins the list without moving anything.
    object.SetTimelineEmitter(second);
    EXPECT_EQ(timeline.current_time, 0.0);
    ASSERT_EQ(object.GetTimelineData()->emitters.size(), 2u);

    log.times[first] = 3000.0;
    object.SetTimelineEmitter(first);
    EXPECT_DOUBLE_EQ(timeline.current_time, 2.0);
    // Index 0 is the first emitter, so it is still the one due and the call for the second below
    // comes out of turn.
    EXPECT_EQ(object.GetTimelineData()->next_stamp, 0u);
    // Driven by another emitter than the one whose turn it is, the object starts a list of that one alone.
    object.SetTimelineEmitter(second);
    ASSERT_EQ(object.GetTimelineData()->emitters.size(), 1u);
    EXPECT_EQ(object.GetTimelineData()->emitters[0].emitter, second);
    // The step is 5000 - 3000 = 2000 ms, counted from the time the first emitter gave last, which
    // takes the timeline from 2.0 to 4.0. Counted from the 5000 at which the second emitter
    // joined, it would have stayed at 2.0.
    EXPECT_DOUBLE_EQ(timeline.current_time, 4.0);
}

// Without CreateTimelineData the drive and the update return without reaching UpdatePhysicData.
// Counting does not depend on the animation: the reference is still taken, only no control is
// added for it.
TEST_F(PhysicObjects, AnObjectWithoutAnimationIsNeitherDrivenNorControlled) {
    CountingObject object;
    object.SetTimelineEmitter(emitters.Get(0));
    object.UpdatePhysics();
    object.IncReferences(emitters.Get(0));
    EXPECT_EQ(object.updates, 0);
    EXPECT_TRUE(log.added.empty());
    EXPECT_EQ(object.GetReferences(), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// References

TEST_F(PhysicObjects, AHostMadeObjectStaysAtNoReferencesAndItsCountNeverGoesBelowZero) {
    const KYREL_POSITION direction{1.0f, 0.0f, 0.0f};
    CKyrelWind wind(&direction, 2.0f);
    CKyrelEmitter* emitter = emitters.Get(0);
    wind.IncReferences(emitter);
    wind.IncReferences(emitter);
    EXPECT_EQ(wind.GetReferences(), 2);
    // Three releases against two references: the last one finds the count at zero and must leave
    // it there. DecReferences answers false even on reaching zero, as destroy_when_unreferenced is
    // not set on this wind.
    for (int expected : {1, 0, 0}) {
        EXPECT_FALSE(wind.DecReferences(emitter));
        EXPECT_EQ(wind.GetReferences(), expected);
    }
    EXPECT_TRUE(log.destroyed.empty());
    // Every release stops the emitter's control; none was taken, as the wind follows no animation.
    EXPECT_TRUE(log.added.empty());
    EXPECT_EQ(log.deleted.size(), 3u);
}

TEST_F(PhysicObjects, AnObjectMadeFromEventsGoesWithItsLastReferenceUnlessTheEmitterReloads) {
    for (const bool releasing : {true, false}) {
        // Only this list is cleared between the rounds. The list of added controls keeps growing,
        // which is why the checks below look at its last entry.
        log.destroyed.clear();
        log.releasing = releasing;
        const KYREL_POSITION origin{0.0f, 0.0f, 0.0f};
        // No shape is needed, since only the counting and the hooks are tested.
        CKyrelObstacle obstacle(&origin, nullptr);
        obstacle.destroy_when_unreferenced = true;
        // Has to precede IncReferences: the control is added while a reference is taken, and only
        // for an object that already has an animation.
        GiveTimeline(obstacle, 1.0);
        obstacle.IncReferences(emitters.Get(0));
        obstacle.IncReferences(emitters.Get(1));
        // An animated object is driven by every emitter that holds it.
        EXPECT_EQ(log.added.back().first, emitters.Get(1));
        EXPECT_EQ(log.added.back().second, &obstacle);

        EXPECT_FALSE(obstacle.DecReferences(emitters.Get(0)));
        EXPECT_TRUE(log.destroyed.empty());
        // True in both rounds. The result says that the last reference of such an object is gone,
        // not that the destroy hook was called; the log tells that.
        EXPECT_TRUE(obstacle.DecReferences(emitters.Get(1)));
        if (releasing) {
            ASSERT_EQ(log.destroyed.size(), 1u);
            EXPECT_EQ(log.destroyed[0], &obstacle);
        } else {
            EXPECT_TRUE(log.destroyed.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Copies and animated values

TEST_F(PhysicObjects, ObstacleCopiesShareTheShapeWhichGoesWithTheLastOfThem) {
    const KYREL_POSITION place{1.0f, 2.0f, 3.0f};
    // Not deleted by the test: the shape's reference count decides. It stands at 1 with the
    // source, 2 with the copy, and 1 again once the source is gone.
    auto* ball = new CObstacleSphere(3.0f);
    ball->Recalc();
    auto source = std::make_unique<CKyrelObstacle>(&place, ball);
    GiveTimeline(*source, 4.0).current_time = 1.0;
    source->is_3d = true;
    source->destroy_when_unreferenced = true;
    // The source gets a reference and the destroy mark so that the copy's 0 and false prove they
    // are not carried over. The null emitter is accepted here even though the object is animated.
    source->IncReferences(nullptr);

    std::unique_ptr<CKyrelObstacle> copy = source->Duplicate();
    EXPECT_EQ(copy->GetShape(), ball);
    EXPECT_EQ(ball->reference_count, 2);
    EXPECT_EQ(copy->position.z, 3.0f);
    EXPECT_EQ(copy->GetReferences(), 0);
    EXPECT_FALSE(copy->destroy_when_unreferenced);
    // The copy follows an animation of its own.
    ASSERT_NE(copy->GetTimelineData(), nullptr);
    ASSERT_NE(copy->GetTimelineData()->timeline, nullptr);
    EXPECT_NE(copy->GetTimelineData()->timeline.get(), source->GetTimelineData()->timeline.get());

    // The source goes before the box is asked for, so the copy must keep the shape alive by
    // itself.
    source.reset();
    EXPECT_EQ(ball->reference_count, 1);
    KYREL_BBOX box;
    copy->GetBBox(&box);
    // The box is the sphere moved to the obstacle's place: 1 - 3 = -2 for the lowest x, 3 + 3 = 6
    // for the highest z.
    EXPECT_FLOAT_EQ(box.minimum.x, -2.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, 6.0f);
    // A new shape lets the old one go (the sanitiser run sees it freed exactly once).
    auto* other = new CObstacleSphere(1.0f);
    other->Recalc();
    copy->SetObstacle(other);
    EXPECT_EQ(copy->GetShape(), other);
}

TEST_F(PhysicObjects, WindCopiesKeepDirectionStrengthAndFindDataButNoReferencesOrMarks) {
    const KYREL_POSITION direction{0.0f, 0.0f, 1.0f};
    CKyrelWind wind(&direction, 4.0f);
    FIND_EDITOR_DATA find{77, "gust"};
    wind.SetFindData(&find);
    // Set on the source only to show that the copy starts without it, like the reference taken
    // next.
    wind.is_3d = true;
    wind.IncReferences(nullptr);
    std::unique_ptr<CKyrelWind> copy = wind.Duplicate();
    KYREL_POSITION read;
    // GetWind returns the strength and writes the direction to its argument, so it has to run
    // before read is looked at.
    EXPECT_EQ(copy->GetWind(&read), 4.0f);
    EXPECT_EQ(read.z, 1.0f);
    ASSERT_NE(copy->GetFindData(), nullptr);
    EXPECT_EQ(copy->GetFindData()->id, 77u);
    EXPECT_EQ(copy->GetFindData()->name, "gust");
    EXPECT_EQ(copy->GetReferences(), 0);
    EXPECT_FALSE(copy->is_3d);
    // The source has no animation, so the copy gets none either, not an empty one.
    EXPECT_EQ(copy->GetTimelineData(), nullptr);
}

TEST_F(PhysicObjects, AnimatedObjectsTakeTheirValuesFromTheFirstTrack) {
    // A 3D wind turned a quarter about z blows along +x; a 2D wind at -90 degrees too.
    for (const bool is_3d : {true, false}) {
        // Direction and strength both differ from the expected ones, so the result can only come
        // from the track.
        const KYREL_POSITION still{0.0f, 1.0f, 0.0f};
        CKyrelWind wind(&still, 0.0f);
        wind.CreateTimelineData();
        auto track = std::make_unique<CTrackWind>(nullptr);
        track->is_3d = is_3d;
        // The x of the scale channel becomes the wind's strength.
        track->ScaleChannel()->initial.x = 7.0;
        // The rotation channel is read in two ways: as a quaternion for a 3D track, as degrees in
        // x for a flat one.
        if (is_3d) {
            track->RotationChannel()->initial_quaternion = {0.0f, 0.0f, kHalfRoot2, kHalfRoot2};
        } else {
            track->RotationChannel()->initial.x = -90.0;
        }
        // The channels have to be set before this, as the move leaves the local pointer empty.
        wind.GetTimelineData()->TakeTrack(std::move(track));
        // Called directly, without emitter or timeline: the track's initial values are enough.
        wind.UpdatePhysicData();
        KYREL_POSITION read;
        EXPECT_FLOAT_EQ(wind.GetWind(&read), 7.0f);
        EXPECT_NEAR(read.x, 1.0f, kTolerance) << is_3d;
        EXPECT_NEAR(read.y, 0.0f, kTolerance) << is_3d;
        EXPECT_NEAR(read.z, 0.0f, kTolerance) << is_3d;
    }

    const KYREL_POSITION origin{0.0f, 0.0f, 0.0f};
    CKyrelObstacle obstacle(&origin, nullptr);
    obstacle.CreateTimelineData();
    auto track = std::make_unique<CTrackObstacle>(nullptr);
    track->is_3d = true;
    track->PositionChannel()->initial = {1.0, -2.0, 3.0};
    obstacle.GetTimelineData()->TakeTrack(std::move(track));
    obstacle.UpdatePhysicData();
    EXPECT_EQ(obstacle.position.x, 1.0f);
    EXPECT_EQ(obstacle.position.y, -2.0f);
    EXPECT_EQ(obstacle.position.z, 3.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Descriptions of items

TEST(PhysicDescriptions, WindDirectionsFromAnglesAndTurns) {
    struct Case {
        bool is_3d;
        // Degrees, used by flat winds only. The 3D case with 45 still expects +y, so the angle
        // must have no effect there.
        float angle;
        KYREL_QUATERNION turn;
        KYREL_POSITION expected;
    };
    const KYREL_QUATERNION none{0.0f, 0.0f, 0.0f, 1.0f};
    const std::vector<Case> cases = {
        {false, 0.0f, none, {0.0f, -1.0f, 0.0f}},
        {false, -90.0f, none, {1.0f, 0.0f, 0.0f}},
        {false, 90.0f, none, {-1.0f, 0.0f, 0.0f}},
        {true, 45.0f, none, {0.0f, 1.0f, 0.0f}},
        // +y turned by the inverse of a quarter turn about z, and about x.
        {true, 0.0f, {0.0f, 0.0f, kHalfRoot2, kHalfRoot2}, {1.0f, 0.0f, 0.0f}},
        {true, 0.0f, {kHalfRoot2, 0.0f, 0.0f, kHalfRoot2}, {0.0f, 0.0f, -1.0f}},
    };
    // The flat cases fit (-sin a, -cos a): an angle of -90 gives (1, 0), and 90 gives (-1, 0). In
    // 3D the unturned wind is +y instead of -y.
    for (const Case& c : cases) {
        KYREL_WIND wind{};
        Fill_KYREL_WIND(&wind, c.is_3d, 2.5f, c.angle, &c.turn);
        EXPECT_EQ(wind.velocity, 2.5f);
        EXPECT_NEAR(wind.x, c.expected.x, kTolerance) << c.is_3d << " " << c.angle;
        EXPECT_NEAR(wind.y, c.expected.y, kTolerance) << c.is_3d << " " << c.angle;
        EXPECT_NEAR(wind.z, c.expected.z, kTolerance) << c.is_3d << " " << c.angle;
    }
}

// Half the length of the cross product of the two edges from a. The length has no sign, so the
// order of the corners does not matter, and a collapsed triangle gives 0.
float TriangleArea(const KYREL_TRIANGLE& t) {
    const float ux = t.b.x - t.a.x, uy = t.b.y - t.a.y, uz = t.b.z - t.a.z;
    const float vx = t.c.x - t.a.x, vy = t.c.y - t.a.y, vz = t.c.z - t.a.z;
    const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
}

TEST(PhysicDescriptions, ABoxIsTwelveTrianglesCoveringItsSixFaces) {
    const KYREL_QUATERNION none{0.0f, 0.0f, 0.0f, 1.0f};
    KYREL_OBSTACLE box{};
    // Three different sizes give half sizes of 1, 2 and 3, so swapped axes would show. The 99
    // before the turn must leave a 3D box unchanged.
    Fill_KYREL_OBSTACLE(&box, kObstacleItemBox, true, 2.0f, 4.0f, 6.0f, 99.0f, &none);
    EXPECT_EQ(box.type, KYREL_OBSTACLE_TRIANGLES);
    ASSERT_EQ(box.triangle_count, 12);
    ASSERT_NE(box.triangles, nullptr);
    float area = 0.0f;
    std::set<std::tuple<float, float, float>> corners;
    for (int i = 0; i < 12; ++i) {
        const KYREL_TRIANGLE& t = box.triangles[i];
        for (const KYREL_POSITION& p : {t.a, t.b, t.c}) {
            EXPECT_EQ(std::fabs(p.x), 1.0f);
            EXPECT_EQ(std::fabs(p.y), 2.0f);
            EXPECT_EQ(std::fabs(p.z), 3.0f);
            // The set folds the 36 corners of the twelve triangles into the distinct ones, which
            // must be the 8 corners of the box.
            corners.emplace(p.x, p.y, p.z);
        }
        // Each triangle lies on one face: one coordinate is shared by its three corners.
        const bool flat = (t.a.x == t.b.x && t.b.x == t.c.x) || (t.a.y == t.b.y && t.b.y == t.c.y) ||
                          (t.a.z == t.b.z && t.b.z == t.c.z);
        EXPECT_TRUE(flat) << i;
        area += TriangleArea(t);
    }
    EXPECT_EQ(corners.size(), 8u);
    // 2 * (8 + 24 + 12) = 88. The sum catches collapsed triangles, which the flatness check alone
    // would accept.
    EXPECT_FLOAT_EQ(area, 2.0f * (2.0f * 4.0f + 4.0f * 6.0f + 2.0f * 6.0f));
    // The first face is x = -1, from (-1, -2, -3) to (-1, 2, 3); its first triangle closes at z of B.
    const KYREL_TRIANGLE& first = box.triangles[0];
    EXPECT_EQ(first.a.y, -2.0f);
    EXPECT_EQ(first.b.z, 3.0f);
    EXPECT_EQ(first.c.x, -1.0f);
    EXPECT_EQ(first.c.y, -2.0f);
    EXPECT_EQ(first.c.z, 3.0f);
}

TEST(PhysicDescriptions, ARectangleIsTurnedByTheInverseOfItsRotation) {
    // A quarter turn about z, undone: (x, y, z) becomes (y, -x, z).
    const KYREL_QUATERNION turn{0.0f, 0.0f, kHalfRoot2, kHalfRoot2};
    KYREL_OBSTACLE rectangle{};
    // The corner (-1, -2, 0) becomes (-2, 1, 0), the first one expected. The third size, 6, plays
    // no part: the rectangle lies at z = 0. Its two triangles share the diagonal from a to b and
    // differ only in c.
    Fill_KYREL_OBSTACLE(&rectangle, kObstacleItemRectangle, true, 2.0f, 4.0f, 6.0f, 0.0f, &turn);
    ASSERT_EQ(rectangle.triangle_count, 2);
    const std::array<std::array<KYREL_POSITION, 3>, 2> expected = {{
        {{{-2.0f, 1.0f, 0.0f}, {2.0f, -1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}}},
        {{{-2.0f, 1.0f, 0.0f}, {2.0f, -1.0f, 0.0f}, {-2.0f, -1.0f, 0.0f}}},
    }};
    for (int i = 0; i < 2; ++i) {
        const KYREL_TRIANGLE& t = rectangle.triangles[i];
        const std::array<KYREL_POSITION, 3> got{t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k].x, expected[i][k].x, kTolerance) << i << k;
            EXPECT_NEAR(got[k].y, expected[i][k].y, kTolerance) << i << k;
            EXPECT_NEAR(got[k].z, expected[i][k].z, kTolerance) << i << k;
        }
    }
}

TEST(PhysicDescriptions, SpheresUnknownKindsAndUnmadeItems) {
    const KYREL_QUATERNION none{0.0f, 0.0f, 0.0f, 1.0f};
    KYREL_TRIANGLE host{};
    // Recognisable values in every field, so that each call below shows which fields it writes and
    // which it leaves.
    KYREL_OBSTACLE record{99, 1.0f, 7, &host};
    // A flat item writes nothing, not even the triangle count.
    Fill_KYREL_OBSTACLE(&record, kObstacleItemBox, false, 2.0f, 2.0f, 2.0f, 0.0f, &none);
    EXPECT_EQ(record.type, 99);
    EXPECT_EQ(record.triangle_count, 7);

    // An unknown kind clears only the count. The old triangle pointer stays, so a reader has to go
    // by triangle_count and not by the pointer.
    Fill_KYREL_OBSTACLE(&record, 5, true, 2.0f, 2.0f, 2.0f, 0.0f, &none);
    EXPECT_EQ(record.type, 99);
    EXPECT_EQ(record.triangle_count, 0);
    EXPECT_EQ(record.triangles, &host);

    Fill_KYREL_OBSTACLE(&record, kObstacleItemSphere, true, 10.0f, 2.0f, 2.0f, 0.0f, &none);
    EXPECT_EQ(record.type, KYREL_OBSTACLE_SPHERE);
    // The first size is a diameter: 10 gives a radius of 5, and the other two sizes are ignored.
    EXPECT_EQ(record.radius, 5.0f);
    EXPECT_EQ(record.triangle_count, 0);
}

}  // namespace
}  // namespace Quenvaro
