/*
 * Checks the two stored blocks of a tree item and its header: how each version is read, what is
 * written, and how the values are cleared, copied and exchanged with the tracks and the timeline.
 * Helper functions build a block from a set of values, read it into an item and report where the
 * reader stopped. That position is compared with the size of the bytes, because one field read too
 * much or too little would shift everything stored behind it. Items are often filled with odd
 * values before reading, which makes a default set by the reader distinguishable from a value left
 * alone. The first block comes before the second wherever both are in one stream.
 */
#include "items/common_block.h"

#include <gtest/gtest.h>

#include "animation/track_kinds.h"
#include "items/item_bytes.h"

namespace Quenvaro {
namespace {

using item_bytes::BlockValues;
using item_bytes::Bytes;
using item_bytes::ReadWith;
using item_bytes::SecondValues;

/// A tree item whose kind the test chooses.
class TestItem : public CItem2 {
public:
    bool IsFolder() const override { return false; }
    bool IsPicture() const override { return picture; }
    bool IsText() const override { return text; }
    bool IsGraphics() const override { return graphics; }
    int GetIcon() const override { return 0; }
    int GetIconOpened() const override { return 0; }

    // Reading and writing ask for the kind while they run, so a test sets these before it passes
    // the item on. Setting one afterwards does not bring back a part that was already dropped.
    bool picture = false;
    bool text = false;
    bool graphics = false;
};

// Naming the class in the call bypasses a virtual override, so exactly this block is read. A
// smaller length cuts the stream short; the default leaves it whole.
item_bytes::ReadEnd ReadBlock(const Bytes& bytes, CItem2& item, bool skip_bodies = false, size_t length = SIZE_MAX) {
    return ReadWith(
        bytes.bytes(), [&](CKyrelStream& stream) { item.CItem2::Serialize(stream, skip_bodies); }, length);
}

item_bytes::ReadEnd ReadSecond(const Bytes& bytes, CItem2& item, size_t length = SIZE_MAX) {
    return ReadWith(
        bytes.bytes(), [&](CKyrelStream& stream) { item.Serialize2(stream, false); }, length);
}

/// Gives every field an older record lacks a value other than the one reading must leave.
void Spoil(CItem2& item) {
    // No version leaves a 1 here: depending on the record the sorting mode becomes 0, 2 or 3. A 1
    // after reading would mean that the field was passed over.
    item.sorting_mode = 1;
    item.start_position_3d = {9.0f, 9.0f, 9.0f};
    item.start_angle_2d = 9.0f;
    item.start_rotation_3d = {1.0f, 0.0f, 0.0f, 0.0f};
    item.timeline_duration = 9.0;
    item.timeline_frame_rate = 9;
    item.timeline_start = 9.0;
    item.block_float = 9.0f;
    item.block_float_pair = {9.0f, 9.0f};
    item.tail_settings.value = 9.0f;
    item.tail_settings.ints[0] = 9;
    // The exception among these values: a record of version 0 leaves the view camera as it was, so
    // the 9 is expected to survive there.
    item.view_camera.distance = 9.0f;
}

TEST(ItemHeader, ReadsTheMarkedFormAndTheOldOne) {
    TestItem item;
    const Bytes marked = item_bytes::ItemHeader(0x1234, 5, "flame");
    auto end = ReadWith(marked.bytes(), [&](CKyrelStream& s) { item.CItem::Serialize(s, false); });
    EXPECT_EQ(end.position, marked.size());
    EXPECT_EQ(item.id, 0x1234u);
    EXPECT_EQ(item.block_version, 5u);
    EXPECT_EQ(item.sub_version, 2u);
    EXPECT_EQ(item.header_word, 0u) << "the header word is 0 after reading";
    EXPECT_EQ(item.name, "flame");
    EXPECT_TRUE(item.header_flag);

    // The old form begins directly with the block version, here 3. The marked form begins with
    // 0xFFFFFFFF, and that first word is how the two are told apart.
    const Bytes old = std::move(Bytes().U32(3).Text("smoke").Bool(false));
    // The item from the marked read is used again, so the zeros below show that the old form
    // resets the ID and the sub-version instead of keeping 0x1234 and 2.
    end = ReadWith(old.bytes(), [&](CKyrelStream& s) { item.CItem::Serialize(s, false); });
    EXPECT_EQ(end.position, old.size());
    EXPECT_EQ(item.block_version, 3u);
    EXPECT_EQ(item.id, 0u) << "an old header has no ID";
    EXPECT_EQ(item.sub_version, 0u);
    EXPECT_EQ(item.name, "smoke");

    // The block version, the name and the flag still come from the old record. Writing uses the
    // marked form even so: marker, header word, sub-version, ID, block version, name and flag.
    item.header_word = 5;
    item.id = 0xABCD;
    const auto written = item_bytes::WriteWith([&](CKyrelStream& s) { item.CItem::Serialize(s, false); });
    const Bytes expected =
        std::move(Bytes().U32(0xFFFFFFFF).U32(5).U32(0).U32(0xABCD).U32(3).Text("smoke").Bool(false));
    EXPECT_EQ(written, expected.bytes());
    EXPECT_EQ(item.header_word, 0u) << "and after writing";
}

TEST(ItemBlock, EveryVersionIsReadToItsLastByteWithTheDefaultsOfWhatItLacks) {
    for (int version = 0; version <= CItem2::kItemBlockVersion; ++version) {
        SCOPED_TRACE(version);
        TestItem item;
        // Spoiling has to happen before the read; otherwise a field that the reader forgot would
        // pass with the value the constructor gave it.
        Spoil(item);
        BlockValues values;
        values.version = version;
        const Bytes bytes = item_bytes::ItemBlock(values);
        const auto end = ReadBlock(bytes, item);
        EXPECT_EQ(end.position, bytes.size());
        EXPECT_FALSE(end.damaged);
        // Whatever version was stored, the item reports 7 after reading, so the stored number
        // cannot be asked for later.
        EXPECT_EQ(item.item_block_version, 7);

        // Fields every version stores.
        EXPECT_EQ(item.start_position_2d.x, 11);
        EXPECT_EQ(item.start_position_2d.y, 12);
        EXPECT_EQ(item.rectangle.left, -5);
        EXPECT_EQ(item.rectangle.bottom, 8);
        EXPECT_EQ(item.start_scale_2d, 2.5f);
        EXPECT_EQ(item.picture_scale, 0.75f);
        EXPECT_TRUE(item.block_flag);
        EXPECT_EQ(item.icon_index, 4);
        EXPECT_EQ(item.block_word, 99u);
        EXPECT_EQ(item.picture_frame.width, 64);
        EXPECT_EQ(item.picture_frame.centre_y, 4);
        EXPECT_EQ(item.background_rectangle.first_colour, 0x11223344u);
        EXPECT_EQ(item.background_rectangle.first_int, 30);
        EXPECT_EQ(item.background_rectangle.second_int, 40);
        EXPECT_EQ(item.background_rectangle.third_colour, 0xFF040506u);

        if (version >= 1) {
            EXPECT_EQ(item.view_camera.distance, -500.0f);
            EXPECT_EQ(item.view_camera.pitch, 0.25f);
            EXPECT_EQ(item.view_camera.yaw, 0.5f);
            EXPECT_EQ(item.start_position_3d, CPointVector3(1.0f, 2.0f, 3.0f));
        } else {
            EXPECT_EQ(item.view_camera.distance, 9.0f) << "the view camera keeps its values";
            // Version 0 lacks both the view camera and the 3D position, but only the position is
            // reset.
            EXPECT_EQ(item.start_position_3d, CPointVector3());
        }
        if (version >= 2) {
            EXPECT_EQ(item.start_angle_2d, 45.0f);
            EXPECT_EQ(item.start_rotation_3d.y, 0.6f);
            EXPECT_EQ(item.start_rotation_3d.w, 0.8f);
            EXPECT_EQ(item.timeline_duration, 4.0);
            EXPECT_EQ(item.timeline_frame_rate, 24);
            EXPECT_EQ(item.timeline_start, 0.5);
            EXPECT_EQ(item.block_float, 2.0f);
            EXPECT_EQ(item.block_float_pair[1], 0.125f);
            EXPECT_EQ(item.track_2d->name, "flat");
            EXPECT_EQ(item.track_3d->name, "deep");
            EXPECT_TRUE(item.track_3d->is_3d);
        } else {
            EXPECT_EQ(item.start_angle_2d, 0.0f);
            // A missing rotation becomes the identity quaternion, with w at 1 and the other parts
            // at 0, not four zeros, which would be no rotation at all.
            EXPECT_EQ(item.start_rotation_3d.w, 1.0f);
            EXPECT_EQ(item.start_rotation_3d.x, 0.0f);
            EXPECT_EQ(item.timeline_duration, 0.0);
            EXPECT_EQ(item.timeline_frame_rate, 0);
            EXPECT_EQ(item.timeline_start, 0.0);
            // Not all defaults are 0: the single float falls back to 1 and the pair to 0.5.
            EXPECT_EQ(item.block_float, 1.0f);
            EXPECT_EQ(item.block_float_pair[0], 0.5f);
            EXPECT_EQ(item.track_2d->name, CTrack::kDefaultName);
        }
        // Below version 3 nothing is stored and the mode becomes 3. Version 3 stores a flag, which
        // gives 3 when set, and from version 4 the number itself is stored, here 2.
        const int expected_sorting = version < 3 ? 3 : version == 3 ? 3 : 2;
        EXPECT_EQ(item.sorting_mode, expected_sorting);
        if (version >= 5) {
            EXPECT_EQ(item.tail_settings.version, 0) << "the stored 9 does not stay";
            EXPECT_EQ(item.tail_settings.value, 6.0f);
            EXPECT_EQ(item.tail_settings.ints[5], 6);
            EXPECT_FALSE(item.tail_settings.first_flag);
        } else {
            // Without stored tail settings the 9s from Spoil are replaced by the defaults, 3 for
            // the value and the default list for the ints.
            EXPECT_EQ(item.tail_settings.value, 3.0f);
            EXPECT_EQ(item.tail_settings.ints, TailEmitterConfig::kDefaultInts);
        }
    }
}

TEST(ItemBlock, VersionThreeStoresTheSortingModeAsAFlag) {
    TestItem item;
    BlockValues values;
    values.version = 3;
    // The counterpart of the set flag: false becomes mode 0. The flag can only mean 0 or 3, so
    // modes in between need version 4 or later.
    values.sorted_flag = false;
    const Bytes bytes = item_bytes::ItemBlock(values);
    EXPECT_EQ(ReadBlock(bytes, item).position, bytes.size());
    EXPECT_EQ(item.sorting_mode, 0);
}

TEST(ItemBlock, BackgroundRectangleWithoutMarkerTakesTheIntAsItsFirstSide) {
    TestItem item;
    BlockValues values;
    values.background_marker = false;
    item.background_rectangle.first_colour = 7;
    item.background_rectangle.second_flag = false;
    const Bytes bytes = item_bytes::ItemBlock(values);
    EXPECT_EQ(ReadBlock(bytes, item).position, bytes.size());
    // The int that was read to look for the marker is not lost: without a marker it is the first
    // side, 30. The colour and flag that such a record lacks become 0 and true, in place of the 7
    // and false set above.
    EXPECT_EQ(item.background_rectangle.first_int, 30);
    EXPECT_EQ(item.background_rectangle.first_colour, 0u);
    EXPECT_TRUE(item.background_rectangle.second_flag);
}

TEST(ItemBlock, OnlyPictureAndTextItemsKeepPicturesOfTheirOwn) {
    // A list of one record without picture bytes carries its frame rectangle behind it.
    const Bytes own_without_data = std::move(Bytes()
                                                 .I32(0)
                                                 .I32(CListLib::kOwnList)
                                                 .I32(1)
                                                 .Append(item_bytes::FileRecord())
                                                 .F32(0.0f)
                                                 .F32(0.0f)
                                                 .F32(1.0f)
                                                 .F32(1.0f)
                                                 .I32(-1)
                                                 .I32(-1));
    struct Case {
        const char* name;
        bool picture;
        bool text;
        Bytes list;
        bool kept;
    };
    // An item that is neither picture nor text drops pictures stored with their bytes and lists of
    // the manager alike. Only an own list without picture bytes stays with it, as the last row
    // shows.
    const Case cases[] = {
        {"picture item", true, false, item_bytes::PictureListWithData(), true},
        {"text item", false, true, item_bytes::PictureListWithData(), true},
        {"text item, managed list", false, true, item_bytes::OwnPictureList(4), true},
        {"other item", false, false, item_bytes::PictureListWithData(), false},
        {"other item, managed list", false, false, item_bytes::OwnPictureList(4), false},
        {"other item, own list without bytes", false, false, own_without_data, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestItem item;
        item.picture = c.picture;
        item.text = c.text;
        const Bytes bytes = item_bytes::ItemBlock({}, c.list);
        const auto end = ReadBlock(bytes, item);
        // This holds for dropped lists too: they must be read to their end before they are thrown
        // away, or the fields behind them would be read from the wrong place.
        EXPECT_EQ(end.position, bytes.size());
        // A list counts as kept in either form, as one record of its own or as a reference into
        // the manager.
        const bool has_list = item.picture_list.GetOwnCount() == 1 || item.picture_list.IsIntoManager();
        EXPECT_EQ(has_list, c.kept);
    }
}

TEST(ItemBlock, SkippedBodiesLeaveOutThePicturesAndTheClip) {
    TestItem item;
    // The record holds nothing at all in place of the pictures and the clip. Reading therefore
    // needs the same flag as writing did; with the other value the fields behind would be misread.
    Bytes bytes = item_bytes::ItemBlock({}, Bytes(), Bytes());
    const auto end = ReadBlock(bytes, item, true);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);

    const auto written = item_bytes::WriteWith([&](CKyrelStream& s) { item.CItem2::Serialize(s, true); });
    TestItem again;
    EXPECT_EQ(ReadWith(written, [&](CKyrelStream& s) { again.CItem2::Serialize(s, true); }).position, written.size());
}

TEST(ItemBlock, WritingTidiesThePictureSettingsOfAnItemWithoutPictures) {
    TestItem item;
    item.picture_frame = {10, 20, 30, 40};
    item.picture_scale = 3.0f;
    // Writing changes the item itself: with no pictures, the frame is zeroed and the scale goes
    // back to 1. Code that still needs the old values has to take them before saving.
    item_bytes::WriteWith([&](CKyrelStream& s) { item.CItem2::Serialize(s, false); });
    EXPECT_EQ(item.picture_frame.width, 0);
    EXPECT_EQ(item.picture_frame.centre_y, 0);
    EXPECT_EQ(item.picture_scale, 1.0f);

    item.picture_scale = 3.0f;
    // The name of a clip is enough for the scale to be kept at 3 on the next write.
    item.video_clip.first_text = "clip.avi";
    item_bytes::WriteWith([&](CKyrelStream& s) { item.CItem2::Serialize(s, false); });
    EXPECT_EQ(item.picture_scale, 3.0f) << "a video keeps the scale";
}

TEST(SecondBlock, EveryVersionIsReadToItsLastByte) {
    for (int version = 0; version <= CItem2::kSecondBlockVersion; ++version) {
        for (bool marker : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (marker ? " with marker" : ""));
            TestItem item;
            // The values set here differ from what reading must leave: a list entry that should
            // vanish, a box that should be emptied, a camera that should be replaced.
            item.user_variables.Add();
            item.levels.Add();
            item.largest_box.max_x = 50.0f;
            item.pass_order = true;
            item.camera = 3;
            item.camera_flag = false;
            item.timeline_view.second = 1;
            SecondValues values;
            values.version = version;
            values.marker = marker;
            const Bytes bytes = item_bytes::SecondBlock(values);
            const auto end = ReadSecond(bytes, item);
            EXPECT_EQ(end.position, bytes.size());
            EXPECT_FALSE(end.damaged);
            EXPECT_EQ(item.second_block_version, 4);

            // Without the marker the record has no camera, so the item gets kNoCamera and a true
            // flag, not the 3 and false it had before.
            EXPECT_EQ(item.camera, marker ? 6u : CItem2::kNoCamera);
            EXPECT_EQ(item.camera_flag, !marker);
            EXPECT_EQ(item.model_settings, (std::array<int, 3>{21, 22, 23}));
            // The item already held one variable. Version 0 must leave none, and later versions
            // must leave only the stored one, so a count of 2 would mean that reading added to the
            // old list.
            ASSERT_EQ(item.user_variables.GetCount(), version >= 1 ? 1 : 0);
            if (version >= 1) {
                EXPECT_EQ(item.user_variables.variables[0].name, "speed");
                EXPECT_EQ(item.user_variables.variables[0].float_value, 1.5f);
            }
            // Each part has the version that brought it in: variables 1, timeline view 2, largest
            // box 3, pass order 4. An older record resets the part, for example to 144 here,
            // whatever the item held.
            EXPECT_EQ(item.timeline_view.second, version >= 2 ? 200 : 144);
            EXPECT_EQ(item.largest_box.max_x, version >= 3 ? 1.0f : 0.0f);
            EXPECT_EQ(item.largest_box.min_z, version >= 3 ? -3.0f : 0.0f);
            EXPECT_EQ(item.levels.GetCount(), 0);
            EXPECT_EQ(item.pass_order, version >= 4);
        }
    }
}

TEST(SecondBlock, ABackgroundModelStaysOnlyWithAGraphicsItem) {
    SecondValues values;
    values.model = true;
    const Bytes bytes = item_bytes::SecondBlock(values);
    for (bool graphics : {false, true}) {
        SCOPED_TRACE(graphics);
        TestItem item;
        item.graphics = graphics;
        EXPECT_EQ(ReadSecond(bytes, item).position, bytes.size());
        EXPECT_EQ(item.background_model != nullptr, graphics);
        // The settings go together with a model that is dropped. In the test above they stay at
        // 21, 22 and 23 on an item that is not graphics, because there is no model to drop.
        EXPECT_EQ(item.model_settings, graphics ? (std::array<int, 3>{21, 22, 23}) : (std::array<int, 3>{}));
    }
}

TEST(ItemBlocks, WhatIsWrittenReadsBackTheSame) {
    TestItem item;
    item.graphics = true;
    item.start_position_2d = {3, 4};
    item.start_position_3d = {1.0f, 2.0f, 3.0f};
    item.view_camera.pitch = 0.1f;
    item.sorting_mode = 2;
    item.start_angle_2d = 12.0f;
    item.timeline_duration = 2.5;
    item.timeline_frame_rate = 60;
    item.tail_settings.ints[2] = 42;
    item.background_rectangle.first_colour = 0x99;
    item.camera = 2;
    item.camera_flag = false;
    item.model_settings = {1, 2, 3};
    item.user_variables.Add()->name = "x";
    item.timeline_view.third = 8;
    item.largest_box.min_y = -4.0f;
    item.levels.Add()->distance = 300.0f;
    item.background_model = std::make_unique<CKyrelModel>();
    item.pass_order = true;
    item.track_2d->name = "moves";

    const auto write = [](CItem2& source) {
        return item_bytes::WriteWith([&](CKyrelStream& s) {
            // The two blocks follow each other in one stream without a mark between them here, so
            // reading must call them in this same order.
            source.CItem2::Serialize(s, false);
            source.Serialize2(s, false);
        });
    };
    const auto bytes = write(item);
    TestItem copy;
    // The kind is not restored from the stream by these calls. Without this line the copy would
    // drop the background model while reading, and the bytes compared below would differ.
    copy.graphics = true;
    const auto end = ReadWith(bytes, [&](CKyrelStream& s) {
        copy.CItem2::Serialize(s, false);
        copy.Serialize2(s, false);
    });
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    // Writing the copy again compares all stored fields at once. A field that is lost in writing
    // would be absent from both results, so a few values are also checked by name below.
    EXPECT_EQ(write(copy), bytes);
    EXPECT_EQ(copy.track_2d->name, "moves");
    EXPECT_EQ(copy.levels.levels.at(0).distance, 300.0f);
    EXPECT_EQ(copy.user_variables.variables.at(0).name, "x");
    EXPECT_NE(copy.background_model, nullptr);
}

TEST(ItemBlocks, EveryCutEndsCleanly) {
    BlockValues values;
    // Track keys and a model are switched on to make the cuts fall inside nested records as well,
    // not just between simple fields.
    values.track_keys = true;
    SecondValues second;
    second.model = true;
    const Bytes bytes =
        std::move(Bytes().Append(item_bytes::ItemBlock(values)).Append(item_bytes::SecondBlock(second)));
    // Each length from 0 up to one byte short of the whole is tried with a new item. The reader
    // may stop early but must not report a position beyond the cut.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TestItem item;
        item.graphics = true;
        const auto end = ReadWith(
            bytes.bytes(),
            [&](CKyrelStream& s) {
                item.CItem2::Serialize(s, false);
                item.Serialize2(s, false);
            },
            length);
        ASSERT_LE(end.position, length);
    }
}

