/*
 * Runs live emitters of a trail type and checks that the segments taken from the pool in
 * auximilary_data match the chains of the particle set. That pool is global, so a test first calls
 * InitTrailsData and keeps a single emitter alive while it compares totals. Control then goes from
 * a timed run, through a count of pool and chains, to a restart that must leave the pool empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
    // Walks every slot, also those of spent particles, and adds the deleted segments, since these
    // still occupy the pool: a trail with count 5 and deleted_count 2 accounts for 7.
    for (const PARTICLE_TRAIL& trail : set.trails) {
        segments += static_cast<unsigned>(trail.count + trail.deleted_count);
    }
    return segments;
}

TEST(EmitterTrails, TrailsOutliveTheirParticlesAndARestartEmptiesThePool) {
    auximilary_data.InitTrailsData();
    EffectBuilder builder;
    // Lives of 0.3 s in a run of 1 s let the early particles expire while new ones are still being
    // born.
    builder.Template(0).ParticleType(0).Mode(3).Number(20.0f).Life(0.3f).Velocity(200.0f, 200.0f);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(1000.0, 16.0);
    CDimension& set = *live.Set();
    ASSERT_FALSE(set.trails.empty());
    // Keeps the next comparison from passing as 0 == 0.
    EXPECT_GT(PoolInUse(), 0u);
    EXPECT_EQ(PoolInUse(), ChainSegments(set));
    // Some particles have lived out their lives and wait, still, for their trails.
    int lingering = 0;
    for (int i = 0; i < set.used; ++i) {
        // A spent particle stays at life_left 1 instead of 0, so it keeps the slot by which its
        // trail is found.
        if (set.main[static_cast<size_t>(i)].life_left == 1 && set.trails[static_cast<size_t>(i)].count > 0) {
            ++lingering;
        }
    }
    EXPECT_GT(lingering, 0);

    live.emitter.Restart();
    EXPECT_EQ(PoolInUse(), 0u);
}

// Where the trail of a slot ends, relative to its particle: the sum of its segment vectors.
CPointVector3 FarEnd(const PARTICLE_TRAIL& trail) {
    CPointVector3 end{};
    // Stops at kNone or after count segments, whichever comes first. Vectors (1, 0, 0) and (2, -1,
    // 0) give (3, -1, 0); an empty trail gives zero.
    for (int index = trail.first, left = trail.count; index != PARTICLE_TRAIL::kNone && left > 0; --left) {
        const TRAIL_SEGMENT& segment = PARTICLE_TRAIL::Segment(index);
        end = {end.x + segment.vector.x, end.y + segment.vector.y, end.z + segment.vector.z};
        index = segment.next;
    }
    return end;
}

TEST(EmitterTrails, MovingTheParticlesOfATrailTypeMovesTheirTrailsInstead) {
    for (const bool three_d : {true, false}) {
        SCOPED_TRACE(three_d);
        auximilary_data.InitTrailsData();
        EffectBuilder builder;
        builder.Template(0).interpolation = false;
        builder.Template(0).CurrentShape().is_3d = true;
        builder.Template(0).ParticleType(0).Mode(3).Number(20.0f).Life(0.3f).Velocity(200.0f, 200.0f);
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.Run(200.0, 16.0);
        CDimension& set = *live.Set();
        struct Seen {
            uint32_t slot;
            CPointVector3 position;
            CPointVector3 far_end;
        };
        std::vector<Seen> seen;
        for (const uint32_t slot : live.LiveSlots()) {
            const PARTICLE_TRAIL& trail = set.trails[slot];
            // Well below the maximum length, so that nothing is cut by length.
            if (trail.count > 0 && trail.length < 100.0f) {
                ASSERT_TRUE(trail.shrinking);
                const PARTICLE_MAIN& p = set.main[slot];
                seen.push_back({slot, {p.x, p.y, p.z}, FarEnd(trail)});
            }
        }
        ASSERT_FALSE(seen.empty());

        // The two-argument call carries no z, so its expected z shift is 0.
        const CPointVector3 offset{3.0f, -2.0f, three_d ? 1.0f : 0.0f};
        if (three_d) {
            live.emitter.MoveEmitterParticles(offset.x, offset.y, offset.z);
        } else {
            live.emitter.MoveEmitterParticles(offset.x, offset.y);
        }
        // The particles stay with the emitter; what they have drawn takes the move, uncut by time.
        for (const Seen& s : seen) {
            const PARTICLE_MAIN& p = set.main[s.slot];
            EXPECT_EQ(p.x, s.position.x);
            EXPECT_EQ(p.y, s.position.y);
            EXPECT_EQ(p.z, s.position.z);
            // The far end is relative to a particle that stayed put, so it shifts by the whole
            // offset: (10, 5, 0) becomes (13, 3, 1) in the three-argument case.
            const CPointVector3 far_end = FarEnd(set.trails[s.slot]);
            EXPECT_NEAR(far_end.x, s.far_end.x + offset.x, 1e-3f) << s.slot;
            EXPECT_NEAR(far_end.y, s.far_end.y + offset.y, 1e-3f) << s.slot;
            EXPECT_NEAR(far_end.z, s.far_end.z + offset.z, 1e-3f) << s.slot;
        }
        // The move may not lose or leak segments either.
        EXPECT_EQ(PoolInUse(), ChainSegments(set));
        live.emitter.Restart();
        EXPECT_EQ(PoolInUse(), 0u);
    }
}

}  // namespace
}  // namespace Quenvaro
