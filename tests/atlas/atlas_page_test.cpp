/*
 * Exercises a single page on its own: frames are handed to AddFrame, and the tests read back the
 * rectangle, flags and page number left in each frame, together with the page's corner list and
 * used extent. Corners are the candidate positions for the next frame, so each placement changes
 * what a later one can get. Later tests cover the steps after packing, which cut a rectangle to
 * its picture, round the page size up and turn pixels into texture coordinates. Frames supplies
 * the frame and texture records that the page refers to by pointer.
 */
#include "atlas/atlas_page.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "atlas/atlas_frame.h"
#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

/// Frames and their texture records, kept at fixed addresses as a page expects.
struct Frames {
    std::vector<KYREL_TEXTURE> textures;
    std::vector<ATLAS_FRAME> frames;

    // Both vectors get their full size here and must not grow afterwards, since each frame points
    // into `textures` and a page keeps pointers to frames. Checksums run from 1 and differ, so two
    // frames count as equal pictures only where a test copies a checksum.
    explicit Frames(size_t count) : textures(count), frames(count) {
        for (size_t i = 0; i < count; ++i) {
            frames[i].texture = &textures[i];
            textures[i].checksum = static_cast<uint32_t>(i + 1);
        }
    }
    // Sets size and type only. Flags left by an earlier placement, such as `placed` and
    // `duplicate`, stay as they were when the same index is sized again.
    ATLAS_FRAME& Sized(size_t i, int w, int h, int type = kFrameOpaque) {
        frames[i].packed_width = w;
        frames[i].packed_height = h;
        frames[i].frame_type = type;
        return frames[i];
    }
};

std::vector<std::pair<int, int>> Corners(const CTexture& page) {
    std::vector<std::pair<int, int>> out;
    for (const CKyrelPoint& c : page.corners) {
        out.emplace_back(c.x, c.y);
    }
    return out;
}

TEST(AtlasPage, PacksLowAndLeftFirstKeepingTheGap) {
    CTexture page(nullptr, 4, 256, 256, 2, kFrameOpaque);
    Frames f(4);
    EXPECT_EQ(page.AddFrame(&f.Sized(0, 100, 100), false), 4);
    // The frame uses up the corner (0, 0) and leaves three new ones at 100 + gap 2 = 102. They are
    // ordered by y first, then by x.
    EXPECT_EQ(Corners(page), (std::vector<std::pair<int, int>>{{102, 0}, {0, 102}, {102, 102}}));
    EXPECT_EQ(page.AddFrame(&f.Sized(1, 100, 100), false), 4);
    EXPECT_EQ(page.AddFrame(&f.Sized(2, 100, 100), false), 4);
    // Right and bottom edges are inclusive: a frame 100 wide at x = 102 ends at 102 + 100 - 1 =
    // 201.
    const int expected[3][4] = {{0, 0, 99, 99}, {102, 0, 201, 99}, {0, 102, 99, 201}};
    for (int i = 0; i < 3; ++i) {
        const CKyrelRect& r = f.frames[i].rectangle;
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>(expected[i], expected[i] + 4)))
            << i;
        EXPECT_TRUE(f.frames[i].placed);
        EXPECT_EQ(f.frames[i].page, 4);
    }
    // The used extent is one past the last inclusive pixel, 201 + 1, with no gap added after it.
    EXPECT_EQ(page.used_width, 202);
    EXPECT_EQ(page.used_height, 202);
    // 155 wide fits only left of x = 102, and from there down only 52 rows are left below the third frame.
    EXPECT_EQ(page.AddFrame(&f.Sized(3, 155, 60), false), -1);
    EXPECT_FALSE(f.frames[3].placed);
    EXPECT_EQ(page.frames.size(), 3u);
}

TEST(AtlasPage, AFrameFitsExactlyToTheEdge) {
    struct Case {
        int w, h;
        bool fits;
    };
    // The gap of 3 is not demanded at the page's edge, or 64 x 32 would not fit a page of that
    // very size.
    for (const Case& c : {Case{64, 32, true}, Case{65, 32, false}, Case{64, 33, false}, Case{1, 1, true}}) {
        CTexture page(nullptr, 0, 64, 32, 3, kFrameOpaque);
        Frames f(1);
        EXPECT_EQ(page.AddFrame(&f.Sized(0, c.w, c.h), false), c.fits ? 0 : -1) << c.w << "x" << c.h;
    }
}

