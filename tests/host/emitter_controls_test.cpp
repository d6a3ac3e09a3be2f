// What an emitter's authored values, modes and particle controls give a host: the update speed and step, the
// background's rectangle, user variables, the interval, interpolation and colour modes, moving and turning an
// emitter with or without its particles, moving, turning and ending single particles, and the empty action.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;
using Quenvaro::testing::UserVariableRecord;

// Milliseconds of host time in one update. Tests that need live particles first run ten of them,
// 330 ms in all.
constexpr double kFrame = 33.0;
// A quarter turn about z, and back.
constexpr KYREL_QUATERNION kQuarterTurn{0.0f, 0.0f, 0.70710678f, 0.70710678f};
// The same quaternion with z negated, which is its inverse: the half angle is 45 degrees, so z and
// w are both 0.7071, and the product of the two turns is the identity up to rounding.
constexpr KYREL_QUATERNION kQuarterBack{0.0f, 0.0f, -0.70710678f, 0.70710678f};

/// slot << 16 | type << 11 | emitter handle.
uint32_t Descriptor(int emitter, int type, int slot) {
    // The fields stay apart only while the handle is below 2048, the type below 32 and the slot
    // below 65536. Emitter 3, type 0, slot 2 gives 131072 + 3 = 131075. Casting before the shift
    // keeps slots from 32768 up from overflowing a signed int.
    return static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(type) << 11 | static_cast<uint32_t>(emitter);
}

// Sets only the name and kind. The caller then fills the value field that belongs to that kind, as
// SetUp does with int_value for "count".
UserVariableRecord Variable(std::string name, int kind) {
    UserVariableRecord variable;
    variable.name = std::move(name);
    variable.kind = kind;
    return variable;
}

/// "authored" has its values set apart from the defaults; "fountain" is the plain fountain, "deep" a 3D one.
class HostEmitterControls : public ::testing::Test {
protected:
    // The library's state is shared by the whole process, so emitters and the axis convention left
    // by an earlier test are reset first. The templates must be complete before Build turns them
    // into the image that is opened. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        Kyrel_DestroyAll();
        ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
        builder_.Template(0) = TemplateRecord::Fountain(builder_.NextId(), "fountain");
        TemplateRecord& authored = builder_.AddTemplate("authored");
        // Replaces the whole record, so it has to come before the single values are set below.
        authored = TemplateRecord::Fountain(builder_.NextId(), "authored");
        authored.update_speed = 2.5f;
        authored.frame_rate = 40;
        authored.interval_1 = 10.0f;  // per cent of the ten seconds
        authored.interval_2 = 50.0f;
        authored.ParticleType(0).name = "spray";
        authored.common.picture_scale = 2.0f;
        authored.common.placement = {200, 100, 10, 20};  // width, height, centre
        UserVariableRecord count = Variable("count", Quenvaro::testing::kVariableInt);
        count.int_value = 42;
        UserVariableRecord pace = Variable("pace", Quenvaro::testing::kVariableFloat);
        pace.float_value = 2.5f;
        UserVariableRecord label = Variable("label", Quenvaro::testing::kVariableString);
        label.string_value = "hi";
        UserVariableRecord on = Variable("on", Quenvaro::testing::kVariableBool);
        on.bool_value = true;
        // The order here fixes the indices by which the test reads the variables: count 0, pace 1,
        // label 2, on 3.
        authored.common.variables.variables = {count, pace, label, on};
        builder_.AddTemplate("deep") = TemplateRecord::Fountain(builder_.NextId(), "deep");
        // Follows the assignment above, which would overwrite what was set on the record before
        // it.
        builder_.Template("//deep").Is3d();
        bytes_ = builder_.Build();
        file_ = Kyrel_OpenFileInMemory(bytes_.data());
        ASSERT_GE(file_, 1);
    }
    // The unlock matters when an ASSERT leaves a test between locking and unlocking. Its result is
    // ignored because normally nothing is locked by now.
    void TearDown() override {
        Kyrel_UnlockParticlesType();
        Kyrel_DestroyAll();
    }

    // Each call makes a separate emitter, even for a name already loaded. ASSERT cannot be used in
    // a function that returns a value, so after a failure the bad handle still goes back to the
    // test.
    int Load(const char* name) {
        const int emitter = Kyrel_LoadEmitter(file_, name);
        EXPECT_GE(emitter, 1) << name;
        return emitter;
    }

    static void Run(int emitter, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            Kyrel_Update(emitter, kFrame);
        }
    }

    // Copies the particles of type 0 in walk order. With no update between two walks, the same
    // index means the same particle, which the moving test relies on. The calls for the next
    // particle and for unlocking name no emitter, so one walk has to be unlocked before another
    // begins.
    static std::vector<KYREL_PARTICLE> Walk(int emitter) {
        std::vector<KYREL_PARTICLE> particles;
        EXPECT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_PARTICLE particle{};
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            particles.push_back(particle);
        }
        EXPECT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
        return particles;
    }

    EffectBuilder builder_;
    // Held by the fixture so that the memory handed to Kyrel_OpenFileInMemory outlives the test
    // body.
    std::vector<uint8_t> bytes_;
    int file_ = 0;
};

