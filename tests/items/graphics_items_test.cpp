/*
 * Checks the image, text, model and video items: their fixed answers, their stored records, their
 * default durations and how they cope with shortened data. A record is assembled in reading order,
 * with CommonParts first, GraphicsPart next and the fields of the kind last, so a test can vary
 * one section and keep the others. Reading tests compare the end position with the record size,
 * which exposes a section that was skipped or only partly read. Tests without records set members
 * directly and look at what the item derives from them.
 */
#include "items/graphics_items.h"

#include <gtest/gtest.h>

#include <memory>

#include "items/item_bytes.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

Bytes GraphicsPart(int version) {
    Bytes b;
    // The stored values mostly differ from the constructed ones, for instance a rate of 25 against
    // 30 and orientation 2 against 4, so a field that was not read is noticed.
    b.I32(version).Bool(true).Bool(true).U32(0x123456).F64(1.0).F64(2.0).F32(25.0f).Bool(true).Bool(false);
    // The quaternion is stored as x, y, z, w and has length 1, as 0.36 + 0.64 = 1.
    b.I32(5).I32(2).Quaternion(0.0f, 0.0f, 0.6f, 0.8f).Bool(false);
    // The two trailing flags exist from version 1 on; a version 0 record ends before them.
    if (version >= 1) {
        b.Bool(false).Bool(true);
    }
    return b;
}

// The sections shared by the four kinds, in the order they are read: the header with id 9, the
// item block with its picture list, then the second block.
Bytes CommonParts(const Bytes& pictures = item_bytes::OwnPictureList()) {
    return std::move(item_bytes::ItemHeader(9, 1, "shown")
                         .Append(item_bytes::ItemBlock({}, pictures))
                         .Append(item_bytes::SecondBlock({})));
}

