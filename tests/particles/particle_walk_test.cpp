/*
 * Checks how a particle set turns its stored particles into the records that get drawn.
 * FillParticle does this for a given slot, while GetNextParticle2 steps through a walk described
 * by walk_order, walk_position and walk_limit. Both return either a record's address or a marker
 * value, so a result is compared with the markers before it is cast. The later tests cover the
 * interpolation ring and the created copies that stand in for live particles.
 */
#include <gtest/gtest.h>

#include "particles/particle_set_fixture.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

constexpr int kAlphaShift = 24;

// A fixture whose particles are drawn through a locker, with a visibility per particle.
class ParticleWalk : public ::testing::Test {
protected:
    // Visibility is enabled before Bind, since Bind prepares the set from the type's settings and
    // the tests write to its per-particle visibility array.
    void SetUp() override {
        fixture.Type().visibility.SetEnable(true);
        fixture.Bind();
        locker.Clear();
        fixture.sets.frame.active_locker = &locker;
    }

    CDimension& Set() { return fixture.Set(); }
    // The set keeps parallel arrays indexed by slot, so position and visibility are written under
    // the same index. Joining the alive list is a separate step, without which the walks in alive
    // order would not find the particle.
    int Birth(float x, float visibility = 100.0f) {
        const int slot = Set().AddNewParticle();
        Set().main[static_cast<size_t>(slot)].x = x;
        if (!Set().visibility.empty()) {
            Set().visibility[static_cast<size_t>(slot)] = visibility;
        }
        Set().AddParticleToAliveList(static_cast<unsigned>(slot));
        return slot;
    }
    // FillParticle leaves the alpha it worked out in the stored particle's colour, so this is
    // meaningful only after a fill.
    uint32_t Alpha(int slot) { return Set().main[static_cast<size_t>(slot)].colour >> kAlphaShift; }

    ParticleSetFixture fixture;
    RENDER_LOCKER locker;
};

// Visibility is a percentage scaled by 2.55 and held to 0..255: -50 would give -127.5 and becomes
// 0, and 1000 would give 2550 and becomes 255. Alpha 0 makes FillParticle return the skip marker,
// yet the colour is still written.
TEST_F(ParticleWalk, AlphaIsHeldToAByte) {
    ASSERT_FALSE(Set().visibility.empty());
    const int faded = Birth(0.0f, -50.0f);
    const int bright = Birth(1.0f, 1000.0f);
    const int half = Birth(2.0f, 50.0f);
    EXPECT_EQ(Set().FillParticle(faded), CDimension::kWalkSkip);
    EXPECT_EQ(Alpha(faded), 0u);
    EXPECT_NE(Set().FillParticle(bright), CDimension::kWalkSkip);
    EXPECT_EQ(Alpha(bright), 255u);
    Set().FillParticle(half);
    EXPECT_EQ(Alpha(half), 127u);  // 100 x 50 x 1 x 1 x 2.55 of a curve at full visibility, truncated
}

TEST_F(ParticleWalk, AnInvisibleParticleStillHasAPosition) {
    const int slot = Birth(42.0f, 0.0f);
    Set().main[static_cast<size_t>(slot)].y = -3.0f;
    CPointVector3 position;
    // FillParticle would skip this particle for its zero alpha; asking for the position alone must
    // not depend on visibility.
    Set().GetParticlePosition(slot, &position);
    EXPECT_EQ(position.x, 42.0f);
    EXPECT_EQ(position.y, -3.0f);
}

