/*
 * Checks how a texture layer and its timeline are created, read from bytes, written back and
 * copied. The reading tests describe a record with plain field structs, turn it into bytes, read
 * those into a fresh object, and then compare both the object's fields and the reader's end state,
 * which holds a position and a damaged flag. One group covers records that must survive intact,
 * byte for byte or through an assignment. The other feeds in out-of-range settings, tracks of a
 * foreign kind and cut-off input, and pins down what is kept.
 */
#include "materials/track_material.h"

#include <gtest/gtest.h>

#include <climits>

#include "animation/key_array.h"
#include "materials/material.h"
#include "materials/material_bytes.h"
#include "materials/material_manager.h"
#include "materials/timeline_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

using namespace material_bytes;

TEST(TextureLayer, NewLayerLoopsItsChannelsOverTheMaterialTime) {
    CMaterial material;
    CTrackMaterial* layer = material.CreateFromTexture(nullptr);
    EXPECT_EQ(material.timeline.settings.frame_rate, 30);
    EXPECT_EQ(material.timeline.settings.length, 5.0);
    EXPECT_EQ(layer->GetType(), kTrackMaterial);
    EXPECT_EQ(layer->content_kind, 5);
    for (int channel = 0; channel < kTrackChannelCount; ++channel) {
        // The loop length equals the material's default length of 5.0 asserted above, so a change
        // to one default has to be matched in the other.
        EXPECT_EQ(layer->Channel(channel)->period, 5.0);
        EXPECT_TRUE(layer->Channel(channel)->speed_flag);
        EXPECT_EQ(layer->Channel(channel)->mode, kChannelModeKeys);
    }
    EXPECT_EQ(layer->multitexture_index, -1);
    EXPECT_EQ(layer->texture_coord_index, -1);
    // With no picture in the layer the title falls back to this text; the record test below shows
    // it coming from a picture once there is one.
    EXPECT_EQ(layer->GetTitle(), "Untitled");
    EXPECT_EQ(layer->data.frame_rate_min, 3.0f);
    EXPECT_EQ(layer->data.colour_operation, 4);
    EXPECT_TRUE(layer->data.blend_typed_frames);
    // A new layer starts out marked for compilation, and it reports no UV animation in that state.
    EXPECT_TRUE(layer->uv_needs_compilation);
    EXPECT_FALSE(layer->HasUvAnimation());
}

TEST(TextureLayer, RecordIsReadToItsLastByte) {
    DataFields d;
    d.part = 6;
    d.mirror_h = true;
    d.random_start = true;
    d.pass_value = 2;
    d.rate_min = 12.0f;
    d.rate_max = 24.0f;
    d.rate_range = true;
    d.over_life = true;
    d.blending = 3;
    d.technique = 71;
    d.vertex_shader = 72;
    d.pixel_shader = 73;
    d.blend_typed = false;
    // The eight numbers land in order in stage values a and b, the colour operation and its two
    // arguments, then the alpha operation and its two arguments: 11 and 12, then 3, 5, 6, then 2,
    // 0, 1.
    d.stage = {11, 12, 3, 5, 6, 2, 0, 1};
    d.normals = true;
    PictureFields first;
    first.data = {1, 2, 3};
    // This picture has a file name but is given no data, so the list mixes pictures with and
    // without embedded bytes.
    PictureFields second;
    second.file_name = "smoke.png";
    LayerFields l;
    l.name = "glow";
    l.pictures = PictureList(-1, {first, second});
    l.data = d;
    l.multitexture = 3;
    l.texture_coord = 1;
    l.life_time_uv = true;
    const Bytes bytes = TimelineMaterial({LayerEntry(l)}, true, 40, 2.5);

    CTimelineMaterial timeline;
    const auto end = track_bytes::Read(bytes.bytes(), timeline);
    // The reader must stop exactly at the end: a field read too short or too long would shift
    // whatever follows it.
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_TRUE(timeline.item_material);
    EXPECT_EQ(timeline.settings.frame_rate, 40);
    ASSERT_EQ(timeline.GetLayerCount(), 1);
    const CTrackMaterial& layer = *timeline.GetLayer(0);
    EXPECT_EQ(layer.name, "glow");
    // The title is the first picture's file name, although the layer itself is named "glow".
    EXPECT_EQ(layer.GetTitle(), "spark.png");
    EXPECT_EQ(layer.GetPictureCount(), 2);
    EXPECT_EQ(layer.GetPictureList().GetFiler(1)->file_name, "smoke.png");
    EXPECT_TRUE(layer.GetPictureList().frame_coordinates.empty());
    EXPECT_EQ(layer.multitexture_index, 3);
    EXPECT_EQ(layer.texture_coord_index, 1);
    EXPECT_TRUE(layer.life_time_uv);
    const PICTURE_DATA& data = layer.data;
    EXPECT_EQ(data.part_index, 6);
    EXPECT_TRUE(data.mirror_horizontal);
    EXPECT_FALSE(data.mirror_vertical);
    EXPECT_FALSE(data.random_mirror);
    EXPECT_TRUE(data.random_start_frame);
    EXPECT_EQ(data.pass_value, 2);
    EXPECT_EQ(data.frame_rate_min, 12.0f);
    EXPECT_EQ(data.frame_rate_max, 24.0f);
    EXPECT_TRUE(data.frames_over_life);
    EXPECT_EQ(data.blending, kBlendMask);
    EXPECT_EQ(data.technique_id, 71u);
    EXPECT_EQ(data.vertex_shader_id, 72u);
    EXPECT_EQ(data.pixel_shader_id, 73u);
    EXPECT_FALSE(data.blend_typed_frames);
    EXPECT_EQ(data.stage_value_a, 11);
    EXPECT_EQ(data.stage_value_b, 12);
    EXPECT_EQ(data.colour_operation, 3);
    EXPECT_EQ(data.colour_argument_1, 5);
    EXPECT_EQ(data.colour_argument_2, 6);
    EXPECT_EQ(data.alpha_operation, 2);
    EXPECT_EQ(data.alpha_argument_1, 0);
    EXPECT_EQ(data.alpha_argument_2, 1);
    EXPECT_TRUE(data.normals);

    // Writing gives the record back byte for byte.
    EXPECT_EQ(track_bytes::Write(timeline), bytes.bytes());
}