TEST(GraphicsItems, EachKindAnswersForItself) {
    struct Case {
        std::unique_ptr<CGraphics> item;
        int type;
        int icon;
        bool frames;
        bool lod;
        bool orientation;
        bool api;
        bool file;
    };
    // The order matters, because the checks after the loop pick the text item by index 1 and the
    // model by index 2 and cast without testing the type.
    Case cases[] = {
        {std::make_unique<CGraphicsImage>(), 2, 15, true, true, true, true, true},
        {std::make_unique<CGraphicsText>(), 3, 17, false, true, true, true, false},
        {std::make_unique<CGraphicsModel>(), 4, 18, true, true, false, true, true},
        {std::make_unique<CGraphicsVideo>(), 5, 16, false, false, true, false, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGraphics& item = *c.item;
        EXPECT_EQ(item.GetType(), c.type);
        EXPECT_EQ(item.GetIcon(), c.icon);
        // These kinds have no separate opened icon, so both calls answer the same.
        EXPECT_EQ(item.GetIconOpened(), c.icon);
        EXPECT_EQ(item.IsUsedFrames(), c.frames);
        EXPECT_EQ(item.IsUsedLOD(), c.lod);
        EXPECT_EQ(item.IsUsedOrientation(), c.orientation);
        EXPECT_EQ(item.IsUsedAPI(), c.api);
        EXPECT_EQ(item.IsUsedFile(), c.file);
        EXPECT_TRUE(item.IsGraphics());
        EXPECT_FALSE(item.IsFolder());
        EXPECT_EQ(item.IsPicture(), c.type == 2);
        EXPECT_EQ(item.IsText(), c.type == 3);
        EXPECT_EQ(item.IsModel(), c.type == 4);
        EXPECT_EQ(item.IsVideo(), c.type == 5);
        EXPECT_EQ(item.timeline_frame_rate, 30);
        EXPECT_EQ(item.frame_rate, 30.0f);
        EXPECT_EQ(item.colour, 0xFFFFFFu);
        EXPECT_EQ(item.orientation, 4);
    }
    // The pointer is borrowed; the array entry still owns the item.
    auto* model = static_cast<CGraphicsModel*>(cases[2].item.get());
    EXPECT_TRUE(model->is_3d);
    // A new model starts with the flags {false, true}, unlike an image read from a version 0
    // record, which ends up with {true, true}.
    EXPECT_FALSE(model->trailing_flags[0]);
    EXPECT_TRUE(model->trailing_flags[1]);
    ASSERT_NE(model->background_model, nullptr);
    ASSERT_NE(model->GetList(), nullptr);
    EXPECT_EQ(model->GetFrameCount(), 0);
    auto* text = static_cast<CGraphicsText*>(cases[1].item.get());
    EXPECT_EQ(text->length, 10.0);
    EXPECT_EQ(text->timeline_duration, 10.0);
    EXPECT_EQ(text->font_name, "Arial");
    EXPECT_EQ(text->font_size, 50);
    EXPECT_EQ(text->text_colour, 0xFFFFFFFFu);
}

TEST(GraphicsItems, EveryKindIsReadToItsLastByte) {
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        CGraphicsImage image;
        // Moves the picture list off its first position, so the current frame of 0 expected after
        // reading cannot be a leftover.
        image.picture_list.SetCurrent(3);
        // The image's own tail is the current frame 4, another number 8, then width 64 and height
        // 32. The first two are consumed but come back as 0, while the size is kept.
        const Bytes image_bytes = std::move(
            CommonParts(item_bytes::PictureListWithData()).Append(GraphicsPart(version)).I32(4).I32(8).I32(64).I32(32));
        auto end = item_bytes::ReadItem(image_bytes.bytes(), image);
        EXPECT_EQ(end.position, image_bytes.size());
        EXPECT_FALSE(end.damaged);
        EXPECT_EQ(image.id, 9u);
        // Both record versions end up as version 1 in memory.
        EXPECT_EQ(image.graphics_version, 1);
        EXPECT_TRUE(image.is_3d);
        EXPECT_TRUE(image.graphics_flag);
        EXPECT_EQ(image.colour, 0x123456u);
        EXPECT_EQ(image.start, 1.0);
        EXPECT_EQ(image.length, 2.0);
        EXPECT_EQ(image.frame_rate, 25.0f);
        EXPECT_TRUE(image.mirror_horizontally);
        EXPECT_FALSE(image.mirror_vertically);
        EXPECT_EQ(image.graphics_int, 5);
        EXPECT_EQ(image.orientation, 2);
        EXPECT_EQ(image.orientation_quaternion.z, 0.6f);
        EXPECT_FALSE(image.orientation_flag);
        // With version 0 there is nothing to read here, so the image must hold {true, true}; with
        // version 1 it holds the stored {false, true}.
        EXPECT_EQ(image.trailing_flags,
                  (version >= 1 ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true}));
        EXPECT_EQ(image.current_frame, 0) << "the stored 4 does not stay";
        EXPECT_EQ(image.image_int, 0);
        EXPECT_EQ(image.size.width, 64);
        EXPECT_EQ(image.size.height, 32);
        EXPECT_EQ(image.GetFrameCount(), 1);
        EXPECT_EQ(image.GetCurrentFrame(), 0);

        CGraphicsText text;
        // After the shared sections a text item stores a number that is not kept, the text, the
        // font name, the font size, two flags and the text colour.
        const Bytes text_bytes = std::move(CommonParts(item_bytes::PictureListWithData())
                                               .Append(GraphicsPart(version))
                                               .I32(6)
                                               .Text("Hello")
                                               .Text("Serif")
                                               .I32(20)
                                               .Bool(true)
                                               .Bool(false)
                                               .U32(0xFF00FF00));
        end = item_bytes::ReadItem(text_bytes.bytes(), text);
        EXPECT_EQ(end.position, text_bytes.size());
        EXPECT_EQ(text.text_int, 0);
        EXPECT_EQ(text.text, "Hello");
        EXPECT_EQ(text.font_name, "Serif");
        EXPECT_EQ(text.font_size, 20);
        EXPECT_TRUE(text.font_flags[0]);
        EXPECT_EQ(text.text_colour, 0xFF00FF00u);
        EXPECT_EQ(text.picture_list.GetOwnCount(), 1) << "a text item is drawn from its picture list";

        CGraphicsModel model;
        // The model's tail is two numbers, 2 and 7; both are consumed and then held as 0.
        const Bytes model_bytes = std::move(CommonParts().Append(GraphicsPart(version)).I32(2).I32(7));
        end = item_bytes::ReadItem(model_bytes.bytes(), model);
        EXPECT_EQ(end.position, model_bytes.size());
        EXPECT_EQ(model.current_frame, 0);
        EXPECT_EQ(model.model_int, 0);

        CGraphicsVideo video;
        // A video adds no fields after the graphics part, so its record ends there.
        const Bytes video_bytes = std::move(CommonParts(item_bytes::OwnPictureList()).Append(GraphicsPart(version)));
        end = item_bytes::ReadItem(video_bytes.bytes(), video);
        EXPECT_EQ(end.position, video_bytes.size());
    }
}

