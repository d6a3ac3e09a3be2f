// A beam type's divided path, as a bound emitter builds it for its particle set and a duplicate rebuilds it.

#include <gtest/gtest.h>

#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"
#include "particles/beam_path.h"
#include "support/effect_parts.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

EffectBuilder BeamType(int type_mode) {
    EffectBuilder builder;
    testing::ParticleTypeRecord& type = builder.Template(0).ParticleType(0);
    type.type_mode = type_mode;
    testing::StraightPath(type, 100.0, 0.0, 5);
    return builder;
}

TEST(EmitterBeamPaths, ABoundBeamTypeDividesItsPathAndADuplicateHasItsOwn) {
    LiveEmitter live(BeamType(2));
    ASSERT_TRUE(live.Loaded());
    const BEAM_PATH* path = live.Set(0)->beam_path.get();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->point_count, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(path->points[k].x, -20.0f * (k + 1), 1e-4f) << k;
    }
    EXPECT_EQ(path->trail.count, 5);

    CKyrelEmitter copy;
    copy.Duplicate(&live.emitter);
    ASSERT_NE(copy.GetDimensionSystem(), nullptr);
    const BEAM_PATH* copied = copy.GetDimensionSystem()->GetDimension(0)->beam_path.get();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->point_count, 5);
    EXPECT_NE(copied->trail.first, path->trail.first) << "each path owns its segments";

    // Other types have none.
    LiveEmitter trail(BeamType(3));
    ASSERT_TRUE(trail.Loaded());
    EXPECT_EQ(trail.Set(0)->beam_path, nullptr);
}

TEST(EmitterBeamPaths, GrowthRunsByTheFramesOfTheTemplatesTimeline) {
    // Keys at frames 0 and 24 span 25 frames; at 50 frames per second the path is whole after half a second,
    // a piece every 100 ms, whether the set is made with the emitter or with its duplicate.
    EffectBuilder builder = BeamType(2);
    builder.Template(0).common.frame_rate = 50;
    builder.Template(0).ParticleType(0).beam_config.first_flag = true;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter copy;
    copy.Duplicate(&live.emitter);
    ASSERT_NE(copy.GetDimensionSystem(), nullptr);
    for (const BEAM_PATH* path :
         {live.Set(0)->beam_path.get(), copy.GetDimensionSystem()->GetDimension(0)->beam_path.get()}) {
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->growth_times.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(path->growth_times[k], 100 * (k + 1)) << k;
        }
    }
}

}  // namespace
}  // namespace Quenvaro
