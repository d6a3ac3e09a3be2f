// The obstacles and winds an emitter drives: one record per object, counted by its uses.

#include <gtest/gtest.h>

#include "emitter/kyrel_emitter.h"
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

}  // namespace
}  // namespace Quenvaro