TEST(ItemValues, ClearingResetsTheStartValuesAndMostOfTheBackdrop) {
    TestItem item;
    Spoil(item);
    item.icon_index = 3;
    item.camera = 1;
    item.camera_flag = false;
    item.picture_frame = {1, 2, 3, 4};
    item.background_rectangle = {};
    item.background_rectangle.first_colour = 0x12;
    item.background_rectangle.first_flag = true;
    item.background_rectangle.first_int = 1;
    item.background_rectangle.second_flag = false;
    item.background_rectangle.third_colour = 5;
    item.ClearValues();
    EXPECT_EQ(item.icon_index, -1);
    // Clearing gives sorting mode 0, while an old record without this field gives 3. The two sets
    // of defaults are not interchangeable.
    EXPECT_EQ(item.sorting_mode, 0);
    EXPECT_EQ(item.start_position_3d, CPointVector3());
    EXPECT_EQ(item.start_rotation_3d.w, 1.0f);
    EXPECT_EQ(item.block_float_pair[1], 0.5f);
    EXPECT_EQ(item.picture_frame.centre_y, 0);
    EXPECT_EQ(item.camera, CItem2::kNoCamera);
    EXPECT_TRUE(item.camera_flag);
    // Clearing touches only part of the background rectangle: the first flag, the first side and
    // the third colour get new values, while the first colour and the second flag stay as set
    // above.
    EXPECT_FALSE(item.background_rectangle.first_flag);
    EXPECT_EQ(item.background_rectangle.first_int, 20);
    EXPECT_EQ(item.background_rectangle.third_colour, 0xFF333333u);
    EXPECT_EQ(item.background_rectangle.first_colour, 0x12u) << "kept";
    EXPECT_FALSE(item.background_rectangle.second_flag) << "kept";
}

