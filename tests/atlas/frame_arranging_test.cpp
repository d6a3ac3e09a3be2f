/*
 * Checks how a texture list packs the pictures of emitters into pages. Each test builds texture
 * records, has PrepareFrame turn them into frames at the starting scale, and calls ArrangeFrames,
 * which places the frames and writes page, size and coordinates back into the records. Placement
 * also queues the creates and loads that a host would read. Because the records are both input and
 * output, some tests run a second build on the same ones. The last test packs random pictures and
 * checks the geometry of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "atlas/texture_list.h"
#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

/// Texture records of a few emitters and an atlas list of the given page size holding one emitter record per
/// emitter, as a build prepares them.
struct Atlas {
    CTextureList list;
    // Frames keep a pointer to their texture record, so an inner vector must not be resized once
    // Emitter has prepared its frames. The outer vector may grow, since that moves only the owning
    // pointers.
    std::vector<std::unique_ptr<std::vector<KYREL_TEXTURE>>> records;

    Atlas(int width, int height, int step) {
        list.page_width = width;
        list.page_height = height;
        // The number of pixels kept free between neighbouring frames; the random test measures it
        // as its gap.
        list.step = step;
    }
    /// A picture of `w` x `h`; `checksum` 0 gives a picture of its own.
    static KYREL_TEXTURE Picture(int w, int h, int type = kFrameOpaque, uint32_t checksum = 0) {
        // Shared by all tests in the program and counting up from 1001. Checksums chosen by hand
        // must stay at 1000 or below, or they could match a picture that is meant to be unique.
        static uint32_t next = 1000;
        KYREL_TEXTURE t;
        t.checksum = checksum != 0 ? checksum : ++next;
        t.frame_type = type;
        // Source, frame, trimmed and copy sizes all agree, which describes a picture with nothing
        // trimmed off.
        t.source_width = t.frame_width = t.trimmed_width = t.copy_width = w;
        t.source_height = t.frame_height = t.trimmed_height = t.copy_height = h;
        return t;
    }
    void Emitter(int handle, std::vector<KYREL_TEXTURE> pictures) {
        records.push_back(std::make_unique<std::vector<KYREL_TEXTURE>>(std::move(pictures)));
        auto owner = std::make_unique<ATLAS_EMITTER>();
        owner->emitter = handle;
        // Read before the push_back below, so it is the position this emitter record is about to
        // take.
        const int index = static_cast<int>(list.emitters.size());
        for (KYREL_TEXTURE& t : *records.back()) {
            owner->frames.push_back(list.PrepareFrame(&t, false, false, index, false));
        }
        list.emitters.push_back(std::move(owner));
    }
    std::vector<KYREL_CHANGE_ATLAS> Drain() {
        std::vector<KYREL_CHANGE_ATLAS> out;
        KYREL_CHANGE_ATLAS change{};
        // The final call, which finds nothing, also empties the queue, so a second Drain returns
        // only changes made since.
        while (list.GetNextAtlasChange(&change) == -1) {
            out.push_back(change);
        }
        return out;
    }
};

TEST(FrameArranging, OneFrameFillsItsPowerOfTwoPage) {
    Atlas atlas(100, 100, 0);
    atlas.Emitter(5, {Atlas::Picture(100, 100)});
    // The result is the used share of the page area: 100 x 100 pixels on a page rounded up to 128
    // x 128, about 0.61.
    EXPECT_FLOAT_EQ(atlas.list.ArrangeFrames(false), 10000.0f / 16384.0f);
    const KYREL_TEXTURE& t = (*atlas.records[0])[0];
    EXPECT_EQ(t.atlas_index, 0);
    EXPECT_EQ(t.texture_width, 128);
    EXPECT_EQ(t.left, 0.0f);
    // The right edge is the last pixel covered, 99 for a width of 100, and it is divided by the
    // last pixel of the page, 127.
    EXPECT_EQ(t.right, 99.0f / 127.0f);
    EXPECT_EQ(t.bottom, 99.0f / 127.0f);
    const auto changes = atlas.Drain();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, kChangeCreatePage);
    EXPECT_EQ(changes[0].emitter, 5);
    EXPECT_EQ(changes[0].width, 128);
    EXPECT_EQ(changes[0].height, 128);
    EXPECT_EQ(changes[1].type, kChangeLoadFrame);
    EXPECT_EQ((std::vector<int>{changes[1].x, changes[1].y, changes[1].width, changes[1].height}),
              (std::vector<int>{0, 0, 100, 100}));
}

TEST(FrameArranging, EqualPicturesOfTwoEmittersShareAPlace) {
    Atlas atlas(256, 256, 2);
    // The checksum 77 and the size match the picture of the second emitter while the frame type
    // differs, so sharing does not depend on the type.
    atlas.Emitter(1, {Atlas::Picture(40, 30, kFrameOpaque, 77), Atlas::Picture(20, 20)});
    atlas.Emitter(2, {Atlas::Picture(40, 30, kFrameBlended, 77)});
    atlas.list.ArrangeFrames(false);
    const KYREL_TEXTURE& a = (*atlas.records[0])[0];
    const KYREL_TEXTURE& b = (*atlas.records[1])[0];
    EXPECT_TRUE(atlas.list.emitters[1]->frames[0].duplicate);
    EXPECT_EQ(b.atlas_index, a.atlas_index);
    EXPECT_EQ(b.left, a.left);
    EXPECT_EQ(b.bottom, a.bottom);
    int loads = 0;
    for (const KYREL_CHANGE_ATLAS& c : atlas.Drain()) {
        loads += c.type == kChangeLoadFrame;
        EXPECT_NE(c.emitter, 2) << "a duplicate loads nothing";
    }
    // One load for the shared 40 x 30 picture and one for the 20 x 20 picture.
    EXPECT_EQ(loads, 2);
}

TEST(FrameArranging, ARecordTooLargeForAPageShrinksByTheStep) {
    // Two 60 x 60 frames take one 100 x 100 page only once they are 50 or less: at 1.0, 0.9 and 0.8 they are
    // 60, 54 and 47 pixels (1 - 0.1 - 0.1 is 0.79999995 in float, times 60 is 47.999996).
    Atlas atlas(100, 100, 0);
    atlas.Emitter(1, {Atlas::Picture(60, 60), Atlas::Picture(60, 60)});
    atlas.list.ArrangeFrames(false);
    // Both frames end at the same scale: the emitter shrinks as a whole, not just the frame that
    // found no room.
    for (const ATLAS_FRAME& f : atlas.list.emitters[0]->frames) {
        EXPECT_NEAR(f.scale, 0.8f, 1e-6f);
        EXPECT_EQ(f.packed_width, 47);
        EXPECT_EQ(f.page, 0);
    }
    // The attempts at 1.0 and 0.9 must leave no page behind.
    EXPECT_EQ(atlas.list.GetPageCount(), 1);
    EXPECT_TRUE(atlas.list.emitters[0]->done);
}

TEST(FrameArranging, AnOwnPageFrameLargerThanThePageIsFittedToIt) {
    // 300 x 200 rounds to 512 x 256: the scale is min(128 / 512, 128 / 256) = 0.25.
    Atlas atlas(128, 128, 0);
    atlas.Emitter(1, {Atlas::Picture(300, 200, kFrameOwnPage)});
    atlas.list.ArrangeFrames(false);
    const ATLAS_FRAME& f = atlas.list.emitters[0]->frames[0];
    EXPECT_EQ(f.scale, 0.25f);
    // The scale comes from the rounded size but is applied to the picture itself: 300 * 0.25 is 75
    // and 200 * 0.25 is 50.
    EXPECT_EQ(f.packed_width, 75);
    EXPECT_EQ(f.packed_height, 50);
    EXPECT_EQ((*atlas.records[0])[0].atlas_index, 0);
    EXPECT_EQ(atlas.list.GetPageCount(), 1);
}

TEST(FrameArranging, ARecordThatCannotFitIsGivenUp) {
    struct Case {
        const char* name;
        int page;
        float scale_step;
        int frames;
    };
    // Each row stops the shrinking in its own way. Taking 1e-9 from 1.0f gives 1.0f again. With
    // steps of 1e-4, 60 pixels reach 50 only below a scale of 0.85, some 1500 steps away. On a
    // page of one pixel, two frames of at least one pixel each cannot both fit. A negative step
    // would make the frames grow.
    for (const Case& c : {Case{"no step", 100, 0.0f, 2}, Case{"a step below the float spacing", 100, 1e-9f, 2},
                          Case{"more than a thousand shrinks", 100, 1e-4f, 2},
                          Case{"single pixels do not fit", 1, 0.5f, 2}, Case{"a negative step", 100, -0.1f, 2}}) {
        Atlas atlas(c.page, c.page, 0);
        atlas.list.scale_step = c.scale_step;
        atlas.Emitter(1, std::vector<KYREL_TEXTURE>(static_cast<size_t>(c.frames), Atlas::Picture(60, 60)));
        // The vector was filled with copies of one picture, so both records have the same checksum
        // and would share one place, which fits. Numbering them 1 and 2 makes them different
        // before ArrangeFrames compares them.
        for (KYREL_TEXTURE& t : *atlas.records[0]) {
            t.checksum = static_cast<uint32_t>(&t - atlas.records[0]->data()) + 1;
        }
        atlas.Emitter(2, {Atlas::Picture(1, 1)});
        atlas.list.ArrangeFrames(false);
        EXPECT_TRUE(atlas.list.emitters[0]->given_up) << c.name;
        for (const KYREL_TEXTURE& t : *atlas.records[0]) {
            // An index of -1 marks a record that has no page.
            EXPECT_EQ(t.atlas_index, -1) << c.name;
        }
        // The next emitter still gets its place, on the only page.
        EXPECT_EQ((*atlas.records[1])[0].atlas_index, 0) << c.name;
        EXPECT_EQ(atlas.list.GetPageCount(), 1) << c.name;
        // Nothing from the failed attempts may reach the host, so every queued change belongs to
        // the second emitter.
        for (const KYREL_CHANGE_ATLAS& change : atlas.Drain()) {
            EXPECT_EQ(change.emitter, 2) << c.name;
        }
    }
    // A step of 0 is fine while everything fits.
    Atlas fits(128, 128, 0);
    fits.list.scale_step = 0.0f;
    // Side by side the frames need 120 of the 128 pixels, so they fit at scale 1 and the step is
    // never used.
    fits.Emitter(1, {Atlas::Picture(60, 60), Atlas::Picture(60, 60)});
    fits.list.ArrangeFrames(false);
    EXPECT_TRUE(fits.list.emitters[0]->done);
}

TEST(FrameArranging, TheStartingScaleOfEachFrameType) {
    struct Case {
        float start;
        float own_page, opaque;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An own-page frame takes the next power of two at or below the start, so 0.3 gives 0.25 and
    // 0.98 gives 0.5, while other frames use the start as it is. Zero, negative, NaN and infinite
    // starts fall back to 1.
    for (const Case& c :
         {Case{0.3f, 0.25f, 0.3f}, Case{0.5f, 0.5f, 0.5f}, Case{0.98f, 0.5f, 0.98f}, Case{2.0f, 2.0f, 2.0f},
          Case{0.0f, 1.0f, 1.0f}, Case{-3.0f, 1.0f, 1.0f}, Case{nan, 1.0f, 1.0f}, Case{inf, 1.0f, 1.0f}}) {
        CTextureList list;
        // Must come before PrepareFrame, which fixes the scale and packed size of a frame.
        list.SetStartingScale(c.start);
        KYREL_TEXTURE own = Atlas::Picture(100, 40, kFrameOwnPage);
        KYREL_TEXTURE opaque = Atlas::Picture(100, 40, kFrameOpaque);
        const ATLAS_FRAME a = list.PrepareFrame(&own, false, false, 0, false);
        const ATLAS_FRAME b = list.PrepareFrame(&opaque, false, false, 0, false);
        EXPECT_EQ(a.scale, c.own_page) << c.start;
        EXPECT_EQ(b.scale, c.opaque) << c.start;
        // Computed in float and truncated, with a floor of one pixel, so the expected value rounds
        // the same way as the packed one.
        EXPECT_EQ(b.packed_width, std::max(1, static_cast<int>(100.0f * c.opaque))) << c.start;
    }
}

TEST(FrameArranging, EveryBuildStartsFromTheSourceAndTheUntouchedTrimming) {
    // A 20 x 10 picture trimmed out of a 64 x 32 source at (8, 4).
    KYREL_TEXTURE t = Atlas::Picture(20, 10, kFrameOpaque);
    t.source_width = 64;
    t.source_height = 32;
    // The offset is stored twice because a build overwrites the source offset; the copy fields
    // keep the trimming for the next build.
    t.source_offset_x = t.copy_offset_x = 8;
    t.source_offset_y = t.copy_offset_y = 4;
    // The record outlives the loop, so the second pass starts from fields the first build has
    // already changed.
    for (int build = 0; build < 2; ++build) {
        CTextureList list;
        list.page_width = list.page_height = 256;
        list.SetStartingScale(0.5f);
        auto owner = std::make_unique<ATLAS_EMITTER>();
        owner->frames.push_back(list.PrepareFrame(&t, false, false, 0, false));
        list.emitters.push_back(std::move(owner));
        const ATLAS_FRAME& f = list.emitters[0]->frames[0];
        // The whole 64 x 32 source is packed at half size, not just the trimmed 20 x 10 part.
        EXPECT_EQ(f.packed_width, 32) << build;
        EXPECT_EQ(f.packed_height, 16) << build;
        EXPECT_EQ(f.offset_x, 8) << build;
        EXPECT_EQ(f.frame_width, 20) << build;
        list.ArrangeFrames(false);
        // Had the second build taken its trimmed width from this field, it would have found 32
        // instead of 20.
        EXPECT_EQ(t.frame_width, 32) << "the record shows the packed size";
        EXPECT_EQ(t.source_offset_x, 0);
        EXPECT_EQ(t.copy_width, 20);
        EXPECT_EQ(t.copy_offset_y, 4);
        // The host loads the trimmed picture where it lies inside the scaled source.
        KYREL_CHANGE_ATLAS load{};
        // The first change is the create of the page, which is overwritten; the second is the load
        // checked below.
        ASSERT_EQ(list.GetNextAtlasChange(&load), -1);
        ASSERT_EQ(list.GetNextAtlasChange(&load), -1);
        // The frame lies at the page corner, so the position is the halved trimming offset: (8, 4)
        // becomes (4, 2), and 20 x 10 becomes 10 x 5.
        EXPECT_EQ((std::vector<int>{load.x, load.y, load.width, load.height}), (std::vector<int>{4, 2, 10, 5}));
    }
}

TEST(FrameArranging, ARebuildShrinksFromThePicturesOwnSize) {
    // Blended frames keep the record's frame size as their own, and a build leaves the packed size there. A
    // second build of the same records shrinks from 60 again: 60, 54, then 47 at 0.8, as the first did.
    std::vector<KYREL_TEXTURE> pictures{Atlas::Picture(60, 60, kFrameBlended), Atlas::Picture(60, 60, kFrameBlended)};
    for (int build = 0; build < 2; ++build) {
        CTextureList list;
        list.page_width = list.page_height = 100;
        auto owner = std::make_unique<ATLAS_EMITTER>();
        for (KYREL_TEXTURE& t : pictures) {
            owner->frames.push_back(list.PrepareFrame(&t, false, false, 0, false));
        }
        list.emitters.push_back(std::move(owner));
        list.ArrangeFrames(false);
        for (const KYREL_TEXTURE& t : pictures) {
            EXPECT_EQ(t.frame_width, 47) << build;
            // The width alone could not reveal a wrong start. Two frames starting at 47 would need
            // 94 of 100 pixels, fit at once and keep a scale of 1, so it is the scale that shows
            // the second build began at 60.
            EXPECT_NEAR(t.scale, 0.8f, 1e-6f) << build;
        }
    }
}

TEST(FrameArranging, ASnapshotShowsEachPageOutsideQueueMode) {
    // Two 60 x 60 opaque frames share a 128 x 128 page; an own-page frame takes a second page of 64 x 64.
    Atlas atlas(128, 128, 0);
    atlas.Emitter(1, {Atlas::Picture(60, 60), Atlas::Picture(60, 60), Atlas::Picture(64, 64, kFrameOwnPage)});
    atlas.list.ArrangeFrames(false);
    ASSERT_EQ(atlas.list.GetPageCount(), 2);
    // Queue mode is on unless switched off, and CreateAtlas then takes no snapshot.
    atlas.list.CreateAtlas();
    EXPECT_EQ(atlas.list.GetAtlasCount(), 0) << "the queue tells a host in queue mode";

    atlas.list.queue_mode = false;
    atlas.list.CreateAtlas();
    ASSERT_EQ(atlas.list.GetAtlasCount(), 2);
    std::vector<KYREL_TEXTURE*> on_pages;
    for (int i = 0; i < 2; ++i) {
        const KYREL_ATLAS& page = *atlas.list.GetAtlas(i);
        EXPECT_EQ(page.width, atlas.list.GetPage(i)->texture_width);
        EXPECT_EQ(page.height, atlas.list.GetPage(i)->texture_height);
        for (int t = 0; t < page.texture_count; ++t) {
            EXPECT_EQ(page.textures[t]->atlas_index, i);
            on_pages.push_back(page.textures[t]);
        }
    }
    // Together with the index check above, the total shows that all three records are listed under
    // the page they were placed on.
    EXPECT_EQ(on_pages.size(), 3u);
    EXPECT_EQ(atlas.list.GetAtlas(2), nullptr);

    // The same counter keeps the snapshot; a static page drops it until it is taken again.
    atlas.list.CreateAtlas();
    EXPECT_EQ(atlas.list.GetAtlasCount(), 2);
    KYREL_TEXTURE picture = Atlas::Picture(256, 256);
    // Picture does not set the texture size, and a static page takes its dimensions from these two
    // fields.
    picture.texture_width = picture.texture_height = 256;
    atlas.list.AddStaticAtlas(7u, &picture);
    EXPECT_EQ(atlas.list.GetAtlasCount(), 0);
    atlas.list.CreateAtlas();
    ASSERT_EQ(atlas.list.GetAtlasCount(), 3);
    EXPECT_EQ(atlas.list.GetAtlas(2)->width, 256);
    // A static page arrives as a finished image, so no texture records were placed on it.
    EXPECT_EQ(atlas.list.GetAtlas(2)->texture_count, 0);
    // Unlike adding a static page, a delete takes just its own entry out of the snapshot: 3 become
    // 2 with no new CreateAtlas.
    atlas.list.DeleteAtlas(0);
    EXPECT_EQ(atlas.list.GetAtlasCount(), 2);
}

TEST(FrameArranging, RandomLoadsNeverOverlapAndMapToTheirPixels) {
    // The fixed seed, used with plain remainders instead of library distributions, gives the same
    // pictures on every platform, so a failing round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 6; ++round) {
        const int gap = round % 3;
        Atlas atlas(256, 256, gap);
        // Gaps run 0, 1, 2 and repeat, while the scale changes after round 2 and the ArrangeFrames
        // flag alternates. Each gap is therefore tried with both scales and both flag values, as
        // in rounds 0 and 3 for gap 0.
        atlas.list.SetStartingScale(round < 3 ? 1.0f : 0.7f);
        for (int e = 0; e < 8; ++e) {
            std::vector<KYREL_TEXTURE> pictures;
            const int count = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < count; ++i) {
                const int type = static_cast<int>(random() % 3);
                const int w = 1 + static_cast<int>(random() % 140);
                const int h = 1 + static_cast<int>(random() % 140);
                // Now and then a picture some other emitter has too.
                const uint32_t checksum = random() % 5 == 0 ? 1 + random() % 3 : 0;
                // Pictures with the same checksum stand for the same image, so they must also have
                // the same size, here 32 x 24.
                pictures.push_back(Atlas::Picture(checksum ? 32 : w, checksum ? 24 : h, type, checksum));
            }
            atlas.Emitter(e + 1, std::move(pictures));
        }
        atlas.list.ArrangeFrames(round % 2 == 1);
        for (int p = 0; p < atlas.list.GetPageCount(); ++p) {
            const CTexture& page = *atlas.list.GetPage(p);
            for (const ATLAS_FRAME* a : page.frames) {
                const CKyrelRect& r = a->rectangle;
                // Edges are inclusive pixels, so right and bottom must stay strictly below the
                // page size.
                ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right < page.texture_width &&
                            r.bottom < page.texture_height);
                // Own-page frames keep to themselves; opaque and blended ones of one emitter may share.
                EXPECT_EQ(a->frame_type == kFrameOwnPage, page.type == kFrameOwnPage);
                for (const ATLAS_FRAME* b : page.frames) {
                    const CKyrelRect& s = b->rectangle;
                    // With a gap of 2, a frame whose right edge is 9 needs its neighbour to start
                    // at 12 or later, leaving pixels 10 and 11 free. A frame is also compared with
                    // itself, which the first term allows. Duplicates share a rectangle, so this
                    // holds only while the page does not list them.
                    const bool apart = a == b || r.right + gap < s.left || s.right + gap < r.left ||
                                       r.bottom + gap < s.top || s.bottom + gap < r.top;
                    EXPECT_TRUE(apart);
                }
            }
        }
        for (const auto& owner : atlas.list.emitters) {
            // Asserted first because the loop below dereferences the page of each frame, which an
            // emitter without a place would not have.
            ASSERT_TRUE(owner->done);
            for (const ATLAS_FRAME& f : owner->frames) {
                const CTexture& page = *atlas.list.GetPage(f.page);
                const KYREL_TEXTURE& t = *f.texture;
                EXPECT_EQ(t.atlas_index, f.page);
                EXPECT_EQ(t.texture_width, page.texture_width);
                // Coordinates run from the first pixel to the last, so on a page 256 wide pixel
                // 255 maps to exactly 1.
                const float size_x = static_cast<float>(page.texture_width - 1);
                const float size_y = static_cast<float>(page.texture_height - 1);
                EXPECT_EQ(t.left, std::min(1.0f, static_cast<float>(f.rectangle.left) / size_x));
                EXPECT_EQ(t.bottom, std::min(1.0f, static_cast<float>(f.rectangle.bottom) / size_y));
                // Pictures drawn with checksum 0 receive unique numbers above 1000, so only the
                // shared numbers 1 to 3 can produce a duplicate.
                if (f.duplicate) {
                    EXPECT_TRUE(f.texture->checksum >= 1 && f.texture->checksum <= 3);
                }
            }
        }
    }
}

}  // namespace
}  // namespace Quenvaro