TEST(AtlasPage, RandomFramesNeverOverlapAndStayInside) {
    // A fixed seed makes a failure repeatable, as the standard fixes the output sequence of
    // mt19937.
    std::mt19937 random(7);
    for (int gap : {0, 1, 4}) {
        CTexture page(nullptr, 0, 512, 384, gap, kFrameOpaque);
        Frames f(300);
        int placed = 0;
        for (size_t i = 0; i < f.frames.size(); ++i) {
            const int w = 1 + static_cast<int>(random() % 90);
            const int h = 1 + static_cast<int>(random() % 90);
            if (page.AddFrame(&f.Sized(i, w, h), false) == 0) {
                ++placed;
                const CKyrelRect& r = f.frames[i].rectangle;
                EXPECT_EQ(r.right - r.left + 1, w);
                EXPECT_EQ(r.bottom - r.top + 1, h);
            }
        }
        // Guards the pair check below, which would pass without proving anything if hardly any
        // frame had been placed.
        ASSERT_GT(placed, 20);
        for (const ATLAS_FRAME* a : page.frames) {
            const CKyrelRect& r = a->rectangle;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right < 512 && r.bottom < 384);
            EXPECT_LE(r.right + 1, page.used_width);
            EXPECT_LE(r.bottom + 1, page.used_height);
            for (const ATLAS_FRAME* b : page.frames) {
                if (a == b) {
                    continue;
                }
                const CKyrelRect& s = b->rectangle;
                // Apart by at least the gap on one axis.
                const bool apart = r.right + gap < s.left || s.right + gap < r.left || r.bottom + gap < s.top ||
                                   s.bottom + gap < r.top;
                // Edges are inclusive, so with gap 1 a frame ending at 9 needs its neighbour at 11
                // or later: 9 + 1 < 11 holds, while 10 would fail.
                EXPECT_TRUE(apart) << "gap " << gap;
            }
        }
    }
}

TEST(AtlasPage, CornersStaySortedAndUnique) {
    CTexture page(nullptr, 0, 100, 100, 0, kFrameOpaque);
    // Clear also removes the corner a fresh page starts with, so the list below holds nothing but
    // the added points.
    page.Clear();
    EXPECT_TRUE(page.corners.empty());
    for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 3}, {1, 3}, {9, 0}, {5, 3}, {0, 7}, {1, 3}}) {
        page.AddPoint(x, y);
    }
    // Six additions leave four corners: (5, 3) and (1, 3) were each added twice and are kept once.
    EXPECT_EQ(Corners(page), (std::vector<std::pair<int, int>>{{9, 0}, {1, 3}, {5, 3}, {0, 7}}));
    // The second argument is the index to start from. A negative start searches from the
    // beginning, while a start of 3 is already past the match at index 2.
    EXPECT_EQ(page.FindPoint({5, 3}, -4), 2);
    EXPECT_EQ(page.FindPoint({5, 3}, 3), -1);
    page.DeletePoint(1);
    EXPECT_EQ(Corners(page), (std::vector<std::pair<int, int>>{{9, 0}, {5, 3}, {0, 7}}));
    // A page without corners takes nothing.
    Frames f(1);
    page.corners.clear();
    EXPECT_EQ(page.AddFrame(&f.Sized(0, 1, 1), false), -1);
}

TEST(AtlasPage, AHugeGapNeitherWrapsNorPlacesTwice) {
    // A corner beyond the first frame would be at 10 + INT_MAX, which does not fit an int. Wrapped
    // to a negative value it would look like free room, hence the check on the corners' signs.
    CTexture page(nullptr, 0, INT_MAX, INT_MAX, INT_MAX, kFrameOpaque);
    Frames f(2);
    EXPECT_EQ(page.AddFrame(&f.Sized(0, 10, 10), false), 0);
    EXPECT_EQ(page.AddFrame(&f.Sized(1, 10, 10), false), -1);
    for (const CKyrelPoint& c : page.corners) {
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
    }
}

