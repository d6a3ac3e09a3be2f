// The keys of an emitter's own track through the public interface: refusals, keys that come back as they went
// in under every axis convention, and an emitter that goes where its keys say.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;

// Kinds of key, passed as the second argument of the key calls. The refusal test probes -1 and 4,
// just below and just above the values named here.
constexpr int kPosition = 0;
constexpr int kScale = 1;
constexpr int kOpacity = 3;
// Six orders of the axes times two directions for each of the three: 6 * 8 = 48. The round trip
// test runs 0 to 47; a count too low would leave conventions untested without failing.
constexpr int kAxisConventions = 48;

// Exact on purpose: a key must come back without rounding, so there is no tolerance. Zero and
// minus zero compare equal, so a negated axis does not upset a zero coordinate.
bool Same(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

KYREL_KEY PositionKey(double time, KYREL_POSITION at) {
    KYREL_KEY key{};
    key.time = time;
    key.position = at;
    return key;
}

// Each test gets a freshly loaded emitter and edits its tracks through the handle. Tests clear a
// track with DeleteAll before adding keys, so indices and counts do not depend on what the effect
// brought along.
class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        Kyrel_DestroyAll();
        EffectBuilder builder;
        builder.Template(0).Is3d();
        bytes_ = builder.Build();
        const int file = Kyrel_OpenFileInMemory(bytes_.data());
        ASSERT_GE(file, 1);
        emitter_ = Kyrel_LoadEmitter(file, "fountain");
        ASSERT_GE(emitter_, 1);
    }
    void TearDown() override {
        // The axis convention outlives Kyrel_DestroyAll, so it is put back separately; otherwise a
        // test that stops midway would hand its convention to the next one.
        Kyrel_SetAxis(0);
        Kyrel_DestroyAll();
    }

    // Deletes at index 0 until the track is empty, so no index needs adjusting. The ASSERT also
    // ends the loop when a delete fails, since the count would then never reach 0; it leaves only
    // this helper, not the calling test.
    void DeleteAll(int kind) {
        while (Kyrel_GetKeyCount(emitter_, kind) > 0) {
            ASSERT_EQ(Kyrel_DeleteKey(emitter_, kind, 0), KYREL_RESULT_SUCCESS);
        }
    }

    // EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
    KYREL_POSITION Position() {
        KYREL_POSITION at{};
        EXPECT_EQ(Kyrel_GetEmitterPosition(emitter_, &at), KYREL_RESULT_SUCCESS);
        return at;
    }

    // Held for the whole test, so the bytes the file was opened from stay valid as long as the
    // emitter is in use.
    std::vector<uint8_t> bytes_;
    int emitter_ = 0;
};

