#include <gtest/gtest.h>

#include <cmath>

#include "foundation/random.h"
#include "particles/particle_set_fixture.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

TEST(ParticleBirth, DrawsInItsFixedOrder) {
    ParticleSetFixture fixture;
    fixture.Type().visibility.SetEnable(true);
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_FALSE(set.visibility.empty());
    fixture.Compi().evaluated[CCompi::kLife] = {1.0f, 3.0f};
    fixture.Compi().evaluated[CCompi::kSize] = {5.0f, 6.0f};
    fixture.Compi().evaluated[CCompi::kVelocity] = {-1.0f, 1.0f};
    fixture.Compi().evaluated[CCompi::kVisibility] = {20.0f, 80.0f};
    fixture.compi_system.results[CParticleSystemLib::kColourTakeOverFactor] = 2.0f;

    SetRndIndex(777);
    const float life = GetRndFloat(1.0f, 3.0f);
    const float size = GetRndFloat(5.0f, 6.0f);
    const float speed = GetRndFloat(-1.0f, 1.0f);
    const float visibility = GetRndFloat(20.0f, 80.0f);
    const unsigned after = GetRndIndex();

    SetRndIndex(777);
    const int slot = set.AddNewParticle();
    EXPECT_EQ(GetRndIndex(), after);
    const PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
    EXPECT_EQ(particle.total_life, static_cast<uint32_t>(life * 1000.0));
    EXPECT_EQ(particle.size, size * 2.0f);  // the emitter's birth factor scales size and speed
    EXPECT_EQ(particle.speed, speed * 2.0f);
    EXPECT_EQ(set.visibility[static_cast<size_t>(slot)], visibility);
    EXPECT_EQ(particle.angle, 0.0f);
    EXPECT_EQ(particle.size_factor, 1.0f);
}

TEST(ParticleBirth, SideArraysTakeTheirBirthValues) {
    ParticleSetFixture fixture;
    fixture.Type().flags.oriented_by_direction = true;
    fixture.Type().flags.shape_3d = true;
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_FALSE(set.orientation_direction.empty());
    const int slot = set.AddNewParticle();
    EXPECT_EQ(set.orientation_direction[static_cast<size_t>(slot)].y, 1.0f);
    set.CreateUserArray();
    set.user_data[static_cast<size_t>(slot)] = &fixture;
    fixture.Kill(slot);
    EXPECT_EQ(set.AddNewParticle(), slot);
    EXPECT_EQ(set.user_data[static_cast<size_t>(slot)], nullptr);
}

TEST(ParamExisting, ASmallConstantAtBirthHasNoEffect) {
    struct Case {
        float constant;
        bool exists;
    } const cases[] = {{0.02f, false}, {0.021f, true}, {-0.02f, false}, {-0.5f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        CParamIntervalLib at_birth;
        at_birth.AddPoint(0.0f, c.constant, 0);
        at_birth.SetActivity(CParamIntervalLib::kValueLineBit);
        CParamLib over_life;
        over_life.InitPoint();
        ASSERT_TRUE(at_birth.IsParamConst());
        EXPECT_EQ(IsParamExisting(&at_birth, &over_life), c.exists) << c.constant;
    }
    // A curve over life that is constantly 0 cancels whatever is drawn at birth.
    CParamIntervalLib at_birth;
    at_birth.AddPoint(0.0f, 50.0f, 0);
    at_birth.AddPoint(100.0f, 70.0f, 1);
    CParamLib zero;
    zero.AddPoint(0.0f, 0.0f, 0);
    EXPECT_FALSE(IsParamExisting(&at_birth, &zero));
    CParamLib full;
    full.InitPoint();
    EXPECT_TRUE(IsParamExisting(&at_birth, &full));
}

TEST(CreationOffset, TurnsWithTheEmitter) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    fixture.Type().birth_offset = {10.0f, 0.0f, 4.0f};
    fixture.sets.frame.angle = 90.0f;
    set.RefreshOffsetForCreationOfParticles();
    // x' = s y + c x, y' = c y - s x with the fast sine and cosine of a quarter turn.
    EXPECT_NEAR(set.creation_offset.x, 0.0f, 0.02f);
    EXPECT_NEAR(set.creation_offset.y, -10.0f, 0.02f);
    EXPECT_EQ(set.creation_offset.z, 0.0f);

    fixture.Type().flags.shape_3d = true;
    fixture.sets.frame.direction = kIdentityQuaternion;
    set.RefreshOffsetForCreationOfParticles();
    EXPECT_EQ(set.creation_offset.x, 10.0f);
    EXPECT_EQ(set.creation_offset.z, 4.0f);
    // A half turn about y, not normalised: the inverse turn takes (10, 0, 4) to (-10, 0, -4) all the same.
    fixture.sets.frame.direction = {0.0f, 3.0f, 0.0f, 0.0f};
    set.RefreshOffsetForCreationOfParticles();
    EXPECT_NEAR(set.creation_offset.x, -10.0f, 1e-5f);
    EXPECT_NEAR(set.creation_offset.y, 0.0f, 1e-5f);
    EXPECT_NEAR(set.creation_offset.z, -4.0f, 1e-5f);
}

