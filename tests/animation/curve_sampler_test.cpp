#include "animation/curve_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "animation/curve_kinds.h"

namespace Quenvaro {
namespace {

// The value of a built line at x found the slow way: the segment of the last point at or before x, the first
// of its sample lines that reaches x, and the straight line between its two samples; flat at the last point's
// y before the first point and after the last one.
double BruteForce(std::span<const CPset> points, float x) {
    const int n = static_cast<int>(points.size());
    int segment = -1;
    for (int i = 0; i < n; ++i) {
        if (points[i].point.x > x) {
            segment = i - 1;
            break;
        }
    }
    if (segment < 0) {
        return points[n - 1].point.y;
    }
    const CPset& p = points[segment];
    for (size_t j = 0; j + 1 < p.samples.size(); ++j) {
        const double x0 = p.point.x + p.samples[j].x;
        const double x1 = p.point.x + p.samples[j + 1].x;
        if (x1 >= x) {
            const double y0 = p.point.y + p.samples[j].y;
            const double y1 = p.point.y + p.samples[j + 1].y;
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        }
    }
    ADD_FAILURE() << "no sample line reaches " << x;
    return 0;
}

// Curved and linear points, a segment that overshoots to the right and one that dips to the left.
void FillLine(CParamLib& curve, int line, float lift) {
    struct P {
        float x, y;
        bool linear;
        CPointVector in, out;
    };
    const std::vector<P> points = {
        {0, 10 + lift, false, {-5, 0}, {8, 30}},
        {20, 80 + lift, false, {-6, 10}, {6, -10}},
        {45, 30 + lift, true, {}, {}},
        {70, 90 + lift, false, {-40, -5}, {45, 5}},
        {100, 40 + lift, false, {10, 20}, {5, 0}},
    };
    for (const P& p : points) {
        CPset* added = curve.AddPointN(line, p.x, p.y, -1);
        added->linear = p.linear;
        added->handle_in = p.in;
        added->handle_out = p.out;
    }
}

// Random x over the curve and beyond, avoiding the sample x values themselves where lines of no width meet.
std::vector<float> RandomPositions(std::span<const CPset> points) {
    std::vector<float> sample_x;
    for (const CPset& p : points) {
        sample_x.push_back(p.point.x);
        for (const CPointVector& s : p.samples) {
            sample_x.push_back(p.point.x + s.x);
        }
    }
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> spread(-20.0f, 140.0f);
    std::vector<float> xs = {33000.0f, -1.0f};
    while (xs.size() < 400) {
        const float x = spread(generator);
        if (std::find(sample_x.begin(), sample_x.end(), x) == sample_x.end()) {
            xs.push_back(x);
        }
    }
    return xs;
}

template <class Sampler>
void ExpectMatchesBruteForce(CParamLib& curve, int line, float scale) {
    Sampler sampler;
    sampler.SetOwner(&curve);
    const std::span<const CPset> points = curve.GetArrayNPoint(line);
    std::vector<float> xs = RandomPositions(points);
    for (int pass = 0; pass < 2; ++pass) {
        for (float x : xs) {
            EXPECT_NEAR(sampler.GetY(x), BruteForce(points, x) * scale, 2e-4) << "x " << x << " pass " << pass;
        }
        std::sort(xs.begin(), xs.end());  // the second pass walks forward
    }
}

TEST(CurveSamplerTest, AnyOrderOfPositionsMatchesAWalkOfTheSamples) {
    CParamLib plain;
    FillLine(plain, 0, 0);
    plain.CreateBeziers();
    ExpectMatchesBruteForce<CCompilator1>(plain, 0, 0.01f);

    CParamNLib lines;
    for (int line = 0; line < 3; ++line) {
        FillLine(lines, line, 5.0f * line);
    }
    lines.CreateBeziers();
    ExpectMatchesBruteForce<CCompilator1>(lines, 0, 1);
    ExpectMatchesBruteForce<CCompilator2>(lines, 1, 1);
    ExpectMatchesBruteForce<CCompilator3>(lines, 2, 1);
}

TEST(CurveSamplerTest, LinearCurveAndItsEnds) {
    CParamLib curve;
    curve.AddPoint(0, 0, -1)->linear = true;
    curve.AddPoint(100, 50, -1)->linear = true;
    curve.CreateBeziers();
    CCompilator1 sampler;
    sampler.SetOwner(&curve);
    EXPECT_FLOAT_EQ(sampler.GetY(50), 0.25f);
    EXPECT_FLOAT_EQ(sampler.GetY(100), 0.5f);
    EXPECT_FLOAT_EQ(sampler.GetY(250), 0.5f);
    EXPECT_FLOAT_EQ(sampler.GetY(40000), 0.5f);
    EXPECT_FLOAT_EQ(sampler.GetY(10), 0.05f);

    CParamLib late;
    late.AddPoint(10, 20, -1)->linear = true;
    late.AddPoint(60, 70, -1)->linear = true;
    late.CreateBeziers();
    sampler.SetOwner(&late);
    EXPECT_FLOAT_EQ(sampler.GetY(5), 0.7f);  // before the first point: the last point's value
    EXPECT_FLOAT_EQ(sampler.GetY(35), 0.45f);
}

TEST(CurveSamplerTest, DisabledCurvesAndMissingLinesGiveTheDisabledConstant) {
    CParamLib plain;
    plain.InitPoint();
    plain.SetEnable(false);
    CCompilator1 on_plain;
    on_plain.SetOwner(&plain);
    EXPECT_EQ(on_plain.GetY(10), 100.0f);

    CParamIntervalLib interval;
    interval.InitPoint();
    interval.SetEnable(false);
    CCompilator2 on_interval;
    on_interval.SetOwner(&interval);
    EXPECT_EQ(on_interval.GetY(10), 0.0f);

    CParamLib empty;
    CCompilator1 on_empty;
    on_empty.SetOwner(&empty);
    EXPECT_EQ(on_empty.GetY(10), 100.0f);
    CCompilator2 no_interval;
    no_interval.SetOwner(&plain);
    plain.SetEnable(true);
    EXPECT_EQ(no_interval.GetY(10), 100.0f);

    CParamNLib two_lines;
    two_lines.InitN(2);
    two_lines.InitPoint();
    CCompilator3 no_third;
    no_third.SetOwner(&two_lines);
    EXPECT_EQ(no_third.GetY(10), 0.0f);

    CCompilator1 unbound;
    EXPECT_EQ(unbound.GetY(10), 0.0f);
}

TEST(CurveSamplerTest, SegmentsNobodyBuiltReadAsStraightLines) {
    CParamLib curve;
    curve.AddPoint(0, 0, -1);
    curve.AddPoint(100, 100, -1);
    CCompilator1 sampler;
    sampler.SetOwner(&curve);
    EXPECT_FLOAT_EQ(sampler.GetY(50), 0.5f);
}

TEST(CurveSamplerTest, AnEditRebuildsOnceAndThenCountsDown) {
    CParamLib curve;
    curve.InitPoint();
    curve.CreateBeziers();
    CCompilator1 sampler;
    sampler.SetOwner(&curve);
    sampler.GetY(0);
    curve.SetEnable(false);
    curve.SetEnable(true);
    EXPECT_FALSE(curve.IsCompiled());
    sampler.GetY(0);
    EXPECT_TRUE(curve.IsCompiled());
    EXPECT_EQ(curve.GetCountdown(), 5);
    for (int left = 4; left >= 0; --left) {
        sampler.GetY(0);
        EXPECT_EQ(curve.GetCountdown(), left);
    }
    // A flag cleared while the countdown runs waits for the countdown.
    curve.MarkCompiled();
    curve.ClearCompiled();
    for (int call = 0; call < 4; ++call) {
        EXPECT_FALSE(curve.NeedsRecompilation());
    }
    EXPECT_TRUE(curve.NeedsRecompilation());
}

}  // namespace
}  // namespace Quenvaro