TEST_F(Keys, KindsWithoutKeysIndicesOutsideAndBadHandlesAreRefused) {
    KYREL_KEY key = PositionKey(0.0, {1, 2, 3});
    for (int kind : {-1, 4}) {
        EXPECT_EQ(Kyrel_GetKeyCount(emitter_, kind), 0) << kind;
        EXPECT_EQ(Kyrel_CreateKey(emitter_, kind, &key), KYREL_RESULT_ERROR) << kind;
        EXPECT_EQ(Kyrel_GetKey(emitter_, kind, &key, 0), KYREL_RESULT_ERROR) << kind;
    }
    EXPECT_EQ(Kyrel_CreateKey(emitter_, kPosition, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_CreateKey(12345, kPosition, &key), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetKeyCount(12345, kPosition), 0);

    // With the track emptied and one key added, count is 1, so the loop tries -1 and 1, the
    // indices on either side of the only valid one.
    DeleteAll(kScale);
    ASSERT_EQ(Kyrel_CreateKey(emitter_, kScale, &key), KYREL_RESULT_SUCCESS);
    const int count = Kyrel_GetKeyCount(emitter_, kScale);
    ASSERT_EQ(count, 1);
    for (int index : {-1, count}) {
        EXPECT_EQ(Kyrel_DeleteKey(emitter_, kScale, index), KYREL_RESULT_ERROR) << index;
        EXPECT_EQ(Kyrel_GetKey(emitter_, kScale, &key, index), KYREL_RESULT_ERROR) << index;
        EXPECT_EQ(Kyrel_SetKey(emitter_, kScale, &key, index), KYREL_RESULT_ERROR) << index;
    }
    EXPECT_EQ(Kyrel_GetKey(emitter_, kScale, nullptr, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SetKey(emitter_, kScale, nullptr, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_GetKeyCount(emitter_, kScale), 1);
}

TEST_F(Keys, PositionKeysRoundTripAndPlaceTheEmitterUnderEveryAxisConvention) {
    const KYREL_POSITION at{10.0f, -20.0f, 30.5f};
    for (int convention = 0; convention < kAxisConventions; ++convention) {
        SCOPED_TRACE(convention);
        ASSERT_EQ(Kyrel_SetAxis(convention), KYREL_RESULT_SUCCESS);
        DeleteAll(kPosition);
        KYREL_KEY key = PositionKey(0.0, at);
        // Components differ in size and sign, so a swapped axis or a lost negation shows up in the
        // handles as well as in the position.
        key.handle_in = {1.0f, 2.0f, 3.0f};
        key.handle_out = {-4.0f, 5.0f, -6.0f};
        ASSERT_EQ(Kyrel_CreateKey(emitter_, kPosition, &key), KYREL_RESULT_SUCCESS);

        KYREL_KEY back{};
        // A marker: reading a position key must leave the fields of other kinds in the caller's
        // record alone.
        back.scale = 77.0f;
        ASSERT_EQ(Kyrel_GetKey(emitter_, kPosition, &back, 0), KYREL_RESULT_SUCCESS);
        EXPECT_EQ(back.time, 0.0);
        EXPECT_TRUE(Same(back.position, at));
        EXPECT_TRUE(Same(back.handle_in, key.handle_in));
        EXPECT_TRUE(Same(back.handle_out, key.handle_out));
        EXPECT_EQ(back.scale, 77.0f);

        Kyrel_Update(emitter_, 20.0);
        EXPECT_TRUE(Same(Position(), at));
    }
}

TEST_F(Keys, TheEmitterFollowsItsKeysAndASetKeyStaysAtItsTime) {
    DeleteAll(kPosition);
    const KYREL_POSITION start{0.0f, 0.0f, 0.0f};
    const KYREL_POSITION end{100.0f, 50.0f, -25.0f};
    // Added out of order: the keys are kept by time.
    KYREL_KEY key = PositionKey(1000.0, end);
    ASSERT_EQ(Kyrel_CreateKey(emitter_, kPosition, &key), KYREL_RESULT_SUCCESS);
    key = PositionKey(0.0, start);
    ASSERT_EQ(Kyrel_CreateKey(emitter_, kPosition, &key), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_GetKeyCount(emitter_, kPosition), 2);
    KYREL_KEY first{};
    ASSERT_EQ(Kyrel_GetKey(emitter_, kPosition, &first, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(first.time, 0.0);

    Kyrel_Update(emitter_, 20.0);
    EXPECT_TRUE(Same(Position(), start));
    // 24 steps of 20 add 480, which lands between the keys at 0 and 1000.
    for (int i = 0; i < 24; ++i) {
        Kyrel_Update(emitter_, 20.0);
    }
    const KYREL_POSITION halfway = Position();
    EXPECT_FALSE(Same(halfway, start));
    EXPECT_FALSE(Same(halfway, end));
    // Another 600 brings the time to at least 1080, past the last key, where the emitter rests
    // exactly on its value.
    for (int i = 0; i < 30; ++i) {
        Kyrel_Update(emitter_, 20.0);
    }
    EXPECT_TRUE(Same(Position(), end));

    // A record of another time changes the values but not the key's time, nor its place.
    const KYREL_POSITION moved{-5.0f, 6.0f, 7.0f};
    // Had the time 2000 been taken over, this key would sort behind the one at 1000 and index 0
    // would return end.
    key = PositionKey(2000.0, moved);
    ASSERT_EQ(Kyrel_SetKey(emitter_, kPosition, &key, 0), KYREL_RESULT_SUCCESS);
    KYREL_KEY back{};
    ASSERT_EQ(Kyrel_GetKey(emitter_, kPosition, &back, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(back.time, 0.0);
    EXPECT_TRUE(Same(back.position, moved));
    ASSERT_EQ(Kyrel_GetKey(emitter_, kPosition, &back, 1), KYREL_RESULT_SUCCESS);
    EXPECT_TRUE(Same(back.position, end));

    // Only the key at 0 is left, so its value holds even though the emitter's time is already past
    // 1000.
    ASSERT_EQ(Kyrel_DeleteKey(emitter_, kPosition, 1), KYREL_RESULT_SUCCESS);
    Kyrel_Update(emitter_, 20.0);
    EXPECT_TRUE(Same(Position(), moved));
}

TEST_F(Keys, ScaleAndOpacityKeysComeBackAsTheyWentInAndScaleTheEmitter) {
    DeleteAll(kScale);
    DeleteAll(kOpacity);
    // One record fills both tracks; each track keeps just its own field, which the zeros read back
    // below confirm.
    KYREL_KEY key{};
    key.time = 0.0;
    key.scale = 250.0f;
    key.opacity = 35.0f;
    ASSERT_EQ(Kyrel_CreateKey(emitter_, kScale, &key), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_CreateKey(emitter_, kOpacity, &key), KYREL_RESULT_SUCCESS);

    KYREL_KEY back{};
    ASSERT_EQ(Kyrel_GetKey(emitter_, kOpacity, &back, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(back.opacity, 35.0f);
    EXPECT_EQ(back.scale, 0.0f);
    // Cleared so that the 35 from the opacity read cannot linger and spoil the zero check on the
    // scale key.
    back = KYREL_KEY{};
    ASSERT_EQ(Kyrel_GetKey(emitter_, kScale, &back, 0), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(back.scale, 250.0f);
    EXPECT_EQ(back.opacity, 0.0f);

    // A scale key is in per cent.
    Kyrel_Update(emitter_, 20.0);
    // 250 / 100 = 2.5, which a float holds exactly, so plain equality is enough.
    EXPECT_EQ(Kyrel_GetScale(emitter_), 2.5f);
}

}  // namespace
