#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/param_curve.h"
#include "effect/emitter_template.h"
#include "effect/level_templates.h"
#include "effect/particle_type.h"
#include "emitter/emitter_levels.h"
#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "foundation/random.h"
#include "items/level_of_detail.h"
#include "live_emitter.h"
#include "particles/compiled_params.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;
using testing::LodLevelRecord;
using testing::LodVariantRecord;
using testing::TemplateRecord;

constexpr uint32_t kFarId = 7001;
constexpr float kThreshold = 500.0f;
constexpr float kNear = 100.0f;
constexpr float kFar = 1000.0f;
// A step whose thousandth is exact, so that the fade's seconds add up exactly.
constexpr double kStep = 62.5;

/// The camera of the root's copy at `distance` from the root, which sits at the origin; the copy is taken as
/// up to date, so that no refresh moves it.
void PlaceCamera(CKyrelEmitter& root, float distance) {
    root.camera_copy.position = KP_VECTOR3(root.x, root.y, root.z - distance);
    root.camera_generation = camera_global.stamp;
}

bool Step(CKyrelEmitter& root, float distance, int count = 1) {
    bool alive = true;
    for (int i = 0; i < count; ++i) {
        PlaceCamera(root, distance);
        alive = root.UpdateInterpolation(kStep);
    }
    return alive;
}

int LiveParticles(CKyrelEmitter& emitter) {
    CDimensionSystem* sets = emitter.GetDimensionSystem();
    int count = 0;
    for (int i = 0; sets != nullptr && i < sets->GetCount(); ++i) {
        count += sets->GetDimension(i)->alive.count;
    }
    return count;
}

/// The fountain, with the entry "far" attached, shown from `threshold` on with a fade of `fade` seconds.
EffectBuilder WithFarChild(float fade, float far_interval_2 = 100.0f, float threshold = kThreshold) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    fountain.Attach("far", kFarId).interval_2 = far_interval_2;
    LodVariantRecord variant;
    variant.refers_to_child = true;
    variant.template_id = kFarId;
    variant.fade_time = fade;
    LodLevelRecord level;
    level.distance = threshold;
    level.variants.push_back(variant);
    fountain.common.lods.levels.push_back(level);
    return builder;
}

/// Puts the library camera back as it is at start when it goes.
struct LibraryCameraScope {
    ~LibraryCameraScope() {
        SetCameraForAPI(&CAMERA_DATA_GLOBAL::kStartPosition, &CAMERA_DATA_GLOBAL::kStartDirection, KYREL_CAMERA_FOLLOW,
                        KYREL_AXIS_pXpYpZ);
    }
};

TEST(EmitterLevels, AChildVariantFadesInOverItsFadeTimeAndTheOldChildGoes) {
    LiveEmitter live(WithFarChild(0.5f));
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    ASSERT_EQ(root.children.size(), 2u);
    ASSERT_NE(root.lod_state, nullptr);
    CKyrelEmitter& base = *root.children[0];
    CKyrelEmitter& far = *root.children[1];

    Step(root, kNear, 8);
    EXPECT_TRUE(base.active);
    EXPECT_FALSE(far.active);
    EXPECT_GT(LiveParticles(base), 0);

    // The switch: the old child shows whole, the new one not yet.
    Step(root, kFar);
    EXPECT_TRUE(base.active);
    EXPECT_TRUE(far.active);
    EXPECT_FLOAT_EQ(base.level_weight, 1.0f);
    EXPECT_FLOAT_EQ(far.level_weight, 0.0f);
    // 250 ms into a fade of 0.5 s each shows half.
    Step(root, kFar, 4);
    EXPECT_NEAR(base.level_weight, 0.5f, 1e-6f);
    EXPECT_NEAR(far.level_weight, 0.5f, 1e-6f);
    EXPECT_GT(LiveParticles(base), 0);
    // At its end the old child is gone with its particles.
    Step(root, kFar, 4);
    EXPECT_FALSE(base.active);
    EXPECT_EQ(LiveParticles(base), 0);
    EXPECT_TRUE(far.active);
    EXPECT_FLOAT_EQ(far.level_weight, 1.0f);
    EXPECT_EQ(root.lod_state->current_level, 1);
    EXPECT_EQ(root.lod_state->next_level, LOD_DATA::kNone);

    // Back to level 0, whose own fade is 0: the way back takes the far child's fade time.
    Step(root, kNear);
    EXPECT_TRUE(base.active);
    EXPECT_FLOAT_EQ(base.level_weight, 0.0f);
    EXPECT_FLOAT_EQ(far.level_weight, 1.0f);
    Step(root, kNear, 4);
    EXPECT_NEAR(base.level_weight, 0.5f, 1e-6f);
    EXPECT_NEAR(far.level_weight, 0.5f, 1e-6f);
    Step(root, kNear, 4);
    EXPECT_FALSE(far.active);
    EXPECT_EQ(LiveParticles(far), 0);
    EXPECT_FLOAT_EQ(base.level_weight, 1.0f);
    EXPECT_EQ(root.lod_state->current_level, 0);
}

