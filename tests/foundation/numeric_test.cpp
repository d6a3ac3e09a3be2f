/*
 * Holds the double-to-integer conversions to one rule: drop or round the fraction, pin what lies
 * out of range to the nearest limit, and turn NaN into 0. A plain cast would leave NaN and
 * out-of-range input undefined. A table takes the int version past both edges; the second test
 * samples the unsigned, 64-bit, rounding and floor versions.
 */
#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace Quenvaro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(NumericTest, TruncateToIntCutsTowardZeroAndSaturates) {
    struct Case {
        double value;
        int expected;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.0, 0},
        {0.99999, 0},
        {kNaN, 0},
        {-kNaN, 0},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},  // truncates into range
        {2147483648.0, INT_MAX},  // first value past the range
        {1e300, INT_MAX},
        {kInfinity, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},  // truncates into range
        {-2147483649.0, INT_MIN},
        {-kInfinity, INT_MIN},
        {static_cast<double>(3.75f), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
    }
}

TEST(NumericTest, SiblingsFollowTheSameRules) {
    EXPECT_EQ(TruncateToUnsigned(3.7), 3u);
    // -0.5 truncates to 0 inside the range, while -1.0 is already below it and saturates.
    EXPECT_EQ(TruncateToUnsigned(-0.5), 0u);
    EXPECT_EQ(TruncateToUnsigned(-1.0), 0u);
    EXPECT_EQ(TruncateToUnsigned(-kInfinity), 0u);
    EXPECT_EQ(TruncateToUnsigned(kNaN), 0u);
    EXPECT_EQ(TruncateToUnsigned(4294967295.5), UINT_MAX);
    EXPECT_EQ(TruncateToUnsigned(4294967296.0), UINT_MAX);

    EXPECT_EQ(TruncateToInt64(9007199254740993.0), INT64_C(9007199254740992));  // the double nearest
    EXPECT_EQ(TruncateToInt64(-123456789012.7), INT64_C(-123456789012));
    // 2^63 is about 9.22e18, so both values fall just outside the range.
    EXPECT_EQ(TruncateToInt64(9.3e18), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncateToInt64(-9.3e18), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(TruncateToInt64(kNaN), 0);

    // Halves go away from zero, so -2.5 gives -3, where floor(x + 0.5) would give -2.
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(-2.4), -2);
    EXPECT_EQ(RoundToInt(kNaN), 0);
    EXPECT_EQ(FloorToInt(-0.5), -1);
    EXPECT_EQ(FloorToInt(1e20), INT_MAX);
    static_assert(TruncateToInt(-7.9) == -7, "usable in constant expressions");
}

}  // namespace
}  // namespace Quenvaro
