#include "animation/curve_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "animation/curve_bytes.h"

namespace Quenvaro {
namespace {

using curve_bytes::OldPoint;
using curve_bytes::Point;
using test_bytes::ByteWriter;
using test_bytes::Read;
using test_bytes::Write;

// Appends to a line that must already exist: AddPointN returns null for a line beyond the count,
// and the result is dereferenced at once.
void Line(CParamLib& curve, int line, const std::vector<std::pair<float, float>>& points, bool linear = true) {
    for (const auto& [x, y] : points) {
        curve.AddPointN(line, x, y, -1)->linear = linear;
    }
}

TEST(CurveKindsTest, KindsCorrectSampledValues) {
    float y = 1700;
    CParamCoefLib coef;
    coef.CorrectCompilatorY(y);
    // The sample is shifted by the base value and then scaled: (1700 - 1600) / 100 = 1.
    EXPECT_FLOAT_EQ(y, 1.0f);
    y = 1600;
    coef.CorrectCompilatorY(y);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(coef.GetBaseValue(), -1600);

    CParamMinMax range;
    range.min = 10;
    range.max = 30;
    y = 50;
    range.CorrectCompilatorY(y);
    // The sample is a percentage of the range: 10 + 50% of (30 - 10) = 20.
    EXPECT_FLOAT_EQ(y, 20.0f);

    CParamIntervalLib interval;
    y = 50;
    interval.CorrectCompilatorY(y);
    EXPECT_EQ(y, 50.0f);
    CParamNCoefLib n_coef;
    y = 50;
    n_coef.CorrectCompilatorY(y);
    // Scaled by a hundredth like the other coefficient kind, but without a base value.
    EXPECT_FLOAT_EQ(y, 0.5f);

    interval.SetEnable(false);
    // A disabled curve counts as constant with value 0.
    EXPECT_TRUE(interval.IsParamConst());
    EXPECT_EQ(interval.GetParamConst(), 0.0f);
}

TEST(CurveKindsTest, IntervalValuesFollowTheActivity) {
    CParamIntervalLib curve;
    Line(curve, 0, {{0, 80}, {100, 80}});
    Line(curve, 1, {{0, 20}, {100, 40}});
    struct Case {
        int activity;
        float low;
        float high;
    };
    for (const Case& c : std::vector<Case>{{1, 80, 80}, {2, 30, 30}, {3, 30, 80}, {0, 30, 30}}) {
        curve.SetActivity(c.activity);
        float low = 0;
        float high = 0;
        curve.GetY(50, low, high);
        EXPECT_EQ(low, c.low) << c.activity;
        EXPECT_EQ(high, c.high) << c.activity;
    }
    curve.SetActivity(3);
    float low = 0;
    float high = 0;
    curve.GetYWithoutCorrecting(50, low, high);
    EXPECT_EQ(low, 80.0f);

    curve.Select();
    curve.SetActivity(1);
    EXPECT_TRUE(curve.GetPoints()[0].selected);
    EXPECT_FALSE(curve.GetIntervalPoints()[0].selected);
}

TEST(CurveKindsTest, IntervalConstantTest) {
    struct Case {
        int activity;
        float value_y;
        float interval_y;
        bool constant;
        float value;
    };
    const std::vector<Case> cases = {
        {3, 40, 40, true, 40}, {3, 40, 50, false, 40}, {1, 40, 50, true, 40},
        {2, 40, 50, true, 50}, {2, 40, 40, true, 40},
    };
    for (const Case& c : cases) {
        CParamIntervalLib curve;
        Line(curve, 0, {{0, c.value_y}, {100, c.value_y}});
        Line(curve, 1, {{0, c.interval_y}, {100, c.interval_y}});
        curve.SetActivity(c.activity);
        EXPECT_EQ(curve.IsParamConst(), c.constant) << c.activity << " " << c.interval_y;
        EXPECT_EQ(curve.GetParamConst(), c.value);
    }
    CParamIntervalLib sloped;
    Line(sloped, 0, {{0, 40}, {100, 40}});
    Line(sloped, 1, {{0, 40}, {100, 41}});
    EXPECT_FALSE(sloped.IsParamConst());
    CParamIntervalLib empty;
    EXPECT_TRUE(empty.IsParamConst());
    EXPECT_EQ(empty.GetParamConst(), 0.0f);
}

TEST(CurveKindsTest, IntervalSelectionRunsOverTheActiveLines) {
    CParamIntervalLib curve;
    Line(curve, 0, {{0, 1}, {10, 2}});
    Line(curve, 1, {{0, 3}, {10, 4}, {20, 5}});
    float x = 0;
    float y = 0;
    EXPECT_EQ(curve.SelectPreviousPoint(x, y), 0);
    EXPECT_EQ(curve.SelectPreviousPoint(x, y), 4);
    EXPECT_EQ(y, 5.0f);
    curve.SetActivity(2);
    EXPECT_EQ(curve.GetFirstSelectedPoint(x, y), 4);
    EXPECT_EQ(curve.SelectNextPoint(x, y), 2);
    EXPECT_EQ(y, 3.0f);
    curve.Select();
    curve.DeleteSelected();
    EXPECT_EQ(curve.GetPointCount(), 1);
    EXPECT_EQ(curve.GetIntervalPointCount(), 1);
}

TEST(CurveKindsTest, NLineCurvesHaveTwoOrMoreLines) {
    CParamNLib curve;
    EXPECT_EQ(curve.GetLineCount(), 3);
    EXPECT_EQ(curve.GetColor(2), 0x415Du);
    curve.InitN(2);
    EXPECT_EQ(curve.GetLineCount(), 2);
    curve.InitN(1);
    // Fewer than two lines cannot be asked for; the count is raised to 2.
    EXPECT_EQ(curve.GetLineCount(), 2);
    curve.InitN(7);
    EXPECT_EQ(curve.GetColor(5), 0x4080E0u);
    Line(curve, 0, {{0, 1}, {10, 1}});
    Line(curve, 3, {{0, 1}});
    EXPECT_EQ(curve.GetFirstPointIndexForLine(4), 3);
    EXPECT_EQ(curve.AddPointN(7, 0, 0, -1), nullptr);

    float x = 0;
    float y = 0;
    curve.SetActivity(1 | 8);
    EXPECT_EQ(curve.SelectNextPoint(x, y), -1);  // with nothing selected nothing is chosen
    curve.GetPointN(0, 1)->selected = true;
    EXPECT_EQ(curve.SelectNextPoint(x, y), 2);
    EXPECT_EQ(curve.SelectNextPoint(x, y), 0);
    EXPECT_TRUE(curve.IsParamConst());
    curve.GetPointN(3, 0)->point.y = 2;
    EXPECT_FALSE(curve.IsParamConst());
}

TEST(CurveKindsTest, RecordsOfTheRangeKinds) {
    CParamNLib curve;
    Line(curve, 0, {{0, 10}, {100, 20}});
    Line(curve, 1, {{0, 30}});
    Line(curve, 2, {{0, 50}});
    curve.SetActivity(5);
    const std::vector<unsigned char> bytes = Write(curve);

    CParamLib plain;
    Line(plain, 0, {{0, 10}, {100, 20}});
    // After the plain record come the interval count with its points, the activity, the line
    // count, and then a count with points for the third line.
    ByteWriter tail;
    Point(tail.I32(1), 0, 30, true).I32(5).I32(3).I32(1);
    Point(tail, 0, 50, true);
    std::vector<unsigned char> expected = Write(plain);
    expected.insert(expected.end(), tail.bytes().begin(), tail.bytes().end());
    EXPECT_EQ(bytes, expected);

    CParamNLib read;
    // Starts with another line count to show that the record's own count replaces it.
    read.InitN(5);
    const auto end = Read(bytes, read);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_EQ(read.GetLineCount(), 3);
    EXPECT_EQ(read.GetActivity(), 5);
    ASSERT_EQ(read.GetPointNCount(2), 1);
    EXPECT_EQ(read.GetPointN(2, 0)->point.y, 50.0f);
    EXPECT_EQ(Write(read), bytes);

    CParamMinMax range;
    range.min = 2;
    range.max = 9;
    const std::vector<unsigned char> range_bytes = Write(range);
    const ByteWriter range_tail = ByteWriter().F32(2).F32(9);
    EXPECT_TRUE(std::equal(range_tail.bytes().begin(), range_tail.bytes().end(), range_bytes.end() - 8));
    CParamMinMax range_copy;
    range_copy = range;
    EXPECT_EQ(range_copy.max, 9.0f);
    EXPECT_EQ(Write(range_copy), range_bytes);

    // An interval record read in the oldest form holds its interval points as x, y and selection.
    ByteWriter oldest;
    OldPoint(oldest.I32(1), 0, 5).I32(2);
    OldPoint(OldPoint(oldest, 0, 1), 50, 2).I32(2);
    CParamIntervalLib old;
    EXPECT_EQ(Read(oldest.bytes(), old).position, oldest.size());
    EXPECT_EQ(old.GetIntervalPointCount(), 2);
    EXPECT_EQ(old.GetActivity(), 2);
    EXPECT_TRUE(old.GetIntervalPoints()[1].linear);
}

TEST(CurveKindsTest, CopiesIntoNLineCurvesKeepTheirLineCount) {
    CParamIntervalLib interval;
    Line(interval, 0, {{0, 10}, {100, 20}});
    Line(interval, 1, {{0, 30}});
    CParamNLib target;
    Line(target, 2, {{0, 70}});
    target = interval;
    EXPECT_EQ(target.GetLineCount(), 3);
    // The cast limits the comparison to what the two kinds share.
    EXPECT_TRUE(static_cast<CParamIntervalLib&>(target) == interval);
    EXPECT_EQ(target.GetPointNCount(2), 0);

    CParamNLib three;
    Line(three, 2, {{0, 70}});
    CParamNLib same;
    same = three;
    EXPECT_EQ(same.GetPointNCount(2), 1);
    CParamNCoefLib four;
    four.InitN(4);
    four = three;
    EXPECT_EQ(four.GetLineCount(), 4);
    EXPECT_EQ(four.GetPointNCount(2), 0);
}

TEST(CurveKindsTest, ImpossibleRecordsMarkTheStreamDamaged) {
    // An interval record is the front part of an n-line record, so adding a line count and a point
    // count for the third line is enough to forge one.
    auto n_line_with = [](int32_t line_count, int32_t line_points) {
        CParamIntervalLib interval;
        std::vector<unsigned char> bytes = Write(interval);
        ByteWriter tail;
        tail.I32(line_count).I32(line_points);
        bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
        return bytes;
    };
    const std::vector<std::vector<unsigned char>> records = {n_line_with(-1, 0), n_line_with(0x40000000, 0),
                                                             n_line_with(3, -7), n_line_with(3, 0x1000000)};
    for (const auto& bytes : records) {
        CParamNLib curve;
        EXPECT_TRUE(Read(bytes, curve).damaged);
        // A damaged count must not be taken over: 0x40000000 lines would otherwise be created from
        // a few bytes.
        EXPECT_LE(curve.GetLineCount(), 3);
    }
    CParamLib plain;
    std::vector<unsigned char> bytes = Write(plain);
    CParamIntervalLib interval;
    ByteWriter bad;
    bad.I32(-3);
    bytes.insert(bytes.end(), bad.bytes().begin(), bad.bytes().end());
    EXPECT_TRUE(Read(bytes, interval).damaged);
    EXPECT_EQ(interval.GetIntervalPointCount(), 0);
}

TEST(CurveKindsTest, EveryTruncationOfEveryKindEndsCleanly) {
    // Factories are used because a fresh curve of the same kind is needed for the source and again
    // for each cut length.
    std::vector<std::function<std::unique_ptr<CParamLib>()>> kinds = {
        [] { return std::make_unique<CParamLib>(); },         [] { return std::make_unique<CParamCoefLib>(); },
        [] { return std::make_unique<CParamIntervalLib>(); }, [] { return std::make_unique<CParamMinMax>(); },
        [] { return std::make_unique<CParamNLib>(); },        [] { return std::make_unique<CParamNCoefLib>(); },
    };
    for (const auto& make : kinds) {
        auto source = make();
        for (int line = 0; line < source->GetLineCount(); ++line) {
            Line(*source, line, {{0, 10}, {40, 90}, {100, 5}}, false);
        }
        source->CreateBeziers();
        const std::vector<unsigned char> bytes = Write(*source);
        for (size_t length = 0; length <= bytes.size(); ++length) {
            auto curve = make();
            const auto end = Read(bytes, *curve, length);
            ASSERT_LE(end.position, length);
            // Just the complete record has to survive the round trip byte for byte; shorter ones
            // need only stop within the bytes given.
            if (length == bytes.size()) {
                EXPECT_EQ(end.position, length);
                EXPECT_EQ(Write(*curve), bytes);
            }
        }
    }
}

}  // namespace
}  // namespace Quenvaro
