/*
 * Pins the output of the random generator, the fast sine and cosine, and a few small helpers. The
 * generator keeps one state that draws of each type share, so a test sets it with SetRndIndex
 * before comparing draws with known values. A draw steps the state, divides it by 4294967295 and
 * scales the result to the range. The mode switches outlast a test too, so their test turns them
 * off again.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fast_trig.h"

namespace Quenvaro {
namespace {

// The state whose successor is 0xFFFFFFFF, where every draw reaches its upper end: solved from the
// multiplier's inverse modulo 2^32.
constexpr unsigned int kStateBeforeLargest = 2813499582u;

// A draw moves the state one step whatever its type or range: three double draws and 997 dword
// draws reach the thousandth state.
TEST(RandomTest, StatesFollowTheGeneratorFromZero) {
    SetRndIndex(0);
    const unsigned int first_states[] = {907633385u, 3656904518u, 2748949287u};
    for (const unsigned int expected : first_states) {
        GetRndDouble(0.0, 1.0);
        EXPECT_EQ(GetRndIndex(), expected);
    }
    for (int draw = 3; draw < 1000; ++draw) {
        GetRndDword(0, 10);
    }
    EXPECT_EQ(GetRndIndex(), 2876725528u);
}

TEST(RandomTest, DrawsScaleTheStateByItsLargestValue) {
    SetRndIndex(0);
    EXPECT_FLOAT_EQ(GetRndFloat(0.0f, 1.0f), 0.21132487f);
    SetRndIndex(0);
    EXPECT_EQ(GetRndInt(1, 6), 2);
    SetRndIndex(0);
    EXPECT_DOUBLE_EQ(GetRndDouble(10.0, 20.0), 10.0 + 10.0 * (907633385.0 / 4294967295.0));
    SetRndIndex(0);
    // The range holds 2^31 values, one more than an int can count. Half of 907633385, cut to
    // 453816692, is added to the lower end.
    EXPECT_EQ(GetRndDword(0x80000000u, 0xFFFFFFFFu), 0x9B0CB174u);
    // -5 + 11 r = -2.675: truncation toward zero gives -2 where a floor would give -3.
    SetRndIndex(0);
    EXPECT_EQ(GetRndInt(-5, 5), -2);
    // Ranges of 2^31 values and more scale like the others instead of wrapping their count.
    SetRndIndex(0);
    // INT_MIN + 907633385.21 = -1239850262.79, and cutting the sum toward zero gives -1239850262,
    // not -1239850263.
    EXPECT_EQ(GetRndInt(INT_MIN, INT_MAX), -1239850262);
    SetRndIndex(0);
    EXPECT_EQ(GetRndDword(0u, 0xFFFFFFFFu), 907633385u);
}

TEST(RandomTest, TheLargestStateGivesTheUpperEnd) {
    struct Case {
        int a;
        int b;
    };
    // At the largest state the fraction is exactly 1, so a plus the count lands one past b: 1 + 6
    // = 7 has to come back to 6. The last two ranges hold 2^31 values or more, too many for an int
    // count.
    for (const Case c : {Case{1, 6}, Case{-10, -3}, Case{0, 0}, Case{0, INT_MAX}, Case{INT_MIN + 1, 7}}) {
        SetRndIndex(kStateBeforeLargest);
        EXPECT_EQ(GetRndInt(c.a, c.b), c.b) << c.a << ".." << c.b;
        EXPECT_EQ(GetRndIndex(), 0xFFFFFFFFu);
    }
    SetRndIndex(kStateBeforeLargest);
    EXPECT_EQ(GetRndFloat(-2.5f, 7.25f), 7.25f);
    // The scaled value is 2^32 here; it must not wrap round to 0, below the range.
    SetRndIndex(kStateBeforeLargest);
    EXPECT_EQ(GetRndDword(1u, 0xFFFFFFFFu), 0xFFFFFFFFu);
    SetRndIndex(kStateBeforeLargest);
    EXPECT_EQ(GetRndDword(5u, 9u), 9u);
}

TEST(RandomTest, ASeedReplaysTheSameDraws) {
    SetRndIndex(12345);
    const float f = GetRndFloat(-1.0f, 1.0f);
    const int i = GetRndInt(0, 100);
    const double d = GetRndDouble(0.0, 5.0);
    for (int k = 0; k < 17; ++k) {
        GetRndInt(0, 3);
    }
    SetRndIndex(12345);
    EXPECT_EQ(GetRndFloat(-1.0f, 1.0f), f);
    EXPECT_EQ(GetRndInt(0, 100), i);
    EXPECT_EQ(GetRndDouble(0.0, 5.0), d);
}

TEST(RandomTest, DrawsStayInTheirRanges) {
    SetRndIndex(7);
    for (int k = 0; k < 10000; ++k) {
        const int i = GetRndInt(-3, 4);
        ASSERT_GE(i, -3);
        ASSERT_LE(i, 4);
        const unsigned int u = GetRndDword(10u, 20u);
        ASSERT_GE(u, 10u);
        ASSERT_LE(u, 20u);
        const float f = GetRndFloat(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

// Bit patterns worked out independently from the float arithmetic of the approximation, including
// arguments that need one of the two corrections into a turn.
TEST(FastTrigTest, ResultsAreExactToTheBit) {
    struct Case {
        float x;
        uint32_t sine;
        uint32_t cosine;
    };
    const Case cases[] = {
        {-100.0f, 0x3f01a356, 0x3f5ceb89}, {-7.0f, 0xbf285781, 0x3f41313f}, {-3.5f, 0x3eb33ed5, 0xbf6fd464},
        {-1.0f, 0xbf57984c, 0x3f0a5d23},   {0.5f, 0x3ef56a9a, 0x3f60d124},  {2.0f, 0x3f68e85b, 0xbed4dcdf},
        {3.0f, 0x3e0f7382, 0xbf7d74a7},    {4.0f, 0xbf41ef62, 0xbf277bda},  {7.0f, 0x3f285784, 0x3f41313b},
        {100.0f, 0xbf01a333, 0x3f5ceb6c},
    };
    for (const Case& c : cases) {
        // Comparing bits also tells 0.0 from -0.0, which float equality does not. The sines of -7
        // and 7 differ in more than the sign (0xbf285781 and 0x3f285784), so the function is not
        // exactly odd.
        EXPECT_EQ(std::bit_cast<uint32_t>(sinf_fast(c.x)), c.sine) << c.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(cosf_fast(c.x)), c.cosine) << c.x;
    }
}

TEST(FastTrigTest, KnownValuesAndLargestError) {
    constexpr float kHalfPi = 1.57079637f;
    constexpr float kPiFloat = 3.14159274f;
    EXPECT_EQ(sinf_fast(0.0f), 0.0f);
    EXPECT_NEAR(sinf_fast(kHalfPi), 0.99999994f, 1.5e-7);
    EXPECT_NEAR(sinf_fast(kPiFloat), -2.9e-7f, 1.5e-7);
    EXPECT_NEAR(sinf_fast(1.0f), 0.8421678f, 1.5e-7);
    EXPECT_EQ(cosf_fast(0.0f), sinf_fast(kHalfPi));

    double largest_sine_error = 0.0;
    double largest_cosine_error = 0.0;
    // Steps of 1e-5 from -7 to 7 cover a little more than one turn each way. Counting in int keeps
    // rounding from adding up over 1.4 million steps.
    for (int k = -700000; k <= 700000; ++k) {
        const float x = static_cast<float>(k) * 1e-5f;
        largest_sine_error = std::fmax(largest_sine_error, std::fabs(sinf_fast(x) - std::sin(static_cast<double>(x))));
        largest_cosine_error =
            std::fmax(largest_cosine_error, std::fabs(cosf_fast(x) - std::cos(static_cast<double>(x))));
    }
    // The lower bound makes a more exact sine fail too, so the approximation is pinned with its
    // error. At 1.0 it gives 0.8421678, where the true sine is 0.8414710.
    EXPECT_GT(largest_sine_error, 0.0010);
    EXPECT_LT(largest_sine_error, 0.0012);
    EXPECT_LT(largest_cosine_error, 0.0012);
}

// Touching counts as crossing, but parallel segments do not cross even when they overlap, as
// (0,0)-(2,2) and (1,1)-(3,3) do. In the sixth case the lines meet at (1.5, 1.5), past the end of
// both segments.
TEST(HelpersTest, SegmentsCross) {
    struct Case {
        float x1, y1, x2, y2, x3, y3, x4, y4;
        bool crossing;
    };
    const Case cases[] = {
        {0, 0, 2, 2, 0, 2, 2, 0, true},     // an X
        {0, 0, 2, 2, 2, 2, 4, 0, true},     // touching at an end point
        {0, 0, 2, 0, 1, 0, 1, 3, true},     // one end on the other segment
        {0, 0, 2, 2, 0, 1, 2, 3, false},    // parallel
        {0, 0, 2, 2, 1, 1, 3, 3, false},    // on one line: parallel too
        {0, 0, 1, 1, 3, 0, 2, 1, false},    // the lines cross beyond both segments
        {0, 0, 4, 0, 1, 1, 1, 0.5, false},  // the second segment stops short of the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCrossingPieces(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.crossing)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " x " << c.x3 << "," << c.y3 << " " << c.x4 << ","
            << c.y4;
    }
}

// Timeline mode brings the docker interface with it, but not the other way round. The first three
// checks need the switches still off, so a test that leaves one on would break this one.
TEST(HelpersTest, ModeSwitches) {
    EXPECT_FALSE(IsEditor());
    EXPECT_FALSE(IsTimeline());
    EXPECT_FALSE(IsDockerInterface());
    SetTimelineMode(true);
    EXPECT_TRUE(IsTimeline());
    EXPECT_TRUE(IsDockerInterface());
    SetTimelineMode(false);
    SetDockerInterface(true);
    EXPECT_FALSE(IsTimeline());
    EXPECT_TRUE(IsDockerInterface());
    SetDockerInterface(false);
    EXPECT_FALSE(IsDockerInterface());
}

// Editor mode cannot be left again, so it is tried in a child process.
TEST(HelpersDeathTest, EditorModeSuppressesTheTimeline) {
    // The block runs in the child, where a failed EXPECT would not reach the parent, so the
    // outcome travels as the exit code.
    EXPECT_EXIT(
        {
            SetEditorMode();
            SetTimelineMode(true);
            const bool expected = IsEditor() && !IsTimeline() && !IsDockerInterface();
            std::exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HelpersTest, InvBytesReversesTheFirstBytes) {
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    InvBytes(bytes, 4);
    EXPECT_EQ((std::vector<unsigned char>(bytes, bytes + 5)), (std::vector<unsigned char>{4, 3, 2, 1, 5}));
    InvBytes(bytes, 5);
    EXPECT_EQ((std::vector<unsigned char>(bytes, bytes + 5)), (std::vector<unsigned char>{5, 1, 2, 3, 4}));
    for (const int count : {1, 0, -4}) {
        InvBytes(bytes, count);
        EXPECT_EQ(bytes[0], 5);
        EXPECT_EQ(bytes[1], 1);
    }
}

TEST(HelpersTest, AngleConstants) {
    // The two constants are reciprocals, not one value in two types: M_PI_180 is 180 / pi, radians
    // to degrees, and M_PI_180f is pi / 180, degrees to radians.
    EXPECT_DOUBLE_EQ(M_PI_180 * kPi, 180.0);
    EXPECT_FLOAT_EQ(M_PI_180f * 180.0f, static_cast<float>(kPi));
}

}  // namespace
}  // namespace Quenvaro
