/*
 * Checks which frame a layer shows at a given age, what the texture record of a frame holds, and
 * how blending and alpha decide the frame's type and the blending used. Each test builds a
 * material with numbered pictures, sets fields of the layer's data and then asks the layer. Frames
 * run through the pictures once per mirrored variant, so the frame number modulo the picture count
 * gives the picture and the quotient gives the variant. The tests of frame choice store the frame
 * totals in the layer's data before they ask for a frame.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "foundation/random.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

std::unique_ptr<Filer> Picture(const std::string& name, std::vector<unsigned char> bytes) {
    auto record = std::make_unique<Filer>();
    record->name = name.c_str();
    // The file name differs from the name by its extension, so a test can tell which of the two a
    // record shows.
    record->file_name = (name + ".png").c_str();
    record->path = "fx/";
    record->SetDataIndirect(std::move(bytes));
    // Computed from the record's own data, because `bytes` was moved from on the line above.
    record->checksum.Create(record->data.data(), record->GetDataSize());
    return record;
}

// A material of one layer showing `count` pictures p0, p1, ... of two bytes each.
struct Layer {
    explicit Layer(int count) {
        CPictureListLib pictures;
        for (int i = 0; i < count; ++i) {
            pictures.InsertFromFiler(Picture("p" + std::to_string(i), {static_cast<unsigned char>(i), 7}), -1);
        }
        // The size belongs to the list as a whole and has to be set before CreateFromTexture takes
        // its copy.
        pictures.width = 128;
        pictures.height = 64;
        layer = material.CreateFromTexture(&pictures);
    }
    PICTURE_DATA& data() { return layer->data; }

    CMaterial material;
    // Owned by `material` and valid as long as that layer is. A copied Layer would still point at
    // the layer of the one it was copied from.
    CTrackMaterial* layer;
};

TEST(TextureFrames, FrameCountDoublesPerMirrorUnderRandomMirroring) {
    struct Case {
        int pictures;
        bool horizontal, vertical, random;
        int frames;
    };
    // Under random mirroring each allowed direction doubles the frames: 3 pictures with both
    // directions give 3 x 2 x 2 = 12. Without it the same flags add none, and 3 stay 3. With 64
    // pictures there are still variants, 64 x 2 = 128, but 65 stay 65 whatever the flags say.
    const Case cases[] = {
        {1, false, false, false, 1},  {3, true, true, true, 12},  {3, true, false, true, 6},
        {3, false, true, true, 6},    {3, true, true, false, 3},  {3, false, false, true, 3},
        {64, true, false, true, 128}, {65, true, true, true, 65},  // so many pictures have no mirrored variants
        {0, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        Layer l(c.pictures);
        l.data().mirror_horizontal = c.horizontal;
        l.data().mirror_vertical = c.vertical;
        l.data().random_mirror = c.random;
        EXPECT_EQ(l.layer->GetTextureMainCount(), c.frames);
        EXPECT_EQ(l.material.GetTextureMainCount(0), c.frames);
    }
    // The material has layer 0 alone, so asking for layer 1 gives a count of 0.
    EXPECT_EQ(Layer(2).material.GetTextureMainCount(1), 0);
}

TEST(TextureFrames, MirroredVariantsCarryNoPictureData) {
    Layer l(3);
    l.data().mirror_horizontal = true;
    l.data().mirror_vertical = true;
    l.data().random_mirror = true;
    KYREL_TEXTURE first;
    // The pivot goes in as well as out: the caller sets it, and a mirrored frame hands it back
    // with its sign turned.
    first.pivot_x = 3.0f;
    first.pivot_y = 5.0f;
    // The call returns -1 when it has filled the record and -2 when the frame is out of range.
    ASSERT_EQ(l.layer->GetTextureMain(1, &first), -1);
    EXPECT_EQ(first.data_length, 2u);
    ASSERT_NE(first.data, nullptr);
    // The first byte of each picture is its number, so a 1 shows that picture 1 was taken.
    EXPECT_EQ(first.data[0], 1);
    EXPECT_STREQ(first.file_name, "p1");
    EXPECT_STREQ(first.path, "fx/");
    EXPECT_EQ(first.left, 0.0f);
    EXPECT_EQ(first.right, 1.0f);
    EXPECT_EQ(first.pivot_y, 5.0f);
    EXPECT_EQ(first.texture_width, 128);
    EXPECT_EQ(first.frame_width, 128);  // the whole texture, its size from the list's
    EXPECT_EQ(first.frame_height, 64);
    EXPECT_FLOAT_EQ(first.inverse_height, 1.0f / 64);

    // Frame 7 is picture 1 (7 modulo 3) in variant 2 (7 / 3): mirrored vertically only.
    KYREL_TEXTURE seventh;
    seventh.pivot_x = 3.0f;
    seventh.pivot_y = 5.0f;
    ASSERT_EQ(l.layer->GetTextureMain(7, &seventh), -1);
    EXPECT_EQ(seventh.data, nullptr);
    EXPECT_EQ(seventh.data_length, 0u);
    EXPECT_EQ(seventh.checksum, 0u);
    EXPECT_EQ(seventh.file_name, nullptr);
    EXPECT_EQ(seventh.path, nullptr);
    EXPECT_EQ(seventh.left, 0.0f);
    EXPECT_EQ(seventh.top, 1.0f);
    EXPECT_EQ(seventh.bottom, 0.0f);
    EXPECT_EQ(seventh.pivot_x, 3.0f);
    EXPECT_EQ(seventh.pivot_y, -5.0f);
    // The signs follow the mirroring: top and bottom are swapped, so the inverse height is
    // negative, while the inverse width stays positive.
    EXPECT_GT(seventh.inverse_width, 0.0f);
    EXPECT_LT(seventh.inverse_height, 0.0f);

    KYREL_TEXTURE beyond;
    // A marker to show that a refused call leaves the record alone. With 3 pictures in 4 variants
    // the last frame is 11, so 12 is the first one out of range.
    beyond.frame_width = 99;
    EXPECT_EQ(l.layer->GetTextureMain(12, &beyond), -2);
    EXPECT_EQ(l.layer->GetTextureMain(-1, &beyond), -2);
    EXPECT_EQ(beyond.frame_width, 99);
}

TEST(TextureFrames, PlainMirroringTurnsEveryFrame) {
    Layer l(2);
    l.data().mirror_horizontal = true;
    KYREL_TEXTURE record;
    record.pivot_x = 2.0f;
    ASSERT_EQ(l.layer->GetTextureMain(0, &record), -1);
    // Without random mirroring there are no variants, and frame 0 itself is turned. It must bring
    // its picture data, since no unmirrored frame exists that could carry it.
    EXPECT_NE(record.data, nullptr);
    EXPECT_EQ(record.left, 1.0f);
    EXPECT_EQ(record.right, 0.0f);
    EXPECT_EQ(record.top, 0.0f);
    EXPECT_EQ(record.pivot_x, -2.0f);
    EXPECT_LT(record.inverse_width, 0.0f);
}

TEST(TextureFrames, RectanglesTrimmingAndNames) {
    Layer l(3);
    CPictureListLib& list = l.layer->GetPictureList();
    // Two rectangles for three pictures: the third shows the whole texture.
    list.frame_coordinates = {{{0.25f, 0.0f, 0.75f, 0.5f}, -1, -1}, {{0.0f, 0.5f, 0.5f, 1.0f}, 40, 20}};
    Filer& trimmed = *list.GetFiler(1);
    // Picture 1 was cut down from 64 x 48 to the 32 x 16 area that starts at 8, 4. The other two
    // pictures stay untrimmed for comparison.
    trimmed.source_size = {64, 48};
    trimmed.frame = {8, 4, 32, 16};
    list.GetFiler(2)->name = "";

    KYREL_TEXTURE record;
    ASSERT_EQ(l.layer->GetTextureMain(0, &record), -1);
    EXPECT_EQ(record.left, 0.25f);
    EXPECT_EQ(record.frame_width, 64);  // 128 x (0.75 - 0.25)
    EXPECT_EQ(record.frame_height, 32);
    // An untrimmed picture is its own source: source, trimmed and copied sizes all equal the
    // frame's, and the offset is 0.
    EXPECT_EQ(record.source_width, 64);
    EXPECT_EQ(record.source_offset_x, 0);
    EXPECT_EQ(record.trimmed_width, 64);
    EXPECT_EQ(record.copy_height, 32);
    EXPECT_EQ(record.scale, 1.0f);

    // The record is used again without being reset, so each call must overwrite what the previous
    // frame left in it.
    ASSERT_EQ(l.layer->GetTextureMain(1, &record), -1);
    EXPECT_EQ(record.top, 0.5f);
    // The rectangle alone would give 128 x 0.5 = 64 by 64 x 0.5 = 32. For a trimmed picture the
    // size of its trimmed area counts instead.
    EXPECT_EQ(record.frame_width, 32);
    EXPECT_EQ(record.frame_height, 16);
    EXPECT_EQ(record.source_width, 64);
    EXPECT_EQ(record.source_height, 48);
    EXPECT_EQ(record.source_offset_x, 8);
    EXPECT_EQ(record.source_offset_y, 4);
    EXPECT_EQ(record.copy_offset_x, 8);
    EXPECT_EQ(record.copy_width, 32);
    // The inverse is taken from the source size of 64 by 48, not from the trimmed 32 by 16.
    EXPECT_FLOAT_EQ(record.inverse_width, 1.0f / 64);
    EXPECT_FLOAT_EQ(record.inverse_height, 1.0f / 48);

    ASSERT_EQ(l.layer->GetTextureMain(2, &record), -1);
    EXPECT_EQ(record.left, 0.0f);
    EXPECT_EQ(record.bottom, 1.0f);
    EXPECT_EQ(record.frame_width, 128);
    EXPECT_STREQ(record.file_name, "p2.png");  // a picture without a name goes by its file name
}

TEST(TextureFrames, FrameChoiceStaysWithinTheLayer) {
    struct Case {
        const char* what;
        int pictures;
        bool over_life, random_start;
        float rate;
        unsigned age, life;
        int seed;
        /// -1: any frame the layer has.
        int frame;
    };
    // Plain playback is age x rate / 1000, wrapped to the picture count: 4000 at rate 3 gives 12,
    // so frame 2 of 10. A random start adds the seed: 3 + 8 = 11 gives 1. Negative sums wrap
    // upwards, so a seed of -4 gives 6 and a rate of -3 gives 7. Over life the pictures are spread
    // across the lifetime instead: 505 x 10 / 1000 gives 5. There the last picture is held after
    // the end, and a life of 0 gives the first.
    const Case cases[] = {
        {"one frame", 1, false, false, 3.0f, 5000, 1000, 0, 0},
        {"rate", 10, false, false, 3.0f, 1000, 9000, 0, 3},
        {"rate wraps", 10, false, false, 3.0f, 4000, 9000, 0, 2},
        {"random start", 10, false, true, 3.0f, 1000, 9000, 8, 1},
        {"negative seed", 10, false, true, 3.0f, 0, 9000, -4, 6},
        {"negative rate", 10, false, false, -3.0f, 1000, 9000, 0, 7},
        // Rates so large that the frames played leave every integer range, with the start added to them.
        {"huge rate", 10, false, true, 3e38f, 4000000000u, 9000, INT_MAX, -1},
        {"huge negative rate", 10, false, true, -3e38f, 4000000000u, 9000, INT_MIN, -1},
        {"over life", 10, true, false, 3.0f, 999, 1000, 0, 9},
        {"over life start", 10, true, false, 3.0f, 100, 1000, 0, 0},
        {"over life middle", 10, true, false, 3.0f, 505, 1000, 0, 5},
        {"older than its life", 10, true, false, 3.0f, 5000, 1000, 0, 9},
        {"life of 0", 10, true, false, 3.0f, 500, 0, 0, 0},
        {"65 pictures cycle", 65, false, false, 3.0f, 64000 / 3 + 1, 99000, 0, 64},
        {"65 pictures wrap", 65, false, false, 3.0f, 65000 / 3 + 1, 99000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l(c.pictures);
        l.data().frames_over_life = c.over_life;
        l.data().random_start_frame = c.random_start;
        l.data().random_mirror = true;
        // Random mirroring without a direction makes no variants, so this matters for 65 pictures
        // alone, which are too many to have any. Their ages are rounded up by 1 to land just past
        // a frame change: 21334 x 3 / 1000 is 64.002, while 21333 would still show frame 63.
        l.data().mirror_horizontal = c.pictures == 65;
        l.data().frame_rate_min = c.rate;
        l.data().frame_rate_max = c.rate;
        // Taken after the mirror flags are set, because the count depends on them.
        l.data().total_frames = l.layer->GetTextureMainCount();
        l.data().animation_frames = c.pictures;
        const int frame = l.layer->GetTextureFrame(c.age, c.life, c.seed);
        if (c.frame >= 0) {
            EXPECT_EQ(frame, c.frame);
        } else {
            // For the huge rates no exact frame is expected, just one the layer has.
            EXPECT_GE(frame, 0);
            EXPECT_LT(frame, c.pictures);
        }
    }
}

TEST(TextureFrames, SeedKeepsAParticleInOneMirroredVariant) {
    Layer l(3);
    l.data().mirror_horizontal = true;
    l.data().mirror_vertical = true;
    l.data().random_mirror = true;
    l.data().total_frames = 12;
    l.data().animation_frames = 3;
    for (int seed : {0, 5, 7, 11, 12, -7, 1000001}) {
        SCOPED_TRACE(seed);
        // The seed divided by the picture count chooses among the 4 variants: 7 / 3 = 2. Division
        // and remainder round towards zero, so -7 first gives -2, and adding 4 brings it to 2 as
        // well.
        int variant = (seed / 3) % 4;
        variant = variant < 0 ? variant + 4 : variant;
        for (unsigned age = 0; age < 5000; age += 250) {
            const int frame = l.layer->GetTextureFrame(age, 5000, seed);
            // The picture may change with age but the variant may not: for variant 2 the frame
            // stays between 6 and 8.
            EXPECT_GE(frame, 3 * variant);
            EXPECT_LT(frame, 3 * variant + 3);
        }
    }
}

TEST(TextureFrames, RandomRateComesFromTheSeedAndLeavesTheSequence) {
    Layer l(50);
    l.data().frame_rate_min = 2.0f;
    l.data().frame_rate_max = 20.0f;
    l.data().total_frames = 50;
    // Marks a place in the shared random sequence. Choosing a frame draws a random rate but must
    // put the index back, or showing a frame would change the numbers drawn next elsewhere.
    SetRndIndex(1234);
    const int frame = l.layer->GetTextureFrame(2000, 9000, 99);
    EXPECT_EQ(GetRndIndex(), 1234u);
    EXPECT_EQ(l.layer->GetTextureFrame(2000, 9000, 99), frame);
    // Repeats the layer's draw by hand: the seed becomes the index, and one number between the two
    // rates follows. This moves the shared index, so it comes after the check that the layer left
    // it alone.
    SetRndIndex(99);
    const float rate = GetRndFloat(2.0f, 20.0f);
    EXPECT_EQ(frame, static_cast<int>(2000 * static_cast<double>(rate) * 0.001) % 50);
}

TEST(TextureFrames, AtlasFrameTypeFollowsBlendingAndUse) {
    struct Case {
        const char* what;
        bool meshes, single, item, blend_typed;
        int blending, kind;
        float repeat;
        int type;
    };
    // Meshes and repeated trails or beams need a page of their own, and this comes first: the
    // repeated beam gets one although its material has the single frame type. A repeat of 1, or a
    // repeat on another kind, does not count. Otherwise a frame is blended when the blending is
    // Normal or Add and the layer types its frames by blending, unless the material has a single
    // frame type or is an item material.
    const Case cases[] = {
        {"normal", false, false, false, true, kBlendNormal, 0, 1.0f, kFrameBlended},
        {"add", false, false, false, true, kBlendAdd, 0, 1.0f, kFrameBlended},
        {"opacity", false, false, false, true, kBlendOpacity, 0, 1.0f, kFrameOpaque},
        {"mask", false, false, false, true, kBlendMask, 0, 1.0f, kFrameOpaque},
        {"untyped", false, false, false, false, kBlendNormal, 0, 1.0f, kFrameOpaque},
        {"single frame type", false, true, false, true, kBlendAdd, 0, 1.0f, kFrameOpaque},
        {"item material", false, false, true, true, kBlendAdd, 0, 1.0f, kFrameOpaque},
        {"meshes", true, false, false, true, kBlendNormal, 0, 1.0f, kFrameOwnPage},
        {"repeated trail", false, false, false, true, kBlendNormal, TextureUse::kKindTrail, 2.0f, kFrameOwnPage},
        {"repeated beam", false, true, false, true, kBlendNormal, TextureUse::kKindBeam, 1.5f, kFrameOwnPage},
        {"trail once", false, false, false, true, kBlendNormal, TextureUse::kKindTrail, 1.0f, kFrameBlended},
        {"repeated quad", false, false, false, true, kBlendNormal, 1, 4.0f, kFrameBlended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l(1);
        l.material.single_frame_type = c.single;
        l.material.timeline.item_material = c.item;
        l.data().blend_typed_frames = c.blend_typed;
        l.data().blending = c.blending;
        TextureUse use;
        use.has_meshes = c.meshes;
        use.particle_kind = c.kind;
        use.texture_repeat = c.repeat;
        EXPECT_EQ(l.layer->GetAtlasType(use, &l.material), c.type);
    }
}

TEST(TextureFrames, OpacityCorrectionNeedsPicturesWithoutAlpha) {
    Layer l(1);
    l.layer->GetPictureList().GetFiler(0)->alpha = 0;
    l.data().blending = kBlendAdd;  // needs no alpha
    EXPECT_FALSE(l.layer->CorrectBlendingForOpacity());
    // Mask needs alpha, which the picture lacks, so the blending is replaced by Opacity and the
    // call reports the change.
    l.data().blending = kBlendMask;
    EXPECT_TRUE(l.layer->CorrectBlendingForOpacity());
    EXPECT_EQ(l.data().blending, kBlendOpacity);
    l.data().blending = kBlendNormal;
    // Now the picture has alpha, so Normal can stay and nothing is reported.
    l.layer->GetPictureList().GetFiler(0)->alpha = 1;
    EXPECT_FALSE(l.layer->CorrectBlendingForOpacity());

    // A group has alpha when any of its layers has.
    CTrackMaterial* other = l.material.CreateFromTexture(nullptr);
    l.layer->GetPictureList().GetFiler(0)->alpha = 0;
    l.layer->multitexture_index = 4;
    other->multitexture_index = 4;
    auto picture = Picture("alpha", {1});
    picture->alpha = 3;
    other->GetPictureList().InsertFromFiler(std::move(picture), -1);
    EXPECT_TRUE(l.layer->IsAlpha());
    // In different groups the layers no longer share their alpha, and the first one is left with
    // its own picture, which has none.
    other->multitexture_index = 5;
    EXPECT_FALSE(l.layer->IsAlpha());
}

}  // namespace
}  // namespace Quenvaro
