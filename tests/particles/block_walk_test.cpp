#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "particles/particle_set_fixture.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

// The walk in blocks blends the place and size of an interpolated particle four floats at a time, takes a
// short road for the angle when it turned by at most half a turn, and steps along the ring rather than
// dividing: each must hand out what the plain walk hands out, to the bit.
class BlockWalk : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Type().visibility.SetEnable(true);
        fixture.Bind();
        locker.Clear();
        fixture.sets.frame.active_locker = &locker;
        fixture.sets.frame.colour_mode = kColourModeWhite;
    }

    CDimension& Set() { return fixture.Set(); }

    // The records the walk hands out from the start of the ring, one at a time (`block` 0) or in blocks.
    std::vector<KYREL_PARTICLE> Walk(int block) {
        Set().walk_position = 0;
        Set().walk_limit = Set().interpolation_count;
        std::vector<KYREL_PARTICLE> out;
        if (block == 0) {
            for (uintptr_t result; (result = Set().GetNextParticle2()) != CDimension::kWalkEnd;) {
                if (result != CDimension::kWalkSkip) {
                    out.push_back(*reinterpret_cast<const KYREL_PARTICLE*>(result));
                }
            }
            return out;
        }
        std::vector<KYREL_PARTICLE> records(static_cast<size_t>(block));
        std::vector<int> slots(static_cast<size_t>(block));
        int count;
        do {
            count = Set().GetNextParticles(records.data(), slots.data(), block);
            out.insert(out.end(), records.begin(), records.begin() + count);
        } while (count == block);
        return out;
    }

    ParticleSetFixture fixture;
    RENDER_LOCKER locker;
};

TEST_F(BlockWalk, BlendsTurnsAndPlacesAsThePlainWalkDoes) {
    // The angle as the ring holds it and as it is now: no turn, turns of either sign up to and just past half
    // a turn, whole turns and more, the zeros of both signs, and angles too large to wrap by whole numbers.
    struct Turn {
        float from;
        float to;
    } const turns[] = {
        {10.0f, 10.0f},  {0.0f, -0.0f},       {-0.0f, 0.0f},     {-0.0f, -0.0f},     {350.0f, 10.0f},
        {10.0f, 350.0f}, {0.0f, 180.0f},      {0.0f, -180.0f},   {0.0f, 180.00002f}, {0.0f, -180.00002f},
        {0.1f, 180.1f},  {-90.0f, 90.00001f}, {0.0f, 360.0f},    {0.0f, -360.0f},    {0.0f, 359.99997f},
        {45.0f, 765.5f}, {720.0f, -1.0f},     {1e-40f, -1e-40f}, {3e9f, -3e9f},      {1e20f, 0.0f},
    };
    RENDER_POSITION placement{};
    placement.Clear();
    placement.origin_x = 100.25f;
    placement.origin_y = -0.0f;
    placement.origin_z = 0.1f;
    placement.offset_x = 7.3f;
    placement.offset_y = -2.9f;
    placement.offset_z = -0.0f;
    placement.scale = 1.7f;
    placement.second_scale = 0.3f;
    for (RENDER_POSITION* placed : {static_cast<RENDER_POSITION*>(nullptr), &placement}) {
        SCOPED_TRACE(placed != nullptr);
        fixture.Bind();
        Set().render_position = placed;
        std::vector<int> slots;
        for (const Turn& turn : turns) {
            const int slot = Set().AddNewParticle();
            PARTICLE_MAIN& p = Set().main[static_cast<size_t>(slot)];
            const float k = static_cast<float>(slots.size());
            p.x = -0.0f;
            p.y = 0.3f * k;
            p.z = -1.1f * k;
            p.size = 2.0f + 0.7f * k;
            p.size_factor = 1.0f / (k + 3.0f);
            p.angle = turn.from;
            Set().visibility[static_cast<size_t>(slot)] = 100.0f;
            Set().AddParticleToAliveList(static_cast<unsigned>(slot));
            slots.push_back(slot);
        }
        // An attached particle, whose parent moves it and the offset does not, and a world-placed one, which
        // keeps its own place and size but blends its angle.
        PARTICLE_MAIN& child = Set().main[static_cast<size_t>(slots[3])];
        child.parent = &Set().main[static_cast<size_t>(slots[1])];
        Set().main[static_cast<size_t>(slots[5])].total_life |= kLifeWorldPlaced;
        Set().CopyParticlesToInterpolation();
        ASSERT_EQ(Set().interpolation_count, static_cast<int>(std::size(turns)));
        for (size_t i = 0; i < slots.size(); ++i) {
            PARTICLE_MAIN& p = Set().main[static_cast<size_t>(slots[i])];
            const float k = static_cast<float>(i);
            p.x = i % 2 == 0 ? -0.0f : 0.0f;
            p.y = p.y + 0.37f * k;
            p.z = -p.z;
            p.size = p.size * 1.3f;
            p.size_factor = p.size_factor + 0.01f;
            p.angle = turns[i].to;
        }
        // The walk starts part way round the ring and wraps to its first entry.
        Set().interpolation_start = 7;
        fixture.sets.frame.previous_time = 100.0;
        fixture.sets.frame.step_time = 133.0;
        fixture.sets.frame.emitter_time = 117.0;

        const std::vector<KYREL_PARTICLE> plain = Walk(0);
        ASSERT_EQ(plain.size(), std::size(turns));
        for (int block : {1, 3, 64}) {
            SCOPED_TRACE(block);
            const std::vector<KYREL_PARTICLE> blocks = Walk(block);
            ASSERT_EQ(blocks.size(), plain.size());
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(std::memcmp(&plain[i], &blocks[i], sizeof(KYREL_PARTICLE)), 0)
                    << "record " << i << ": angle " << plain[i].angle << " against " << blocks[i].angle << ", x "
                    << plain[i].x << " against " << blocks[i].x;
            }
        }
        Set().render_position = nullptr;
    }
}

}  // namespace
}  // namespace Quenvaro