TEST(ItemTimeline, MissingRateAndDurationBecomeThirtyAndTenSeconds) {
    TestItem item;
    item.timeline_start = 1.5;
    CTimeline timeline;
    item.InitTimeline(&timeline);
    // The two replacements are written back into the item and not just passed to the timeline, so
    // a later save would store 30 and 10 instead of the zeros.
    EXPECT_EQ(item.timeline_frame_rate, 30);
    EXPECT_EQ(item.timeline_duration, 10.0);
    EXPECT_EQ(timeline.settings.width, 5000);
    EXPECT_EQ(timeline.settings.height, 5000);
    EXPECT_EQ(timeline.settings.frame_rate, 30);
    // The item's start does not become the start of the timeline, which is 0. The 1.5 goes into
    // extra_time, and the interval runs from 0 to the duration.
    EXPECT_EQ(timeline.settings.start, 0.0);
    EXPECT_EQ(timeline.settings.length, 10.0);
    EXPECT_EQ(timeline.settings.extra_time, 1.5);
    EXPECT_EQ(timeline.interval_start, 0.0);
    EXPECT_EQ(timeline.interval_end, 10.0);

    item.timeline_frame_rate = 24;
    item.timeline_duration = 2.0;
    // Values that are already set are taken as they are, and the interval end follows the new
    // duration.
    item.InitTimeline(&timeline);
    EXPECT_EQ(timeline.settings.frame_rate, 24);
    EXPECT_EQ(timeline.interval_end, 2.0);
}

