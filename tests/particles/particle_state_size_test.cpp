#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "particle_set_fixture.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

// A live particle's whole simulation state, summed over every array a set keeps per slot, stays within
// this many bytes: the update walks all of it each frame, and a set of 60,000 particles stays in cache.
constexpr double kBytesPerParticle = 160.0;

template <class T>
size_t Held(const std::vector<T>& array) {
    return array.size() * sizeof(T);
}

// The bytes the set keeps for each of its slots: every per-slot array, the direction cache, and the three
// lists of slots, each of which the update keeps room in for every slot.
double BytesPerSlot(const CDimension& set) {
    size_t bytes = Held(set.main) + Held(set.motion_rand) + Held(set.angular_velocity) + Held(set.path) +
                   Held(set.rotation) + Held(set.base_size) + Held(set.weight) + Held(set.spin) + Held(set.visibility) +
                   Held(set.colour_phase) + Held(set.colour_blend) + Held(set.orientation_direction) +
                   Held(set.emitter_offset) + Held(set.diagram_values) + Held(set.user_data) + Held(set.magnet) +
                   Held(set.child_position) + Held(set.depth_size) + Held(set.mixer_order) + Held(set.interpolation) +
                   Held(set.trails);
    for (const auto* list : {set.created_copies.get(), set.parked_created_copies.get()}) {
        if (list != nullptr) {
            bytes += Held(list->records) + Held(list->free.entries);
        }
    }
    const auto slots = static_cast<size_t>(set.GetCapacity());
    bytes += slots * (set.directions.EntrySize() + 3 * sizeof(uint32_t));
    return static_cast<double>(bytes) / static_cast<double>(slots);
}

TEST(ParticleStateSize, AFountainKeepsAtMost160BytesAParticle) {
    // What a fountain of spinning, falling, fading drops keeps: a weight, a spin, a base size and a
    // visibility per particle and the direction cache; in the plane also the ring of interpolated frames.
    for (const bool three_d : {false, true}) {
        testing::ParticleSetFixture fixture;
        // Fountains keep no public copies of their newborns.
        fixture.owner_template.no_created_copy = true;
        fixture.Type().flags.shape_3d = three_d;
        fixture.Bind();
        CDimension& set = fixture.Set();
        set.CreateWeightArray();
        set.CreateSpinArray();
        set.CreateVisibleArray();
        constexpr int kParticles = 3000;
        for (int i = 0; i < kParticles; ++i) {
            const int slot = set.AddNewParticle();
            PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
            p.direction1 = 0.001f * static_cast<float>(i);
            p.speed = 50.0f;
            p.flags = kNoCreatedCopy;
            p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
            set.alive.Push(static_cast<uint32_t>(slot));
        }
        if (set.base_size.empty()) {
            set.base_size.assign(static_cast<size_t>(set.GetCapacity()), 1.0f);
        }
        for (int update = 0; update < 3; ++update) {
            set.StepAliveParticles(16, 0.016f);
            set.ExchangeAliveList();
            if (!three_d) {
                set.CopyParticlesToInterpolation();
            }
        }
        ASSERT_EQ(set.alive.count, kParticles);
        ASSERT_EQ(set.interpolation.size() >= static_cast<size_t>(kParticles), !three_d);
        EXPECT_LE(BytesPerSlot(set), kBytesPerParticle) << (three_d ? "3-D" : "2-D");
    }
}

}  // namespace
}  // namespace Quenvaro