TEST(EmitterLevels, ASwitchWithoutFadeLeavesOneVariantAndTheCompoundStillRestarts) {
    // The far child leaves its interval early and starts again: its compound ends its run and starts anew,
    // although the child it no longer shows never restarts.
    LiveEmitter live(WithFarChild(0.0f, 20.0f));
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    CKyrelEmitter& base = *root.children[0];
    CKyrelEmitter& far = *root.children[1];
    Step(root, kNear, 8);
    ASSERT_GT(LiveParticles(base), 0);

    Step(root, kFar);
    EXPECT_FALSE(base.active);
    EXPECT_EQ(LiveParticles(base), 0);
    EXPECT_TRUE(far.active);
    EXPECT_FLOAT_EQ(far.level_weight, 1.0f);

    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        ended = !Step(root, kFar);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(root.IsRestart());
    EXPECT_TRUE(Step(root, kFar));
    EXPECT_TRUE(far.active);
    EXPECT_FALSE(base.active);
    // The new run births again.
    Step(root, kFar, 4);
    EXPECT_GT(LiveParticles(far), 0);
}

TEST(EmitterLevels, ADuplicateHasItsOwnLevelsAndOutlivesItsSource) {
    auto live = std::make_unique<LiveEmitter>(WithFarChild(0.5f));
    ASSERT_TRUE(live->Loaded());
    CKyrelEmitter duplicate;
    duplicate.Duplicate(&live->emitter);
    ASSERT_NE(duplicate.lod_state, nullptr);
    EXPECT_NE(duplicate.lod_state, live->emitter.lod_state);
    EXPECT_NE(duplicate.lod_state->levels, live->emitter.lod_state->levels);
    ASSERT_EQ(duplicate.lod_state->levels->GetLevelCount(), 2);
    EXPECT_EQ(duplicate.lod_state->levels->GetVariant(1, 0)->first_child, 1);

    // The source switching changes nothing of the duplicate's.
    Step(live->emitter, kFar, 12);
    EXPECT_EQ(duplicate.lod_state->current_level, LOD_DATA::kNone);
    live.reset();

    Step(duplicate, kNear, 4);
    EXPECT_TRUE(duplicate.children[0]->active);
    EXPECT_FALSE(duplicate.children[1]->active);
    Step(duplicate, kFar, 12);
    EXPECT_FALSE(duplicate.children[0]->active);
    EXPECT_TRUE(duplicate.children[1]->active);
}

TEST(EmitterLevels, TwoChildVariantsOfOneChildHandOverWithoutABlend) {
    // Both levels show the far child: the fade between them has no compiled sets to blend, and the child shows
    // whole throughout.
    EffectBuilder builder = WithFarChild(0.5f);
    LodVariantRecord again;
    again.refers_to_child = true;
    again.template_id = kFarId;
    again.fade_time = 0.5f;
    LodLevelRecord farther;
    farther.distance = 2.0f * kFar;
    farther.variants.push_back(again);
    builder.Template(0).common.lods.levels.push_back(farther);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    ASSERT_EQ(root.lod_state->levels->GetLevelCount(), 3);
    CKyrelEmitter& far = *root.children[1];

    Step(root, kFar, 12);
    ASSERT_EQ(root.lod_state->current_level, 1);
    EXPECT_GT(LiveParticles(far), 0);
    // The switch, then half of the fade.
    Step(root, 3.0f * kFar, 5);
    EXPECT_EQ(root.lod_state->next_level, 2);
    EXPECT_NEAR(root.lod_state->remaining, 0.25, 1e-9);
    EXPECT_EQ(far.current_compiled, far.own_compiled.get());
    EXPECT_TRUE(far.active);
    EXPECT_FLOAT_EQ(far.level_weight, 1.0f);
    Step(root, 3.0f * kFar, 4);
    EXPECT_EQ(root.lod_state->current_level, 2);
    EXPECT_EQ(root.lod_state->next_level, LOD_DATA::kNone);
    EXPECT_TRUE(far.active);
    EXPECT_FALSE(root.children[0]->active);
    EXPECT_GT(LiveParticles(far), 0);
}

