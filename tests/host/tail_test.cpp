// Moving an emitter with a tail, as a host does it.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

// The fountain at the root and a 3D fountain "deep".
class HostTail : public ::testing::Test {
protected:
    void SetUp() override {
        Kyrel_DestroyAll();
        ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
        builder_.AddTemplate("deep") = TemplateRecord::Fountain(builder_.NextId(), "deep");
        builder_.Template("//deep").Is3d();
    }
    void TearDown() override { Kyrel_DestroyAll(); }

    int Load(const char* path) {
        bytes_ = builder_.Build();
        const int file = Kyrel_OpenFileInMemory(bytes_.data());
        EXPECT_GE(file, 1);
        return Kyrel_LoadEmitter(file, path);
    }

    static KYREL_POSITION PositionOf(int emitter) {
        KYREL_POSITION at{};
        EXPECT_EQ(Kyrel_GetEmitterPosition(emitter, &at), KYREL_RESULT_SUCCESS);
        return at;
    }

    static std::vector<KYREL_PARTICLE> Walk(int emitter) {
        std::vector<KYREL_PARTICLE> particles;
        EXPECT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_PARTICLE particle{};
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            particles.push_back(particle);
        }
        EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        return particles;
    }

    EffectBuilder builder_;
    std::vector<uint8_t> bytes_;
};

TEST_F(HostTail, BothFormsAnswerTheErrorCodeAndMoveOnce) {
    const int flat = Load("fountain");
    const int deep = Kyrel_LoadEmitter(Kyrel_OpenFileInMemory(bytes_.data()), "deep");
    ASSERT_GE(flat, 1);
    ASSERT_GE(deep, 1);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail3(flat + deep + 10, 1.0f, 2.0f, 3.0f), KYREL_RESULT_ERROR);
    const KYREL_POSITION target{10.0f, 20.0f, 30.0f};
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(flat + deep + 10, &target), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(flat, nullptr), KYREL_RESULT_ERROR);

    Kyrel_Update(flat, 33.0);
    Kyrel_Update(deep, 33.0);
    // A 2D emitter takes no z; a 3D one keeps the z it is given, not a second move to z = 0.
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(flat, &target), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(deep, &target), KYREL_RESULT_ERROR);
    const KYREL_POSITION flat_at = PositionOf(flat);
    const KYREL_POSITION deep_at = PositionOf(deep);
    EXPECT_EQ(flat_at.x, 10.0f);
    EXPECT_EQ(flat_at.y, 20.0f);
    EXPECT_EQ(deep_at.x, 10.0f);
    EXPECT_EQ(deep_at.y, 20.0f);
    EXPECT_EQ(deep_at.z, 30.0f);

    // To where it stands: nothing moves, and nothing is spread.
    const std::vector<KYREL_PARTICLE> before = Walk(deep);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail3(deep, 10.0f, 20.0f, 30.0f), KYREL_RESULT_ERROR);
    const std::vector<KYREL_PARTICLE> after = Walk(deep);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }
}

TEST_F(HostTail, TheParticlesThatWereThereAreSpreadEvenlyUpToTheNearestOne) {
    // The default rule: the particles, farthest from the new place first, are laid at even distances from it up
    // to the distance of the one that was nearest, which stays.
    // Without interpolation the walk hands out the positions as they stand.
    builder_.Template("//deep").interpolation = false;
    const int emitter = Load("//deep");
    ASSERT_GE(emitter, 1);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(emitter, 33.0);
    }
    const KYREL_POSITION target{300.0f, 40.0f, -50.0f};
    auto distances = [&](const std::vector<KYREL_PARTICLE>& particles) {
        std::vector<double> out;
        for (const KYREL_PARTICLE& p : particles) {
            out.push_back(std::hypot(p.x - target.x, p.y - target.y, p.z - target.z));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<double> before = distances(Walk(emitter));
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(Kyrel_SetEmitterPositionWithTail(emitter, &target), KYREL_RESULT_ERROR);
    const std::vector<double> after = distances(Walk(emitter));
    ASSERT_EQ(after.size(), before.size());
    const double spacing = before.front() / static_cast<double>(before.size() - 1);
    for (size_t j = 0; j < after.size(); ++j) {
        EXPECT_NEAR(after[j], static_cast<double>(j) * spacing, 1e-3 * (1.0 + after[j])) << j;
    }
    // They stay in the world: the next move leaves them.
    const KYREL_POSITION away{-500.0f, 0.0f, 0.0f};
    EXPECT_EQ(Kyrel_SetEmitterPosition(emitter, &away), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(distances(Walk(emitter)), after);
}

}  // namespace
