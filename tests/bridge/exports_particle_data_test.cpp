// Properties of a particle named by descriptor are read and written at the point of life the step uses.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <vector>

#include "animation/life_table.h"
#include "bridge/api_data.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;

/// A per-life table whose value at point k is k, so that a read names the point it was made at.
class RampTable : public CCompilatorArray {
public:
    explicit RampTable(int points) {
        enabled_ = true;
        constant_ = false;
        samples_.resize(static_cast<size_t>(points) + 1);
        for (size_t k = 0; k < samples_.size(); ++k) {
            samples_[k] = static_cast<float>(k);
        }
        Fold(1.0f);
    }
};

uint32_t Descriptor(int emitter, int type, int slot) {
    return static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(type) << 11 | static_cast<uint32_t>(emitter);
}

TEST(ExportsParticleData, PropertiesUseTheLifePointOfTheStep) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    ASSERT_GE(file, 1);
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    for (int i = 0; i < 30; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    CDimension& set = *GetApiData().GetBridgeEmitter()->GetEmitter(fountain)->GetDimensionSystem()->GetDimension(0);
    int slot = 0;
    while (slot < set.GetCapacity() && set.main[static_cast<size_t>(slot)].life_left == 0) {
        ++slot;
    }
    ASSERT_LT(slot, set.GetCapacity());
    PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
    const uint32_t descriptor = Descriptor(fountain, 0, slot);
    const CCompilatorArray* own_table = set.velocity_table;
    const int own_points = set.life_points;

    // The point is (int)(N x 0.01 x (100 + q)) in float, with q = left x -100.0 / total in double rounded to
    // float (worked out by emulating single precision); the same sum in double lands one point off in each case.
    struct Case {
        int points;
        uint32_t total;
        uint32_t left;
        int point;
    };
    const Case cases[] = {{500, 1000, 644, 178}, {500, 1000, 648, 175}, {3, 3, 1, 2}, {3, 6, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        RampTable ramp(c.points);
        set.velocity_table = &ramp;
        set.life_points = c.points;
        particle.total_life = (particle.total_life & ~kTotalLifeMask) | c.total;
        particle.life_left = c.left;
        particle.speed = 1.0f;
        EXPECT_EQ(Kyrel_ParticleGetProperty(descriptor, KYREL_PROPERTY_VELOCITY), static_cast<float>(c.point));
        Kyrel_ParticleSetProperty(descriptor, KYREL_PROPERTY_VELOCITY, 2.0f * static_cast<float>(c.point));
        EXPECT_EQ(particle.speed, 2.0f);
    }
    set.velocity_table = own_table;
    set.life_points = own_points;
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
