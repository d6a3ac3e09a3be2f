// Bounding boxes at the interface: refusals, the period, the host's axes and the turned largest box.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bridge/api_data.h"
#include "emitter/kyrel_emitter.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;

class ExportsBBox : public ::testing::Test {
protected:
    void SetUp() override { Kyrel_DestroyAll(); }
    void TearDown() override {
        GetSorter(GetContext()).CreateParticleList(nullptr, false);
        Kyrel_SetAxis(0);
        Kyrel_DestroyAll();
    }

    int LoadFountain(bool is_3d) {
        EffectBuilder builder;
        builder.Template(0).Is3d(is_3d);
        bytes_ = builder.Build();
        const int file = Kyrel_OpenFileInMemory(bytes_.data());
        EXPECT_GE(file, 1);
        return Kyrel_LoadEmitter(file, "fountain");
    }

    std::vector<uint8_t> bytes_;
};

TEST_F(ExportsBBox, BadHandlesAreRefusedAndThePeriodIsKeptNonNegative) {
    KYREL_BBOX box{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(Kyrel_GetBBox(12345, &box), KYREL_RESULT_ERROR);
    EXPECT_EQ(box.minimum.x, 0.0f);
    EXPECT_EQ(box.maximum.z, 0.0f);
    EXPECT_EQ(Kyrel_GetBBoxMax(12345, &box), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetBBoxPeriod(12345, 1), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetBBoxPeriod(12345), 0);
    EXPECT_EQ(Kyrel_RecalcBBox(12345), KYREL_RESULT_ERROR);

    const int fountain = LoadFountain(false);
    ASSERT_GE(fountain, 1);
    EXPECT_EQ(Kyrel_GetBBox(fountain, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetBBoxMax(fountain, nullptr), KYREL_RESULT_ERROR);
    // Nothing was measured yet.
    EXPECT_EQ(Kyrel_GetBBox(fountain, &box), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetBBoxPeriod(fountain, 5), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetBBoxPeriod(fountain), 5);
    EXPECT_EQ(Kyrel_SetBBoxPeriod(fountain, -3), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetBBoxPeriod(fountain), 0);
}

// Under any convention the box the host reads is the extent of the vertices it is handed to draw.
TEST_F(ExportsBBox, EqualsTheExtentOfTheDrawnQuadsInTheHostsAxes) {
    for (const int convention : {0, 5, 19, 30, 47}) {
        SCOPED_TRACE(convention);
        Kyrel_DestroyAll();
        ASSERT_EQ(Kyrel_SetAxis(convention), KYREL_RESULT_SUCCESS);
        const int fountain = LoadFountain(true);
        ASSERT_GE(fountain, 1);
        const KYREL_POSITION place{30.0f, -20.0f, 45.0f};
        ASSERT_EQ(Kyrel_SetEmitterPosition(fountain, &place), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_SetBBoxPeriod(fountain, 1), KYREL_RESULT_SUCCESS);
        for (int i = 0; i < 20; ++i) {
            Kyrel_Update(fountain, 33.0);
        }
        KYREL_BBOX box{};
        ASSERT_EQ(Kyrel_GetBBox(fountain, &box), KYREL_RESULT_SUCCESS);

        // The quads as drawing builds them for the host: in its axes.
        CKyrelEmitter& emitter = *GetApiData().GetBridgeEmitter()->GetEmitter(fountain);
        CParticleSorter& sorter = GetSorter(GetContext());
        sorter.CreateParticleList(&emitter, false);
        ASSERT_GT(sorter.quad_count, 3);
        KYREL_BBOX drawn{sorter.quads[0].corners[0], sorter.quads[0].corners[0]};
        for (int r = 0; r < sorter.quad_count; ++r) {
            for (const KYREL_POSITION& c : sorter.quads[static_cast<size_t>(r)].corners) {
                drawn.minimum = {std::min(drawn.minimum.x, c.x), std::min(drawn.minimum.y, c.y),
                                 std::min(drawn.minimum.z, c.z)};
                drawn.maximum = {std::max(drawn.maximum.x, c.x), std::max(drawn.maximum.y, c.y),
                                 std::max(drawn.maximum.z, c.z)};
            }
        }
        EXPECT_FLOAT_EQ(box.minimum.x, drawn.minimum.x);
        EXPECT_FLOAT_EQ(box.minimum.y, drawn.minimum.y);
        EXPECT_FLOAT_EQ(box.minimum.z, drawn.minimum.z);
        EXPECT_FLOAT_EQ(box.maximum.x, drawn.maximum.x);
        EXPECT_FLOAT_EQ(box.maximum.y, drawn.maximum.y);
        EXPECT_FLOAT_EQ(box.maximum.z, drawn.maximum.z);
    }
}

// A folder's box is the union of its leaves' boxes, of those that have one, in the host's axes.
TEST_F(ExportsBBox, AFoldersBoxJoinsTheBoxesOfItsLeaves) {
    EffectBuilder builder;
    auto& group = builder.AddFolder("group");
    for (const char* name : {"left", "right"}) {
        group.AddTemplate(name, builder.NextId()) = testing::TemplateRecord::Fountain(builder.NextId(), name);
    }
    bytes_ = builder.Build();
    ASSERT_EQ(Kyrel_SetAxis(47), KYREL_RESULT_SUCCESS);
    const int file = Kyrel_OpenFileInMemory(bytes_.data());
    const int folder = Kyrel_LoadEmitter(file, "group");
    ASSERT_GE(folder, 1);
    ASSERT_EQ(Kyrel_GetEmitterCount(folder), 2);
    const int left = Kyrel_GetEmitter(folder, 0);
    const int right = Kyrel_GetEmitter(folder, 1);
    const KYREL_POSITION left_place{-300.0f, 40.0f, 0.0f};
    const KYREL_POSITION right_place{250.0f, -60.0f, 0.0f};
    ASSERT_EQ(Kyrel_SetEmitterPosition(left, &left_place), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetEmitterPosition(right, &right_place), KYREL_RESULT_SUCCESS);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(folder, 33.0);
    }
    // No leaf has measured yet.
    KYREL_BBOX box{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(Kyrel_GetBBox(folder, &box), KYREL_RESULT_ERROR);
    EXPECT_EQ(box.minimum.x, 0.0f);
    EXPECT_EQ(box.maximum.y, 0.0f);

    // One leaf with a box: the folder answers that box.
    ASSERT_EQ(Kyrel_RecalcBBox(right), KYREL_RESULT_SUCCESS);
    KYREL_BBOX right_box{};
    ASSERT_EQ(Kyrel_GetBBox(right, &right_box), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetBBox(folder, &box), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(
        std::vector<float>({box.minimum.x, box.minimum.y, box.minimum.z, box.maximum.x, box.maximum.y, box.maximum.z}),
        std::vector<float>({right_box.minimum.x, right_box.minimum.y, right_box.minimum.z, right_box.maximum.x,
                            right_box.maximum.y, right_box.maximum.z}));

    // Both: per coordinate the smaller minimum and the larger maximum, whatever the convention swapped.
    ASSERT_EQ(Kyrel_RecalcBBox(left), KYREL_RESULT_SUCCESS);
    KYREL_BBOX left_box{};
    ASSERT_EQ(Kyrel_GetBBox(left, &left_box), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetBBox(folder, &box), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(box.minimum.x, std::min(left_box.minimum.x, right_box.minimum.x));
    EXPECT_EQ(box.minimum.y, std::min(left_box.minimum.y, right_box.minimum.y));
    EXPECT_EQ(box.minimum.z, std::min(left_box.minimum.z, right_box.minimum.z));
    EXPECT_EQ(box.maximum.x, std::max(left_box.maximum.x, right_box.maximum.x));
    EXPECT_EQ(box.maximum.y, std::max(left_box.maximum.y, right_box.maximum.y));
    EXPECT_EQ(box.maximum.z, std::max(left_box.maximum.z, right_box.maximum.z));
}

// The host may ask for a box between two particles of its walk over a type and then go on where it was.
TEST_F(ExportsBBox, ARecalculationLeavesTheHostsWalkAsItWas) {
    const int fountain = LoadFountain(false);
    ASSERT_GE(fountain, 1);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    auto walk = [&](bool measure_midway) {
        std::vector<std::array<float, 3>> seen;
        EXPECT_EQ(Kyrel_LockParticlesType(fountain, 0), KYREL_RESULT_SUCCESS);
        KYREL_PARTICLE particle{};
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            seen.push_back({particle.x, particle.y, particle.size});
            if (measure_midway && seen.size() == 2) {
                EXPECT_EQ(Kyrel_RecalcBBox(fountain), KYREL_RESULT_SUCCESS);
            }
        }
        EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        return seen;
    };
    const std::vector<std::array<float, 3>> plain = walk(false);
    ASSERT_GT(plain.size(), 3u);
    EXPECT_EQ(walk(true), plain);
    KYREL_BBOX midway{};
    ASSERT_EQ(Kyrel_GetBBox(fountain, &midway), KYREL_RESULT_SUCCESS);
    // The box measured under the host's lock is the one measured without it.
    ASSERT_EQ(Kyrel_RecalcBBox(fountain), KYREL_RESULT_SUCCESS);
    KYREL_BBOX unlocked{};
    ASSERT_EQ(Kyrel_GetBBox(fountain, &unlocked), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(midway.minimum.x, unlocked.minimum.x);
    EXPECT_EQ(midway.maximum.y, unlocked.maximum.y);
    // The lock ended with the host's unlock, not before: a second unlock finds none.
    EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_ERROR);
}

TEST_F(ExportsBBox, TheLargestBoxTurnsAllEightCorners) {
    const int fountain = LoadFountain(true);
    ASSERT_GE(fountain, 1);
    CKyrelEmitter& emitter = *GetApiData().GetBridgeEmitter()->GetEmitter(fountain);
    emitter.largest_box.min_x = -1.0f;
    emitter.largest_box.min_y = -2.0f;
    emitter.largest_box.min_z = -3.0f;
    emitter.largest_box.max_x = 4.0f;
    emitter.largest_box.max_y = 5.0f;
    emitter.largest_box.max_z = 6.0f;
    emitter.x = 10.0f;
    emitter.y = 20.0f;
    emitter.z = 30.0f;
    emitter.scale = 2.0f;

    // Unturned: scaled and moved.
    KYREL_BBOX box{};
    ASSERT_EQ(Kyrel_GetBBoxMax(fountain, &box), KYREL_RESULT_SUCCESS);
    EXPECT_FLOAT_EQ(box.minimum.x, 8.0f);
    EXPECT_FLOAT_EQ(box.minimum.y, 16.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, 42.0f);

    // An eighth of a turn about z; the box of the eight turned corners, worked out by hand.
    emitter.direction = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
    ASSERT_EQ(Kyrel_GetBBoxMax(fountain, &box), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(box.minimum.x, 5.7573593f, 1e-4);
    EXPECT_NEAR(box.minimum.y, 11.514719f, 1e-4);
    EXPECT_NEAR(box.minimum.z, 24.0f, 1e-4);
    EXPECT_NEAR(box.maximum.x, 22.727922f, 1e-4);
    EXPECT_NEAR(box.maximum.y, 28.485281f, 1e-4);
    EXPECT_NEAR(box.maximum.z, 42.0f, 1e-4);

    // In the host's axes the corners are converted and put back in order.
    ASSERT_EQ(Kyrel_SetAxis(47), KYREL_RESULT_SUCCESS);
    KYREL_BBOX host{};
    ASSERT_EQ(Kyrel_GetBBoxMax(fountain, &host), KYREL_RESULT_SUCCESS);
    EXPECT_LE(host.minimum.x, host.maximum.x);
    EXPECT_LE(host.minimum.y, host.maximum.y);
    EXPECT_LE(host.minimum.z, host.maximum.z);
    std::vector<float> lows{host.minimum.x, host.minimum.y, host.minimum.z};
    std::vector<float> highs{host.maximum.x, host.maximum.y, host.maximum.z};
    std::vector<float> spans{highs[0] - lows[0], highs[1] - lows[1], highs[2] - lows[2]};
    std::sort(spans.begin(), spans.end());
    // A convention only swaps and negates axes: the box keeps its three spans.
    EXPECT_NEAR(spans[0], 16.970563f, 1e-3);
    EXPECT_NEAR(spans[1], 16.970563f, 1e-3);
    EXPECT_NEAR(spans[2], 18.0f, 1e-3);
}

}  // namespace
}  // namespace Quenvaro