/// A folder of two fountains, without levels of its own.
struct TwoFountains {
    TwoFountains() : live(Builder(), "A") {}
    static EffectBuilder Builder() {
        EffectBuilder builder;
        testing::FolderRecord& folder = builder.AddFolder("A");
        folder.AddTemplate("a", builder.NextId());
        folder.AddTemplate("b", builder.NextId());
        return builder;
    }
    CParticleSystemLib& Template(int child) {
        return *live.emitter.children[static_cast<size_t>(child)]->particle_system;
    }
    LiveEmitter live;
};

/// A level at `kThreshold` with one parameter variant of `system`, whose size curve of type 0 is a factor.
void AddParameterLevel(CParticleSystemLib& system, float factor, float fade) {
    CLOD* level = system.levels.Add();
    level->distance = kThreshold;
    LOD_VARIANT* variant = level->Add();
    variant->fade_time = fade;
    CreateLevelTemplate(*variant, system);
    CParamLib* size =
        static_cast<CParticleSystemLib*>(variant->own_template)->GetParticles(0)->GetParam(CParticlesLib::kSize);
    size->SetEnable(true);
    size->EditorSettings().late_flag = true;
    size->EditorSettings().late_float = factor;
    system.levels.Sort(true);
}

std::vector<float> PointYs(CParamLib& curve) {
    std::vector<float> ys;
    for (int line = 0; line < curve.GetLineCount(); ++line) {
        for (const CPset& point : curve.GetArrayNPoint(line)) {
            ys.push_back(point.point.y);
        }
    }
    return ys;
}

TEST(EmitterLevels, AParameterVariantScalesByItsFactorAndLeavesWhatItLacksAlone) {
    for (const float factor : {1.0f, 2.0f}) {
        SCOPED_TRACE(factor);
        TwoFountains effect;
        CKyrelEmitter& root = effect.live.emitter;
        ASSERT_EQ(root.children.size(), 2u);
        CParticleSystemLib& a = effect.Template(0);
        CParticleSystemLib& b = effect.Template(1);
        const std::vector<float> a_size = PointYs(*a.GetParticles(0)->GetParam(CParticlesLib::kSize));
        const std::vector<float> b_size = PointYs(*b.GetParticles(0)->GetParam(CParticlesLib::kSize));
        ASSERT_FALSE(a_size.empty());
        AddParameterLevel(a, factor, 0.5f);
        root.SetDataLOD(&a.levels);
        // As a load leaves it: the table is cleared, and the state keeps what it needs.
        a.levels.Clear();
        ASSERT_NE(root.lod_state, nullptr);
        const LOD_VARIANT_API* variant = root.lod_state->levels->GetVariant(1, 0);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(variant->child_count, 2);
        ASSERT_EQ(variant->GetSetCount(), 2);

        std::vector<float> scaled = a_size;
        for (float& y : scaled) {
            y *= factor;
        }
        EXPECT_EQ(PointYs(*variant->GetTemplate(0)->GetParticles(0)->GetParam(CParticlesLib::kSize)), scaled);
        // The second fountain's own table has no such level: its curves stay as they are, switched on.
        CParamLib* b_copy = variant->GetTemplate(1)->GetParticles(0)->GetParam(CParticlesLib::kSize);
        EXPECT_EQ(PointYs(*b_copy), b_size);
        EXPECT_TRUE(b_copy->IsEnabled());
        // Curves the variant switched off are off in the first fountain's copy.
        EXPECT_FALSE(variant->GetTemplate(0)->GetParticles(0)->GetParam(CParticlesLib::kVelocity)->IsEnabled());
    }
}

