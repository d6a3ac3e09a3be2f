#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effect/emitter_template.h"
#include "emitter/live_emitter.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

constexpr float kHalfSqrt2 = 0.70710678f;

EffectBuilder MovingFountain() {
    EffectBuilder builder;
    builder.Template(0).interpolation = false;
    builder.Template(0).ParticleType(0).Number(1.0f).Life(100.0f);
    return builder;
}

// Where the live particles of type 0 are in the world, as the renderer places them: 2-D shapes in a 3-D
// scene add their emitter offsets at the absolute scale.
std::vector<KYREL_POSITION> WorldPositions(LiveEmitter& live) {
    live.emitter.RefreshRenderPosition();
    const RENDER_POSITION* placement = live.emitter.render_positions[0].get();
    const CDimension* set = live.Set();
    std::vector<KYREL_POSITION> out;
    for (const uint32_t slot : live.LiveSlots()) {
        KYREL_POSITION at{};
        placement->GetParticlePosition(&set->main[slot], &at);
        if (slot < set->emitter_offset.size()) {
            at.x += set->emitter_offset[slot].x * placement->absolute_scale;
            at.y += set->emitter_offset[slot].y * placement->absolute_scale;
            at.z += set->emitter_offset[slot].z * placement->absolute_scale;
        }
        out.push_back(at);
    }
    return out;
}

TEST(EmitterPlacement, ParticlesFollowTheEmitterUnlessItsPositionModeIsOff) {
    struct Case {
        bool position_mode;
        float scale;
        /// 3-D shapes keep the moves in the positions; 2-D shapes in a 3-D scene in their emitter offsets.
        bool shape_3d;
    };
    const Case cases[] = {{true, 1.0f, true},   {true, 2.0f, true},  {false, 1.0f, true},  {false, 2.0f, true},
                          {false, 0.5f, true},  {true, 1.0f, false}, {false, 1.0f, false}, {true, 2.0f, false},
                          {false, 2.0f, false}, {false, 0.5f, false}};
    const float dx = 30.0f;
    const float dy = -20.0f;
    const float dz = 10.0f;
    for (const Case& c : cases) {
        EffectBuilder builder = MovingFountain();
        builder.Template(0).CurrentShape().is_3d = c.shape_3d;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.emitter.SetEmitterPositionMode(c.position_mode);
        // The emitter takes its scale from its own track at every update.
        live.emitter.GetTrack()->Scale(c.scale);
        live.Run(500.0, 16.0);
        ASSERT_EQ(live.emitter.scale, c.scale);
        const std::vector<KYREL_POSITION> before = WorldPositions(live);
        ASSERT_FALSE(before.empty());
        live.emitter.SetEmitterPosition(live.emitter.x + dx, live.emitter.y + dy, live.emitter.z + dz);
        const std::vector<KYREL_POSITION> after = WorldPositions(live);
        ASSERT_EQ(after.size(), before.size());
        const float moved = c.position_mode ? 1.0f : 0.0f;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x + moved * dx, 1e-3f)
                << c.position_mode << " " << c.scale << " " << c.shape_3d;
            EXPECT_NEAR(after[i].y, before[i].y + moved * dy, 1e-3f)
                << c.position_mode << " " << c.scale << " " << c.shape_3d;
            EXPECT_NEAR(after[i].z, before[i].z + moved * dz, 1e-3f)
                << c.position_mode << " " << c.scale << " " << c.shape_3d;
        }
    }
}

TEST(EmitterPlacement, AnEmitterOfScaleZeroLeavesItsParticlesAlone) {
    LiveEmitter live(MovingFountain());
    ASSERT_TRUE(live.Loaded());
    live.emitter.SetEmitterPositionMode(false);
    live.Run(500.0, 16.0);
    live.emitter.SetScale(0.0f);
    std::vector<PARTICLE_MAIN> before;
    for (const uint32_t slot : live.LiveSlots()) {
        before.push_back(live.Set()->main[slot]);
    }
    ASSERT_FALSE(before.empty());
    live.emitter.SetEmitterPosition(5.0f, 6.0f, 7.0f);
    const std::vector<uint32_t> slots = live.LiveSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const PARTICLE_MAIN& p = live.Set()->main[slots[i]];
        EXPECT_EQ(p.x, before[i].x);
        EXPECT_EQ(p.y, before[i].y);
        EXPECT_EQ(p.z, before[i].z);
    }
}

TEST(EmitterPlacement, DirectionsOfNoLengthTurnNothing) {
    LiveEmitter live(MovingFountain());
    ASSERT_TRUE(live.Loaded());
    live.Run(300.0, 16.0);
    const KYREL_QUATERNION zero{0.0f, 0.0f, 0.0f, 0.0f};
    live.emitter.SetEmitterDirection(&zero);
    EXPECT_EQ(live.emitter.direction.w, 1.0f);

    // An emitter whose own direction has no length turns from no turn at all, and ends where it was sent.
    live.emitter.direction = zero;
    const KYREL_QUATERNION quarter{0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2};
    live.emitter.SetEmitterDirection(&quarter);
    EXPECT_NEAR(live.emitter.direction.z, kHalfSqrt2, 1e-6f);
    EXPECT_NEAR(live.emitter.direction.w, kHalfSqrt2, 1e-6f);
    for (const uint32_t slot : live.LiveSlots()) {
        const PARTICLE_MAIN& p = live.Set()->main[slot];
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_TRUE(std::isfinite(p.orientation.w));
    }
}