TEST(MixerNumbers, NewbornsOfOneLevelCountOnFromEachOther) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    CMixer mixer;
    mixer.period = 2;
    set.SetMixer(&mixer);
    ASSERT_EQ(set.mixer_order.size(), 10u);
    const int first = set.AddNewParticle();
    const int second = set.AddNewParticle();
    EXPECT_EQ(set.mixer_order[static_cast<size_t>(first)], 0u);
    EXPECT_EQ(set.mixer_order[static_cast<size_t>(second)], 2u);
    mixer.step = 1;
    fixture.sets.Restart();
    EXPECT_EQ(mixer.current, 0u);
    EXPECT_EQ(mixer.step, 0u);
    EXPECT_EQ(mixer.period, 2u);
}

TEST(ParentDirection, AParentFallingStraightDownGivesAFiniteTurn) {
    ParticleSetFixture fixture;
    fixture.owner_template.drawn_in_3d = true;
    fixture.Type().flags.shape_3d = true;
    CDimension& set = fixture.Set();
    const int slot = set.AddNewParticle();
    PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
    particle.speed = 0.0f;  // no move: the first direction decides
    particle.direction1 = 0.0f;
    particle.direction2 = static_cast<float>(-kPi / 2.0);
    fixture.context.CreateParentDirection(&set, slot);
    KYREL_POSITION down;
    set.GetParticleDirectionFirst(slot, down);
    ASSERT_LT(down.y, 0.0f);
    const float(&m)[4][4] = fixture.context.parent_direction_matrix;
    for (const auto& row : m) {
        for (float value : row) {
            EXPECT_TRUE(std::isfinite(value));
        }
    }
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_TRUE(std::isfinite(fixture.context.parent_direction_angle));
}

}  // namespace
}  // namespace Quenvaro

namespace Quenvaro {
namespace {

TEST(ParticleUpdate, ExistenceEventsCarryThePlaceBeforeAndAfterTheStep) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.existence_events = true;
    fixture.compi_system.results[CParticleSystemLib::kColourTakeOverFactor] = 100.0f;
    for (int i = 0; i < 3; ++i) {
        const int slot = set.AddNewParticle();
        set.main[static_cast<size_t>(slot)].x = static_cast<float>(i);
        set.main[static_cast<size_t>(slot)].direction1 = 1.0f;
        set.AddParticleToAliveList(static_cast<unsigned>(slot));
    }
    set.main[2].life_left = 1;  // dies in this step
    set.ExchangeAliveList();
    set.Update(16, 0.016f);
    int events = 0;
    KYREL_EVENT event{};
    while (fixture.context.GetNextEvent(&event) == -1) {
        EXPECT_EQ(event.kind, KYREL_EVENT_EXISTENCE);
        const int slot = static_cast<int>(event.particle >> 16);
        EXPECT_EQ(event.position.x, static_cast<float>(slot));
        EXPECT_EQ(event.second.x, set.main[static_cast<size_t>(slot)].x);
        EXPECT_EQ(event.second.y, set.main[static_cast<size_t>(slot)].y);
        ++events;
    }
    EXPECT_EQ(events, 2);
    EXPECT_EQ(set.next_alive.count, 2);
}

}  // namespace
}  // namespace Quenvaro
