#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "animation/curve_kinds.h"
#include "animation/life_table.h"

namespace Quenvaro {
namespace {

// The shared rebuild state a curve can be in when a table is compiled; a rebuild moves the sampler's
// cursor, so the table must meet it at the same sample as point-by-point sampling does.
enum class Before { kEdited, kFlagCleared, kCompiled };

void Prepare(CParamLib& curve, Before before) {
    switch (before) {
        case Before::kEdited:
            curve.MarkEdited();
            break;
        case Before::kFlagCleared:
            curve.MarkCompiled();
            curve.ClearCompiled();
            break;
        case Before::kCompiled:
            curve.MarkCompiled();
            break;
    }
}

CPset* Curved(CParamLib& curve, int line, float x, float y, CPointVector in, CPointVector out) {
    CPset* point = curve.AddPointN(line, x, y, -1);
    point->linear = false;
    point->handle_in = in;
    point->handle_out = out;
    return point;
}

void Straight(CParamLib& curve, int line, float x, float y) {
    curve.AddPointN(line, x, y, -1)->linear = true;
}

// Lines that exercise every way the sampler walks: smooth Bezier segments, a handle that makes x run
// backwards inside a segment, a vertical step, a line that starts after 0 or ends past 100, one point,
// and a line that is empty.
void Smooth(CParamLib& curve, int line) {
    Curved(curve, line, 0, 20, {-10, 0}, {10, 0});
    Curved(curve, line, 30, 80, {-10, 5}, {12, -5});
    Curved(curve, line, 60, 10, {-8, 0}, {8, 0});
    Curved(curve, line, 100, 50, {-10, 0}, {10, 0});
}

void Backwards(CParamLib& curve, int line) {
    Curved(curve, line, 0, 0, {-10, 0}, {70, 40});
    Curved(curve, line, 40, 100, {-70, -40}, {60, 0});
    Curved(curve, line, 70, 30, {-10, 0}, {10, 0});
}

void Step(CParamLib& curve, int line) {
    Straight(curve, line, 0, 10);
    Straight(curve, line, 40, 10);
    Straight(curve, line, 40, 90);
    Straight(curve, line, 100, 90);
}

void LateAndLong(CParamLib& curve, int line) {
    Straight(curve, line, 20, 30);
    Curved(curve, line, 50, 70, {-5, 0}, {5, 0});
    Straight(curve, line, 150, 0);
}

void Single(CParamLib& curve, int line) {
    Straight(curve, line, 35, 60);
}

struct LineShape {
    const char* name;
    std::function<void(CParamLib&, int)> build;
};

const std::vector<LineShape>& Shapes() {
    static const std::vector<LineShape> shapes = {
        {"smooth", Smooth}, {"backwards", Backwards},          {"step", Step}, {"late and long", LateAndLong},
        {"single", Single}, {"empty", [](CParamLib&, int) {}},
    };
    return shapes;
}

// The table's samples against one `GetY` per sample from a fresh sampler of the same line, started from the
// same rebuild state; equal bit for bit.
template <class Table, class Sampler>
void ExpectTableMatchesSampling(CParamLib& curve, int n, Before before, const std::string& what) {
    curve.CreateBeziers();
    LifeTableSource source{n};
    Table table;
    table.SetOwner(&curve);
    table.SetParticles(&source);
    Prepare(curve, before);
    table.Compilation();
    if (table.IsConstant()) {
        // A one-line curve of one point is flat; only those may come out constant.
        ASSERT_LE(curve.GetPointCount(), 1) << what;
        return;
    }

    Sampler sampler;
    sampler.SetOwner(&curve);
    Prepare(curve, before);
    const float step = 100.0f / (static_cast<float>(n) - 1.0f);
    const std::span<const float> samples = table.GetSamples();
    ASSERT_EQ(samples.size(), static_cast<size_t>(n) + 1) << what;
    for (int k = 0; k < n; ++k) {
        const float expected = sampler.GetY(static_cast<float>(k) * step);
        ASSERT_EQ(std::bit_cast<uint32_t>(samples[k]), std::bit_cast<uint32_t>(expected))
            << what << " sample " << k << ": " << samples[k] << " against " << expected;
    }
    EXPECT_EQ(samples[n], samples[n - 1]) << what;
}

// Every curve kind has its own correction of a sampled y and its own value for a line without points.
TEST(LifeTableFillTest, EqualsSamplingPointByPointForEveryKindAndLine) {
    const Before befores[] = {Before::kEdited, Before::kFlagCleared, Before::kCompiled};
    const int counts[] = {2, 7, 500, 1000};
    for (const LineShape& shape : Shapes()) {
        for (const Before before : befores) {
            for (const int n : counts) {
                const std::string what = std::string(shape.name) + " n " + std::to_string(n) + " state " +
                                         std::to_string(static_cast<int>(before));
                {
                    CParamLib plain;
                    plain.ClearPoint();
                    shape.build(plain, 0);
                    Straight(plain, 0, 100, 5);  // a second point, so that a single-point line is not flat
                    ExpectTableMatchesSampling<CCompilatorArray, CCompilator1>(plain, n, before, "plain " + what);
                }
                {
                    CParamCoefLib coefficient;
                    coefficient.ClearPoint();
                    shape.build(coefficient, 0);
                    Straight(coefficient, 0, 100, 1700);
                    ExpectTableMatchesSampling<CCompilatorArray, CCompilator1>(coefficient, n, before,
                                                                               "coefficient " + what);
                }
                {
                    // The interval line of a range mapped onto min..max; the value line is what keeps it
                    // from being constant when the interval line is empty.
                    CParamMinMax range;
                    range.ClearPoint();
                    range.min = -3.0f;
                    range.max = 7.5f;
                    Step(range, 0);
                    shape.build(range, 1);
                    ExpectTableMatchesSampling<CCompilatorArray2, CCompilator2>(range, n, before, "range " + what);
                }
                {
                    CParamNCoefLib lines;
                    lines.InitN(3);
                    lines.ClearPoint();
                    Smooth(lines, 0);
                    Step(lines, 1);
                    shape.build(lines, 2);
                    lines.SetActivity(7);
                    ExpectTableMatchesSampling<CCompilatorArray3, CCompilator3>(lines, n, before, "N-line " + what);
                }
            }
        }
    }
}

}  // namespace
}  // namespace Quenvaro