TEST_F(ParticleWalk, OrdersVisitSlotsOrTheAliveList) {
    for (int i = 0; i < 5; ++i) {
        Birth(static_cast<float>(i));
    }
    // Particle 1 dies in the step, which keeps it off the next list.
    fixture.Kill(1);
    // The list for the next step is written by hand, as no step runs here. Entry 0 is left alone
    // and the walks below expect slot 0 in it; the exchange then makes this the current list.
    Set().next_alive.entries[1] = 2;
    Set().next_alive.entries[2] = 3;
    Set().next_alive.entries[3] = 4;
    Set().next_alive.count = 4;
    Set().ExchangeAliveList();
    // Nothing to draw without an extent.
    Set().main[3].size = 0.0f;
    Set().main[3].size_factor = 0.0f;
    auto walk = [&](int order, int limit) {
        Set().walk_order = order;
        Set().walk_position = 0;
        Set().walk_limit = limit;
        std::vector<float> xs;
        // A skip marker does not end the walk; only kWalkEnd does. Stopping at the first skip
        // would lose the particles behind it.
        for (uintptr_t result; (result = Set().GetNextParticle2()) != CDimension::kWalkEnd;) {
            if (result != CDimension::kWalkSkip) {
                xs.push_back(reinterpret_cast<KYREL_PARTICLE*>(result)->x);
                // Every record of a walk is built in the same iteration object, so a caller must
                // copy what it needs, as with x here, before asking for the next.
                EXPECT_EQ(&fixture.iteration, reinterpret_cast<KYREL_PARTICLE*>(result));
            }
        }
        EXPECT_EQ(locker.particle, nullptr);
        return xs;
    };
    EXPECT_EQ(walk(CDimension::kWalkSlots, 5), (std::vector<float>{0, 2, 4}));
    // The limit of 5 exceeds the four entries of the alive list, and the walk must still stop at
    // the list's end.
    EXPECT_EQ(walk(CDimension::kWalkAliveForwards, 5), (std::vector<float>{0, 2, 4}));
    EXPECT_EQ(walk(CDimension::kWalkAliveBackwards, 5), (std::vector<float>{4, 2, 0}));

    Set().walk_order = CDimension::kWalkSlots;
    Set().walk_position = 0;
    Set().walk_limit = 5;
    std::vector<int> slots;
    for (int slot; (slot = Set().GetNextParticleIndex()) != CDimension::kIndexWalkEnd;) {
        slots.push_back(slot);
    }
    // The index walk leaves out dead slot 1 but reports slot 3, because it does not look at
    // whether a particle has any size to draw.
    EXPECT_EQ(slots, (std::vector<int>{0, 2, 3, 4}));
}

TEST_F(ParticleWalk, TheRawWalkSkipsWorldPlacedParticlesAndBuildsNoRecord) {
    Birth(0.0f);
    const int placed = Birth(1.0f);
    Set().main[static_cast<size_t>(placed)].total_life |= kLifeWorldPlaced;
    fixture.context.raw_walk = true;
    Set().walk_order = CDimension::kWalkSlots;
    Set().walk_limit = 2;
    EXPECT_EQ(Set().GetNextParticle2(), CDimension::kWalkRaw);
    EXPECT_EQ(locker.particle_index, 0);
    // The world-placed particle uses up a walk position even though it is skipped, so the limit of
    // 2 is reached on the following call.
    EXPECT_EQ(Set().GetNextParticle2(), CDimension::kWalkSkip);
    EXPECT_EQ(Set().GetNextParticle2(), CDimension::kWalkEnd);
    fixture.context.raw_walk = false;
}

TEST_F(ParticleWalk, InterpolatedAnglesTakeTheShorterWayRound) {
    const int slot = Birth(10.0f);
    PARTICLE_MAIN& particle = Set().main[static_cast<size_t>(slot)];
    particle.angle = 350.0f;
    // This stores the earlier state, angle 350 and x 10; the changes made below are the later
    // state to blend towards.
    Set().CopyParticlesToInterpolation();
    ASSERT_EQ(Set().interpolation_count, 1);
    EXPECT_EQ(Set().interpolation_start, 1);
    particle.angle = 10.0f;
    particle.x = 20.0f;
    fixture.sets.frame.previous_time = 100.0;
    fixture.sets.frame.step_time = 200.0;
    fixture.sets.frame.emitter_time = 150.0;
    Set().walk_position = 0;
    Set().walk_limit = 1;
    const uintptr_t result = Set().GetNextParticle2();
    ASSERT_NE(result, CDimension::kWalkSkip);
    const KYREL_PARTICLE& record = *reinterpret_cast<KYREL_PARTICLE*>(result);
    // Time 150 lies halfway between 100 and 200. From 350 to 10 the shorter way is 20 degrees
    // forwards, so halfway is 360, not wrapped to 0; blending the plain numbers would give 180.
    // Likewise x is halfway from 10 to 20.
    EXPECT_EQ(record.angle, 360.0f);
    EXPECT_EQ(record.x, 15.0f);
    EXPECT_EQ(locker.interpolation, &Set().interpolation[0]);
}