TEST(AtlasPage, EqualPicturesShareAPlace) {
    CTexture page(nullptr, 2, 256, 256, 1, kFrameOpaque);
    Frames f(3);
    f.textures[2].checksum = f.textures[0].checksum;
    page.AddFrame(&f.Sized(0, 40, 30), true);
    page.AddFrame(&f.Sized(1, 20, 20), true);
    ATLAS_FRAME& copy = f.Sized(2, 40, 30);
    // A duplicate reports the page number just as a real placement does, so the return value alone
    // does not tell whether pixels were taken.
    EXPECT_EQ(page.AddFrame(&copy, true), 2);
    EXPECT_TRUE(copy.placed && copy.duplicate);
    EXPECT_EQ(copy.rectangle.left, f.frames[0].rectangle.left);
    EXPECT_EQ(copy.rectangle.bottom, f.frames[0].rectangle.bottom);
    EXPECT_EQ(copy.page, 2);
    EXPECT_EQ(page.frames.size(), 2u) << "a duplicate owns no pixels";

    // Without deduplication the same picture takes room of its own.
    ATLAS_FRAME& again = f.Sized(2, 40, 30);
    // The flag is still set from the shared placement above, so it is cleared by hand for the
    // check below to show that AddFrame did not set it.
    again.duplicate = false;
    page.AddFrame(&again, false);
    EXPECT_FALSE(again.duplicate);
    EXPECT_EQ(page.frames.size(), 3u);
}

TEST(AtlasPage, ABlendedDuplicateTakesTheTrimmedPart) {
    // The first frame is packed at its 64 x 32 source, the picture being 20 x 10 at (8, 4), scaled by a half.
    CTexture page(nullptr, 0, 256, 256, 0, kFrameOpaque);
    Frames f(2);
    f.textures[1].checksum = f.textures[0].checksum;
    ATLAS_FRAME& packed = f.Sized(0, 32, 16);
    packed.scale = 0.5f;
    packed.offset_x = 8;
    packed.offset_y = 4;
    packed.frame_width = 20;
    packed.frame_height = 10;
    page.AddFrame(&packed, true);
    ATLAS_FRAME& blended = f.Sized(1, 10, 5, kFrameBlended);
    page.AddFrame(&blended, true);
    // left 0 + 8 * 0.5, right 0 + (8 + 19) * 0.5 = 13.5, top 4 * 0.5, bottom (4 + 9) * 0.5 = 6.5.
    EXPECT_EQ((std::vector<int>{blended.rectangle.left, blended.rectangle.top, blended.rectangle.right,
                                blended.rectangle.bottom}),
              (std::vector<int>{4, 2, 13, 6}));
    EXPECT_EQ((std::vector<int>{packed.rectangle.left, packed.rectangle.top, packed.rectangle.right,
                                packed.rectangle.bottom}),
              (std::vector<int>{0, 0, 31, 15}));
    // Sized sets no scale, so the blended frame must have taken the packed one's along with its
    // rectangle.
    EXPECT_EQ(blended.scale, 0.5f);
}

TEST(AtlasPage, TrimmedRectangleOfEachFrameType) {
    struct Case {
        int type;
        float scale;
        CKyrelRect expected;
    };
    // Own page: left 10 + 3, right 13 + 20 - 1 = 32. Opaque at 0.25: left 10 + 0.75 and right 10 +
    // (3 + 19) * 0.25 = 15.5, both cut down to whole pixels. A blended frame is packed already
    // trimmed, so its rectangle stays as it is.
    for (const Case& c : {Case{kFrameOwnPage, 1.0f, {13, 24, 32, 33}}, Case{kFrameOpaque, 0.25f, {10, 21, 15, 23}},
                          Case{kFrameBlended, 1.0f, {10, 20, 73, 51}}}) {
        ATLAS_FRAME frame;
        frame.frame_type = c.type;
        frame.scale = c.scale;
        frame.rectangle = {10, 20, 73, 51};
        frame.offset_x = 3;
        frame.offset_y = 4;
        frame.frame_width = 20;
        frame.frame_height = 10;
        CKyrelRect old;
        // The rectangle is changed in place, and the argument receives the one from before the
        // correction.
        frame.CorrectRect(&old);
        EXPECT_EQ(old.left, 10);
        EXPECT_EQ(old.bottom, 51);
        const CKyrelRect& r = frame.rectangle;
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.type;
    }
}

