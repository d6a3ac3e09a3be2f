/*
 * Checks how particle trails take segments from the shared pool in auximilary_data and give them
 * back. A test marks types as trail types, binds the fixture, lists particles as alive by hand and
 * steps a set with fixed times, so that trail lengths and head vectors can be worked out on paper.
 * The pool is set up again before each test, and the count of segments in use is the main witness:
 * it must be back at zero once trails shrink away, die with their particle, are restarted or lose
 * their set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "animation/key.h"
#include "animation/key_array.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particle_set_fixture.h"
#include "particles/auxiliary_data.h"
#include "particles/beam_path.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

constexpr float kTolerance = 1e-3f;
// Heading zero flies along +y and a quarter turn along +x, so x goes with the sine of the heading
// and y with the cosine.
constexpr float kAlongX = static_cast<float>(kPi / 2);
constexpr float kAlongY = 0.0f;

// The count is found by subtraction over the whole pool, whichever set, copy or fixture holds the
// segments. A segment that no trail refers to any more still shows up here.
unsigned PoolInUse() {
    const CIndexedRAM& pool = *auximilary_data.trails;
    return pool.GetCapacity() - pool.GetFreeCount();
}

// Sets whose types draw trails, over an empty pool.
class SetTrails : public ::testing::Test {
protected:
    void SetUp() override { auximilary_data.InitTrailsData(); }

    // `types` chained types; those in `trail_types` draw trails.
    static void MakeTrailTypes(testing::ParticleSetFixture& fixture, const std::vector<int>& trail_types) {
        for (int type : trail_types) {
            fixture.Type(type).type_mode = CParticlesLib::kModeTrail;
        }
        // Binding comes after the modes are set, so whatever else a test wants the binding to see
        // in a type must be changed before this helper is called.
        fixture.Bind();
    }

    // A live particle on the alive list, flying along `heading` at `speed` with its curves off: 0.1 s of
    // flight at 500 moves it by 50.
    static int Flying(testing::ParticleSetFixture& fixture, float heading, float speed, int type = 0) {
        CDimension& set = fixture.Set(type);
        // The tables belong to the set, so clearing them also turns the curves off for particles
        // added to it earlier.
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
        // Adding a particle gives it a slot but does not list it as alive. Without this push the
        // step would pass it by, which other tests use for resting parents and uncounted
        // particles.
        set.alive.Push(static_cast<uint32_t>(slot));
        return slot;
    }

    // Runs one frame: the step, then the exchange of the alive lists, and returns the step's count
    // of survivors. Both time arguments must describe the same span, as 100 and 0.1f do.
    static int Update(CDimension& set, unsigned ms, float seconds) {
        const int survivors = set.StepAliveParticles(ms, seconds);
        set.ExchangeAliveList();
        return survivors;
    }

    // Gives the vector of the trail's first segment, which points back from the particle: a move
    // along +x yields a negative x. An empty trail has no first segment to look up, so it yields
    // zeros.
    static CPointVector3 Head(const CDimension& set, int slot) {
        const PARTICLE_TRAIL& trail = set.trails[static_cast<size_t>(slot)];
        return trail.count > 0 ? PARTICLE_TRAIL::Segment(trail.first).vector : CPointVector3{};
    }
};

TEST_F(SetTrails, AParticleStaysStillUntilItsTrailHasShrunkAway) {
    testing::ParticleSetFixture fixture;
    MakeTrailTypes(fixture, {0});
    CDimension& set = fixture.Set();
    const int slot = Flying(fixture, kAlongX, 500.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    // The first step of 100 ms leaves 50 ms of life, so the particle still flies its full 50
    // units. The second step uses up the rest.
    p.life_left = 150;

    // 50 along +x leaves 10, 20 and 20 behind it.
    EXPECT_EQ(Update(set, 100, 0.1f), 1);
    // This reference and `p` stay valid through the loop because no particle is added, so the
    // arrays do not grow.
    const PARTICLE_TRAIL& trail = set.trails[static_cast<size_t>(slot)];
    EXPECT_EQ(trail.count, 3);
    EXPECT_NEAR(Head(set, slot).x, -10.0f, kTolerance);
    EXPECT_NEAR(p.x, 50.0f, kTolerance);

    // Its life is over at the second step; the trail then loses 30 units a second: 3 a step.
    int step = 2;
    // At step 2 the length is 50 - 3 = 47 and at step 17 it is 50 - 48 = 2. Step 18 would go below
    // zero, so the update returns 0 and the loop stops with `step` at 18. The bound of 100 keeps a
    // trail that never shrinks from hanging the test.
    for (; step < 100 && Update(set, 100, 0.1f) == 1; ++step) {
        EXPECT_EQ(p.life_left, 1u);
        EXPECT_NEAR(p.x, 50.0f, kTolerance);
        EXPECT_NEAR(trail.length, 50.0f - 3.0f * static_cast<float>(step - 1), kTolerance);
    }
    // 50 units last 16 2/3 lingering steps.
    EXPECT_EQ(step, 18);
    EXPECT_EQ(p.life_left, 0u);
    EXPECT_EQ(trail.count, 0);
    EXPECT_EQ(PoolInUse(), 0u);
}

TEST_F(SetTrails, AtTheEndOfItsLifeAChildOfADeadParentDiesWithItOrIsLetGo) {
    for (const bool dies : {true, false}) {
        SCOPED_TRACE(dies);
        testing::ParticleSetFixture fixture(2, true);
        fixture.Type(1).die_with_parent = dies;
        MakeTrailTypes(fixture, {1});
        CDimension& parents = fixture.Set(0);
        CDimension& children = fixture.Set(1);
        const int parent = parents.AddNewParticle();
        PARTICLE_MAIN& parent_particle = parents.main[static_cast<size_t>(parent)];
        // The parent is never listed as alive, so it stays at x = 100 and gives the child a known
        // offset.
        parent_particle.x = 100.0f;
        const int child = Flying(fixture, kAlongX, 500.0f, 1);
        PARTICLE_MAIN& p = children.main[static_cast<size_t>(child)];
        p.parent = &parent_particle;
        p.life_left = 150;
        Update(children, 100, 0.1f);
        ASSERT_GT(children.trails[static_cast<size_t>(child)].count, 0);

        // The parent is marked dead just before the step in which the child's own 150 ms run out.
        parent_particle.life_left = 0;
        EXPECT_EQ(Update(children, 100, 0.1f), dies ? 0 : 1);
        if (!dies) {
            // Let go where it hung, and lingering.
            EXPECT_EQ(p.parent, nullptr);
            // The child had flown 50 from a parent at 100. Once it is let go its position is in
            // world units: 100 + 50 = 150.
            EXPECT_NEAR(p.x, 150.0f, kTolerance);
            EXPECT_EQ(p.life_left, 1u);
            // The lingering child still holds its trail, so the set is restarted before the pool
            // is counted. In the other case the death itself must have returned the segments.
            children.Restart();
        }
        EXPECT_EQ(PoolInUse(), 0u);
    }
}

TEST_F(SetTrails, ARestartGivesEverySegmentBackEvenOfWorldPlacedParticles) {
    testing::ParticleSetFixture fixture;
    MakeTrailTypes(fixture, {0});
    CDimension& set = fixture.Set();
    // More particles than the first capacity, so that the trails grow with the set.
    std::vector<int> slots;
    slots.reserve(12);
    for (int i = 0; i < 12; ++i) {
        slots.push_back(Flying(fixture, kAlongX, 100.0f + 50.0f * static_cast<float>(i)));
    }
    Update(set, 100, 0.1f);
    ASSERT_EQ(set.trails.size(), static_cast<size_t>(set.capacity));
    for (int i = 0; i < 12; ++i) {
        // In 0.1 s, particle i covers a tenth of its speed of 100 + 50i, so slot 3 must have a
        // trail of 25.
        EXPECT_NEAR(set.trails[static_cast<size_t>(slots[static_cast<size_t>(i)])].length, 10.0f + 5.0f * i,
                    kTolerance);
    }
    set.main[static_cast<size_t>(slots[3])].total_life |= kLifeWorldPlaced;
    // Shows that segments are held before the restart, so the zero that follows means something.
    ASSERT_GT(PoolInUse(), 0u);
    fixture.sets.Restart();
    EXPECT_EQ(PoolInUse(), 0u);
}

TEST_F(SetTrails, ChildTrailsFollowTheirParentsAtEveryDepth) {
    // Type 0 carries type 1, which carries type 2; both children draw trails.
    testing::ParticleSetFixture fixture(3, true);
    MakeTrailTypes(fixture, {1, 2});
    fixture.Type(0).attached_trail_children = {1};
    fixture.Type(1).attached_trail_children = {2};
    CDimension& parents = fixture.Set(0);
    const int along_x = Flying(fixture, kAlongX, 500.0f);
    const int along_y = Flying(fixture, kAlongY, 500.0f);
    // This parent is left off the alive list, so it does not move and its descendants get no
    // segments.
    const int resting = parents.AddNewParticle();
    struct Hanging {
        int parent;
        int child;
        int grandchild;
    };
    std::vector<Hanging> hanging;
    // `along_x` appears twice, so two children share one parent and each needs a trail of its own.
    for (const int parent : {along_x, along_y, resting, along_x}) {
        const int child = fixture.Set(1).AddNewParticle();
        fixture.Set(1).main[static_cast<size_t>(child)].parent = &parents.main[static_cast<size_t>(parent)];
        const int grandchild = fixture.Set(2).AddNewParticle();
        fixture.Set(2).main[static_cast<size_t>(grandchild)].parent = &fixture.Set(1).main[static_cast<size_t>(child)];
        hanging.push_back({parent, child, grandchild});
    }

    // Only the root set is stepped; the trails of both child sets must be filled by that one call.
    Update(parents, 100, 0.1f);
    for (const Hanging& h : hanging) {
        SCOPED_TRACE(h.child);
        // A move of 50 is cut into 10, 20 and 20, and the piece of 10 is the head. For the resting
        // parent `Head` returns zeros, which match dx and dy.
        const float dx = h.parent == along_x ? -10.0f : 0.0f;
        const float dy = h.parent == along_y ? -10.0f : 0.0f;
        const int segments = h.parent == resting ? 0 : 3;
        // Each is drawn behind the move of the parent it hangs on, however deep, in world units.
        for (const int set : {1, 2}) {
            const int slot = set == 1 ? h.child : h.grandchild;
            const CPointVector3 head = Head(fixture.Set(set), slot);
            EXPECT_EQ(fixture.Set(set).trails[static_cast<size_t>(slot)].count, segments) << set;
            EXPECT_NEAR(head.x, dx, kTolerance) << set;
            EXPECT_NEAR(head.y, dy, kTolerance) << set;
        }
    }
    fixture.sets.Restart();
    EXPECT_EQ(PoolInUse(), 0u);
}

TEST_F(SetTrails, ACopiedSetOwnsChainsOfItsOwn) {
    testing::ParticleSetFixture fixture;
    MakeTrailTypes(fixture, {0});
    CDimension& set = fixture.Set();
    const int slot = Flying(fixture, kAlongY, 500.0f);
    Update(set, 100, 0.1f);
    const unsigned source_segments = PoolInUse();
    ASSERT_EQ(source_segments, 3u);
    {
        CDimension copy;
        copy.Copy(&set, &fixture.sets, nullptr, false, 5.0f, 0.0f);
        EXPECT_EQ(PoolInUse(), 2 * source_segments);
        // Releasing the source's trails while the copy lives would empty or damage the copy's
        // trail if the two shared segments.
        set.DestroyTrailData();
        const PARTICLE_TRAIL& trail = copy.trails[static_cast<size_t>(slot)];
        EXPECT_EQ(trail.count, 3);
        EXPECT_NEAR(trail.length, 50.0f, kTolerance);
        EXPECT_NEAR(Head(copy, slot).y, -10.0f, kTolerance);
    }
    // The copy went out of scope just above, so its destructor must have returned its three
    // segments.
    EXPECT_EQ(PoolInUse(), 0u);
}

TEST_F(SetTrails, TheSegmentCountersCountTheLiveParticlesTrailsAndTheBeamPathOncePerParticle) {
    testing::ParticleSetFixture trails;
    MakeTrailTypes(trails, {0});
    CDimension& set = trails.Set();
    EXPECT_EQ(set.GetCountOfTrailSegments(), 0);
    EXPECT_EQ(set.GetCountOfBeamSegments(), 0);
    // Each flight of 50 leaves pieces of 10, 20 and 20 behind it; a particle off the alive list counts nothing.
    Flying(trails, kAlongX, 500.0f);
    Flying(trails, kAlongY, 500.0f);
    Update(set, 100, 0.1f);
    // Two trails of three pieces make 6. Before the update the set was empty and the counter gave
    // 0.
    EXPECT_EQ(set.GetCountOfTrailSegments(), 6);
    set.AddNewParticle();
    EXPECT_EQ(set.GetCountOfTrailSegments(), 6);

    testing::ParticleSetFixture beams;
    CParticlesLib& type = beams.Type();
    type.type_mode = CParticlesLib::kModeBeam;
    type.CreateKeyArrayPath();
    // Two keys, at x = 0 on frame 0 and x = 100 on frame 10, are in place before binding, after
    // which the set is expected to hold a beam path.
    for (int k = 0; k < 2; ++k) {
        CKey* key = type.path->Add(type.path->CreateKey());
        static_cast<CKeyPosition*>(key)->value = {100.0 * k, 0.0, 0.0};
        key->SetFrame(10 * k);
    }
    beams.Bind();
    CDimension& beam = beams.Set();
    for (int i = 0; i < 3; ++i) {
        beam.alive.Push(static_cast<uint32_t>(beam.AddNewParticle()));
    }
    ASSERT_NE(beam.beam_path, nullptr);
    // The path's points once for each of the three particles, and none for a particle off the alive list.
    ASSERT_GT(beam.beam_path->point_count, 1);
    EXPECT_EQ(beam.GetCountOfBeamSegments(), 3 * beam.beam_path->point_count);
    beam.AddNewParticle();
    EXPECT_EQ(beam.GetCountOfBeamSegments(), 3 * beam.beam_path->point_count);
    EXPECT_EQ(beam.GetCountOfTrailSegments(), 0);
}

}  // namespace
}  // namespace Quenvaro