TEST(GraphicsItems, AModelItemAlwaysReadsItsPartsWhole) {
    const Bytes bytes = std::move(CommonParts().Append(GraphicsPart(1)).I32(0).I32(0));
    CGraphicsModel model;
    // The true argument asks for the bodies to be left out. The record contains them anyway, so a
    // model that obeyed would misread what follows and miss the end position.
    const auto end = item_bytes::ReadWith(bytes.bytes(), [&](CKyrelStream& s) { model.Serialize(s, true); });
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);

    // Other items leave the bodies out when asked to.
    item_bytes::SecondValues second;
    // Here the record really lacks the bodies: no file record, and empty byte runs in place of the
    // item block's two parts. An image that ignored the flag would take later fields for body
    // data.
    second.file_record = false;
    const Bytes without_bodies = std::move(item_bytes::ItemHeader(9, 1, "shown")
                                               .Append(item_bytes::ItemBlock({}, Bytes(), Bytes()))
                                               .Append(item_bytes::SecondBlock(second))
                                               .Append(GraphicsPart(1))
                                               .I32(0)
                                               .I32(0)
                                               .I32(1)
                                               .I32(1));
    CGraphicsImage image;
    const auto image_end =
        item_bytes::ReadWith(without_bodies.bytes(), [&](CKyrelStream& s) { image.Serialize(s, true); });
    EXPECT_EQ(image_end.position, without_bodies.size());
    // The height is the last field in the record, so a correct 1 shows that the fields before it
    // were lined up.
    EXPECT_EQ(image.size.height, 1);
}

TEST(GraphicsItems, WhatIsWrittenReadsBackTheSame) {
    CGraphicsText text;
    // The size 12 differs from the default 50, and the flags {false, false} differ from both
    // default pairs seen above, so a field lost in writing or reading cannot pass as a default.
    text.text = "score";
    text.font_size = 12;
    text.orientation_quaternion = {0.0f, 1.0f, 0.0f, 0.0f};
    text.trailing_flags = {false, false};
    // Passing false writes the record with its bodies, the form that ReadItem takes back below.
    const auto bytes = item_bytes::WriteWith([&](CKyrelStream& s) { text.Serialize(s, false); });
    CGraphicsText copy;
    EXPECT_EQ(item_bytes::ReadItem(bytes, copy).position, bytes.size());
    EXPECT_EQ(copy.text, "score");
    EXPECT_EQ(copy.font_size, 12);
    EXPECT_EQ(copy.orientation_quaternion.y, 1.0f);
    EXPECT_EQ(copy.trailing_flags, (std::array<bool, 2>{false, false}));
}

