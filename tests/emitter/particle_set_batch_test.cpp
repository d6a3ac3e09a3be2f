#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "animation/colour_life_table.h"
#include "emitter/live_emitter.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/render_locker.h"
#include "particles/work_context.h"

namespace Quenvaro {
namespace {

struct Walked {
    std::vector<KYREL_PARTICLE> records;
    std::vector<int> slots;
    std::vector<uint32_t> colours;
    int position = 0;
    int locker_index = 0;
    const PARTICLE_MAIN* locker_particle = nullptr;
    const PARTICLE_INTERPOLATION* locker_interpolation = nullptr;
    KYREL_PARTICLE iteration{};
};

/// Locks type 0, clears the colours the walk works out, and walks the set by `block` particles at a time (0:
/// the plain walk, one call per particle).
Walked Walk(testing::LiveEmitter& live, int block) {
    CKyrelEmitter& emitter = live.emitter;
    EXPECT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    CDimension& set = *live.Set(0);
    for (PARTICLE_MAIN& particle : set.main) {
        particle.colour = 0;
    }
    Walked walked;
    if (block == 0) {
        // The walk hands out its record of the seven public fields behind a pointer of the wider type.
        while (const auto* next = reinterpret_cast<const KYREL_PARTICLE*>(set.GetNextParticle())) {
            walked.records.push_back(*next);
            walked.slots.push_back(emitter.render_locker.particle_index);
        }
    } else {
        std::vector<KYREL_PARTICLE> records(static_cast<size_t>(block));
        std::vector<int> slots(static_cast<size_t>(block));
        int count;
        do {
            count = set.GetNextParticles(records.data(), slots.data(), block);
            walked.records.insert(walked.records.end(), records.begin(), records.begin() + count);
            walked.slots.insert(walked.slots.end(), slots.begin(), slots.begin() + count);
        } while (count == block);
        // Past the end the walk hands out nothing more.
        EXPECT_EQ(set.GetNextParticles(records.data(), slots.data(), block), 0);
    }
    for (const PARTICLE_MAIN& particle : set.main) {
        walked.colours.push_back(particle.colour);
    }
    walked.position = set.walk_position;
    walked.locker_index = emitter.render_locker.particle_index;
    walked.locker_particle = emitter.render_locker.particle;
    walked.locker_interpolation = emitter.render_locker.interpolation;
    if (set.Frame().iteration != nullptr) {
        walked.iteration = *set.Frame().iteration;
    }
    emitter.EndRender(0);
    return walked;
}

void ExpectSameWalk(const Walked& plain, const Walked& blocks) {
    ASSERT_EQ(plain.records.size(), blocks.records.size());
    EXPECT_GT(plain.records.size(), 10u);
    EXPECT_EQ(std::memcmp(plain.records.data(), blocks.records.data(), plain.records.size() * sizeof(KYREL_PARTICLE)),
              0);
    EXPECT_EQ(plain.slots, blocks.slots);
    EXPECT_EQ(plain.colours, blocks.colours);
    EXPECT_EQ(plain.position, blocks.position);
    EXPECT_EQ(plain.locker_index, blocks.locker_index);
    EXPECT_EQ(plain.locker_particle, blocks.locker_particle);
    EXPECT_EQ(plain.locker_interpolation, blocks.locker_interpolation);
    EXPECT_EQ(std::memcmp(&plain.iteration, &blocks.iteration, sizeof(KYREL_PARTICLE)), 0);
}

TEST(ParticleSetBatch, BlocksHandOutTheBitsOfThePlainWalk) {
    enum Variant { kFlat, kSolidSorted, kInterpolated, kHidden, kTinted, kPhased };
    for (Variant variant : {kFlat, kSolidSorted, kInterpolated, kHidden, kTinted, kPhased}) {
        SCOPED_TRACE(variant);
        testing::EffectBuilder builder;
        testing::TemplateRecord& fountain = builder.Template(0);
        if (variant == kSolidSorted) {
            // Sorted by distance in 3-D: the walk goes backwards through the live list.
            fountain.Is3d();
            fountain.common.sorting_mode = 3;
        }
        // Simulated 30 times a second and blended in between, or stepped at every frame.
        fountain.interpolation = variant == kInterpolated;
        if (variant == kHidden) {
            // Visibility falls to 0 over the life: the faded particles are skipped.
            fountain.ParticleType(0).curves[testing::kVisibilityOverLife] =
                testing::CurveRecord::Plain({testing::CurvePoint{0.0f, 100.0f}, testing::CurvePoint{60.0f, 0.0f}});
        }
        // A colour that runs from red through green to blue (HSV bits in the values), repeated so often over
        // the fountain's long life that the young particles of the test run through it.
        fountain.ParticleType(0).curves[testing::kColourOverLife] =
            testing::CurveRecord::Plain({testing::CurvePoint{0.0f, std::bit_cast<float>(0x0000FFFFu)},
                                         testing::CurvePoint{50.0f, std::bit_cast<float>(0x0078FFFFu)},
                                         testing::CurvePoint{100.0f, std::bit_cast<float>(0x00F0FFFFu)}});
        fountain.ParticleType(0).colour_repeat_factor = 1000.0f;
        testing::LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.Run(1500.0, 1000.0 / 60.0);
        if (variant == kTinted) {
            // The emitter's tint and, on every other particle, a blend word of its own take part in the colour.
            CDimension& set = *live.Set(0);
            set.Frame().tint = UserTint{0.35f, 200, 40, 90};
            set.colour_blend.assign(set.main.size(), 0u);
            for (size_t slot = 0; slot < set.colour_blend.size(); slot += 2) {
                set.colour_blend[slot] = 0x30A05080u;
            }
        }
        if (variant == kPhased) {
            // Each particle starts the colour curve at a place of its own, some of them past its end: the plain
            // colour read without the tests an ordinary set leaves out.
            CDimension& set = *live.Set(0);
            set.colour_phase.resize(set.main.size());
            for (size_t slot = 0; slot < set.colour_phase.size(); ++slot) {
                set.colour_phase[slot] = static_cast<float>(slot % 9) * 17.5f;
            }
        }
        if (variant == kHidden) {
            // A particle of no size is not drawn: the walk passes over every third slot.
            for (size_t slot = 0; slot < live.Set(0)->main.size(); slot += 3) {
                live.Set(0)->main[slot].size = 0.0f;
                live.Set(0)->main[slot].size_factor = 0.0f;
            }
        }
        const Walked plain = Walk(live, 0);
        // The colour curve is read: the particles do not all share one colour.
        ASSERT_FALSE(plain.records.empty());
        EXPECT_TRUE(std::any_of(plain.records.begin(), plain.records.end(), [&](const KYREL_PARTICLE& r) {
            return (r.colour & 0x00FFFFFFu) != (plain.records[0].colour & 0x00FFFFFFu);
        }));
        if (variant == kHidden) {
            EXPECT_LT(static_cast<int>(plain.records.size()), live.LiveCount());
        }
        if (variant == kInterpolated) {
            EXPECT_NE(plain.locker_interpolation, nullptr);
        }
        for (int block : {1, 7, 64, 100000}) {
            SCOPED_TRACE(block);
            ExpectSameWalk(plain, Walk(live, block));
        }
    }
}

}  // namespace
}  // namespace Quenvaro
