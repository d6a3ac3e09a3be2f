// The own track's keys as the host hands them over and gets them back, and the small services of the
// interface.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "animation/key.h"
#include "animation/key_array.h"
#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/axis.h"
#include "live_emitter.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

// Compares exactly, without a tolerance, because the axis conventions used here only swap and
// negate coordinates, which loses no precision.
bool SamePosition(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

/// The convention that undoes `convention`, found by trying them all on a point with distinct coordinates.
int InverseOf(int convention) {
    for (int back = 0; back < kAxisConventionCount; ++back) {
        KYREL_POSITION p{1.0f, 2.0f, 3.0f};
        function_correct_axis[static_cast<size_t>(convention)](&p);
        function_correct_axis[static_cast<size_t>(back)](&p);
        if (SamePosition(p, KYREL_POSITION{1.0f, 2.0f, 3.0f})) {
            return back;
        }
    }
    // AxesOf uses the result as an index, so it may only be given a convention whose inverse is in
    // the table.
    return -1;
}

// The first function takes host coordinates to the library's axes, the second takes them back.
// Making a key needs the first and filling a host key the second.
CKyrelEmitter::HostAxes AxesOf(int convention) {
    return {function_correct_axis[static_cast<size_t>(convention)],
            function_correct_axis[static_cast<size_t>(InverseOf(convention))]};
}

// Each field differs from the others and the signs are mixed, so a swapped coordinate, a lost sign
// or a mixed-up handle shows. The quaternion is sin 45° / sqrt(14) = 0.18898 times (1, 2, 3), with
// cos 45° = 0.70711 as w.
KYREL_KEY HostKey() {
    KYREL_KEY key{};
    key.time = 1000.0;
    key.position = {1.0f, -2.0f, 3.5f};
    key.handle_in = {4.0f, 5.0f, -6.0f};
    key.handle_out = {-7.0f, 8.0f, 9.25f};
    key.scale = 150.0f;
    key.turns = 2;
    // A quarter turn about the host's (1, 2, 3) axis, normalised by hand.
    key.rotation = {0.18898224f, 0.37796447f, 0.56694671f, 0.70710678f};
    key.opacity = 40.0f;
    return key;
}

// The live emitter is held by pointer because the builder's template has to be made 3D before the
// emitter is built from it. The builder is declared first and so outlives it.
class EmitterKeys : public ::testing::Test {
protected:
    EmitterKeys() {
        builder.Template(0).Is3d();
        live = std::make_unique<LiveEmitter>(builder);
    }
    CKyrelEmitter& Emitter() { return live->emitter; }

    EffectBuilder builder;
    std::unique_ptr<LiveEmitter> live;
};

TEST_F(EmitterKeys, ChannelsAreTheOwnTracksAndOnlyFourKindsHaveOne) {
    ASSERT_TRUE(live->Loaded());
    CTrack* track = Emitter().GetTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(Emitter().GetKeyArray_ForAPI(0), track->PositionChannel());
    EXPECT_EQ(Emitter().GetKeyArray_ForAPI(1), track->ScaleChannel());
    EXPECT_EQ(Emitter().GetKeyArray_ForAPI(2), track->RotationChannel());
    EXPECT_EQ(Emitter().GetKeyArray_ForAPI(3), track->OpacityChannel());
    const KYREL_KEY key = HostKey();
    // These kinds lie just outside the range 0 to 3 on either side. Neither a channel nor a key
    // may come back for them.
    for (int kind : {-1, 4, 5}) {
        EXPECT_EQ(Emitter().GetKeyArray_ForAPI(kind), nullptr) << kind;
        EXPECT_EQ(Emitter().GetKeyFrom_KYREL_KEY_ForAPI(kind, &key, AxesOf(0)), nullptr) << kind;
    }
    EXPECT_EQ(Emitter().GetKeyFrom_KYREL_KEY_ForAPI(0, nullptr, AxesOf(0)), nullptr);
}

TEST_F(EmitterKeys, MadeKeysCarryTheirKindsValuesInTheLibrarysAxes) {
    ASSERT_TRUE(live->Loaded());
    // KYREL_AXIS_pYnXpZ makes (x, y, z) into (y, -x, z).
    const CKyrelEmitter::HostAxes axes = AxesOf(KYREL_AXIS_pYnXpZ);
    const KYREL_KEY key = HostKey();
    const int rate = Emitter().GetTimelineOfEmitter()->GetFrameRate();

    std::unique_ptr<CKey> made = Emitter().GetKeyFrom_KYREL_KEY_ForAPI(0, &key, axes);
    auto* position = dynamic_cast<CKeyPosition*>(made.get());
    ASSERT_NE(position, nullptr);
    // The key lies at 1000 ms, so its frame equals the frame rate whatever that is, and no offset
    // within the frame remains.
    EXPECT_EQ(position->GetFrame(), rate);
    EXPECT_EQ(position->offset, 0.0);
    // By (y, -x, z) the host's (1, -2, 3.5) becomes (-2, -1, 3.5). The handles go through the same
    // change: (4, 5, -6) becomes (5, -4, -6).
    EXPECT_EQ(position->value, (KeyVector{-2.0, -1.0, 3.5}));
    EXPECT_EQ(position->first_handle, (KeyVector{5.0, -4.0, -6.0}));
    EXPECT_EQ(position->second_handle, (KeyVector{8.0, 7.0, 9.25}));

    made = Emitter().GetKeyFrom_KYREL_KEY_ForAPI(1, &key, axes);
    auto* scale = dynamic_cast<CKeyScale*>(made.get());
    ASSERT_NE(scale, nullptr);
    // The host has a single scale, which goes to both axes of the key.
    EXPECT_EQ(scale->value.x, 150.0);
    EXPECT_EQ(scale->value.y, 150.0);

    made = Emitter().GetKeyFrom_KYREL_KEY_ForAPI(2, &key, axes);
    auto* rotation = dynamic_cast<CKeyRotation*>(made.get());
    ASSERT_NE(rotation, nullptr);
    // Whole turns are kept as degrees, 2 * 360, apart from the quaternion, which cannot tell one
    // full turn from none. Its x, y and z change axes like a position, while w stays.
    EXPECT_EQ(rotation->angle, 720.0);
    EXPECT_EQ(rotation->quaternion.x, key.rotation.y);
    EXPECT_EQ(rotation->quaternion.y, -key.rotation.x);
    EXPECT_EQ(rotation->quaternion.z, key.rotation.z);
    EXPECT_EQ(rotation->quaternion.w, key.rotation.w);

    made = Emitter().GetKeyFrom_KYREL_KEY_ForAPI(3, &key, axes);
    auto* opacity = dynamic_cast<CKeyOpacity*>(made.get());
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->opacity, 40.0);
    // HostKey sets no colour, and the opacity key comes out white.
    EXPECT_EQ(opacity->colour, 0xFFFFFF);
}