TEST(EmitterPlacement, UnchangedPlacementRefreshesNothing) {
    LiveEmitter live(MovingFountain());
    ASSERT_TRUE(live.Loaded());
    live.Run(100.0, 16.0);
    live.emitter.SetEmitterPosition(1.0f, 2.0f, 3.0f);
    live.emitter.SetEmitterDirection(40.0f);
    live.emitter.RefreshRenderPosition();
    live.emitter.RefreshRenderOrientation();
    ASSERT_FALSE(live.emitter.render_position_dirty || live.emitter.orientation_dirty);

    const KYREL_QUATERNION tiny{0.0f, 0.0f, 1e-5f, 1.0f};
    live.emitter.SetEmitterPosition(1.0f, 2.0f, 3.0f);
    live.emitter.SetEmitterDirection(40.0f);
    live.emitter.SetEmitterDirection(&tiny);
    live.emitter.SetScale(live.emitter.scale);
    EXPECT_FALSE(live.emitter.render_position_dirty);
    EXPECT_FALSE(live.emitter.orientation_dirty);
    live.emitter.SetScale(3.0f);
    EXPECT_TRUE(live.emitter.render_position_dirty);
}

TEST(EmitterPlacement, AWalkTheHostHasOpenSurvivesAMove) {
    LiveEmitter live(MovingFountain());
    ASSERT_TRUE(live.Loaded());
    live.emitter.SetEmitterPositionMode(false);
    live.Run(500.0, 16.0);
    ASSERT_EQ(live.emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    CDimension* set = live.Set();
    ASSERT_NE(set->GetNextParticle2(), CDimension::kWalkEnd);
    const int reached = live.emitter.current_locker->particle_index;
    const int position = set->walk_position;

    live.emitter.SetEmitterPosition(9.0f, 8.0f, 7.0f);
    EXPECT_TRUE(live.emitter.locked);
    EXPECT_EQ(live.emitter.current_locker->type_index, 0);
    EXPECT_EQ(live.emitter.current_locker->particle_index, reached);
    EXPECT_EQ(set->walk_position, position);
    EXPECT_EQ(live.emitter.EndRender(0), CKyrelEmitter::kDone);
}

// A compound's children orbit its position when it turns, and take its turn into their own direction.
TEST(EmitterPlacement, TurningACompoundCarriesItsChildrenRound) {
    CKyrelEmitter compound;
    compound.x = 10.0f;
    CKyrelEmitter* child = compound.AddEmitter(std::make_unique<CKyrelEmitter>().release());
    child->x = 20.0f;

    const KYREL_QUATERNION quarter{0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2};
    compound.SetEmitterDirection(&quarter);
    EXPECT_NEAR(child->x, 10.0f, 1e-5f);
    EXPECT_NEAR(child->y, 10.0f, 1e-5f);
    EXPECT_NEAR(child->direction.z, kHalfSqrt2, 1e-6f);
    EXPECT_NEAR(compound.direction.z, kHalfSqrt2, 1e-6f);

    // In the plane a positive angle turns clockwise, y pointing up.
    CKyrelEmitter flat;
    flat.x = 10.0f;
    CKyrelEmitter* flat_child = flat.AddEmitter(std::make_unique<CKyrelEmitter>().release());
    flat_child->x = 20.0f;
    flat.SetEmitterDirection(90.0f);
    EXPECT_NEAR(flat_child->x, 10.0f, 1e-5f);
    EXPECT_NEAR(flat_child->y, -10.0f, 1e-5f);
    EXPECT_EQ(flat_child->angle, 90.0f);

    // Moving a compound moves its children by the same offset.
    compound.SetEmitterPosition(11.0f, 1.0f, 2.0f);
    EXPECT_NEAR(child->x, 11.0f, 1e-5f);
    EXPECT_NEAR(child->y, 11.0f, 1e-5f);
    EXPECT_NEAR(child->z, 2.0f, 1e-5f);
}

TEST(EmitterPlacement, BirthPlacesKeepOnlyTheFieldsOfTheirKind) {
    const KYREL_LIMITER given{0, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 7.0f};
    struct Case {
        int type;
        KYREL_LIMITER kept;
    };
    const Case cases[] = {
        {0, {0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f}}, {1, {1, {1.0f, 2.0f, 0.0f}, {4.0f, 5.0f, 0.0f}, 0.0f}},
        {2, {2, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 7.0f}}, {3, {3, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.0f}},
        {4, {4, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 7.0f}}, {9, {9, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 7.0f}},
    };
    for (const Case& c : cases) {
        CKyrelEmitter emitter;
        KYREL_LIMITER limiter = given;
        limiter.type = c.type;
        emitter.SetBirthPlace(&limiter);
        const KYREL_LIMITER& got = emitter.limiter;
        EXPECT_EQ(got.type, c.kept.type);
        EXPECT_EQ(got.position.x, c.kept.position.x) << c.type;
        EXPECT_EQ(got.position.y, c.kept.position.y) << c.type;
        EXPECT_EQ(got.position.z, c.kept.position.z) << c.type;
        EXPECT_EQ(got.size.x, c.kept.size.x) << c.type;
        EXPECT_EQ(got.size.y, c.kept.size.y) << c.type;
        EXPECT_EQ(got.size.z, c.kept.size.z) << c.type;
        EXPECT_EQ(got.radius, c.kept.radius) << c.type;
    }
}

TEST(EmitterPlacement, ACompoundReportsBothModesOn) {
    CKyrelEmitter compound;
    EXPECT_TRUE(compound.GetEmitterPositionMode());
    EXPECT_TRUE(compound.GetEmitterDirectionMode());
}

}  // namespace
}  // namespace Quenvaro
