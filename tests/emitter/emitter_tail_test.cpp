#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/emitter_template.h"
#include "emitter/emitter_tail.h"
#include "emitter/live_emitter.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;
using testing::TailRecord;

// A point fountain of one type whose tail is `tail`; `number` particles a second besides. Its scene is 3-D: a 2-D
// shape keeps the moves of its particles in their emitter offsets, a 3-D shape in their positions.
EffectBuilder TailFountain(const TailRecord& tail, float number, bool shape_3d = false) {
    EffectBuilder builder;
    builder.Template(0).CurrentShape().is_3d = shape_3d;
    builder.Template(0).interpolation = false;
    builder.Template(0).ParticleType(0).Number(number).Life(100.0f);
    builder.Template(0).ParticleType(0).tail = tail;
    return builder;
}

// Ten tail particles per 100 units, laid in order along the way, the particles already there left alone.
TailRecord TenPerHundred() {
    TailRecord tail;
    tail.particle_count = 10;
    tail.distance_unit = 100.0f;
    tail.random_placement = false;
    tail.existing_particles = 3;
    return tail;
}

struct Particles {
    std::vector<float> tail_x;
    int others = 0;
};

// The live particles of type 0: the x of those a tail placed (in world units), and how many others there are.
Particles Count(LiveEmitter& live) {
    Particles out;
    const CDimension* set = live.Set();
    for (int i = 0; i < set->used; ++i) {
        const PARTICLE_MAIN& p = set->main[static_cast<size_t>(i)];
        if (p.life_left == 0) {
            continue;
        }
        if (p.IsWorldPlaced()) {
            // A 2-D shape in a 3-D scene keeps the place in the particle's emitter offset.
            const size_t slot = static_cast<size_t>(i);
            out.tail_x.push_back(p.x + (slot < set->emitter_offset.size() ? set->emitter_offset[slot].x : 0.0f));
        } else {
            ++out.others;
        }
    }
    std::sort(out.tail_x.begin(), out.tail_x.end());
    return out;
}

TEST(EmitterTail, AFixedCountPerDistanceUnitLaysItsParticlesEvenlyFromTheOldPlace) {
    // Count k per unit u over a move of L: k L / u particles, spaced u / k, from the old place up to one spacing
    // short of the new one, where the emitter itself now stands.
    struct Case {
        float move;
        int expected;
        bool shape_3d;
    };
    for (const Case c : {Case{200.0f, 20, false}, Case{50.0f, 5, false}, Case{-120.0f, 12, false},
                         Case{200.0f, 20, true}, Case{-120.0f, 12, true}}) {
        LiveEmitter live(TailFountain(TenPerHundred(), 0.0f, c.shape_3d));
        ASSERT_TRUE(live.Loaded());
        live.Run(100.0, 16.0);
        live.emitter.MoveTail(CPointVector3(c.move, 0.0f, 0.0f));
        EXPECT_EQ(live.emitter.x, c.move);
        EXPECT_EQ(live.emitter.tail, nullptr);
        const Particles seen = Count(live);
        ASSERT_EQ(static_cast<int>(seen.tail_x.size()), c.expected) << c.move;
        const float spacing = std::fabs(c.move) / static_cast<float>(c.expected);
        for (int k = 0; k < c.expected; ++k) {
            const float expected =
                c.move > 0.0f ? static_cast<float>(k) * spacing : c.move + static_cast<float>(k + 1) * spacing;
            EXPECT_NEAR(seen.tail_x[static_cast<size_t>(k)], expected, 1e-3f)
                << c.move << " " << k << " " << c.shape_3d;
        }
        // The tail particles stay in the world: a move of the emitter leaves them where they are.
        live.emitter.SetEmitterPosition(c.move + 500.0f, 0.0f);
        EXPECT_EQ(Count(live).tail_x, seen.tail_x);
    }
}

