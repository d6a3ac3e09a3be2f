#include <gtest/gtest.h>

#include "emitter/live_emitter.h"
#include "particles/auxiliary_data.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

unsigned PoolInUse() {
    const CIndexedRAM& pool = *auximilary_data.trails;
    return pool.GetCapacity() - pool.GetFreeCount();
}

// Every segment in use belongs to one chain of the set.
unsigned ChainSegments(const CDimension& set) {
    unsigned segments = 0;
    for (const PARTICLE_TRAIL& trail : set.trails) {
        segments += static_cast<unsigned>(trail.count + trail.deleted_count);
    }
    return segments;
}

TEST(EmitterTrails, TrailsOutliveTheirParticlesAndARestartEmptiesThePool) {
    auximilary_data.InitTrailsData();
    EffectBuilder builder;
    builder.Template(0).ParticleType(0).Mode(3).Number(20.0f).Life(0.3f).Velocity(200.0f, 200.0f);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(1000.0, 16.0);
    CDimension& set = *live.Set();
    ASSERT_FALSE(set.trails.empty());
    EXPECT_GT(PoolInUse(), 0u);
    EXPECT_EQ(PoolInUse(), ChainSegments(set));
    // Some particles have lived out their lives and wait, still, for their trails.
    int lingering = 0;
    for (int i = 0; i < set.used; ++i) {
        if (set.main[static_cast<size_t>(i)].life_left == 1 && set.trails[static_cast<size_t>(i)].count > 0) {
            ++lingering;
        }
    }
    EXPECT_GT(lingering, 0);

    live.emitter.Restart();
    EXPECT_EQ(PoolInUse(), 0u);
}

}  // namespace
}  // namespace Quenvaro
