// The emitter's box: when the update has it measured, and what it keeps between measurements.

#include <gtest/gtest.h>

#include <vector>

#include "emitter/kyrel_emitter.h"
#include "emitter/live_emitter.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

// Stands in for render preparation: counts the measurements and answers a box that names the count.
struct CountingMeasure {
    static inline int calls = 0;
    static inline bool draws = true;
    static bool Measure(CKyrelEmitter&, KYREL_BBOX& box) {
        ++calls;
        if (!draws) {
            return false;
        }
        const float n = static_cast<float>(calls);
        box = KYREL_BBOX{{-n, -2.0f * n, -3.0f * n}, {n, 2.0f * n, 3.0f * n}};
        return true;
    }
};

class EmitterBoundingBox : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CKyrelEmitter::bounding_box_hooks;
        CKyrelEmitter::bounding_box_hooks.measure = &CountingMeasure::Measure;
        CountingMeasure::calls = 0;
        CountingMeasure::draws = true;
        // One update, one step: the period counts the steps of the host's frames.
        builder_.Template(0).interpolation = false;
    }
    void TearDown() override { CKyrelEmitter::bounding_box_hooks = saved_; }

    EffectBuilder builder_;

private:
    CKyrelEmitter::BoundingBoxHooks saved_;
};

TEST_F(EmitterBoundingBox, ThePeriodCountsUpdateStepsFromTheNextOne) {
    // Steps after SetBBoxPeriod(p) at which the box is measured: the first, then every p-th.
    struct Case {
        int period;
        std::vector<int> measured_after_step;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {-4, {0, 0, 0, 0, 0, 0, 0}},
        {1, {1, 2, 3, 4, 5, 6, 7}},
        {3, {1, 1, 1, 2, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        LiveEmitter live(builder_);
        ASSERT_TRUE(live.Loaded());
        CountingMeasure::calls = 0;
        live.emitter.SetBBoxPeriod(c.period);
        EXPECT_EQ(live.emitter.GetBBoxPeriod(), c.period > 0 ? c.period : 0);
        for (size_t step = 0; step < c.measured_after_step.size(); ++step) {
            live.emitter.UpdateInterpolation(33.0);
            EXPECT_EQ(CountingMeasure::calls, c.measured_after_step[step]) << "after step " << step + 1;
        }
        KYREL_BBOX box{};
        EXPECT_EQ(live.emitter.GetBBox(&box), c.period > 0);
        // The box is the one measured last.
        const float n = static_cast<float>(CountingMeasure::calls);
        EXPECT_EQ(box.minimum.y, -2.0f * n);
        EXPECT_EQ(box.maximum.z, 3.0f * n);
    }
}

TEST_F(EmitterBoundingBox, ThePeriodFunctionFollowsTheSameRule) {
    LiveEmitter live(builder_);
    ASSERT_TRUE(live.Loaded());
    live.emitter.SetBBoxPeriod(2);
    std::vector<bool> measured;
    for (int i = 0; i < 5; ++i) {
        measured.push_back(live.emitter.BBoxPeriod());
    }
    EXPECT_EQ(measured, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(CountingMeasure::calls, 3);
}

TEST_F(EmitterBoundingBox, StoppingThePeriodOrDrawingNothingZeroesTheBox) {
    LiveEmitter live(builder_);
    ASSERT_TRUE(live.Loaded());
    KYREL_BBOX box{};
    EXPECT_FALSE(live.emitter.GetBBox(&box));

    live.emitter.CalculateBBox();
    ASSERT_TRUE(live.emitter.GetBBox(&box));
    EXPECT_EQ(box.maximum.x, 1.0f);

    live.emitter.SetBBoxPeriod(0);
    box.maximum.x = 99.0f;
    EXPECT_FALSE(live.emitter.GetBBox(&box));
    EXPECT_EQ(box.minimum.x, 0.0f);
    EXPECT_EQ(box.maximum.x, 0.0f);

    live.emitter.CalculateBBox();
    ASSERT_TRUE(live.emitter.GetBBox(&box));
    CountingMeasure::draws = false;
    live.emitter.CalculateBBox();
    EXPECT_FALSE(live.emitter.GetBBox(&box));
    EXPECT_EQ(box.maximum.z, 0.0f);
    EXPECT_EQ(box.minimum.y, 0.0f);

    // Without render preparation nothing can be measured.
    CKyrelEmitter::bounding_box_hooks.measure = nullptr;
    live.emitter.CalculateBBox();
    EXPECT_FALSE(live.emitter.GetBBox(&box));
}

}  // namespace
}  // namespace Quenvaro