TEST(EmitterLevels, AParameterVariantFadesTheCompiledValues) {
    TwoFountains effect;
    CKyrelEmitter& root = effect.live.emitter;
    CKyrelEmitter& child = *root.children[0];
    AddParameterLevel(effect.Template(0), 2.0f, 0.5f);
    root.SetDataLOD(&effect.Template(0).levels);
    effect.Template(0).levels.Clear();
    ASSERT_NE(root.lod_state, nullptr);

    Step(root, kNear, 4);
    EXPECT_EQ(child.current_compiled, child.own_compiled.get());
    Step(root, kFar);
    const LOD_VARIANT_API* variant = root.lod_state->levels->GetVariant(1, 0);
    ASSERT_EQ(child.current_compiled, variant->GetSet(0));
    EXPECT_EQ(child.GetDimensionSystem()->GetDimension(0)->compi, variant->GetSet(0)->GetCompi(0));
    EXPECT_TRUE(child.active);
    EXPECT_FLOAT_EQ(child.level_weight, 1.0f);

    // Half way through the fade the size lies half way between the own value and the doubled one.
    Step(root, kFar, 4);
    const ParamRange own = child.own_compiled->GetCompi(0)->Range(CCompi::kSize);
    const ParamRange shown = child.current_compiled->GetCompi(0)->Range(CCompi::kSize);
    ASSERT_GT(own.max, 0.0f);
    EXPECT_NEAR(shown.min, own.min * 1.5f, 1e-4f);
    EXPECT_NEAR(shown.max, own.max * 1.5f, 1e-4f);

    // Back near: the children read their own curves and tables again.
    Step(root, kNear, 12);
    EXPECT_EQ(child.current_compiled, child.own_compiled.get());
    EXPECT_EQ(child.GetDimensionSystem()->GetDimension(0)->size_table, &effect.Template(0).GetParticles(0)->size_table);
}

/// The fountain with the entry "far" attached, and from `kThreshold` on a stored parameter variant of a
/// template of its own: no variant refers to a child, so both children are base children.
EffectBuilder WithStoredParameterVariant() {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    fountain.Attach("far", kFarId);
    LodVariantRecord variant;
    variant.own_template = TemplateRecord::Fountain(builder.NextId(), "variant");
    variant.fade_time = 0.25f;
    LodLevelRecord level;
    level.distance = kThreshold;
    level.variants.push_back(variant);
    fountain.common.lods.levels.push_back(level);
    return builder;
}

TEST(EmitterLevels, AStoredParameterVariantOutlivesTheTableTheLoadClears) {
    LiveEmitter live(WithStoredParameterVariant());
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    ASSERT_NE(root.lod_state, nullptr);
    EXPECT_EQ(root.children[0]->particle_system->levels.GetCount(), 0);
    const LOD_VARIANT_API* made = root.lod_state->levels->GetVariant(1, 0);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetSetCount(), 2);

    Step(root, kNear, 4);
    Step(root, kFar, 8);
    for (int i = 0; i < 2; ++i) {
        CKyrelEmitter& base = *root.children[static_cast<size_t>(i)];
        EXPECT_EQ(base.current_compiled, made->GetSet(i));
        EXPECT_TRUE(base.active);
        EXPECT_FLOAT_EQ(base.level_weight, 1.0f);
    }
    EXPECT_GT(LiveParticles(*root.children[0]), 0);
}

TEST(EmitterLevels, ADuplicateKeepsTheParameterVariantsOfASourceThatWent) {
    auto live = std::make_unique<LiveEmitter>(WithStoredParameterVariant());
    ASSERT_TRUE(live->Loaded());
    CKyrelEmitter duplicate;
    duplicate.Duplicate(&live->emitter);
    ASSERT_NE(duplicate.lod_state, nullptr);
    const LOD_VARIANT_API* source_variant = live->emitter.lod_state->levels->GetVariant(1, 0);
    const LOD_VARIANT_API* variant = duplicate.lod_state->levels->GetVariant(1, 0);
    ASSERT_NE(variant, nullptr);
    ASSERT_EQ(variant->GetSetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The changed templates are shared; the compiled sets are the duplicate's own.
        EXPECT_EQ(variant->GetTemplate(i), source_variant->GetTemplate(i));
        EXPECT_NE(variant->GetSet(i), source_variant->GetSet(i));
        EXPECT_EQ(variant->GetSet(i)->owner, duplicate.children[static_cast<size_t>(i)].get());
    }
    live.reset();

    Step(duplicate, kNear, 4);
    Step(duplicate, kFar, 8);
    for (int i = 0; i < 2; ++i) {
        CKyrelEmitter& base = *duplicate.children[static_cast<size_t>(i)];
        EXPECT_EQ(base.current_compiled, variant->GetSet(i));
        EXPECT_TRUE(base.active);
    }
    EXPECT_GT(LiveParticles(*duplicate.children[0]), 0);
}

