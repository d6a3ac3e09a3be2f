/*
 * Checks the values a CDimension gives a particle at birth, then the test for whether a parameter
 * has any effect, the creation offset, mixer numbers, the parent direction matrix and the
 * existence events of an update. A fixture supplies the set, its type, the evaluated ranges and
 * the context, which must be adjusted before the call that reads them. The draw tests share the
 * random generator's state: they set an index, draw the expected values by hand, set the same
 * index again and let AddNewParticle draw. Equal values and an equal final index show the same
 * draws in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/random.h"
#include "foundation/stream.h"
#include "particles/particle_set_fixture.h"

namespace Quenvaro {
namespace {

using testing::ParticleSetFixture;

TEST(ParticleBirth, DrawsInItsFixedOrder) {
    ParticleSetFixture fixture;
    fixture.Type().visibility.SetEnable(true);
    // Bind comes after visibility is enabled, and the assertion below guards the later read by
    // slot, which would be out of bounds in an empty array.
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_FALSE(set.visibility.empty());
    // The bounds of each range differ because equal bounds take no draw, which would drop that
    // value out of the tested order.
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
    // The index catches an extra or missing draw even when it comes last and leaves the particle's
    // values right.
    EXPECT_EQ(GetRndIndex(), after);
    const PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
    // Life is drawn in seconds and kept in whole milliseconds, cut and not rounded: 1.2345 becomes
    // 1234.
    EXPECT_EQ(particle.total_life, static_cast<uint32_t>(life * 1000.0));
    EXPECT_EQ(particle.size, size * 2.0f);  // the emitter's birth factor scales size and speed
    EXPECT_EQ(particle.speed, speed * 2.0f);
    EXPECT_EQ(set.visibility[static_cast<size_t>(slot)], visibility);
    EXPECT_EQ(particle.angle, 0.0f);
    EXPECT_EQ(particle.size_factor, 1.0f);
}

// Writes `mode` as the curve's sign mode, the last word of its stored record.
void SetSignMode(CParamLib& curve, int32_t mode) {
    CKyrelStreamMemory out;
    ASSERT_TRUE(out.Open(nullptr, 0, 1));
    // The qualified call bypasses virtual dispatch, so an override in a derived curve can't write
    // more data behind the mode.
    curve.CParamLib::Serialize(out);
    std::vector<char> bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    // Keeps the subtraction below from wrapping around on a short record. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_GE(bytes.size(), sizeof mode);
    // Only the tail is overwritten: in a record of 40 bytes, bytes 36 to 39. memcpy also avoids an
    // unaligned write into the char buffer.
    std::memcpy(bytes.data() + bytes.size() - sizeof mode, &mode, sizeof mode);
    CKyrelStreamMemory in;
    ASSERT_TRUE(in.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    curve.CParamLib::Serialize(in);
    // Reading the mode back proves that it really is the last word; if a field were added behind
    // it, this check would point here and not at the draws.
    ASSERT_EQ(curve.GetLastSetting(), mode);
}

// Every side array that draws is present, each range is a real range and three sign pickers draw: the
// whole sequence of a birth, worked out draw by draw.
TEST(ParticleBirth, EverySideArrayDrawsInItsTurn) {
    ParticleSetFixture fixture;
    CParticlesLib& type = fixture.Type();
    type.colour_switches[2] = true;
    // Mode 2 spends one draw on the sign and mode 1 none, so changing a mode here also shifts the
    // hand-drawn sequence below.
    SetSignMode(type.velocity, 2);
    SetSignMode(type.weight, 1);
    SetSignMode(type.spin, 2);
    SetSignMode(type.angular_velocity, 2);
    CDimension& set = fixture.Set();
    set.CreateWeightArray();
    set.CreateSpinArray();
    set.CreateAngularVelocityArray();
    set.CreateMotionRandArray();
    set.CreateVisibleArray();
    set.colour_phase.assign(static_cast<size_t>(set.capacity), 0.0f);
    CCompi& compi = fixture.Compi();
    compi.user_diagrams.resize(2);
    compi.user_diagrams[0].range = {-3.0f, 3.0f};
    compi.user_diagrams[1].range = {7.0f, 7.0f};  // a single value takes no draw
    set.user_diagram_count = 2;
    // Values lie particle by particle with user_diagram_count as the stride: slot 3 owns entries 6
    // and 7.
    set.diagram_values.assign(static_cast<size_t>(set.capacity) * 2, 0.0f);
    compi.evaluated[CCompi::kLife] = {1.0f, 3.0f};
    compi.evaluated[CCompi::kSize] = {5.0f, 6.0f};
    compi.evaluated[CCompi::kVelocity] = {2.0f, 4.0f};
    compi.evaluated[CCompi::kWeight] = {10.0f, 20.0f};
    compi.evaluated[CCompi::kSpin] = {30.0f, 40.0f};
    compi.evaluated[CCompi::kAngularVelocity] = {50.0f, 60.0f};
    compi.evaluated[CCompi::kMotionRandomness] = {70.0f, 80.0f};
    compi.evaluated[CCompi::kVisibility] = {20.0f, 80.0f};
    fixture.compi_system.results[CParticleSystemLib::kColourTakeOverFactor] = 2.0f;

    for (const unsigned seed : {1u, 4242u, 99991u}) {
        SetRndIndex(seed);
        // The sign draw follows directly after its value's draw: 50 keeps the value, 51 flips it.
        auto signed_draw = [](float value) { return GetRndInt(0, 100) >= 51 ? -value : value; };
        const float life = GetRndFloat(1.0f, 3.0f);
        const float size = GetRndFloat(5.0f, 6.0f) * 2.0f;
        float speed = GetRndFloat(2.0f, 4.0f) * 2.0f;
        speed = signed_draw(speed);
        const float weight = -GetRndFloat(10.0f, 20.0f);  // mode 1 negates without a draw, and takes no factor
        float spin = GetRndFloat(30.0f, 40.0f);
        spin = signed_draw(spin);
        float turn = GetRndFloat(50.0f, 60.0f);
        // Doubling is exact in binary floating point, so it makes no difference that speed is
        // doubled before its sign and this value after; only the order of the draws counts.
        turn = signed_draw(turn) * 2.0f;
        const float visibility = GetRndFloat(20.0f, 80.0f);
        // The phase comes from a fixed range of 0 to 100, not from an evaluated one.
        const float phase = GetRndFloat(0.0f, 100.0f);
        // One draw fills both amplitude and base_amplitude; a second draw would shift the diagram
        // value.
        const float swing = GetRndFloat(70.0f, 80.0f);
        const float diagram = GetRndFloat(-3.0f, 3.0f);
        const unsigned after = GetRndIndex();

        SetRndIndex(seed);
        const size_t slot = static_cast<size_t>(set.AddNewParticle());
        EXPECT_EQ(GetRndIndex(), after) << seed;
        const PARTICLE_MAIN& particle = set.main[slot];
        EXPECT_EQ(particle.total_life, static_cast<uint32_t>(life * 1000.0)) << seed;
        EXPECT_EQ(particle.size, size) << seed;
        EXPECT_EQ(particle.speed, speed) << seed;
        EXPECT_EQ(set.weight[slot], weight) << seed;
        EXPECT_EQ(set.spin[slot], spin) << seed;
        EXPECT_EQ(set.angular_velocity[slot].angle, 0.0f) << seed;
        EXPECT_EQ(set.angular_velocity[slot].speed, turn) << seed;
        EXPECT_EQ(set.visibility[slot], visibility) << seed;
        EXPECT_EQ(set.colour_phase[slot], phase) << seed;
        EXPECT_EQ(set.motion_rand[slot].deflection, 0.0f) << seed;
        EXPECT_EQ(set.motion_rand[slot].amplitude, swing) << seed;
        EXPECT_EQ(set.motion_rand[slot].base_amplitude, swing) << seed;
        EXPECT_EQ(set.motion_rand[slot].timer, 0.0f) << seed;
        EXPECT_EQ(set.diagram_values[slot * 2], diagram) << seed;
        EXPECT_EQ(set.diagram_values[slot * 2 + 1], 7.0f) << seed;
    }
}

TEST(ParticleBirth, SideArraysTakeTheirBirthValues) {
    ParticleSetFixture fixture;
    // The flags must be set before Bind, as the assertion after it expects the direction array to
    // exist already.
    fixture.Type().flags.oriented_by_direction = true;
    fixture.Type().flags.shape_3d = true;
    fixture.Bind();
    CDimension& set = fixture.Set();
    ASSERT_FALSE(set.orientation_direction.empty());
    const int slot = set.AddNewParticle();
    EXPECT_EQ(set.orientation_direction[static_cast<size_t>(slot)].y, 1.0f);
    set.CreateUserArray();
    // Any non-null pointer will do. The slot is killed and handed out again, and without a reset
    // at birth the new particle would inherit its predecessor's pointer.
    set.user_data[static_cast<size_t>(slot)] = &fixture;
    fixture.Kill(slot);
    EXPECT_EQ(set.AddNewParticle(), slot);
    EXPECT_EQ(set.user_data[static_cast<size_t>(slot)], nullptr);
}

TEST(ParamExisting, ASmallConstantAtBirthHasNoEffect) {
    struct Case {
        float constant;
        // The limit applies to the absolute value and itself counts as no effect: 0.02 and -0.02
        // fail, 0.021 and -0.5 pass.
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
    // The same birth curve as above now counts, so it was the zero curve alone that cancelled it.
    EXPECT_TRUE(IsParamExisting(&at_birth, &full));
}

TEST(CreationOffset, TurnsWithTheEmitter) {
    ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    fixture.Type().birth_offset = {10.0f, 0.0f, 4.0f};
    fixture.sets.frame.angle = 90.0f;
    // creation_offset is a stored result, so it has to be refreshed after each change to the
    // offset, the flags or the frame.
    set.RefreshOffsetForCreationOfParticles();
    // x' = s y + c x, y' = c y - s x with the fast sine and cosine of a quarter turn.
    EXPECT_NEAR(set.creation_offset.x, 0.0f, 0.02f);
    // With s = 1 and c = 0, (10, 0) gives x' = 0 and y' = -10. The tolerance leaves room for the
    // fast sine; z is dropped in the plane although the type's offset has 4.
    EXPECT_NEAR(set.creation_offset.y, -10.0f, 0.02f);
    EXPECT_EQ(set.creation_offset.z, 0.0f);

    fixture.Type().flags.shape_3d = true;
    fixture.sets.frame.direction = kIdentityQuaternion;
    set.RefreshOffsetForCreationOfParticles();
    // The frame's angle is still 90 here, so an unchanged x shows that a 3-D type turns by the
    // quaternion alone.
    EXPECT_EQ(set.creation_offset.x, 10.0f);
    EXPECT_EQ(set.creation_offset.z, 4.0f);
    // A half turn about y, not normalised: the inverse turn takes (10, 0, 4) to (-10, 0, -4) all the same.
    fixture.sets.frame.direction = {0.0f, 3.0f, 0.0f, 0.0f};
    set.RefreshOffsetForCreationOfParticles();
    // The squared length is 9; a turn by the conjugate without dividing by it would give (-90, 0,
    // -36).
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
    // Numbers advance by the period: 0 for the first newborn, 0 + 2 for the second.
    EXPECT_EQ(set.mixer_order[static_cast<size_t>(second)], 2u);
    // A non-zero step makes the check after Restart meaningful: the position is cleared while the
    // period, a setting, stays 2.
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
    // Confirms the premise, that the direction really points down, before the matrix is judged.
    ASSERT_LT(down.y, 0.0f);
    const float(&m)[4][4] = fixture.context.parent_direction_matrix;
    for (const auto& row : m) {
        for (float value : row) {
            // The cross product of a vertical direction with the y axis has almost no length, and
            // normalising a zero vector would spread NaN through a matrix.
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
    // Has to precede the births, since the factor goes into a particle's speed when it is born.
    fixture.compi_system.results[CParticleSystemLib::kColourTakeOverFactor] = 100.0f;
    for (int i = 0; i < 3; ++i) {
        const int slot = set.AddNewParticle();
        // Each x equals its slot number in a fresh set, so an event's place before the step can be
        // checked from the slot alone.
        set.main[static_cast<size_t>(slot)].x = static_cast<float>(i);
        set.main[static_cast<size_t>(slot)].direction1 = 1.0f;
        set.AddParticleToAliveList(static_cast<unsigned>(slot));
    }
    set.main[2].life_left = 1;  // dies in this step
    // Newborns wait in next_alive; the exchange makes them the list that Update walks, and Update
    // collects the survivors in next_alive again.
    set.ExchangeAliveList();
    set.Update(16, 0.016f);
    int events = 0;
    KYREL_EVENT event{};
    // A result of -1 means that an event was delivered, so the loop runs until the queue is empty.
    while (fixture.context.GetNextEvent(&event) == -1) {
        EXPECT_EQ(event.kind, KYREL_EVENT_EXISTENCE);
        // The slot sits in the upper 16 bits of the particle handle.
        const int slot = static_cast<int>(event.particle >> 16);
        EXPECT_EQ(event.position.x, static_cast<float>(slot));
        EXPECT_EQ(event.second.x, set.main[static_cast<size_t>(slot)].x);
        EXPECT_EQ(event.second.y, set.main[static_cast<size_t>(slot)].y);
        ++events;
    }
    // Also keeps the test from passing with an empty queue. The third particle has 1 ms left in a
    // 16 ms step, so it sends no event and leaves the list.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(set.next_alive.count, 2);
}

}  // namespace
}  // namespace Quenvaro
