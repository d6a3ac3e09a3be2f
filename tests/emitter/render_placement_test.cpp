#include <gtest/gtest.h>

#include <cmath>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/library_camera.h"
#include "emitter/live_emitter.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

constexpr float kHalfSqrt2 = 0.70710678f;

// Puts the library camera back as the test found it.
class CameraKeeper {
public:
    CameraKeeper() : saved_(camera_global) {}
    ~CameraKeeper() { static_cast<CAMERA_DATA&>(camera_global) = saved_; }

private:
    CAMERA_DATA saved_;
};

EffectBuilder StillFountain() {
    EffectBuilder builder;
    builder.Template(0).interpolation = false;
    return builder;
}

TEST(RenderPlacement, TheEmittersCameraFollowsTheLibraryCameraByItsMode) {
    const CameraKeeper keeper;
    LiveEmitter live(StillFountain());
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& e = live.emitter;
    e.SetEmitterPosition(5.0f, 6.0f, 7.0f);
    const KYREL_POSITION far{1.0f, 2.0f, 3.0f};
    const KYREL_POSITION along_z{0.0f, 0.0f, 4.0f};

    // Following: 1000 units behind the emitter along the host's direction.
    SetCameraForAPI(&far, &along_z, KYREL_CAMERA_FOLLOW, KYREL_AXIS_pXpYpZ);
    EXPECT_TRUE(e.IsCameraBehind());
    e.RefreshCamera();
    EXPECT_FALSE(e.IsCameraBehind());
    EXPECT_EQ(e.camera_copy.mode, KYREL_CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(e.camera_copy.position.x, 5.0f);
    EXPECT_FLOAT_EQ(e.camera_copy.position.y, 6.0f);
    EXPECT_FLOAT_EQ(e.camera_copy.position.z, -993.0f);
    EXPECT_FLOAT_EQ(e.camera_copy.direction.z, 1.0f);
    // A move of the emitter takes the camera with it at the next refresh.
    e.SetEmitterPosition(5.0f, 6.0f, 17.0f);
    e.RefreshRenderPosition();
    EXPECT_TRUE(e.IsCameraBehind());
    e.RefreshCamera();
    EXPECT_FLOAT_EQ(e.camera_copy.position.z, -983.0f);

    // Looking at the emitter from where the host put the camera.
    SetCameraForAPI(&far, &along_z, KYREL_CAMERA_TARGET, KYREL_AXIS_pXpYpZ);
    e.RefreshCamera();
    EXPECT_FLOAT_EQ(e.camera_copy.position.x, 1.0f);
    const float length = std::sqrt(4.0f * 4.0f + 4.0f * 4.0f + 14.0f * 14.0f);
    EXPECT_NEAR(e.camera_copy.direction.x, 4.0f / length, 1e-6f);
    EXPECT_NEAR(e.camera_copy.direction.z, 14.0f / length, 1e-6f);

    // A camera exactly at the emitter looks along +z instead of along nothing.
    const KYREL_POSITION at_emitter{5.0f, 6.0f, 17.0f};
    SetCameraForAPI(&at_emitter, &along_z, KYREL_CAMERA_TARGET, KYREL_AXIS_pXpYpZ);
    e.RefreshCamera();
    EXPECT_FLOAT_EQ(e.camera_copy.direction.z, 1.0f);
    EXPECT_TRUE(std::isfinite(e.camera_copy.right.x) && std::isfinite(e.camera_copy.up.y));

    // A free camera is the library camera itself.
    SetCameraForAPI(&far, &along_z, KYREL_CAMERA_FREE, KYREL_AXIS_pXpYpZ);
    e.RefreshCamera();
    EXPECT_EQ(e.camera_copy.mode, KYREL_CAMERA_FREE);
    EXPECT_FLOAT_EQ(e.camera_copy.position.z, 3.0f);
    EXPECT_EQ(e.camera_copy.stamp, camera_global.stamp);
}

TEST(RenderPlacement, AnEmitterThatMagnetsFollowIsPlacedAtOnce) {
    LiveEmitter live(StillFountain());
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& e = live.emitter;
    live.Run(50.0, 16.0);
    ASSERT_NE(e.render_positions[0], nullptr);

    e.SetEmitterPosition(40.0f, 0.0f, 0.0f);
    EXPECT_TRUE(e.render_position_dirty);
    EXPECT_EQ(e.render_positions[0]->origin_x, 0.0f);

    e.magnet_link_count = 1;
    e.SetEmitterPosition(50.0f, 0.0f, 0.0f);
    EXPECT_FALSE(e.render_position_dirty);
    EXPECT_EQ(e.render_positions[0]->origin_x, 50.0f);
    EXPECT_TRUE(e.orientation_dirty);
}

TEST(RenderPlacement, TypesOfOneLevelShareAMixerInMixedSorting) {
    EffectBuilder builder = StillFountain();
    testing::TemplateRecord& fountain = builder.Template(0);
    fountain.AddParticleType("second");
    testing::ParticleTypeRecord& child = fountain.AddParticleType("child");
    child.Parent(fountain.ParticleType(0));
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& e = live.emitter;
    // The template keeps its types in tree order: the spray, its child, then the second root.
    ASSERT_EQ(e.GetDimensionSystem()->GetCount(), 3);
    EXPECT_EQ(e.GetMixLevelCount(), 2);
    EXPECT_EQ(e.GetMixLevelCount(0), 2);
    EXPECT_EQ(e.GetMixLevelCount(1), 1);
    EXPECT_EQ(e.GetMixLevelDimension(0, 1), live.Set(2));
    EXPECT_EQ(e.GetMixLevelDimension(1, 0), live.Set(1));
    EXPECT_EQ(e.GetMixLevelDimension(1, 1), nullptr);

    e.SetSortingMode(1);
    ASSERT_NE(live.Set(0)->mixer, nullptr);
    EXPECT_EQ(live.Set(0)->mixer, live.Set(2)->mixer);
    EXPECT_EQ(live.Set(0)->mixer->period, 2u);
    EXPECT_EQ(live.Set(1)->mixer, nullptr);
    // The update numbers newborns with it and still runs.
    EXPECT_TRUE(live.Run(200.0, 16.0));

    e.SetSortingMode(0);
    EXPECT_EQ(live.Set(0)->mixer, nullptr);
    EXPECT_EQ(live.Set(2)->mixer, nullptr);
}

TEST(RenderPlacement, DefaultSortingFitsTheEmitter) {
    struct Case {
        int stored;
        bool is_3d;
        bool two_types;
        int expected;
    };
    const Case cases[] = {
        {3, true, false, 3}, {3, false, false, 0}, {1, true, true, 0},
        {1, false, true, 1}, {2, false, false, 0}, {4, false, false, 4},
    };
    for (const Case& c : cases) {
        EffectBuilder builder = StillFountain();
        builder.Template(0).common.sorting_mode = c.stored;
        if (c.two_types) {
            builder.Template(0).AddParticleType("second");
        }
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.emitter.is_3d = c.is_3d;
        EXPECT_EQ(live.emitter.GetSortingDefault(nullptr), c.expected) << c.stored << " " << c.is_3d;
    }
}

// How each particle set's quads face: by the template's dimensions and the type's orientation setting.
TEST(RenderPlacement, OrientationFollowsTheTemplateAndTheSetting) {
    const CameraKeeper keeper;
    struct Case {
        bool drawn_in_3d;
        bool shape_3d;
        int setting;
        int orientation;
        int scene;
    };
    const Case cases[] = {
        {false, false, 2, 10, -1},                          // a plain 2-D emitter draws on the screen
        {true, true, 2, 2, -1},                             // 3-D: the setting itself
        {true, true, 4, 4, -1},    {true, false, 0, 0, 1},  // 2-D shapes in a 3-D scene: the scene table
        {true, false, 2, 2, 0},    {true, false, 4, 4, 2}, {true, false, 9, 9, 3},
    };
    for (const Case& c : cases) {
        EffectBuilder builder = StillFountain();
        builder.Template(0).CurrentShape().is_3d = c.shape_3d;
        LiveEmitter live(builder);
        ASSERT_TRUE(live.Loaded());
        live.emitter.particle_system->drawn_in_3d = c.drawn_in_3d;
        live.emitter.particle_system->GetParticles(0)->orientation = c.setting;
        live.emitter.RefreshRenderOrientation();
        const DIMENSION_RENDER_TEMP& scratch = live.Set()->render_temp;
        EXPECT_EQ(scratch.orientation_index, c.orientation) << c.setting << " " << c.shape_3d;
        EXPECT_EQ(scratch.scene_index, c.scene) << c.setting << " " << c.shape_3d;
        EXPECT_FALSE(live.emitter.orientation_dirty);
        if (c.drawn_in_3d && !c.shape_3d && c.setting == 0) {
            EXPECT_FLOAT_EQ(scratch.orientation.y, kHalfSqrt2);
            EXPECT_FLOAT_EQ(scratch.orientation.w, kHalfSqrt2);
            EXPECT_EQ(scratch.direction.x, 1.0f);
        }
        if (c.drawn_in_3d && !c.shape_3d && c.setting == 4) {
            // A basis facing along the view, with the emitter's position in its last row.
            const KYREL_MATRIX& m = scratch.rotation;
            const CPointVector3 forward(m.m[8], m.m[9], m.m[10]);
            EXPECT_NEAR(forward.z, live.emitter.camera_copy.direction.z, 1e-6f);
            EXPECT_NEAR(Dot(CPointVector3(m.m[0], m.m[1], m.m[2]), forward), 0.0f, 1e-6f);
            EXPECT_NEAR(Length(CPointVector3(m.m[4], m.m[5], m.m[6])), 1.0f, 1e-6f);
            EXPECT_EQ(m.m[12], live.emitter.x);
            EXPECT_EQ(m.m[15], 1.0f);
        }
    }
}

// A type that turns with its emitter faces along its setting's axis turned by the emitter's direction: the
// x axis turned a quarter about y is -z, and the set's basis is built round it.
TEST(RenderPlacement, ATypeThatTurnsWithItsEmitterFacesAlongTheTurnedAxis) {
    EffectBuilder builder = StillFountain();
    builder.Template(0).CurrentShape().is_3d = true;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CParticlesLib* type = live.emitter.particle_system->GetParticles(0);
    live.emitter.particle_system->drawn_in_3d = true;
    type->orientation = 0;
    type->turns_with_emitter = true;
    type->flags.oriented_by_direction = false;
    live.emitter.direction = {0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2};
    live.emitter.RefreshRenderOrientation();
    const DIMENSION_RENDER_TEMP& scratch = live.Set()->render_temp;
    EXPECT_EQ(scratch.orientation_index, 3);
    const KYREL_MATRIX& m = scratch.rotation;
    const float expected[3][3] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_NEAR(m.m[4 * row + column], expected[row][column], 1e-6f) << row << " " << column;
        }
    }
    // Aligned with its motion, the same type takes the direction builder of that axis.
    type->flags.oriented_by_direction = true;
    live.emitter.RefreshRenderOrientation();
    EXPECT_EQ(live.Set()->render_temp.orientation_index, 14);
    EXPECT_NEAR(live.Set()->render_temp.orientation_axis.z, -1.0f, 1e-6f);
}

}  // namespace
}  // namespace Quenvaro
