// The place on the colour curve of a colour that follows the life lived.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "particles/record_blend.h"

namespace Quenvaro {
namespace {

TEST(LifeColourPlace, WrapsIntoOneTurnAfterThePhase) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        double percent;
        float phase;
        float place;
    };
    // Places fall in (0, 100]: a whole number of turns above 100 lands on 100, not 0.
    const Case cases[] = {
        {40.0, 0.0f, 40.0f},    {40.0, 60.0f, 100.0f},       {70.0, 55.5f, 25.5f},   {100.0, 100.0f, 100.0f},
        {0.0, 250.25f, 50.25f}, {0.0, 300.0f, 100.0f},       {0.0, 12345.5f, 45.5f}, {0.0, -30.0f, -30.0f},
        {0.0, 1e30f, 0.0f},     {0.0, kInfinity, kInfinity},
    };
    for (const Case& c : cases) {
        const float place = LifeColourPlace(c.percent, &c.phase, 0);
        if (c.phase == 1e30f) {
            // A stored place far past any born one returns at once, inside one turn.
            EXPECT_GT(place, 0.0f);
            EXPECT_LE(place, 100.0f);
        } else {
            EXPECT_EQ(place, c.place) << c.percent << " + " << c.phase;
        }
    }
    EXPECT_EQ(LifeColourPlace(130.0, nullptr, 0), 30.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(LifeColourPlace(10.0, &nan, 0)));
}

}  // namespace
}  // namespace Quenvaro