TEST(EmitterTail, ATypeWithoutANumberMakesNoTail) {
    TailRecord tail = TenPerHundred();
    tail.particle_count = 0;
    tail.particle_factor = 0.0f;
    LiveEmitter live(TailFountain(tail, 30.0f));
    ASSERT_TRUE(live.Loaded());
    live.Run(200.0, 16.0);
    live.emitter.MoveTail(CPointVector3(200.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Count(live).tail_x.empty());
}

TEST(EmitterTail, TheCurveCountIsTheNumberTimesTheFactor) {
    // Without a fixed count the type's number (10 a creation tick here) times the factor, truncated; the distance
    // unit 0 leaves the factor as it is.
    struct Case {
        float factor;
        size_t expected;
    };
    for (const Case c : {Case{0.7f, 7}, Case{0.9f, 9}, Case{0.3f, 3}, Case{2.5f, 25}}) {
        TailRecord tail = TenPerHundred();
        tail.particle_count = 0;
        tail.particle_factor = c.factor;
        tail.distance_unit = 0.0f;
        LiveEmitter live(TailFountain(tail, 10.0f));
        ASSERT_TRUE(live.Loaded());
        live.Run(100.0, 16.0);
        live.emitter.MoveTail(CPointVector3(200.0f, 0.0f, 0.0f));
        EXPECT_EQ(Count(live).tail_x.size(), c.expected) << c.factor;
    }
}

TEST(EmitterTail, AStepLaysTheParticlesAtItsDistancesAndStartsAgainAtTheFirst) {
    // A step of 0.1 fits ten times into a way of 1: places 0.1 to 1 back from the new place, and the eleventh
    // particle starts again at the first place.
    TailRecord tail = TenPerHundred();
    tail.particle_count = 11;
    tail.distance_unit = 0.0f;
    tail.step = 0.1f;
    LiveEmitter live(TailFountain(tail, 0.0f));
    ASSERT_TRUE(live.Loaded());
    live.Run(100.0, 16.0);
    live.emitter.MoveTail(CPointVector3(1.0f, 0.0f, 0.0f));
    const std::vector<float> seen = Count(live).tail_x;
    ASSERT_EQ(seen.size(), 11u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_NEAR(seen[k], 0.1f * static_cast<float>(k), 1e-5f) << k;
    }
    EXPECT_NEAR(seen[10], 0.9f, 1e-5f);
}

// Where the renderer places a particle that follows its emitter: its emitter offset at the absolute scale too.
KYREL_POSITION DrawnAt(const RENDER_POSITION& placement, const CDimension& set, uint32_t slot) {
    KYREL_POSITION at{};
    placement.GetParticlePosition(&set.main[slot], &at);
    if (slot < set.emitter_offset.size()) {
        at.x += set.emitter_offset[slot].x * placement.absolute_scale;
        at.y += set.emitter_offset[slot].y * placement.absolute_scale;
    }
    return at;
}

TEST(EmitterTail, TheExistingParticlesRuleDecidesWhatTheOldParticlesDo) {
    // Where the particles that were there before the move end up in the world, relative to where they were.
    struct Case {
        int rule;
        bool position_mode;
        bool deleted;
        float shift;
    };
    const float move = 200.0f;
    const Case cases[] = {
        {1, true, true, 0.0f},   {2, false, false, move}, {2, true, false, move}, {3, true, false, 0.0f},
        {4, false, false, 0.0f}, {4, true, false, move},  {7, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        TailRecord tail = TenPerHundred();
        tail.existing_particles = c.rule;
        LiveEmitter live(TailFountain(tail, 30.0f));
        ASSERT_TRUE(live.Loaded());
        live.emitter.SetEmitterPositionMode(c.position_mode);
        live.Run(500.0, 16.0);
        live.emitter.RefreshRenderPosition();
        const RENDER_POSITION* placement = live.emitter.render_positions[0].get();
        std::vector<uint32_t> slots;
        std::vector<KYREL_POSITION> before;
        const CDimension* set = live.Set();
        for (int i = 0; i < set->used; ++i) {
            if (set->main[static_cast<size_t>(i)].life_left != 0) {
                const KYREL_POSITION at = DrawnAt(*placement, *set, static_cast<uint32_t>(i));
                slots.push_back(static_cast<uint32_t>(i));
                before.push_back(at);
            }
        }
        ASSERT_FALSE(slots.empty());
        live.emitter.MoveTail(CPointVector3(move, 0.0f, 0.0f));
        EXPECT_EQ(live.emitter.GetEmitterPositionMode(), c.position_mode) << c.rule;
        EXPECT_EQ(static_cast<int>(Count(live).tail_x.size()), 20) << c.rule;
        live.emitter.RefreshRenderPosition();
        for (size_t k = 0; k < slots.size(); ++k) {
            const PARTICLE_MAIN& p = set->main[slots[k]];
            if (c.deleted) {
                EXPECT_EQ(p.life_left, 0u) << c.rule;
                continue;
            }
            ASSERT_NE(p.life_left, 0u) << c.rule;
            const KYREL_POSITION at = DrawnAt(*placement, *set, slots[k]);
            EXPECT_NEAR(at.x, before[k].x + c.shift, 1e-3f) << c.rule << " " << c.position_mode;
            EXPECT_NEAR(at.y, before[k].y, 1e-3f) << c.rule << " " << c.position_mode;
        }
    }
}

TEST(EmitterTail, EachTypeKeepsOrLeavesOnlyItsOwnParticles) {
    // Two types of one leaf, each with its own rule: one type's rule neither moves the other's particles nor moves
    // its own twice. Rule 2 follows the emitter (the whole move), rule 3 stays in the world (no move).
    struct Case {
        int rules[2];
        float shifts[2];
    };
    const float move = 200.0f;
    for (const Case& c : {Case{{3, 3}, {0.0f, 0.0f}}, Case{{2, 3}, {move, 0.0f}}, Case{{3, 2}, {0.0f, move}}}) {
        EffectBuilder builder = TailFountain(TenPerHundred(), 30.0f);
        builder.Template(0).AddParticleType("second");
        for (int type = 0; type < 2; ++type) {
            builder.Template(0).ParticleType(type).Number(30.0f).Life(100.0f);
            TailRecord tail = TenPerHundred();
            tail.existing_particles = c.rules[type];
            builder.Template(0).ParticleType(type).tail = tail;
        }
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.Run(500.0, 16.0);
        live.emitter.RefreshRenderPosition();
        const RENDER_POSITION* placement = live.emitter.render_positions[0].get();
        std::vector<KYREL_POSITION> before[2];
        for (int type = 0; type < 2; ++type) {
            const CDimension* set = live.Set(type);
            for (int i = 0; i < set->used; ++i) {
                before[type].push_back(DrawnAt(*placement, *set, static_cast<uint32_t>(i)));
            }
            ASSERT_GT(live.LiveCount(type), 0);
        }
        live.emitter.MoveTail(CPointVector3(move, 0.0f, 0.0f));
        live.emitter.RefreshRenderPosition();
        for (int type = 0; type < 2; ++type) {
            const CDimension* set = live.Set(type);
            for (size_t i = 0; i < before[type].size(); ++i) {
                const PARTICLE_MAIN& p = set->main[i];
                if (p.life_left == 0 || p.IsWorldPlaced()) {
                    continue;
                }
                const KYREL_POSITION at = DrawnAt(*placement, *set, static_cast<uint32_t>(i));
                EXPECT_NEAR(at.x, before[type][i].x + c.shifts[type], 1e-3f)
                    << c.rules[0] << c.rules[1] << " type " << type;
                EXPECT_NEAR(at.y, before[type][i].y, 1e-3f);
            }
        }
    }
}

TEST(EmitterTail, PastTheEndOnlyTypesThatAskForItMakeATail) {
    for (const bool after_the_end : {false, true}) {
        TailRecord tail = TenPerHundred();
        tail.after_the_end = after_the_end;
        LiveEmitter live(TailFountain(tail, 0.0f));
        ASSERT_TRUE(live.Loaded());
        live.Run(100.0, 16.0);
        live.emitter.Interrupt(true);
        live.emitter.MoveTail(CPointVector3(200.0f, 0.0f, 0.0f));
        EXPECT_EQ(static_cast<int>(Count(live).tail_x.size()), after_the_end ? 20 : 0);
    }
}

TEST(EmitterTail, ALeafTheMoveDoesNotUpdateNeverMakesThatTailLater) {
    LiveEmitter live(TailFountain(TenPerHundred(), 0.0f));
    ASSERT_TRUE(live.Loaded());
    live.Run(100.0, 16.0);
    live.emitter.active = false;
    live.emitter.MoveTail(CPointVector3(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(live.emitter.tail, nullptr);
    live.emitter.active = true;
    live.Run(100.0, 16.0);
    EXPECT_TRUE(Count(live).tail_x.empty());
}

TEST(EmitterTail, DestroyTailEndsOnlyTheParticlesATailPlaced) {
    LiveEmitter live(TailFountain(TenPerHundred(), 30.0f));
    ASSERT_TRUE(live.Loaded());
    live.Run(500.0, 16.0);
    live.emitter.MoveTail(CPointVector3(200.0f, 0.0f, 0.0f));
    const int others = Count(live).others;
    ASSERT_GT(others, 0);
    live.emitter.DestroyTail();
    EXPECT_TRUE(Count(live).tail_x.empty());
    EXPECT_EQ(Count(live).others, others);
}

}  // namespace
}  // namespace Quenvaro
