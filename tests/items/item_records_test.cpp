/*
 * Checks four small records by packing their bytes by hand, reading them and comparing the end
 * position and the fields. Reading can change what it takes in: the versions checked end at 0, and
 * box bounds are ordered and moved by the stored margin.
 */
#include "items/item_records.h"

#include <gtest/gtest.h>

#include "items/item_bytes.h"
#include "items/largest_box.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

TEST(BackgroundRectangle, IsWrittenWithItsMarkerAndReadEitherWay) {
    CBackgroundRectangle rectangle;
    rectangle.first_colour = 0xAABBCCDD;
    rectangle.first_flag = true;
    rectangle.second_flag = false;
    rectangle.first_int = 5;
    rectangle.second_int = 6;
    // The marker stands between the first flag and the first colour. The last two colours were not
    // set above, so their defaults are written.
    const Bytes expected = std::move(
        Bytes().Bool(true).I32(0x1B4DA8).U32(0xAABBCCDD).Bool(false).I32(5).I32(6).U32(0xFF666666).U32(0xFF333333));
    EXPECT_EQ(item_bytes::Write(rectangle), expected.bytes());

    CBackgroundRectangle read;
    EXPECT_EQ(item_bytes::Read(expected.bytes(), read).position, expected.size());
    EXPECT_EQ(read.first_colour, 0xAABBCCDDu);
    EXPECT_FALSE(read.second_flag);
    EXPECT_EQ(read.first_int, 5);

    read.ClearValues();
    EXPECT_EQ(read.first_colour, 0xAABBCCDDu) << "clearing keeps the first colour";
    EXPECT_EQ(read.first_int, 20);
    EXPECT_EQ(read.second_colour, 0xFF666666u);
    EXPECT_TRUE(read.second_flag);
}

TEST(TailEmitterConfig, MovesItsTenFieldsAndEndsAtVersionZero) {
    // Six different ints make a swapped order show.
    const Bytes bytes =
        std::move(Bytes().I32(4).Bool(false).F32(1.5f).I32(-1).I32(-2).I32(-3).I32(-4).I32(-5).I32(-6).Bool(false));
    TailEmitterConfig config;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), config).position, bytes.size());
    EXPECT_EQ(config.version, 0);
    EXPECT_FALSE(config.first_flag);
    EXPECT_EQ(config.value, 1.5f);
    EXPECT_EQ(config.ints, (std::array<int, 6>{-1, -2, -3, -4, -5, -6}));
    EXPECT_FALSE(config.last_flag);

    // Reading left the version at 0, so a non-zero one is set first; otherwise a reset by Clear
    // would go unnoticed.
    config.version = 4;
    config.Clear();
    EXPECT_EQ(config.version, 4) << "clearing keeps the version";
    EXPECT_EQ(config.ints, TailEmitterConfig::kDefaultInts);
    EXPECT_EQ(config.value, 3.0f);
    EXPECT_TRUE(config.first_flag);
    EXPECT_TRUE(config.last_flag);
}

TEST(TimelineView, MovesThreeInts) {
    const Bytes bytes = std::move(Bytes().I32(3).I32(9).I32(10));
    TL_CONF view;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), view).position, 12u);
    EXPECT_EQ(view.version, 0);
    EXPECT_EQ(view.second, 9);
    EXPECT_EQ(view.third, 10);
}

TEST(LargestBox, PutsEachPairInOrderAndWidensItByTheMargin) {
    // The x pair arrives as 10 and -10, is swapped to -10 and 10, then widened by 1 to -11 and 11.
    // The z pair has no width at -3 and becomes -4 and -2.
    const Bytes bytes = item_bytes::LargestBox(10.0f, -10.0f, 1.0f, 2.0f, -3.0f, -3.0f, 1.0f);
    BBOX_MAX box;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), box).position, bytes.size());
    EXPECT_EQ(box.min_x, -11.0f);
    EXPECT_EQ(box.max_x, 11.0f);
    EXPECT_EQ(box.min_y, 0.0f);
    EXPECT_EQ(box.max_y, 3.0f);
    EXPECT_EQ(box.min_z, -4.0f);
    EXPECT_EQ(box.max_z, -2.0f);

    // Written, the bounds read back as they are.
    const auto written = item_bytes::Write(box);
    EXPECT_EQ(written.size(), bytes.size());
    BBOX_MAX again;
    item_bytes::Read(written, again);
    // The written bounds already include the margin; applied a second time it would give -12 here.
    EXPECT_EQ(again.min_x, -11.0f);
    EXPECT_EQ(again.max_z, -2.0f);

    // A negative margin narrows the box; narrowed past nothing, a pair closes on its centre.
    const Bytes narrowing = item_bytes::LargestBox(0.0f, 2.0f, -10.0f, 10.0f, 4.0f, 4.0f, -5.0f);
    // For x, 0 + 5 = 5 and 2 - 5 = -3 cross, so both become the centre, 1. For y, -10 + 5 = -5 and
    // 10 - 5 = 5 do not cross. The z pair starts closed at 4 and stays there.
    BBOX_MAX narrow;
    item_bytes::Read(narrowing.bytes(), narrow);
    EXPECT_EQ(narrow.min_x, 1.0f);
    EXPECT_EQ(narrow.max_x, 1.0f);
    EXPECT_EQ(narrow.min_y, -5.0f);
    EXPECT_EQ(narrow.max_y, 5.0f);
    EXPECT_EQ(narrow.min_z, 4.0f);
    EXPECT_EQ(narrow.max_z, 4.0f);
}

}  // namespace
}  // namespace Quenvaro