TEST(ItemTimeline, StartValuesComeFromTheTracksOrGoIntoThem) {
    TestItem item;
    item.track_2d->PositionChannel()->initial = {12.7, -3.9, 0.0};
    item.track_2d->ScaleChannel()->initial = {150.0, 150.0, 150.0};
    item.track_2d->RotationChannel()->initial.x = 30.0;
    item.track_3d->PositionChannel()->initial = {1.0, 2.0, 3.0};
    item.track_3d->ScaleChannel()->initial = {50.0, 50.0, 50.0};
    item.track_3d->RotationChannel()->initial_quaternion = {0.0f, 0.0f, 0.6f, 0.8f};

    // The first argument gives the direction: true copies from the tracks into the item, false
    // from the item into the tracks. The second chooses which track supplies the scale when
    // reading from them.
    item.InitCTrackAndCItem2(true, false);
    EXPECT_EQ(item.start_position_2d.x, 12) << "truncated";
    // The fraction is cut off towards zero, so -3.9 becomes -3; rounding down would give -4.
    EXPECT_EQ(item.start_position_2d.y, -3);
    EXPECT_EQ(item.start_angle_2d, 30.0f);
    // Tracks hold the scale in percent and the item as a factor: 150 / 100 = 1.5 here, and 2.0 *
    // 100 = 200 in the other direction below.
    EXPECT_EQ(item.start_scale_2d, 1.5f);
    EXPECT_EQ(item.start_position_3d, CPointVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(item.start_rotation_3d.z, 0.6f);
    EXPECT_EQ(item.start_rotation_3d.w, 0.8f);
    item.InitCTrackAndCItem2(true, true);
    EXPECT_EQ(item.start_scale_2d, 0.5f) << "in 3D the 3D track gives the scale";

    TestItem other;
    other.start_position_2d = {5, 6};
    other.start_position_3d = {7.0f, 8.0f, 9.0f};
    other.start_scale_2d = 2.0f;
    // In this direction both tracks are filled, and the one scale of the item goes into each of
    // them, although the second argument is false.
    other.InitCTrackAndCItem2(false, false);
    EXPECT_EQ(other.track_2d->PositionChannel()->initial.x, 5.0);
    EXPECT_EQ(other.track_2d->PositionChannel()->initial.y, 6.0);
    EXPECT_EQ(other.track_2d->ScaleChannel()->initial.x, 200.0);
    EXPECT_EQ(other.track_3d->PositionChannel()->initial, (KeyVector{7.0, 8.0, 9.0}));
    EXPECT_EQ(other.track_3d->ScaleChannel()->initial.x, 200.0);
    // The item holds no opacity here, so the track gets 100. The second number is the largest
    // unsigned 32-bit value, which a double holds exactly.
    EXPECT_EQ(other.track_2d->OpacityChannel()->initial.x, 100.0);
    EXPECT_EQ(other.track_2d->OpacityChannel()->initial.y, 4294967295.0);
}

TEST(ItemCopy, TheCopyIsIndependentOfItsSource) {
    TestItem source;
    source.start_position_2d = {1, 2};
    source.track_2d->name = "path";
    source.track_2d->PositionChannel()->initial.x = 33.0;
    source.user_variables.Add()->name = "v";
    source.levels.Add()->distance = 5.0f;
    source.background_model = std::make_unique<CKyrelModel>();
    // The mesh list gives the model some content, so the check on the copy shows that what the
    // model holds is copied along with it.
    source.background_model->CreateMeshList();
    source.timeline.settings.frame_rate = 12;

    TestItem copy;
    copy.CopyItem2From(source);
    EXPECT_EQ(copy.start_position_2d.x, 1);
    ASSERT_NE(copy.track_2d, nullptr);
    EXPECT_NE(copy.track_2d.get(), source.track_2d.get());
    EXPECT_EQ(copy.track_2d->name, "path");
    EXPECT_EQ(copy.track_2d->PositionChannel()->initial.x, 33.0);
    // The copied track must refer to the timeline inside the copy. If it kept the source's
    // timeline, it would follow the wrong settings and be left dangling once the source is gone.
    EXPECT_EQ(copy.track_2d->GetTimeline(), &copy.timeline);
    EXPECT_TRUE(copy.track_3d->is_3d);
    EXPECT_EQ(copy.timeline.settings.frame_rate, 12);
    ASSERT_NE(copy.background_model, nullptr);
    EXPECT_NE(copy.background_model->mesh_list, nullptr);

    // The source is changed only after copying; a list shared by both items would show the new
    // name and distance in the copy.
    source.user_variables.variables[0].name = "changed";
    source.levels.levels[0].distance = 6.0f;
    EXPECT_EQ(copy.user_variables.variables[0].name, "v");
    EXPECT_EQ(copy.levels.levels[0].distance, 5.0f);
}

TEST(ItemTracks, AnItemWithoutTracksStillReadsAndWritesWholeRecords) {
    TestItem item;
    item.DeleteTrack();
    const Bytes bytes = item_bytes::ItemBlock({});
    // The record still contains both tracks, so the reader has to pass over their bytes although
    // the item has nowhere to put them. It does not create tracks for that purpose, as the null
    // below shows.
    EXPECT_EQ(ReadBlock(bytes, item).position, bytes.size());
    EXPECT_EQ(item.track_2d, nullptr);
    const auto written = item_bytes::WriteWith([&](CKyrelStream& s) { item.CItem2::Serialize(s, false); });
    TestItem again;
    // Writing without tracks must still fill their place in the record. The second item has tracks
    // and reads to the last byte, which would fail if those parts had been left out.
    EXPECT_EQ(ReadWith(written, [&](CKyrelStream& s) { again.CItem2::Serialize(s, false); }).position, written.size());
}

}  // namespace
}  // namespace Quenvaro
