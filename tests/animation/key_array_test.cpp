/*
 * Exercises key arrays from two sides. Some tests edit arrays and look keys up directly; others
 * assemble a record by hand from Head, KeyHead and the type's own tail, read it into an array and
 * compare the fields or the bytes written back. Read reports where it stopped and whether the
 * stream was damaged, so a good record must end exactly at its size and a cut one never past the
 * cut. Copies between arrays and the KRD_COPY table are held to the same values.
 */
#include "animation/key_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/krd_copy.h"
#include "animation/track_bytes.h"

namespace Quenvaro {
namespace {

using track_bytes::Bytes;
using track_bytes::KeyHead;

// The array makes the key, so its type fits the array it is meant for. The caller owns the key
// until it hands it to Add.
std::unique_ptr<CKey> KeyAt(const KEY_ARRAY& array, int frame) {
    auto key = array.CreateKey();
    key->SetFrame(frame);
    return key;
}

std::vector<int> Frames(const KEY_ARRAY& array) {
    std::vector<int> frames;
    frames.reserve(static_cast<size_t>(array.GetKeyCount()));
    for (int i = 0; i < array.GetKeyCount(); ++i) {
        frames.push_back(array.GetKeyAt(i)->GetFrame());
    }
    return frames;
}

// The head of a key array record: version 1 with its three settings.
Bytes& Head(Bytes& b, double x, double y, double z, int count, int type, double period = 0.0, int mode = 0,
            bool speed = false) {
    // The order is the layout: version, three initial values, the array's selected flag, key
    // count, key type, then period, mode and speed flag. Keys follow directly after it, then the
    // tail that starts with the type's text.
    return b.U32(1).F64(x).F64(y).F64(z).Bool(false).I32(count).I32(type).F64(period).I32(mode).Bool(speed);
}

TEST(KeyArray, AddSortsAndDeletesByFrame) {
    CKeyArrayAnchor array(nullptr);
    for (int frame : {10, 0, 5}) {
        array.Add(KeyAt(array, frame));
    }
    EXPECT_EQ(Frames(array), (std::vector<int>{0, 5, 10}));

    // Selection stays with the key while the order changes: frames 0 and 5 move to 20 and 25, the
    // unselected 10 becomes the first, and the delete then removes the two moved keys.
    array.GetKeyAt(0)->selected = true;
    array.GetKeyAt(1)->selected = true;
    array.MoveSelected(20);
    EXPECT_EQ(Frames(array), (std::vector<int>{10, 20, 25}));
    array.DeleteSelected();
    EXPECT_EQ(Frames(array), (std::vector<int>{10}));
    array.Delete(5);  // out of range: nothing
    EXPECT_EQ(array.GetKeyCount(), 1);
}

TEST(KeyArray, NavigationStateByFrame) {
    struct Case {
        std::vector<int> keys;
        int frame;
        int before, at, after;
    };
    // Results are key indices, not frames, with -1 for none. With keys at 0 and 10, frame 5 lies
    // between index 0 and index 1 and hits no key.
    const Case cases[] = {
        {{0, 5, 10}, 5, 0, 1, 2}, {{0, 10}, 5, 0, -1, 1},   {{}, 5, -1, -1, -1},
        {{0, 10}, -1, -1, -1, 0}, {{0, 10}, 11, 1, -1, -1},
    };
    for (const Case& c : cases) {
        CKeyArrayAnchor array(nullptr);
        for (int frame : c.keys) {
            array.Add(KeyAt(array, frame));
        }
        int before = 99, at = 99, after = 99;
        array.GetKeyNavigationStateByFrame(c.frame, before, at, after);
        EXPECT_EQ(before, c.before) << c.frame;
        EXPECT_EQ(at, c.at) << c.frame;
        EXPECT_EQ(after, c.after) << c.frame;
    }
}

TEST(KeyArray, CursorLookupFollowsAParticleThroughTime) {
    CKeyArrayPosition path;
    for (int frame : {0, 5, 10}) {
        path.Add(KeyAt(path, frame));
    }
    struct Step {
        int frame;
        int first, second;  // frames of the keys found, -1 for none
        int cursor;
    };
    // One particle's cursor carried from call to call, forwards, past the end, back before the start.
    const Step steps[] = {
        {7, 5, 10, 1}, {12, 10, -1, 1}, {-1, 0, -1, 0}, {5, 5, -1, 1}, {3, 0, 5, 0}, {10, 10, -1, 2},
    };
    int cursor = 0;
    for (const Step& s : steps) {
        CKey* first = nullptr;
        CKey* second = nullptr;
        path.GetKeysForFrame(s.frame, cursor, &first, &second);
        EXPECT_EQ(first ? first->GetFrame() : -1, s.first) << s.frame;
        EXPECT_EQ(second ? second->GetFrame() : -1, s.second) << s.frame;
        EXPECT_EQ(cursor, s.cursor) << s.frame;
    }
}

TEST(KeyArray, RotationValuesCarryWholeTurns) {
    CKeyRotation key;
    // 370 is one turn and 10 degrees. Setting the number keeps the 10 (720 + 10), setting the
    // angle keeps the turn (360 + 45). Negative values split toward zero, so -370 is -1 turn and
    // -10 degrees, not -2 and 350.
    key.angle = 370.0;
    key.SetNumber(2);
    EXPECT_EQ(key.angle, 730.0);
    key.angle = 370.0;
    key.SetAngle(45.0);
    EXPECT_EQ(key.angle, 405.0);
    key.angle = -370.0;
    EXPECT_EQ(key.GetNumber(), -1);
    EXPECT_EQ(key.GetAngle(), -10.0);
    // A value beyond every int still splits without a fault.
    key.angle = 1e300;
    // The turn count stops at what the largest int holds, 5965232 whole turns.
    EXPECT_EQ(key.GetNumber(), 2147483647 / 360);
}

TEST(KeyArray, RotationRecordIsReadAndWrittenAgainByteForByte) {
    Bytes b;
    // The first initial value, 370, is split like a key's angle, into 1 turn and 10 degrees. The
    // first quaternion after the text is the initial one.
    Head(b, 370.0, 0.0, 0.0, 2, kKeyRotation, 2.5, kChannelModeSpeed, true);
    KeyHead(b, 3, 0x11, 0.25, true).F64(10.0).Quaternion(0, 0, 0.5f, 0.8660254f);
    KeyHead(b, 9).F64(-725.0).Quaternion(0, 0, 0, 1);
    b.Text("KRotation").Quaternion(0, 0.6f, 0, 0.8f).Quaternion(0, 0, 0, 1);

    CKeyArrayRotation array(nullptr);
    const auto end = track_bytes::Read(b.bytes(), array);
    EXPECT_EQ(end.position, b.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(array.GetInitNumber(), 1);
    EXPECT_EQ(array.GetInitAngle(), 10.0);
    EXPECT_EQ(array.period, 2.5);
    EXPECT_EQ(array.mode, kChannelModeSpeed);
    EXPECT_TRUE(array.speed_flag);
    EXPECT_EQ(array.initial_quaternion.y, 0.6f);
    ASSERT_EQ(array.GetKeyCount(), 2);
    const CKeyRotation* first = array.GetRotationKey(0);
    EXPECT_EQ(first->flags, 0x11u);
    EXPECT_EQ(first->offset, 0.25);
    EXPECT_TRUE(first->selected);
    EXPECT_EQ(first->quaternion.w, 0.8660254f);
    EXPECT_EQ(array.GetRotationKey(1)->GetNumber(), -2);
    // Comparing all bytes also covers what has no check of its own here, such as the second
    // quaternion of the tail.
    EXPECT_EQ(track_bytes::Write(array), b.bytes());
}

TEST(KeyArray, StoredKeyTypeNeverRebindsTheArray) {
    // A position array whose record claims rotation keys still holds position keys, and writes its own type.
    Bytes b;
    Head(b, 0, 0, 0, 1, kKeyRotation);
    // Nine numbers fill value, first handle and second handle in that order, and the flag after
    // them is the editor flag.
    KeyHead(b, 4).F64(1).F64(2).F64(3).F64(4).F64(5).F64(6).F64(7).F64(8).F64(9).Bool(true);
    b.Text("KPosition").Bool(false);

    CKeyArrayPosition array;
    const auto end = track_bytes::Read(b.bytes(), array);
    EXPECT_EQ(end.position, b.size());
    EXPECT_EQ(array.GetKeyType(), kKeyPosition);
    ASSERT_EQ(array.GetKeyCount(), 1);
    ASSERT_EQ(array.GetKeyAt(0)->GetType(), kKeyPosition);
    const CKeyPosition* key = array.GetPositionKey(0);
    EXPECT_EQ(key->value, (KeyVector{1, 2, 3}));
    EXPECT_EQ(key->first_handle, (KeyVector{4, 5, 6}));
    EXPECT_EQ(key->second_handle, (KeyVector{7, 8, 9}));
    EXPECT_TRUE(key->editor_flag);
    EXPECT_FALSE(array.curved);

    auto written = track_bytes::Write(array);
    // Skips version (4), three doubles (24), the selected flag (1) and the count (4), which lands
    // on the first byte of the key type at 33.
    const int32_t type_offset = 4 + 24 + 1 + 4;
    EXPECT_EQ(written[type_offset], kKeyPosition);
}

TEST(KeyArray, FeatherBlockOfBothForms) {
    Bytes current;
    Head(current, 100, 100, 100, 0, kKeyScale);
    current.Text("KScale").F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0.25).F64(0.75).Bool(true).Bool(false);
    CKeyArrayScale scale(nullptr);
    EXPECT_EQ(track_bytes::Read(current.bytes(), scale).position, current.size());
    EXPECT_EQ(scale.feather_values[0], 0.25);
    EXPECT_EQ(scale.feather_values[1], 0.75);
    EXPECT_FALSE(scale.feather_flags[1]);
    EXPECT_EQ(track_bytes::Write(scale), current.bytes());

    // The older form has a value where the marker stands, and no word.
    Bytes older;
    Head(older, 100, 100, 100, 0, kKeyScale);
    older.Text("KScale").F64(2.5).Bool(true).Bool(true);
    CKeyArrayScale old_scale(nullptr);
    EXPECT_EQ(track_bytes::Read(older.bytes(), old_scale).position, older.size());
    EXPECT_EQ(old_scale.feather_values[0], 2.5);
    // One value is all the older form stores, so the second reads as 1.0.
    EXPECT_EQ(old_scale.feather_values[1], 1.0);
}

TEST(KeyArray, VersionZeroRecordHasNoSettings) {
    Bytes b;
    b.U32(0).F64(1).F64(2).F64(3).Bool(true).I32(1).I32(kKeyAnchor);
    KeyHead(b, 6).F64(7).F64(8).F64(9);
    b.Text("KAnchor");
    CKeyArrayAnchor array(nullptr);
    // Set to nonzero beforehand, so the zeros below can only come from reading. The array's
    // version is 1 afterwards although the record says 0.
    array.period = 4.0;
    array.mode = 2;
    EXPECT_EQ(track_bytes::Read(b.bytes(), array).position, b.size());
    EXPECT_EQ(array.period, 0.0);
    EXPECT_EQ(array.mode, 0);
    EXPECT_TRUE(array.selected);
    EXPECT_EQ(array.version, 1u);
    ASSERT_EQ(array.GetKeyCount(), 1);
    EXPECT_EQ(static_cast<CKeyAnchor*>(array.GetKeyAt(0))->value, (KeyVector{7, 8, 9}));
}

TEST(KeyArray, ImpossibleKeyCountsDamageTheStreamWithoutKeys) {
    // The bytes hold one complete key, yet neither a negative count nor one far beyond the data
    // may leave even that key in the array.
    for (int count : {-1, 1000000}) {
        Bytes b;
        Head(b, 0, 0, 0, count, kKeyOpacity);
        KeyHead(b, 0).F64(50).I32(0x123456);
        b.Text("KOpacity");
        CKeyArrayOpacity array(nullptr);
        EXPECT_TRUE(track_bytes::Read(b.bytes(), array).damaged) << count;
        EXPECT_EQ(array.GetKeyCount(), 0);
    }
}

TEST(KeyArray, ClearZeroesTheInitialValueAndReadingRestoresIt) {
    CKeyArrayOpacity array(nullptr);
    // Taken before Clear, while the initial value is still opaque white. Clear zeroes that value
    // but leaves default_value alone.
    const auto bytes = track_bytes::Write(array);
    array.Clear();
    EXPECT_EQ(array.initial, (KeyVector{}));
    EXPECT_EQ(array.default_value, CKeyArrayOpacity::kOpaqueWhite);
    track_bytes::Read(bytes, array);
    EXPECT_EQ(array.initial, CKeyArrayOpacity::kOpaqueWhite);
}

TEST(KeyArray, CopiesAreDeep) {
    CKeyArrayPosition source;
    auto* key = static_cast<CKeyPosition*>(source.Add(KeyAt(source, 4)));
    key->value = {1, 2, 3};
    source.curved = false;
    source.initial = {5, 6, 7};

    CKeyArrayPosition through_record;
    through_record.CopyKeyArray(&source);
    CKeyArrayPosition channel;
    channel.CopyChannel(source);
    // Both ways of copying must create new keys; a shared pointer would leave two arrays holding
    // one key.
    for (const CKeyArrayPosition* copy : {&through_record, &channel}) {
        ASSERT_EQ(copy->GetKeyCount(), 1);
        EXPECT_NE(copy->GetKeyAt(0), key);
        EXPECT_EQ(copy->GetPositionKey(0)->value, key->value);
        EXPECT_EQ(copy->GetKeyAt(0)->GetFrame(), 4);
        EXPECT_FALSE(copy->curved);
        EXPECT_EQ(copy->initial, source.initial);
    }
}

TEST(KeyArray, MaskShapeKeysBelongToTheArrayThatHoldsThem) {
    CKeyArrayMaskShape source(nullptr);
    source.Add(source.CreateKey());
    CKeyArrayMaskShape copy(nullptr);
    copy.CopyChannel(source);
    CKeyArrayMaskShape read(nullptr);
    read.CopyKeyArray(&source);
    // A key points back at its array, so each copy must name its new holder and not the source.
    EXPECT_EQ(static_cast<CKeyMaskShape*>(source.GetKeyAt(0))->owner, &source);
    EXPECT_EQ(static_cast<CKeyMaskShape*>(copy.GetKeyAt(0))->owner, &copy);
    EXPECT_EQ(static_cast<CKeyMaskShape*>(read.GetKeyAt(0))->owner, &read);
}

TEST(KeyArray, KeysTravelThroughAColumnCopy) {
    KRD_COPY copy;
    copy.Create(kKeyRotation, 2);
    EXPECT_EQ(copy.At(KRD_COPY::kFrameColumn, 1), KRD_COPY::kNoFrame);

    CKeyRotation rotation;
    rotation.SetFrame(12);
    rotation.angle = -725.5;
    rotation.quaternion = {0, 0.6f, 0, 0.8f};
    rotation.ToKrd(&copy);
    CKeyOpacity opacity;
    opacity.SetFrame(3);
    opacity.colour = 0x12345678;
    opacity.ToKrd(&copy);
    // Each ToKrd call fills the next free row, and the two rows are used up by now. The angle
    // -725.5 was stored as -2 turns and a remainder of -5.5.
    opacity.ToKrd(&copy);  // full: nothing written
    EXPECT_EQ(copy.used_rows, 2);
    EXPECT_EQ(copy.At(KRD_COPY::kTurnColumn, 0), -2.0);
    EXPECT_EQ(copy.At(KRD_COPY::kRemainderColumn, 0), -5.5);

    // Through the record and back.
    KRD_COPY read;
    const auto bytes = track_bytes::Write(copy);
    EXPECT_EQ(bytes.size(), 3 * 4 + 1 + 24 + 16 + 2u * KRD_COPY::kRowSize);
    EXPECT_EQ(track_bytes::Read(bytes, read).position, bytes.size());
    // Cuts the record at every length short of the whole; the rows marked as used must fit the
    // capacity even then.
    for (size_t length = 0; length < bytes.size(); ++length) {
        KRD_COPY cut;
        EXPECT_LE(track_bytes::Read(bytes, cut, length).position, length);
        EXPECT_LE(cut.used_rows, cut.capacity) << length;
    }
    CKeyRotation back;
    back.FromKrd(&read, 0);
    EXPECT_EQ(back.GetFrame(), 12);
    EXPECT_EQ(back.angle, -725.5);
    EXPECT_EQ(back.quaternion.y, 0.6f);
    CKeyOpacity colour;
    colour.FromKrd(&read, 1);
    // Only the low 24 bits of a colour survive: 0x12345678 comes back as 0x345678.
    EXPECT_EQ(colour.colour, 0x345678);

    read.SetInit(40.0, 0x1FFFFFF, 0.0, nullptr);
    colour.FromInitKrd(&read);
    EXPECT_EQ(colour.opacity, 40.0);
    EXPECT_EQ(colour.colour, 0xFFFFFF);

    // A capacity the rest of the record cannot hold.
    Bytes huge;
    huge.I32(kKeyRotation).I32(1 << 30).I32(0);
    // This object still held two rows from the earlier read; the failed one must leave it with
    // capacity 0.
    EXPECT_TRUE(track_bytes::Read(huge.bytes(), read).damaged);
    EXPECT_EQ(read.capacity, 0);
}

// Reads every proper prefix of the written record into a fresh array, so cuts fall inside each
// field. Array must be constructible from a null pointer.
template <class Array>
void ExpectCleanTruncations(Array& full) {
    const auto bytes = track_bytes::Write(full);
    for (size_t length = 0; length < bytes.size(); ++length) {
        Array reader(nullptr);
        EXPECT_LE(track_bytes::Read(bytes, reader, length).position, length);
    }
}

TEST(KeyArray, TruncatedRecordsEndCleanly) {
    CKeyArrayPosition path;
    for (int frame : {0, 10}) {
        path.Add(KeyAt(path, frame));
    }
    ExpectCleanTruncations(path);
    CKeyArrayScale scale(nullptr);
    scale.Add(KeyAt(scale, 2));
    ExpectCleanTruncations(scale);
}

}  // namespace
}  // namespace Quenvaro