TEST(EmitterLevels, TheDistanceIsALengthInFloat) {
    // Offsets of the camera from the root whose length is 499.99997 in float arithmetic and 500 when worked out
    // in double and rounded; the second is clearly past the threshold.
    struct Case {
        KP_VECTOR3 offset;
        bool far_shown;
    };
    const Case cases[] = {
        {{381.8872985839844f, 127.53451538085938f, 296.4743347167969f}, false},
        {{381.8872985839844f, 127.53451538085938f, 296.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.z);
        LiveEmitter live(WithFarChild(0.0f));
        ASSERT_TRUE(live.Loaded());
        CKyrelEmitter& root = live.emitter;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(root.x, 0.0f);
            ASSERT_EQ(root.y, 0.0f);
            ASSERT_EQ(root.z, 0.0f);
            root.camera_copy.position = KP_VECTOR3(-c.offset.x, -c.offset.y, -c.offset.z);
            root.camera_generation = camera_global.stamp;
            root.UpdateInterpolation(kStep);
        }
        EXPECT_EQ(root.children[0]->active, !c.far_shown);
        EXPECT_EQ(root.children[1]->active, c.far_shown);
    }
}

TEST(EmitterLevels, TheFollowingCameraIsAlwaysAThousandUnitsAway) {
    // The library's camera at start follows every emitter from 1000 units behind, so the level shown is the
    // one of that distance wherever the host puts the camera; a camera aimed at the emitter counts where it is.
    struct Case {
        KYREL_CAMERA_ENUM mode;
        float camera_z;
        float threshold;
        bool far_shown;
    };
    const Case cases[] = {
        {KYREL_CAMERA_FOLLOW, -50.0f, 500.0f, true},
        {KYREL_CAMERA_FOLLOW, -100000.0f, 2000.0f, false},
        {KYREL_CAMERA_TARGET, -50.0f, 500.0f, false},
        {KYREL_CAMERA_TARGET, -5000.0f, 500.0f, true},
    };
    const LibraryCameraScope restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 1000000 + static_cast<int>(c.camera_z));
        const KYREL_POSITION position{0.0f, 0.0f, c.camera_z};
        const KYREL_POSITION direction{0.0f, 0.0f, 1.0f};
        SetCameraForAPI(&position, &direction, c.mode, KYREL_AXIS_pXpYpZ);
        LiveEmitter live(WithFarChild(0.0f, 100.0f, c.threshold));
        ASSERT_TRUE(live.Loaded());
        CKyrelEmitter& root = live.emitter;
        live.Run(8 * kStep, kStep);
        EXPECT_EQ(root.children[0]->active, !c.far_shown);
        EXPECT_EQ(root.children[1]->active, c.far_shown);
    }
}

TEST(EmitterLevels, OneLevelOrNoUsableLevelMakesNoState) {
    TwoFountains effect;
    CKyrelEmitter& root = effect.live.emitter;
    CParticleSystemLib& a = effect.Template(0);
    CLOD* level = a.levels.Add();
    LOD_VARIANT* unknown = level->Add();
    unknown->refers_to_child = true;
    unknown->template_id = 0xABCDEF;
    a.levels.Sort(true);
    root.SetDataLOD(&a.levels);
    EXPECT_EQ(root.lod_state, nullptr);
    Step(root, kFar, 2);
    EXPECT_TRUE(root.children[0]->active);
    EXPECT_TRUE(root.children[1]->active);
}

TEST(EmitterLevels, ALevelOfOneVariantLeavesTheGeneratorAlone) {
    LiveEmitter live(WithFarChild(0.5f));
    ASSERT_TRUE(live.Loaded());
    const LODS_API& levels = *live.emitter.lod_state->levels;
    EXPECT_EQ(levels.SelectLevel(kThreshold - 1.0f), 0);
    EXPECT_EQ(levels.SelectLevel(kThreshold), 1);
    SetRndIndex(1234u);
    EXPECT_EQ(levels.SelectSubLevel(1), 0);
    EXPECT_EQ(GetRndIndex(), 1234u);
}

TEST(EmitterLevels, TheWarmUpStartsFromTheBaseChildren) {
    LiveEmitter live(WithFarChild(0.5f));
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    root.lod_state->current_level = 1;
    root.lod_state->current_variant = 0;
    root.ResetLevelsForWarmUp();
    EXPECT_EQ(root.lod_state->current_level, 0);
    EXPECT_EQ(root.lod_state->next_level, LOD_DATA::kNone);
    EXPECT_TRUE(root.children[0]->active);
    EXPECT_FALSE(root.children[1]->active);
}

}  // namespace
}  // namespace Quenvaro
