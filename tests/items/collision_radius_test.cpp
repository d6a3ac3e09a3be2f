/*
 * Checks how a collision radius is worked out from a size, two factors and a scale, and how that
 * record and a 3D pivot are read, written, compared and cleared. The record tests read hand-made
 * bytes first and then change the same object step by step, so the order of their checks matters.
 */
#include "items/collision_radius.h"

#include <gtest/gtest.h>

#include "items/item_bytes.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

// The first axis is size times radius_factor, the second is the first times the second factor, and
// the scale multiplies the result. With axes 1 and 3 and scale 2, the smaller gives 2, the larger
// 6, and a mode that is neither, such as 2 or -5, takes the mean: (1 + 3) / 2 * 2 = 4.
TEST(CollisionRadius, TheModeChoosesBetweenTheTwoAxes) {
    struct Case {
        int mode;
        float size;
        float second_factor;
        float scale;
        float expected;
    };
    // With factor 0.5, size 2 gives a = 1; a second factor of 3 gives b = 3.
    const Case cases[] = {
        {PHYSIC_RADIUS::kSmaller, 2.0f, 3.0f, 2.0f, 2.0f},
        {PHYSIC_RADIUS::kLarger, 2.0f, 3.0f, 2.0f, 6.0f},
        {2, 2.0f, 3.0f, 2.0f, 4.0f},
        {-5, 2.0f, 3.0f, 1.0f, 2.0f},
        {PHYSIC_RADIUS::kLarger, 2.0f, 1.0f, 3.0f, 3.0f},
        {2, 2.0f, 1.0f, 1.0f, 1.0f},
        {PHYSIC_RADIUS::kSmaller, 2.0f, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", second factor " << c.second_factor);
        PHYSIC_RADIUS radius;
        radius.radius_factor = 0.5f;
        radius.mode = c.mode;
        EXPECT_EQ(radius.GetRadius(c.size, c.second_factor, c.scale), c.expected);
    }
}

TEST(CollisionRadius, MovesItsThirteenFieldsAndComparesAllButTwo) {
    const Bytes bytes = std::move(Bytes()
                                      .I32(1)
                                      .F32(0.25f)
                                      .I32(1)
                                      .Bool(false)
                                      .I32(2)
                                      .F32(3.0f)
                                      .I32(4)
                                      .I32(5)
                                      .I32(6)
                                      .F32(7.0f)
                                      .F32(8.0f)
                                      .F32(9.0f)
                                      .I32(10));
    PHYSIC_RADIUS radius;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), radius).position, bytes.size());
    EXPECT_EQ(radius.leading, 1);
    EXPECT_EQ(radius.radius_factor, 0.25f);
    EXPECT_EQ(radius.mode, PHYSIC_RADIUS::kLarger);
    EXPECT_FALSE(radius.flag);
    EXPECT_EQ(radius.hundreds, (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(radius.floats[2], 9.0f);
    EXPECT_EQ(radius.last_int, 10);
    // The same bytes come back, so the leading int is kept through reading and writing.
    EXPECT_EQ(item_bytes::Write(radius), bytes.bytes());

    // Only leading and hundreds[2] are left out of the comparison: with both at 99 the records are
    // still equal, and hundreds[1] then makes them differ.
    PHYSIC_RADIUS other = radius;
    other.leading = 99;
    other.hundreds[2] = 99;
    EXPECT_EQ(other, radius);
    other.hundreds[1] = 99;
    EXPECT_NE(other, radius);

    radius.Clear();
    EXPECT_EQ(radius, PHYSIC_RADIUS());
    EXPECT_EQ(radius.radius_factor, 0.05f);
    EXPECT_EQ(radius.last_int, 7);
}

TEST(Pivot3d, StoresFiveIntsAndKeepsTheSixth) {
    const Bytes bytes = std::move(Bytes().I32(1).I32(-2).I32(3).I32(-4).I32(5));
    PIVOT_3D pivot;
    // The sixth int is not in the 20 stored bytes. It is set beforehand to show that reading
    // leaves it at 42, while Clear below gives it 7.
    pivot.sixth = 42;
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), pivot).position, bytes.size());
    EXPECT_EQ(pivot.leading, 1);
    EXPECT_EQ(pivot.x, -2);
    EXPECT_EQ(pivot.y, 3);
    EXPECT_EQ(pivot.z, -4);
    EXPECT_EQ(pivot.fifth, 5);
    EXPECT_EQ(pivot.sixth, 42);
    pivot.Clear();
    EXPECT_EQ(pivot.leading, 1) << "clearing keeps the leading int";
    EXPECT_EQ(pivot.fifth, 50);
    EXPECT_EQ(pivot.sixth, 7);
    EXPECT_EQ(pivot.x, 0);
}

}  // namespace
}  // namespace Quenvaro
