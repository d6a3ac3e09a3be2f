#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "animation/curve_kinds.h"
#include "particle_set_fixture.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

// Each particle the same in every bit the step writes.
bool SameBits(const PARTICLE_MAIN& a, const PARTICLE_MAIN& b) {
    return std::memcmp(&a, &b, offsetof(KYREL_PARTICLE_EX, parent)) == 0 && a.life_left == b.life_left;
}

// A set with or without weights, spins, a size curve and motion in 3-D, holding a dozen varied particles,
// some of which die on the way.
void Populate(testing::ParticleSetFixture& fixture, unsigned shape) {
    fixture.Type().flags.shape_3d = (shape & 8) != 0;
    if ((shape & 4) != 0) {
        CParamNCoefLib& curve = fixture.Type().size_over_life;
        curve.ClearPoint();
        curve.AddPoint(0.0f, 20.0f, 0);
        curve.AddPoint(60.0f, 0.0f, 1);
        curve.AddPoint(100.0f, 90.0f, 2);
        fixture.Type().CompilationParams();
    }
    fixture.Bind();
    CDimension& set = fixture.Set();
    set.velocity_table = nullptr;
    set.weight_table = nullptr;
    set.spin_table = nullptr;
    // Nothing that only the general form handles.
    set.angular_velocity.clear();
    set.motion_rand.clear();
    set.orientation_direction.clear();
    if ((shape & 1) != 0) {
        set.CreateWeightArray();
    }
    if ((shape & 2) != 0) {
        set.CreateSpinArray();
    }
    for (int i = 0; i < 12; ++i) {
        const int slot = set.AddNewParticle();
        PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
        p.direction1 = 0.55f * static_cast<float>(i) - 2.0f;
        p.direction2 = 0.3f * static_cast<float>(i % 5) - 0.6f;
        p.speed = i == 0 ? -40.0f : 40.0f + 7.0f * static_cast<float>(i);
        p.flags = kNoCreatedCopy;
        p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        p.emitter_rotation = i % 3 == 0 ? 30.0f : 0.0f;
        p.life_left = 300 + 50 * static_cast<uint32_t>(i);
        if (!set.weight.empty()) {
            set.weight[static_cast<size_t>(slot)] = 25.0f * static_cast<float>(i % 4);
        }
        if (!set.spin.empty()) {
            set.spin[static_cast<size_t>(slot)] = 90.0f - 31.0f * static_cast<float>(i);
        }
        if (!set.base_size.empty()) {
            set.base_size[static_cast<size_t>(slot)] = 3.0f + static_cast<float>(i);
        }
        set.alive.Push(static_cast<uint32_t>(slot));
    }
    ASSERT_EQ(!set.base_size.empty() && set.size_table->IsEnabled(), (shape & 4) != 0);
}

TEST(PlainLoopShapes, EveryShapeStepsAsTheGeneralStepDoes) {
    // The update picks a loop compiled for the set's arrays; stepping each particle by the general step must
    // give the same particles, bit for bit, whichever arrays the set keeps.
    for (unsigned shape = 0; shape < 16; ++shape) {
        testing::ParticleSetFixture plain;
        testing::ParticleSetFixture general;
        Populate(plain, shape);
        Populate(general, shape);
        for (int update = 0; update < 40; ++update) {
            plain.Set().StepAliveParticles(20, 0.02f);
            plain.Set().ExchangeAliveList();
            CDimension& set = general.Set();
            int counter = 0;
            for (int i = 0; i < set.alive.count; ++i) {
                set.UpdateParticle(static_cast<int>(set.alive.entries[static_cast<size_t>(i)]), 20, 0.02f, counter);
            }
            set.ExchangeAliveList();
        }
        ASSERT_EQ(plain.Set().alive.count, general.Set().alive.count) << shape;
        ASSERT_LT(plain.Set().alive.count, 12) << shape;
        ASSERT_GT(plain.Set().alive.count, 0) << shape;
        for (int slot = 0; slot < 12; ++slot) {
            EXPECT_TRUE(
                SameBits(plain.Set().main[static_cast<size_t>(slot)], general.Set().main[static_cast<size_t>(slot)]))
                << "shape " << shape << " slot " << slot;
        }
    }
}

}  // namespace
}  // namespace Quenvaro