TEST(TextureLayer, StoredSettingsAreMendedAsTheyAreRead) {
    struct Case {
        int stored_blending;
        bool range;
        int blending;
        float maximum;
    };
    const Case cases[] = {
        {2, false, 2, 4.0f},  // no range: the maximum is the minimum whatever is stored
        {2, true, 2, 9.0f},   // a range keeps its maximum
        {4, true, 0, 9.0f},   // a blending the table does not have is "Normal"
        {-1, true, 0, 9.0f}, {INT_MAX, true, 0, 9.0f},
    };
    for (const Case& c : cases) {
        // The first two cases both show 2 here, so tell them apart in a failure by the expected
        // maximum.
        SCOPED_TRACE(c.stored_blending);
        DataFields d;
        d.blending = c.stored_blending;
        d.rate_min = 4.0f;
        d.rate_max = 9.0f;
        d.rate_range = c.range;
        const Bytes bytes = PictureData(d);
        // A fresh object for each case keeps a value mended in one from hiding a failure in the
        // next.
        PICTURE_DATA data;
        const auto end = track_bytes::Read(bytes.bytes(), data);
        // Mending changes the values but not how many bytes are consumed.
        EXPECT_EQ(end.position, bytes.size());
        EXPECT_EQ(data.blending, c.blending);
        EXPECT_EQ(data.frame_rate_min, 4.0f);
        EXPECT_EQ(data.frame_rate_max, c.maximum);
    }
}

TEST(TextureLayer, TrackOfAnotherKindDamagesTheMaterial) {
    for (int kind : {int{kTrackEmitter}, int{kTrackText}, int{kTrackCamera}, 12, -1}) {
        SCOPED_TRACE(kind);
        LayerFields second;
        second.track_id = 2;
        // The good layer comes first, so the test can tell layers read before the stray track from
        // what follows it.
        const Bytes timeline = TimelineMaterial({LayerEntry(LayerFields{}), LayerEntry(second, kind)});
        Bytes list;
        // The timeline sits inside a material list, so the damage has to reach the caller through
        // the outer readers too.
        list.I32(0).I32(1).Append(Material(2, 0, "m", timeline));
        CMaterialManager manager;
        const auto end = track_bytes::Read(list.bytes(), manager);
        EXPECT_TRUE(end.damaged);
        // Nothing after the stray track is taken for a layer.
        ASSERT_EQ(manager.GetCount(), 1);
        // The damaged material stays in the list with the one layer read before the stray track.
        EXPECT_EQ(manager.GetAt(0)->GetLayerCount(), 1);
    }
}

TEST(TextureLayer, PicturesWithoutBytesKeepTheirRectanglesThroughACopy) {
    PictureFields a;
    PictureFields b;
    b.name = "b";
    LayerFields l;
    // The second rectangle leaves out its pixel size, which is expected to come back as -1 below.
    l.pictures = PictureList(-1, {a, b}, {{0.0f, 0.0f, 0.5f, 0.5f, 32, 32}, {0.5f, 0.5f, 1.0f, 1.0f}});
    const Bytes bytes = TimelineMaterial({LayerEntry(l)});
    CTimelineMaterial timeline;
    const auto end = track_bytes::Read(bytes.bytes(), timeline);
    EXPECT_EQ(end.position, bytes.size());
    ASSERT_EQ(timeline.GetLayer(0)->GetPictureList().frame_coordinates.size(), 2u);
    EXPECT_EQ(track_bytes::Write(timeline), bytes.bytes());

    CTimelineMaterial copy;
    copy = timeline;
    ASSERT_EQ(copy.GetLayerCount(), 1);
    const auto& rectangles = copy.GetLayer(0)->GetPictureList().frame_coordinates;
    ASSERT_EQ(rectangles.size(), 2u);
    EXPECT_EQ(rectangles[0].width, 32);
    EXPECT_EQ(rectangles[1].coordinates.left, 0.5f);
    EXPECT_EQ(rectangles[1].width, -1);
    // The copy must own a separate layer object, or a change made through one timeline would show
    // up in the other.
    EXPECT_NE(copy.GetLayer(0), timeline.GetLayer(0));
}

TEST(TextureLayer, TruncatedTimelinesEndCleanly) {
    PictureFields picture;
    picture.data = {9, 8, 7, 6};
    LayerFields first;
    first.pictures = PictureList(-1, {picture});
    LayerFields second;
    second.track_id = 2;
    second.pictures = PictureList(4, {});
    const Bytes bytes = TimelineMaterial({LayerEntry(first), LayerEntry(second)});
    // Tries each proper prefix, from no bytes up to one short of the full record, so the cut falls
    // inside every field once.
    for (size_t length = 0; length < bytes.size(); ++length) {
        CTimelineMaterial timeline;
        // The whole buffer is passed along with a smaller limit, so the reader has to respect the
        // limit and not the buffer's size.
        const auto end = track_bytes::Read(bytes.bytes(), timeline, length);
        EXPECT_LE(end.position, length);
        ASSERT_LE(timeline.GetLayerCount(), 2);
    }
}

}  // namespace
}  // namespace Quenvaro