TEST_F(HostEmitterControls, AuthoredValuesReadBackAsTheFileGivesThem) {
    const int emitter = Load("authored");
    EXPECT_EQ(Kyrel_GetUpdateSpeed(emitter), 2.5f);
    // One fixed step lasts 1000 / 40 steps per second.
    EXPECT_EQ(Kyrel_GetUpdateTime(emitter), 25.0);
    EXPECT_STREQ(Kyrel_GetParticlesTypeName(emitter, 0), "spray");

    // A 200 x 100 frame at twice its size, centred on (10, 20).
    int rectangle[4] = {};
    // The return value is the picture scale, and the corners already include it: 200 x 100 doubled
    // is 400 x 200, so half of that either side of (10, 20) gives left -190, top -80, right 210,
    // bottom 120.
    EXPECT_EQ(Kyrel_GetBackgroundRect(emitter, rectangle), 2.0f);
    EXPECT_EQ(rectangle[0], 10 - 200);
    EXPECT_EQ(rectangle[1], 20 - 100);
    EXPECT_EQ(rectangle[2], 10 + 200);
    EXPECT_EQ(rectangle[3], 20 + 100);

    ASSERT_EQ(Kyrel_GetEmitterVariableCount(emitter), 4);
    KYREL_VARIABLE variable{};
    ASSERT_EQ(Kyrel_GetEmitterVariable(emitter, 0, &variable), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(variable.name, "count");
    EXPECT_EQ(variable.kind, KYREL_VARIABLE_INT);
    int whole = 0;
    // The value is raw bytes whose meaning depends on kind, so it is copied into a variable of the
    // matching type rather than read through a cast pointer.
    std::memcpy(&whole, variable.value, sizeof whole);
    EXPECT_EQ(whole, 42);
    ASSERT_EQ(Kyrel_GetEmitterVariable(emitter, 1, &variable), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(variable.kind, KYREL_VARIABLE_FLOAT);
    float number = 0.0f;
    std::memcpy(&number, variable.value, sizeof number);
    EXPECT_EQ(number, 2.5f);
    ASSERT_EQ(Kyrel_GetEmitterVariable(emitter, 2, &variable), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(variable.kind, KYREL_VARIABLE_STRING);
    const char* text = nullptr;
    // For a string the bytes hold a pointer to the text, not the characters themselves.
    std::memcpy(&text, variable.value, sizeof text);
    EXPECT_STREQ(text, "hi");
    ASSERT_EQ(Kyrel_GetEmitterVariable(emitter, 3, &variable), KYREL_RESULT_SUCCESS);
    EXPECT_STREQ(variable.name, "on");
    EXPECT_EQ(variable.kind, KYREL_VARIABLE_BOOL);
    EXPECT_EQ(variable.value[0], 1);
    // An emitter without variables reports zero, not an error code.
    EXPECT_EQ(Kyrel_GetEmitterVariableCount(Load("fountain")), 0);
}

TEST_F(HostEmitterControls, TheClockIsInsideTheIntervalOnlyBetweenItsMarks) {
    const int emitter = Load("authored");
    // The file gives the marks as per cent of the duration, the library returns milliseconds: 10
    // and 50 per cent of 10000 are 1000 and 5000.
    ASSERT_EQ(Kyrel_GetInterval1(emitter), 1000.0);
    ASSERT_EQ(Kyrel_GetInterval2(emitter), 5000.0);
    EXPECT_FALSE(Kyrel_InInterval(emitter));
    // One time before the interval, two within it and one past it. The marks themselves are not
    // tried, so this does not settle whether they count as inside.
    const std::pair<double, bool> marks[] = {{500.0, false}, {2000.0, true}, {4900.0, true}, {7000.0, false}};
    for (const auto& [time, inside] : marks) {
        ASSERT_EQ(Kyrel_SetPosition(emitter, time), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(Kyrel_InInterval(emitter), inside) << time;
    }
}

TEST_F(HostEmitterControls, InterpolationAndColourModesSwitch) {
    const int emitter = Load("fountain");
    EXPECT_TRUE(Kyrel_IsInterpolationMode(emitter));
    EXPECT_EQ(Kyrel_SetInterpolationMode(emitter, false), KYREL_RESULT_SUCCESS);
    EXPECT_FALSE(Kyrel_IsInterpolationMode(emitter));
    EXPECT_EQ(Kyrel_SetInterpolationMode(emitter, true), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Kyrel_IsInterpolationMode(emitter));

    Run(emitter, 10);
    EXPECT_EQ(Kyrel_GetColorMode(emitter), 0);
    // White, and then painted wholly in a grey tint: the same value in every colour byte, whatever their order.
    EXPECT_EQ(Kyrel_SetColorMode(emitter, 2), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetColorMode(emitter), 2);
    // One update runs between changing the mode and reading the particles, here and again after
    // the tint below.
    Run(emitter, 1);
    std::vector<KYREL_PARTICLE> particles = Walk(emitter);
    // Without particles the loop below would pass having checked nothing.
    ASSERT_FALSE(particles.empty());
    for (const KYREL_PARTICLE& particle : particles) {
        // The mask drops the highest byte, alpha, and compares only the three colour bytes.
        EXPECT_EQ(particle.colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    EXPECT_EQ(Kyrel_SetTint(emitter, 0x404040), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetTintStrength(emitter, 100.0f), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_SetColorMode(emitter, 1), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetColorMode(emitter), 1);
    Run(emitter, 1);
    particles = Walk(emitter);
    ASSERT_FALSE(particles.empty());
    for (const KYREL_PARTICLE& particle : particles) {
        EXPECT_EQ(particle.colour & 0xFFFFFFu, 0x404040u);
    }
}

TEST_F(HostEmitterControls, PlacementModesReadBackAndTheParticlesMoveWithoutTheEmitter) {
    const int emitter = Load("deep");
    Run(emitter, 10);
    EXPECT_TRUE(Kyrel_GetEmitterPositionMode(emitter));
    EXPECT_TRUE(Kyrel_GetEmitterDirectionMode(emitter));
    EXPECT_EQ(Kyrel_SetEmitterPositionMode(emitter, false), KYREL_RESULT_SUCCESS);
    EXPECT_FALSE(Kyrel_GetEmitterPositionMode(emitter));
    EXPECT_EQ(Kyrel_SetEmitterDirectionMode(emitter, false), KYREL_RESULT_SUCCESS);
    EXPECT_FALSE(Kyrel_GetEmitterDirectionMode(emitter));
    // A second emitter from the same template still has the mode on: the switch above belongs to
    // one emitter, not to the template.
    EXPECT_TRUE(Kyrel_GetEmitterPositionMode(Load("deep")));

    // Moving and turning the particles leaves the emitter where and as it is.
    const KYREL_POSITION offset{5.0f, 7.0f, -3.0f};
    EXPECT_EQ(Kyrel_MoveEmitterParticles(emitter, &offset), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_RotateEmitterParticles(emitter, &kQuarterTurn), KYREL_RESULT_SUCCESS);
    // Starts away from zero, so a call that succeeded without writing the place would be noticed.
    KYREL_POSITION place{1.0f, 1.0f, 1.0f};
    ASSERT_EQ(Kyrel_GetEmitterPosition(emitter, &place), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(place.x, 0.0f);
    EXPECT_EQ(place.y, 0.0f);
    EXPECT_EQ(place.z, 0.0f);
    KYREL_QUATERNION direction{};
    ASSERT_EQ(Kyrel_GetEmitterDirection(emitter, &direction), KYREL_RESULT_SUCCESS);
    // w = 1 with z = 0 is no turn. Had the emitter turned with its particles, both would be about
    // 0.7071.
    EXPECT_EQ(direction.w, 1.0f);
    EXPECT_EQ(direction.z, 0.0f);
}

TEST_F(HostEmitterControls, TheWalkMovesAndTurnsTheParticleItReturnedLast) {
    const int emitter = Load("fountain");
    Run(emitter, 10);
    const std::vector<KYREL_PARTICLE> before = Walk(emitter);
    ASSERT_GE(before.size(), 2u);

    // The second particle is moved; the first and the rest stay.
    ASSERT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
    KYREL_PARTICLE particle{};
    ASSERT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_SUCCESS);
    const KYREL_POSITION offset{3.0f, -4.0f, 0.0f};
    // Takes no particle argument: it acts on the one the walk returned last, which after two steps
    // is index 1.
    Kyrel_MoveParticle(&offset);
    ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    const std::vector<KYREL_PARTICLE> moved = Walk(emitter);
    ASSERT_EQ(moved.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // No update runs between the two walks, so any difference comes from the move alone. The
        // tolerance allows for float rounding.
        EXPECT_NEAR(moved[i].x, before[i].x + (i == 1 ? 3.0f : 0.0f), 1e-4f) << i;
        EXPECT_NEAR(moved[i].y, before[i].y + (i == 1 ? -4.0f : 0.0f), 1e-4f) << i;
    }
}

TEST_F(HostEmitterControls, TurningAParticleChangesHowItIsDrawnAndTurningBackRestoresIt) {
    const int emitter = Load("deep");
    Run(emitter, 10);
    // Draws without updating, so two drawings differ only by what was done to the particles in
    // between. Array 0 holds the vertices and array 1 the indices; each is asked for its size and
    // given memory before the fill, and both buffers must live until the fill is done.
    const auto draw = [&] {
        KYREL_RENDERING_START start{};
        void* context = Kyrel_PrepareRenderArrays(emitter, &start, 1, KYREL_COLOUR_ARGB, true);
        EXPECT_NE(context, nullptr);
        KYREL_ARRAY_INFO info{};
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, 0, &info), KYREL_RESULT_SUCCESS);
        std::vector<float> vertices(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size) /
                                    sizeof(float));
        EXPECT_EQ(Kyrel_SetRenderArrayData(context, 0, vertices.data(), 0, 0), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, 1, &info), KYREL_RESULT_SUCCESS);
        std::vector<uint8_t> indices(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size));
        EXPECT_EQ(Kyrel_SetRenderArrayData(context, 1, indices.data(), 0, 0), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_SUCCESS);
        return vertices;
    };
    // An ASSERT in a lambda leaves only the lambda, so the test carries on after a failure here.
    const auto turn_first = [&](const KYREL_QUATERNION& turn) {
        ASSERT_EQ(Kyrel_LockParticlesType(emitter, 0), KYREL_RESULT_SUCCESS);
        KYREL_PARTICLE particle{};
        ASSERT_EQ(Kyrel_GetNextParticle(&particle), KYREL_RESULT_SUCCESS);
        Kyrel_RotateParticle(&turn);
        ASSERT_EQ(Kyrel_UnlockParticlesType(), KYREL_RESULT_SUCCESS);
    };
    const std::vector<float> before = draw();
    ASSERT_FALSE(before.empty());
    turn_first(kQuarterTurn);
    const std::vector<float> turned = draw();
    ASSERT_EQ(turned.size(), before.size());
    EXPECT_NE(turned, before);
    turn_first(kQuarterBack);
    const std::vector<float> back = draw();
    ASSERT_EQ(back.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Colour words read as floats may be NaN; they are the same bits.
        if (!std::isnan(before[i])) {
            // The quaternion components are rounded, so turning and turning back does not cancel
            // exactly.
            EXPECT_NEAR(back[i], before[i], 1e-3f) << i;
        }
    }
}

TEST_F(HostEmitterControls, AnEndedParticleIsGoneAfterTheNextUpdate) {
    // Once the emitter creates no more, ending every particle by its descriptor leaves nothing to walk.
    const int emitter = Load("fountain");
    // The control: it is treated alike except that none of its particles are ended. That it still
    // has some afterwards shows that the one update does not empty an emitter by itself.
    const int other = Load("fountain");
    Run(emitter, 10);
    Run(other, 10);
    // Without the interrupt, the update after the endings could create new particles and the walk
    // would not be empty.
    ASSERT_EQ(Kyrel_SetInterrupt(emitter, true), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SetInterrupt(other, true), KYREL_RESULT_SUCCESS);
    const size_t alive = Walk(emitter).size();
    ASSERT_GT(alive, 0u);
    int ended = 0;
    // The descriptor leaves 16 bits for the slot, hence the bound. The search stops early once as
    // many particles are ended as the walk found.
    for (int slot = 0; slot < 65536 && static_cast<size_t>(ended) < alive; ++slot) {
        const uint32_t particle = Descriptor(emitter, 0, slot);
        // Non-zero visibility is taken as the sign of a live particle in the slot. A live one at
        // zero would be passed over, and the count below would then fall short.
        if (Kyrel_ParticleGetProperty(particle, KYREL_PROPERTY_VISIBILITY) != 0.0f) {
            Kyrel_ParticleDestruction(particle);
            ++ended;
        }
    }
    EXPECT_EQ(static_cast<size_t>(ended), alive);
    Run(emitter, 1);
    Run(other, 1);
    EXPECT_TRUE(Walk(emitter).empty());
    EXPECT_FALSE(Walk(other).empty());
}

TEST(HostActions, TheEmptyActionHasNoSourceNoSpawnAndInheritsNothing) {
    KYREL_ACTION action;
    // Fills the action with a pattern that matches none of the expected values, so a checked field
    // that the call leaves unwritten fails its test.
    std::memset(&action, 0x5A, sizeof action);
    KYREL_ACTION_Identity(&action);
    EXPECT_EQ(action.source, 0);
    EXPECT_EQ(action.spawn_type, -1);
    // Emitter handles start at 1, so anything lower names no emitter.
    EXPECT_LT(action.spawn_emitter, 1);
    for (const float inherited : action.inherited) {
        EXPECT_EQ(inherited, -1.0f);
    }
}

}  // namespace
