/*
 * Checks how a curve over a particle's life becomes a table of samples, and how that table answers
 * for a position. A test shapes a curve with straight lines, then hands it to Compile, which
 * builds the segments, binds the curve and the particle source to the table and fills it. The
 * results are compared with values worked out by hand from the line. The later tests cover x
 * scaling, curves that hold several lines, and tables that borrow a line when their own is
 * inactive.
 */
#include "animation/life_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "animation/curve_kinds.h"

namespace Quenvaro {
namespace {

// Puts a straight line from x = 0 to x = 100 on the given line of the curve. Marking both ends
// linear keeps the handles from bending it, so an expected value is plain interpolation.
void Ramp(CParamLib& curve, int line, float from, float to) {
    curve.AddPointN(line, 0, from, -1)->linear = true;
    curve.AddPointN(line, 100, to, -1)->linear = true;
}

void Flat(CParamLib& curve, float y) {
    curve.AddPoint(0, y, -1)->linear = true;
    curve.AddPoint(100, y, -1)->linear = true;
}

// Compilation takes no arguments and works from what was set before it, so the segments, the owner
// and the particle source must be in place first.
template <class Table>
void Compile(Table& table, CParamLib& curve, LifeTableSource& source) {
    curve.CreateBeziers();
    table.SetOwner(&curve);
    table.SetParticles(&source);
    table.Compilation();
}

TEST(LifeTableTest, TabulatesTheLineOverTheLife) {
    CParamLib curve;
    Ramp(curve, 0, 0, 100);
    LifeTableSource source{3};
    CCompilatorArray table;
    Compile(table, curve, source);
    EXPECT_TRUE(table.IsEnabled());
    EXPECT_FALSE(table.IsConstant());
    // Three samples fall at x = 0, 50 and 100, and their y is stored divided by 100. The last one
    // is repeated, so the table holds one entry more than the source asks for.
    EXPECT_EQ(std::vector<float>(table.GetSamples().begin(), table.GetSamples().end()),
              (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(curve.IsCompiled());
    EXPECT_EQ(curve.GetCountdown(), 5);
}

TEST(LifeTableTest, ConstantsAndDisabledTables) {
    struct Case {
        const char* name;
        float y;
        bool disabled_curve;
        int n;
        bool enabled;
        float value;
    };
    const std::vector<Case> cases = {
        {"neutral", 100, false, 500, false, 1.0f},    {"just outside", 103, false, 500, true, 1.03f},
        {"band edge", 102, false, 500, false, 1.02f}, {"disabled", 100, true, 500, false, 0.0f},
        {"one sample", 40, false, 1, true, 0.4f},
    };
    // A constant table counts as neutral, and so not enabled, while its value is close to 1: 102
    // gives 1.02 and is still neutral, 103 gives 1.03 and is not. A disabled curve gives 0 here
    // whatever its points say.
    for (const Case& c : cases) {
        CParamLib curve;
        // With one sample even a slope keeps only its first point.
        Ramp(curve, 0, c.y, c.n == 1 ? c.y + 20 : c.y);
        curve.SetEnable(!c.disabled_curve);
        LifeTableSource source{c.n};
        CCompilatorArray table;
        Compile(table, curve, source);
        EXPECT_TRUE(table.IsConstant()) << c.name;
        EXPECT_EQ(table.IsEnabled(), c.enabled) << c.name;
        EXPECT_FLOAT_EQ(table.GetConstantValue(), c.value) << c.name;
        // Position 250 lies far past the one-sample table, yet a constant table answers with its
        // constant.
        EXPECT_FLOAT_EQ(table.GetYFromArray(250), c.value) << c.name;
    }
    // Visibility is never skipped for being near 1, and where it would be skipped it is 1.
    CParamLib hidden;
    Flat(hidden, 100);
    hidden.SetEnable(false);
    LifeTableSource source;
    CCompilatorArrayVisible visible;
    Compile(visible, hidden, source);
    EXPECT_FLOAT_EQ(visible.GetYFromArray(0), 1.0f);
    EXPECT_TRUE(visible.IsConstant());
    hidden.SetEnable(true);
    // The same table is compiled again from the enabled curve. Its value is exactly 1, which a
    // plain table would treat as neutral, but this one must come out enabled.
    Compile(visible, hidden, source);
    EXPECT_TRUE(visible.IsEnabled());
}

TEST(LifeTableTest, PositionsFoldTheXScaleAndWrap) {
    const std::vector<float> scales = {1.0f, 0.5f, 0.3f, 2.0f, 3.7f, 0.01f};
    for (float scale : scales) {
        CParamLib curve;
        // The steep ramp makes the four samples differ (0, 1.33, 2.67 and 4), so reading a wrong
        // index shows, except between the last sample and its repeat.
        Ramp(curve, 0, 0, 400);
        curve.SetXScale(scale);
        LifeTableSource source{4};
        CCompilatorArray table;
        Compile(table, curve, source);
        const std::span<const float> samples = table.GetSamples();
        ASSERT_EQ(samples.size(), 5u);
        for (int position = 0; position <= 4; ++position) {
            // The position is divided by the scale, cut to an integer and folded into the five
            // entries. With scale 0.5, position 3 becomes 6 and reads index 1; with scale 2 it
            // becomes 1.5 and reads index 1 too.
            const int index = static_cast<int>(static_cast<float>(position) / scale) % 5;
            EXPECT_EQ(table.GetYFromArray(position), samples[index]) << scale << " " << position;
        }
    }
    // A scale that is not a positive number counts as 1, and no position leaves the table.
    for (float scale : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CParamLib curve;
        Ramp(curve, 0, 0, 400);
        curve.SetXScale(scale);
        LifeTableSource source{4};
        CCompilatorArray table;
        Compile(table, curve, source);
        for (int position = 0; position <= 4; ++position) {
            EXPECT_EQ(table.GetYFromArray(position), table.GetSamples()[position]);
        }
        // Positions outside the table read its last value. For 1 << 30 the remainder after
        // division by 5 is 4 as well, so folding leads to the same entry.
        EXPECT_EQ(table.GetYFromArray(-3), table.GetSamples()[4]);
        EXPECT_EQ(table.GetYFromArray(1 << 30), table.GetSamples()[4]);
    }
}

TEST(LifeTableTest, EveryLineTableReadsItsOwnLine) {
    CParamNLib curve;
    // The three lines differ in start or slope, so a table that read another's line would fail
    // below.
    Ramp(curve, 0, 0, 100);
    Ramp(curve, 1, 100, 0);
    Ramp(curve, 2, 50, 150);
    curve.CreateBeziers();
    LifeTableSource source{4};
    CCompilatorArray value;
    CCompilatorArray2 interval;
    CCompilatorArray3 third;
    Compile(value, curve, source);
    // Compiling a table leaves the curve marked as compiled, so it is marked as edited before the
    // next table is built from it.
    curve.MarkEdited();
    Compile(interval, curve, source);
    curve.MarkEdited();
    Compile(third, curve, source);
    // Samples at 0, 33.3, 66.7 and 100 per cent; the N-line curve's values are used as they are.
    for (int k = 0; k < 4; ++k) {
        const float x = k * (100.0f / 3.0f);
        EXPECT_NEAR(value.GetYFromArray(k), x, 1e-3) << k;
        EXPECT_NEAR(interval.GetYFromArray(k), 100 - x, 1e-3) << k;
        EXPECT_NEAR(third.GetYFromArray(k), 50 + x, 1e-3) << k;
    }
    // Position 4 is the extra entry after the four samples and repeats the last of them.
    EXPECT_EQ(third.GetYFromArray(4), third.GetYFromArray(3));

    CCompilatorArray copy;
    // The copy is never compiled itself: both its samples and its particle source come from the
    // other table.
    copy.Copy(third);
    EXPECT_EQ(copy.GetYFromArray(2), third.GetYFromArray(2));
    EXPECT_EQ(copy.GetParticles(), &source);
}

TEST(LifeTableTest, RangeTablesTakeMissingLinesFromTheOthers) {
    // Which line each of the three tables ends up with, by the curve's activity.
    struct Case {
        int activity;
        int value_from;
        int interval_from;
        int third_from;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 0}, {2, 1, 1, 1}, {3, 0, 1, 0}, {4, 2, 2, 2}, {5, 0, 2, 2}, {6, 2, 1, 2}, {7, 0, 1, 2},
    };
    // The first y of each ramp is different, so the value at position 0 tells which line was used.
    const float starts[] = {0, 100, 50};
    for (const Case& c : cases) {
        CParamNLib curve;
        Ramp(curve, 0, 0, 100);
        Ramp(curve, 1, 100, 0);
        Ramp(curve, 2, 50, 150);
        curve.SetActivity(c.activity);
        LifeTableSource source{4};
        CCompilatorArraySize size;
        Compile(size, curve, source);
        EXPECT_EQ(size.GetYFromArray(0), starts[c.value_from]) << c.activity;
        EXPECT_EQ(size.Interval().GetYFromArray(0), starts[c.interval_from]) << c.activity;
        EXPECT_EQ(size.Third().GetYFromArray(0), starts[c.third_from]) << c.activity;
    }
    CParamIntervalLib two;
    Ramp(two, 0, 0, 100);
    Ramp(two, 1, 100, 0);
    two.SetActivity(2);
    LifeTableSource source{4};
    CCompilatorArrayInterval pair;
    Compile(pair, two, source);
    EXPECT_EQ(pair.GetYFromArray(0), 100.0f);
    EXPECT_EQ(pair.Interval().GetYFromArray(4), 0.0f);
}

TEST(LifeTableTest, TrailOpacityWithoutATableHoldsOne) {
    CParamLib curve;
    Flat(curve, 50);
    LifeTableSource source;
    CCompilatorArrayTrailAlpha alpha;
    Compile(alpha, curve, source);
    EXPECT_TRUE(alpha.IsConstant());
    ASSERT_EQ(alpha.GetSamples().size(), 1u);
    EXPECT_EQ(alpha.GetSamples()[0], 1.0f);
    // Lookups give the constant 50 / 100 = 0.5, not the single sample of 1 that the table holds.
    EXPECT_FLOAT_EQ(alpha.GetYFromArray(3), 0.5f);
}

}  // namespace
}  // namespace Quenvaro
