// The transform from a particle's stored position to the world.

#include <gtest/gtest.h>

#include "particles/render_position.h"

namespace Quenvaro {
namespace {

// The parent's and the emitter's values differ, so a mix-up between them shows in the results.
// Callers change single fields of the returned value to get their own case.
RENDER_PLACEMENT AttachedEmitter() {
    RENDER_PLACEMENT emitter;
    emitter.position = {10.0f, 20.0f, 30.0f};
    emitter.scale = 2.0f;
    emitter.factor = 3.0f;
    emitter.absolute_scale = 7.0f;
    emitter.has_parent = true;
    emitter.parent_position = {4.0f, 5.0f, 6.0f};
    emitter.parent_scale = 0.5f;
    emitter.parent_factor = 5.0f;
    return emitter;
}

// Exact comparison holds because the inputs are whole numbers and halves, which floats represent
// exactly; inputs such as 0.1 would need a tolerance.
void ExpectPosition(const KYREL_POSITION& actual, float x, float y, float z) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

TEST(RenderPosition, PlacesFromTheParentWhenAttached) {
    RENDER_POSITION placed;
    placed.Calculate(AttachedEmitter(), 0);
    EXPECT_EQ(placed.origin_x, 4.0f);
    EXPECT_EQ(placed.origin_z, 6.0f);
    // Relative is emitter minus parent, 10 - 4 = 6, and the offset below is that times the
    // parent's scale, 6 x 0.5 = 3. Scales and factors multiply: 2 x 0.5 = 1 and 3 x 5 = 15. The
    // absolute scale is passed through.
    EXPECT_EQ(placed.relative_x, 6.0f);
    EXPECT_EQ(placed.relative_y, 15.0f);
    EXPECT_EQ(placed.relative_z, 24.0f);
    EXPECT_EQ(placed.parent_scale, 0.5f);
    EXPECT_EQ(placed.offset_x, 3.0f);
    EXPECT_EQ(placed.offset_y, 7.5f);
    EXPECT_EQ(placed.offset_z, 12.0f);
    EXPECT_EQ(placed.scale, 1.0f);
    EXPECT_EQ(placed.second_scale, 1.0f);
    EXPECT_EQ(placed.factor, 15.0f);
    EXPECT_EQ(placed.absolute_scale, 7.0f);

    // Without a parent the emitter is its own origin, and the mode changes nothing.
    RENDER_PLACEMENT alone = AttachedEmitter();
    // The parent's fields keep their values, so this also checks that they are ignored: scale
    // stays 2 and factor 3.
    alone.has_parent = false;
    RENDER_POSITION free_standing;
    free_standing.Calculate(alone, 4);
    EXPECT_EQ(free_standing.origin_y, 20.0f);
    EXPECT_EQ(free_standing.relative_x, 0.0f);
    EXPECT_EQ(free_standing.offset_x, 0.0f);
    EXPECT_EQ(free_standing.parent_scale, 1.0f);
    EXPECT_EQ(free_standing.scale, 2.0f);
    EXPECT_EQ(free_standing.factor, 3.0f);
}

TEST(RenderPosition, ClearKeepsTheAbsoluteScale) {
    RENDER_POSITION placed;
    placed.Calculate(AttachedEmitter(), 0);
    placed.Clear();
    // The loops read the members as one run of floats from origin_x, so they depend on declaration
    // order: six that clear to 0, then eight that clear to 1. Moving or inserting a member there
    // breaks this test.
    const float* floats = &placed.origin_x;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(floats[i], 0.0f) << i;
    }
    for (int i = 6; i < 14; ++i) {
        EXPECT_EQ(floats[i], 1.0f) << i;
    }
    EXPECT_EQ(placed.absolute_scale, 7.0f);
}

TEST(RenderPosition, AttachedParticlesSumTheirChainAndTakeNoOffset) {
    RENDER_PLACEMENT emitter = AttachedEmitter();
    emitter.parent_scale = 2.0f;
    emitter.scale = 1.5f;  // scale 3, offset (12, 30, 48)
    RENDER_POSITION placed;
    placed.Calculate(emitter, 0);

    KYREL_PARTICLE_EX grandparent{};
    grandparent.x = 1.0f;
    grandparent.y = 2.0f;
    grandparent.z = 3.0f;
    KYREL_PARTICLE_EX parent{};
    parent.x = 10.0f;
    parent.parent = &grandparent;
    KYREL_PARTICLE_EX child{};
    child.x = 100.0f;
    child.y = -2.0f;
    child.parent = &parent;

    KYREL_POSITION world{};
    placed.GetParticlePosition(&child, &world);
    // The chain is summed before scaling: x is 100 + 10 + 1 = 111, y is -2 + 0 + 2 = 0 and z is 0
    // + 0 + 3 = 3. Only the origin is then added.
    ExpectPosition(world, 111.0f * 3.0f + 4.0f, 0.0f * 3.0f + 5.0f, 3.0f * 3.0f + 6.0f);
    placed.GetParticlePosition(&grandparent, &world);
    // The grandparent has no parent of its own, so it does take the emitter's offset: x is 1 x 3 +
    // 4 + 12 = 19.
    ExpectPosition(world, 3.0f + 4.0f + 12.0f, 6.0f + 5.0f + 30.0f, 9.0f + 6.0f + 48.0f);
}

TEST(RenderPosition, WorldPlacedParticlesKeepTheirPlace) {
    RENDER_POSITION placed;
    placed.Calculate(AttachedEmitter(), 0);
    KYREL_PARTICLE_EX particle{};
    particle.x = 1.0f;
    particle.y = 2.0f;
    particle.z = 3.0f;
    const float offset[3] = {0.5f, -1.0f, 4.0f};

    KYREL_POSITION world{};
    // A null offset is allowed and leaves the stored position as it is; a given one is added
    // unscaled.
    placed.GetParticlePosition(&particle, true, nullptr, &world);
    ExpectPosition(world, 1.0f, 2.0f, 3.0f);
    placed.GetParticlePosition(&particle, true, offset, &world);
    ExpectPosition(world, 1.5f, 1.0f, 7.0f);
    // One that follows its emitter takes the transform; the offset array is the world-placed ones' alone.
    placed.GetParticlePosition(&particle, false, offset, &world);
    // Scale is 1 here, so x is 1 + 4 + 3 = 8; adding the array as well would give 8.5.
    ExpectPosition(world, 1.0f + 4.0f + 3.0f, 2.0f + 5.0f + 7.5f, 3.0f + 6.0f + 12.0f);
}

}  // namespace
}  // namespace Quenvaro
