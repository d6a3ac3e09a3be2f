/*
 * Runs CopyMirrorVariants on a table of cases: the leading records of a group get known values,
 * the call fills the rest, and each filled record must match its picture except for swapped
 * texture edges.
 */
#include "atlas/mirror_variants.h"

#include <gtest/gtest.h>

#include <vector>

#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

TEST(MirrorVariants, EachVariantTakesItsPicturesPlaceMirrored) {
    struct Case {
        bool layer_horizontal;
        // Of count records the first pictures are sources, so expected holds count - pictures
        // rows: 8 - 2 = 6 in the first case.
        int pictures, count;
        // Per variant record: which picture, and whether it is flipped across and down.
        std::vector<std::vector<int>> expected;
    };
    const std::vector<Case> cases = {
        // Both flags: horizontal, vertical, both.
        {true, 2, 8, {{0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
        // Vertical flag only: the one variant flips down.
        {false, 3, 6, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<KYREL_TEXTURE> group(static_cast<size_t>(c.count));
        for (int i = 0; i < c.pictures; ++i) {
            KYREL_TEXTURE& t = group[static_cast<size_t>(i)];
            // Values that grow with i tell the pictures apart, so a variant copied from the wrong
            // one fails.
            t.atlas_index = 10 + i;
            t.left = 0.1f * static_cast<float>(i);
            t.right = t.left + 0.05f;
            t.top = 0.5f;
            t.bottom = 0.75f;
            t.frame_width = t.trimmed_width = 20 + i;
            t.texture_width = 256;
            t.source_offset_x = i;
            t.scale = 0.5f;
        }
        CopyMirrorVariants(group.data(), c.count, c.pictures, c.layer_horizontal);
        for (int v = c.pictures; v < c.count; ++v) {
            // Rows start at the first variant: in the first case v = 5 reads row 3, {1, 0, 1},
            // picture 1 flipped down.
            const std::vector<int>& e = c.expected[static_cast<size_t>(v - c.pictures)];
            const KYREL_TEXTURE& picture = group[static_cast<size_t>(e[0])];
            const KYREL_TEXTURE& t = group[static_cast<size_t>(v)];
            EXPECT_EQ(t.atlas_index, picture.atlas_index) << v;
            EXPECT_EQ(t.frame_width, picture.frame_width) << v;
            EXPECT_EQ(t.trimmed_width, picture.trimmed_width) << v;
            EXPECT_EQ(t.texture_width, 256) << v;
            EXPECT_EQ(t.source_offset_x, picture.source_offset_x) << v;
            EXPECT_EQ(t.scale, 0.5f) << v;
            // A flip only swaps two edges, so exact comparison works: picture 1 mirrored across
            // has its right edge as left.
            EXPECT_EQ(t.left, e[1] ? picture.right : picture.left) << v;
            EXPECT_EQ(t.right, e[1] ? picture.left : picture.right) << v;
            EXPECT_EQ(t.top, e[2] ? picture.bottom : picture.top) << v;
            EXPECT_EQ(t.bottom, e[2] ? picture.top : picture.bottom) << v;
        }
    }
}

}  // namespace
}  // namespace Quenvaro