TEST_F(EmitterKeys, EveryKindRoundTripsUnderEveryAxisConvention) {
    ASSERT_TRUE(live->Loaded());
    const KYREL_KEY key = HostKey();
    for (int convention = 0; convention < kAxisConventionCount; ++convention) {
        SCOPED_TRACE(convention);
        const CKyrelEmitter::HostAxes axes = AxesOf(convention);
        for (int kind = 0; kind < CKyrelEmitter::kKeyKindCount; ++kind) {
            KEY_ARRAY* channel = Emitter().GetKeyArray_ForAPI(kind);
            // Emptying the channel puts the new key at index 0, where the fill below looks for it.
            channel->Clear();
            channel->Add(Emitter().GetKeyFrom_KYREL_KEY_ForAPI(kind, &key, axes));
        }
        // One host key collects the fields of all four kinds, so after the loop it must match the
        // key that was put in.
        KYREL_KEY back{};
        for (int kind = 0; kind < CKyrelEmitter::kKeyKindCount; ++kind) {
            // The time is spoiled before each fill, so that each kind has to write it itself and
            // none can pass on the value left by the kind before.
            back.time = -1.0;
            Emitter().Fill_KYREL_KEY_FromKey_ForAPI(kind, 0, &back, axes);
            // The time passes through a frame number and an offset, hence a tolerance here and
            // exact comparison for the values below.
            EXPECT_NEAR(back.time, key.time, 1e-9) << kind;
        }
        EXPECT_TRUE(SamePosition(back.position, key.position));
        EXPECT_TRUE(SamePosition(back.handle_in, key.handle_in));
        EXPECT_TRUE(SamePosition(back.handle_out, key.handle_out));
        EXPECT_EQ(back.scale, key.scale);
        EXPECT_EQ(back.turns, key.turns);
        EXPECT_EQ(back.rotation.x, key.rotation.x);
        EXPECT_EQ(back.rotation.y, key.rotation.y);
        EXPECT_EQ(back.rotation.z, key.rotation.z);
        EXPECT_EQ(back.rotation.w, key.rotation.w);
        EXPECT_EQ(back.opacity, key.opacity);
    }
}

