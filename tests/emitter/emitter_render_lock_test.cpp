// The particle-type lock of a live emitter.

#include <gtest/gtest.h>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/library_camera.h"
#include "emitter/live_emitter.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

TEST(EmitterRenderLock, LocksOnlyTheTypesOfItsTemplate) {
    EffectBuilder builder;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    for (int bad : {-1, emitter.GetCount()}) {
        EXPECT_EQ(emitter.BeginRender(bad, nullptr), CKyrelEmitter::kFailed) << bad;
        EXPECT_FALSE(emitter.IsLocked());
    }
    EXPECT_EQ(emitter.EndRender(0), CKyrelEmitter::kFailed);

    // A compound has no types of its own.
    CKyrelEmitter folder;
    EXPECT_EQ(folder.BeginRender(0, nullptr), CKyrelEmitter::kFailed);
    EXPECT_FALSE(folder.IsLocked());
}

TEST(EmitterRenderLock, FillsTheCursorAndClearsItAgain) {
    EffectBuilder builder;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    live.Run(500.0, 33.0);

    RENDER_LOCKER other;
    other.Clear();
    ASSERT_EQ(emitter.BeginRender(0, &other), CKyrelEmitter::kDone);
    EXPECT_EQ(emitter.current_locker, &other);
    // A null locker is the emitter's own; a lock over a lock refills the cursor.
    ASSERT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    RENDER_LOCKER& locker = emitter.render_locker;
    EXPECT_TRUE(emitter.IsLocked());
    EXPECT_EQ(emitter.current_locker, &locker);
    EXPECT_EQ(GetContext().active_locker, &locker);
    EXPECT_EQ(locker.type_index, 0);
    EXPECT_EQ(locker.emitter, &emitter);
    EXPECT_EQ(locker.dimension, live.Set(0));
    EXPECT_EQ(locker.particles, emitter.particle_system->GetParticles(0));
    EXPECT_EQ(locker.material_link, &locker.particles->material);
    EXPECT_EQ(locker.record_count, 0);
    EXPECT_EQ(locker.particle, nullptr);
    EXPECT_FALSE(emitter.render_position_dirty);

    // The walk hands out every live particle once, then keeps answering the end.
    int walked = 0;
    while (live.Set(0)->GetNextParticle() != nullptr) {
        ++walked;
    }
    EXPECT_EQ(walked, live.LiveCount(0));
    EXPECT_EQ(live.Set(0)->GetNextParticle(), nullptr);

    CMaterialLink* link = locker.material_link;
    ASSERT_EQ(emitter.EndRender(0), CKyrelEmitter::kDone);
    EXPECT_EQ(emitter.EndRender(0), CKyrelEmitter::kFailed);
    EXPECT_FALSE(emitter.IsLocked());
    EXPECT_EQ(locker.type_index, RENDER_LOCKER::kNone);
    EXPECT_EQ(locker.emitter, nullptr);
    EXPECT_EQ(locker.dimension, nullptr);
    EXPECT_EQ(locker.particle_index, -1);
    EXPECT_EQ(locker.first_sorted, -1);
    EXPECT_EQ(locker.first_record, -1);
    EXPECT_TRUE(locker.sorted);
    EXPECT_FALSE(locker.unsorted);
    EXPECT_EQ(locker.material_link, link);
}

TEST(EmitterRenderLock, ANewCameraIsTakenUpAtTheNextLock) {
    EffectBuilder builder;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    ASSERT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    emitter.EndRender(0);

    const KYREL_POSITION position{10.0f, 20.0f, -300.0f};
    const KYREL_POSITION direction{0.0f, 0.0f, 1.0f};
    SetCameraForAPI(&position, &direction, KYREL_CAMERA_FREE, 0);
    EXPECT_TRUE(emitter.IsCameraBehind());
    ASSERT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    EXPECT_FALSE(emitter.IsCameraBehind());
    EXPECT_EQ(emitter.GetCamera()->position.x, 10.0f);
    emitter.EndRender(0);
    // The other tests of this program see the camera of the library's start.
    SetCameraForAPI(&CAMERA_DATA_GLOBAL::kStartPosition, &CAMERA_DATA_GLOBAL::kStartDirection, KYREL_CAMERA_FOLLOW, 0);
}

TEST(EmitterRenderLock, AbsoluteScaleIsTheTemplatesTimesTheParents) {
    EffectBuilder builder;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    const float template_scale = emitter.particle_system->GetScale();
    EXPECT_EQ(emitter.GetEmitterScaleAbsolute(), template_scale);

    CKyrelEmitter parent;
    parent.scale = 4.0f;
    emitter.parent = &parent;
    EXPECT_EQ(emitter.GetEmitterScaleAbsolute(), template_scale * 4.0f);
    const RENDER_PLACEMENT placement = emitter.GetRenderPlacement();
    EXPECT_TRUE(placement.has_parent);
    EXPECT_EQ(placement.parent_scale, 4.0f);
    emitter.parent = nullptr;

    // Without a template the emitter's own scale stands.
    parent.scale = 0.25f;
    EXPECT_EQ(parent.GetEmitterScaleAbsolute(), 0.25f);
}

}  // namespace
}  // namespace Quenvaro