TEST(AtlasPage, RoundsToPowersOfTwo) {
    struct Case {
        int used_w, used_h;
        bool square;
        int w, h;
    };
    // The square case takes the larger side for both. An empty page still becomes 1 x 1, and
    // anything above 2^30 stops there, because the next power of two does not fit an int.
    for (const Case& c :
         {Case{300, 70, false, 512, 128}, Case{300, 70, true, 512, 512}, Case{1, 1, false, 1, 1},
          Case{0, 0, false, 1, 1}, Case{256, 257, false, 256, 512}, Case{(1 << 30) + 1, 3, false, 1 << 30, 4}}) {
        CTexture page(nullptr, 0, 4000, 4000, 0, kFrameOpaque);
        page.used_width = c.used_w;
        page.used_height = c.used_h;
        page.CalculateTextureSize(c.square);
        EXPECT_EQ(page.texture_width, c.w) << c.used_w;
        EXPECT_EQ(page.texture_height, c.h) << c.used_h;
        // The rounded size replaces the page size and the used extent too, not just the texture
        // size.
        EXPECT_EQ(page.width, c.w);
        EXPECT_EQ(page.used_height, c.h);
    }
}

TEST(AtlasPage, TextureCoordinatesArePixelOverSizeLessOne) {
    struct Case {
        int pixel, size;
        float uv;
    };
    // Dividing by size - 1 puts the last pixel at exactly 1. Pixels past the end are held at 1,
    // and a size of 1, which would divide by zero, gives 1 as well.
    for (const Case& c : {Case{255, 256, 1.0f}, Case{0, 256, 0.0f}, Case{100, 256, 100.0f / 255.0f},
                          Case{300, 256, 1.0f}, Case{0, 1, 1.0f}, Case{3, 8, 3.0f / 7.0f}}) {
        EXPECT_EQ(GetUV(c.pixel, c.size), c.uv) << c.pixel << " of " << c.size;
    }

    CTexture page(nullptr, 0, 40, 40, 0, kFrameOpaque);
    // Set by hand to differ from the 40 x 40 page, so the results show that the texture size is
    // the divisor: 7 / 63, not 7 / 39.
    page.texture_width = 64;
    page.texture_height = 32;
    Frames f(1);
    ATLAS_FRAME& frame = f.frames[0];
    frame.rectangle = {7, 1, 20, 31};
    // Bit 0 mirrors horizontally and bit 1 vertically, so the four rounds cover every combination.
    // Mirroring swaps the two coordinates of an axis and leaves the rectangle alone.
    for (int mirror = 0; mirror < 4; ++mirror) {
        frame.mirrored_horizontally = (mirror & 1) != 0;
        frame.mirrored_vertically = (mirror & 2) != 0;
        page.CalculateFrame(&frame);
        const KYREL_TEXTURE& t = f.textures[0];
        const float l = 7.0f / 63.0f, r = 20.0f / 63.0f, top = 1.0f / 31.0f, bottom = 1.0f;
        EXPECT_EQ(t.left, frame.mirrored_horizontally ? r : l);
        EXPECT_EQ(t.right, frame.mirrored_horizontally ? l : r);
        EXPECT_EQ(t.top, frame.mirrored_vertically ? bottom : top);
        EXPECT_EQ(t.bottom, frame.mirrored_vertically ? top : bottom);
    }
}

TEST(AtlasPage, AStaticPageTakesNoFrames) {
    CTexture page(nullptr, 1, 128, 64, 77u, "atlas.png");
    EXPECT_EQ(page.type, CTexture::kStaticPage);
    EXPECT_EQ(page.texture_width, 128);
    EXPECT_EQ(page.used_height, 64);
    EXPECT_STREQ(page.name.c_str(), "atlas.png");
    Frames f(1);
    // A static page refuses even a blended frame, which an opaque page accepts below.
    EXPECT_FALSE(page.IsCorrespondenceFrameType(&f.Sized(0, 1, 1, kFrameBlended)));
    EXPECT_EQ(page.AddFrame(&f.frames[0], true), -1);

    CTexture opaque(nullptr, 0, 8, 8, 0, kFrameOpaque);
    EXPECT_FALSE(opaque.IsCorrespondenceFrameType(&f.Sized(0, 1, 1, kFrameOwnPage)));
    EXPECT_TRUE(opaque.IsCorrespondenceFrameType(&f.Sized(0, 1, 1, kFrameBlended)));
}

}  // namespace
}  // namespace Quenvaro
