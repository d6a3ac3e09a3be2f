// The obstacles and winds an emitter drives: one record per object, counted by its uses.

#include <gtest/gtest.h>

#include "animation/timeline.h"
#include "emitter/kyrel_emitter.h"
#include "live_emitter.h"
#include "physics/wind.h"

namespace Quenvaro {
namespace {

TEST(EmitterPhysics, AnObjectStaysDrivenUntilItsLastUseGoes) {
    CKyrelEmitter emitter;
    const KYREL_POSITION along_x{1.0f, 0.0f, 0.0f};
    CKyrelWind first(&along_x, 1.0f);
    CKyrelWind second(&along_x, 2.0f);
    EXPECT_FALSE(emitter.DeletePhysicControl(&first)) << "not driven yet";

    emitter.AddPhysicControl(&first);
    emitter.AddPhysicControl(&second);
    emitter.AddPhysicControl(&first);
    ASSERT_EQ(emitter.physics_controls.size(), 2u);
    EXPECT_EQ(emitter.physics_controls[0].object, &first);
    EXPECT_EQ(emitter.GetPhysicControlReferences(&first), 2);
    EXPECT_EQ(emitter.GetPhysicControlReferences(&second), 1);

    EXPECT_FALSE(emitter.DeletePhysicControl(&first)) << "one use is left";
    EXPECT_EQ(emitter.GetPhysicControlReferences(&first), 1);
    EXPECT_TRUE(emitter.DeletePhysicControl(&first));
    EXPECT_EQ(emitter.GetPhysicControlReferences(&first), 0);
    ASSERT_EQ(emitter.physics_controls.size(), 1u);
    EXPECT_EQ(emitter.physics_controls[0].object, &second) << "the others keep their order";
    EXPECT_FALSE(emitter.DeletePhysicControl(&first));

    emitter.ClearPhysicControl();
    EXPECT_TRUE(emitter.physics_controls.empty());
    // An emitter nobody follows lets go of no magnet.
    emitter.DetachMagnetLink(emitter.handle);
}

/// An animated object that counts how often its animation moved it.
class AnimatedObject final : public CPhysicBase {
public:
    explicit AnimatedObject(double length_seconds) {
        CreateTimelineData();
        GetTimelineData()->timeline = std::make_unique<CTimeline>();
        Timeline().settings.length = length_seconds;
    }
    void UpdatePhysicData() override { ++moves; }
    CTimeline& Timeline() { return *GetTimelineData()->timeline; }
    int moves = 0;
};

TEST(EmitterPhysics, EachUpdateDrivesTheObjectsByTheEmittersTimeBeforeItsStep) {
    testing::LiveEmitter live{testing::EffectBuilder()};
    ASSERT_TRUE(live.Loaded());
    // Without interpolation the emitter's time is its clock, which its step then moves on.
    live.emitter.SetInterpolationMode(false);
    AnimatedObject driven(1000.0);
    AnimatedObject left(1000.0);
    live.emitter.AddPhysicControl(&driven);
    live.emitter.AddPhysicControl(&left);
    ASSERT_TRUE(live.emitter.DeletePhysicControl(&left));

    // The first update starts the run and only takes the emitter's time as the object's starting point.
    live.Run(20.0, 20.0);
    EXPECT_EQ(driven.Timeline().current_time, 0.0);
    double before_last = 0.0;
    for (int frame = 0; frame < 5; ++frame) {
        before_last = live.emitter.GetPositionUni();
        live.Run(20.0, 20.0);
    }
    ASSERT_GT(before_last, 0.0);
    // The object follows the time the emitter had when its update began, in seconds.
    EXPECT_NEAR(driven.Timeline().current_time, before_last / 1000.0, 1e-9);
    EXPECT_GT(driven.moves, 0);
    EXPECT_EQ(left.Timeline().current_time, 0.0) << "an object the emitter let go of stays where it was";
    EXPECT_EQ(left.moves, 0);
}

}  // namespace
}  // namespace Quenvaro