TEST(GraphicsItems, DefaultDurations) {
    CGraphicsImage image;
    EXPECT_EQ(image.GetDurationDefault(), 10.0) << "no pictures";
    image.picture_list.InsertFromFiler(std::make_unique<Filer>(), -1);
    EXPECT_EQ(image.GetDurationDefault(), 10.0) << "one picture";
    // The count starts at 1 because one picture is already in the list, giving 60 in total. At the
    // default rate of 30 that lasts 60 / 30 = 2 seconds.
    for (int i = 1; i < 60; ++i) {
        image.picture_list.InsertFromFiler(std::make_unique<Filer>(), -1);
    }
    EXPECT_TRUE(image.IsExists());
    EXPECT_EQ(image.GetDurationDefault(), 2.0);
    // A rate of 0 would mean dividing by zero, so the duration falls back to 10.
    image.frame_rate = 0.0f;
    EXPECT_EQ(image.GetDurationDefault(), 10.0) << "a rate of 0 times nothing";

    CGraphicsText text;
    // A text item counts as a single frame once it has text, and as none before that.
    EXPECT_EQ(text.GetFrameCount(), 0);
    EXPECT_FALSE(text.IsExists());
    text.text = "x";
    EXPECT_EQ(text.GetFrameCount(), 1);
    EXPECT_TRUE(text.IsExists());
    EXPECT_EQ(text.GetDurationDefault(), 10.0);

    CGraphicsVideo video;
    // The clip's first word serves as its frame count, but it is ignored until first_text is set.
    video.video_clip.first_word = 100;
    EXPECT_FALSE(video.IsExists());
    EXPECT_EQ(video.GetFrameCount(), 0);
    video.video_clip.first_text = "clip.avi";
    video.frame_rate = 25.0f;
    video.timeline_start = 1.0;
    EXPECT_EQ(video.GetFrameCount(), 100);
    // The clip lasts 100 / 25 = 4 seconds, and the timeline start of 1 is subtracted, leaving 3.
    EXPECT_EQ(video.GetDurationDefault(), 3.0);
    // Subtracting 5 from 4 would give a negative duration, so the full 4 seconds are returned.
    video.timeline_start = 5.0;
    EXPECT_EQ(video.GetDurationDefault(), 4.0) << "a start past the end is not taken off";
}

TEST(GraphicsItems, AModelItemsPartsAreMadeOnDemand) {
    CGraphicsModel model;
    // With the background model cleared, the getters below must answer null or 0 instead of
    // following a missing pointer.
    model.ClearBackgroundModel();
    EXPECT_EQ(model.GetList(), nullptr);
    EXPECT_EQ(model.GetFrameCount(), 0);
    EXPECT_EQ(model.GetCurrentFrame(), 0);
    MESH_FORMAT_COLOR_LIST* colours = model.GetColorSet();
    ASSERT_NE(colours, nullptr);
    // The first call creates the colour list and a second call returns the same one, so asking
    // again does not discard colours already set.
    EXPECT_EQ(model.GetColorSet(), colours);
    EXPECT_EQ(model.GetMaterial(), nullptr) << "no material makers in this layer";
    // Dereferencing background_model relies on the GetColorSet call above having brought it back.
    // The mesh list is made before the frame is set, because without a list the current frame was
    // reported as 0.
    model.background_model->CreateMeshList();
    model.SetCurrentFrame(2);
    EXPECT_EQ(model.GetCurrentFrame(), 2);
}

// The text record includes picture data and three variable-length parts, so cuts land inside
// strings and data as well as between fields.
TEST(GraphicsItems, EveryCutOfAnItemRecordEndsCleanly) {
    const Bytes bytes = std::move(CommonParts(item_bytes::PictureListWithData())
                                      .Append(GraphicsPart(1))
                                      .I32(0)
                                      .Text("Hello")
                                      .Text("Serif")
                                      .I32(20)
                                      .Bool(true)
                                      .Bool(false)
                                      .U32(1));
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A fresh item for each length keeps one shortened read from influencing the next.
        CGraphicsText text;
        ASSERT_LE(item_bytes::ReadItem(bytes.bytes(), text, length).position, length);
    }
}

}  // namespace
}  // namespace Quenvaro