TEST_F(EmitterKeys, FillingTouchesOnlyItsKindsFieldsAndNothingForAMissingKey) {
    ASSERT_TRUE(live->Loaded());
    const CKyrelEmitter::HostAxes axes = AxesOf(0);
    KEY_ARRAY* scale = Emitter().GetKeyArray_ForAPI(1);
    scale->Clear();
    KYREL_KEY key = HostKey();
    scale->Add(Emitter().GetKeyFrom_KYREL_KEY_ForAPI(1, &key, axes));

    KYREL_KEY out{};
    // These fields belong to other kinds. They get values that HostKey does not use, so that a
    // fill writing too much is noticed.
    out.position = {11.0f, 12.0f, 13.0f};
    out.turns = 7;
    out.opacity = 3.0f;
    Emitter().Fill_KYREL_KEY_FromKey_ForAPI(1, 0, &out, axes);
    EXPECT_EQ(out.scale, 150.0f);
    EXPECT_TRUE(SamePosition(out.position, KYREL_POSITION{11.0f, 12.0f, 13.0f}));
    EXPECT_EQ(out.turns, 7);
    EXPECT_EQ(out.opacity, 3.0f);

    const KYREL_KEY before = out;
    // The channel holds one key, so index 1 is past its end, and kind 4 has no channel. Both calls
    // must leave the host key as it was.
    Emitter().Fill_KYREL_KEY_FromKey_ForAPI(1, 1, &out, axes);
    Emitter().Fill_KYREL_KEY_FromKey_ForAPI(4, 0, &out, axes);
    EXPECT_EQ(out.time, before.time);
    EXPECT_EQ(out.scale, before.scale);
}

TEST_F(EmitterKeys, SmallServicesAnswerFromTheTemplateAndNeutrallyWithoutOne) {
    ASSERT_TRUE(live->Loaded());
    CKyrelEmitter& leaf = Emitter();
    EXPECT_EQ(leaf.GetCount(), 1);
    leaf.particle_system->clip = true;
    EXPECT_TRUE(leaf.IsRect());
    EXPECT_EQ(leaf.GetRect(), &leaf.particle_system->rectangle);

    leaf.tint = {0x11, 0x22, 0x33, 0x44};
    uint32_t colour = 0;
    leaf.SetTintToParticle(&colour);
    // The fourth tint byte lands in the lowest byte and the first three move up by one: 0x44,
    // 0x11, 0x22, 0x33 from low to high.
    EXPECT_EQ(colour, 0x33221144u);

    EXPECT_FALSE(leaf.IsFrozenUpdate());
    leaf.finished = true;
    EXPECT_TRUE(leaf.IsFrozenUpdate());

    // Without a lock there is no particle type to read the pivot of.
    leaf.current_locker->particles = nullptr;
    EXPECT_EQ(leaf.GetPivot().x, 0);
    EXPECT_EQ(leaf.GetPivot().y, 0);

    // An emitter without a template or children has to answer each query with zero, false or null
    // instead of reading a template.
    CKyrelEmitter compound;
    EXPECT_EQ(compound.GetCount(), 0);
    EXPECT_FALSE(compound.IsRect());
    EXPECT_EQ(compound.GetRect(), nullptr);
    EXPECT_FALSE(compound.IsFrozenUpdate());
}

}  // namespace
}  // namespace Quenvaro