TEST_F(ParticleWalk, RecordsArePlacedByParentsAndTheRenderPositionUnlessWorldPlaced) {
    RENDER_POSITION placement{};
    placement.Clear();
    placement.origin_x = 100.0f;
    placement.offset_x = 7.0f;
    placement.scale = 2.0f;
    placement.second_scale = 3.0f;
    Set().render_position = &placement;
    const int parent = Birth(1.0f);
    const int child = Birth(4.0f);
    const int placed = Birth(5.0f);
    // The link is a raw pointer into main, so it is set once the last particle has been added.
    Set().main[static_cast<size_t>(child)].parent = &Set().main[static_cast<size_t>(parent)];
    Set().main[static_cast<size_t>(placed)].total_life |= kLifeWorldPlaced;
    fixture.sets.frame.colour_mode = kColourModeWhite;
    // Size follows second_scale and not scale: 10 x 3 = 30, while the world-placed particle keeps
    // its 10.
    struct Case {
        int slot;
        float x;
        float size;
    } const cases[] = {
        {parent, 1.0f * 2.0f + 100.0f + 7.0f, 30.0f},   // free: scaled, moved and offset
        {child, (4.0f + 1.0f) * 2.0f + 100.0f, 30.0f},  // attached: the parent's place, no offset
        {placed, 5.0f, 10.0f},                          // world-placed: as it is
    };
    for (const Case& c : cases) {
        const uintptr_t result = Set().FillParticle(c.slot);
        ASSERT_NE(result, CDimension::kWalkSkip);
        const KYREL_PARTICLE& record = *reinterpret_cast<KYREL_PARTICLE*>(result);
        EXPECT_EQ(record.x, c.x) << c.slot;
        EXPECT_EQ(record.size, c.size) << c.slot;
        EXPECT_EQ(record.colour & 0xFFFFFFu, 0xFFFFFFu) << c.slot;
    }
    // The placement is a local that ends before the fixture does, so the set must not keep
    // pointing at it.
    Set().render_position = nullptr;
}

TEST(InterpolationRing, GrowsByOneAtLeast) {
    ParticleSetFixture fixture(1, false, /*kind=*/5);
    CDimension& set = fixture.Set();
    set.AddNewParticle();
    for (int i = 0; i < 5; ++i) {
        // Each call stores a further entry for the same particle, and interpolation_index names
        // the newest, 4 after five calls.
        set.ParticleToInterpolation(0);
    }
    EXPECT_EQ(set.interpolation_count, 5);
    EXPECT_GE(set.interpolation.size(), 5u);
    EXPECT_EQ(set.main[0].interpolation_index, 4);
    // A particle with no life left gets no new entry, so the count stays at 5.
    set.main[0].life_left = 0;
    set.ParticleToInterpolation(0);
    EXPECT_EQ(set.interpolation_count, 5);
}

TEST_F(ParticleWalk, CreatedCopiesStandInUntilReleased) {
    fixture.owner_template.no_created_copy = false;
    // Setting up again binds the set anew, now with created copies allowed by the template.
    SetUp();
    const int slot = Birth(5.0f);
    RENDER_POSITION placement{};
    placement.Clear();
    placement.origin_x = 100.0f;
    placement.scale = 2.0f;
    placement.offset_x = 0.0f;
    Set().render_position = &placement;
    Set().AddParticleToCreatedCopyList(slot);
    PARTICLE_MAIN& particle = Set().main[static_cast<size_t>(slot)];
    ASSERT_EQ(particle.CopyIndex(), 0u);
    particle.x = 50.0f;  // the step has moved it since its birth
    const KYREL_PARTICLE& shown = *reinterpret_cast<KYREL_PARTICLE*>(Set().GetParticle2(slot));
    EXPECT_EQ(shown.x, 110.0f);  // the copy, placed by the render position: 5 x 2 + 100
    EXPECT_NE(particle.flags & kCopyHandedOut, 0u);
    // Once released, the particle is shown from its live position again, 50 x 2 + 100 = 200, and
    // its copy's index goes onto the free list for reuse.
    Set().DeleteParticleFromCreatedCopyList(&particle);
    EXPECT_EQ(particle.CopyIndex(), kNoCreatedCopy);
    EXPECT_EQ(Set().created_copies->free.count, 1);
    const KYREL_PARTICLE& live = *reinterpret_cast<KYREL_PARTICLE*>(Set().GetParticle2(slot));
    EXPECT_EQ(live.x, 200.0f);
    // A second copy takes the freed index.
    const int other = Birth(1.0f);
    Set().AddParticleToCreatedCopyList(other);
    EXPECT_EQ(Set().main[static_cast<size_t>(other)].CopyIndex(), 0u);
    Set().render_position = nullptr;
}

// With copies off, created_copies stays null, so adding a particle must work without it and just
// marks the particle's flags.
TEST(CreatedCopies, OffForTheTemplateOnlyHoldTheParticle) {
    ParticleSetFixture fixture;
    ASSERT_TRUE(fixture.owner_template.no_created_copy);
    CDimension& set = fixture.Set();
    EXPECT_EQ(set.created_copies, nullptr);
    const int slot = set.AddNewParticle();
    set.AddParticleToCreatedCopyList(slot);
    EXPECT_NE(set.main[static_cast<size_t>(slot)].flags & kCopiesOffHold, 0u);
}

}  // namespace
}  // namespace Quenvaro
