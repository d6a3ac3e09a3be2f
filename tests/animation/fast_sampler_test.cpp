/*
 * Builds short straight-line curves and checks the pair of values a fast sampler picks by the
 * curve's activity, then samples both lines of a min/max curve at positions that jump back.
 */
#include "animation/fast_sampler.h"

#include <gtest/gtest.h>

#include <vector>

#include "animation/curve_kinds.h"

namespace Quenvaro {
namespace {

TEST(FastSamplerTest, ParamPairsFollowTheActivity) {
    struct Case {
        int activity;
        float value_line;
        float interval_line;
        float min;
        float max;
        bool answer;
    };
    const std::vector<Case> cases = {
        {1, 30, 70, 30, 30, true},  {3, 30, 70, 30, 70, false}, {3, 70, 30, 30, 70, true},
        {2, 30, 70, 70, 70, false}, {0, 30, 70, -5, -5, true},
    };
    for (const Case& c : cases) {
        CParamIntervalLib curve;
        curve.AddPointN(0, 0, c.value_line, -1)->linear = true;
        curve.AddPointN(1, 0, c.interval_line, -1)->linear = true;
        curve.SetActivity(c.activity);
        curve.CreateBeziers();
        CFastCompilator2 sampler;
        sampler.SetOwner(&curve);
        // Neither starting value lies on a line. Activity 0 keeps min at -5 and copies it over the
        // 99 in max; activity 3 puts 30 and 70 in ascending order and answers true when the value
        // line holds the 70.
        float min = -5;
        float max = 99;
        EXPECT_EQ(sampler.GetParamPairs(50, min, max), c.answer) << c.activity;
        EXPECT_EQ(min, c.min) << c.activity;
        EXPECT_EQ(max, c.max) << c.activity;
    }
}

TEST(FastSamplerTest, PositionResetsBothCursors) {
    CParamMinMax curve;
    curve.min = 0;
    curve.max = 10;
    curve.AddPointN(0, 0, 0, -1)->linear = true;
    curve.AddPointN(0, 100, 100, -1)->linear = true;
    curve.AddPointN(1, 0, 100, -1)->linear = true;
    curve.AddPointN(1, 100, 0, -1)->linear = true;
    curve.CreateBeziers();
    CFastCompilatorMinMax sampler;
    EXPECT_EQ(sampler.emitter_factor, nullptr);
    EXPECT_EQ(sampler.factor, 1.0f);
    sampler.SetOwner(&curve);
    EXPECT_FLOAT_EQ(sampler.GetY(80), 8.0f);
    EXPECT_FLOAT_EQ(sampler.GetIntervalY(80), 2.0f);
    sampler.SetPosition(0);
    EXPECT_FLOAT_EQ(sampler.GetY(20), 2.0f);
    EXPECT_FLOAT_EQ(sampler.GetIntervalY(20), 8.0f);
}

}  // namespace
}  // namespace Quenvaro
