// A leaf fading in or out during a change of detail level draws with its alpha times its level weight: quads,
// ribbons and meshes alike, every other byte as at full weight.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "emitter/library_camera.h"
#include "emitter/live_emitter.h"
#include "prepared_emitter.h"
#include "render/render_program.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;
using testing::PrepareAndFill;
using testing::Prepared;

constexpr int kTrailMode = 3;

void Quads(EffectBuilder&) {}

void Trails(EffectBuilder& builder) {
    testing::ParticleTypeRecord& trails = builder.Template(0).ParticleType(0).Mode(kTrailMode);
    trails.trail.values[0] = 20.0f;
    trails.trail.values[1] = 120.0f;
}

void Cubes(EffectBuilder& builder) {
    testing::TemplateRecord& cubes = builder.Template(0);
    cubes.Is3d();
    cubes.CurrentShape().is_3d = true;
    testing::MeshEntryRecord cube;
    cube.file.file_name = "cube.mesh";
    cube.file.name = "cube.mesh";
    cube.model = testing::MeshModelRecord::Cube(4.0f);
    cube.frame = 0;
    cubes.ParticleType(0).meshes.entries = {cube};
    cubes.ParticleType(0).meshes.materials = {{0, 0}};
}

/// Where the host's colour order puts the alpha byte.
int AlphaShift(int order) {
    return order == KYREL_COLOUR_BGRA || order == KYREL_COLOUR_RGBA ? 0 : 24;
}

/// Compares a drawing at `weight` with the one at full weight: every array alike but the colours, whose alpha is
/// the full one times the weight, truncated; answers how many vertices drew an alpha of two or more at full
/// weight, which a halving must change.
int ExpectFaded(const Prepared& full, const Prepared& faded, float weight, int order) {
    EXPECT_EQ(std::memcmp(&full.format, &faded.format, sizeof full.format), 0);
    EXPECT_EQ(full.arrays.size(), faded.arrays.size());
    int telling = 0;
    for (size_t a = 0; a < full.arrays.size() && a < faded.arrays.size(); ++a) {
        const Prepared::Array& was = full.arrays[a];
        const Prepared::Array& now = faded.arrays[a];
        EXPECT_EQ(was.bytes.size(), now.bytes.size());
        if (was.bytes.size() != now.bytes.size()) {
            continue;
        }
        if (was.info.kind != KYREL_ARRAY_COLOUR) {
            EXPECT_EQ(was.bytes, now.bytes) << "array kind " << was.info.kind;
            continue;
        }
        const int shift = AlphaShift(order);
        const uint32_t alpha_bits = 0xFFu << shift;
        for (int v = was.info.first; v < was.info.end; ++v) {
            uint32_t before = 0;
            uint32_t after = 0;
            const size_t at = static_cast<size_t>(v) * static_cast<size_t>(was.info.element_size);
            std::memcpy(&before, was.bytes.data() + at, sizeof before);
            std::memcpy(&after, now.bytes.data() + at, sizeof after);
            const uint32_t alpha = (before & alpha_bits) >> shift;
            const auto want = static_cast<uint32_t>(std::floor(static_cast<double>(alpha) * weight));
            if ((after & ~alpha_bits) != (before & ~alpha_bits) || (after & alpha_bits) >> shift != want) {
                ADD_FAILURE() << "vertex " << v << " drew " << std::hex << after << " for " << before;
                return telling;
            }
            telling += alpha >= 2 ? 1 : 0;
        }
    }
    return telling;
}

TEST(LevelWeight, AFadingLeafDrawsItsAlphaTimesItsWeightAndNothingElseChanges) {
    InstallRenderPrograms();
    struct Case {
        const char* name;
        std::function<void(EffectBuilder&)> make;
        double run_ms;
    };
    const Case cases[] = {{"quads", Quads, 1500.0}, {"trails", Trails, 1500.0}, {"cubes", Cubes, 1500.0}};
    for (const Case& c : cases) {
        for (int order : {KYREL_COLOUR_ABGR, KYREL_COLOUR_BGRA}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", colour order " << order);
            EffectBuilder builder;
            c.make(builder);
            LiveEmitter live(builder);
            ASSERT_TRUE(live.Loaded());
            live.Run(c.run_ms, 1000.0 / 60.0);
            CKyrelEmitter* leaf = live.emitter.GetFirstLeaf();
            ASSERT_NE(leaf, nullptr);

            const Prepared full = PrepareAndFill(live.emitter, order);
            ASSERT_NE(full.Find(KYREL_ARRAY_COLOUR), nullptr);
            for (float weight : {0.5f, 0.0f, 0.3f}) {
                SCOPED_TRACE(::testing::Message() << "weight " << weight);
                leaf->level_weight = weight;
                EXPECT_GT(ExpectFaded(full, PrepareAndFill(live.emitter, order), weight, order), 0);
            }
            // Back at full weight the drawing is the one made before the fade, byte for byte.
            leaf->level_weight = 1.0f;
            const Prepared again = PrepareAndFill(live.emitter, order);
            ASSERT_EQ(again.arrays.size(), full.arrays.size());
            for (size_t a = 0; a < full.arrays.size(); ++a) {
                EXPECT_EQ(again.arrays[a].bytes, full.arrays[a].bytes) << "array kind " << full.arrays[a].info.kind;
            }
        }
    }
}

/// Steps of 62.5 ms with the root's camera copy at `distance`: its thousandths add up exactly.
void Step(CKyrelEmitter& root, float distance, int count) {
    for (int i = 0; i < count; ++i) {
        root.camera_copy.position = KP_VECTOR3(root.x, root.y, root.z - distance);
        root.camera_generation = camera_global.stamp;
        root.UpdateInterpolation(62.5);
    }
}

/// A fountain with a far child shown from 500 units on, fading in over half a second: 250 ms into the fade
/// both children draw, each at half its alpha.
TEST(LevelWeight, HalfwayThroughAFadeBothChildrenDrawAtHalfAlpha) {
    InstallRenderPrograms();
    constexpr uint32_t kFarId = 7001;
    EffectBuilder builder;
    testing::TemplateRecord& fountain = builder.Template(0);
    fountain.Attach("far", kFarId);
    testing::LodVariantRecord variant;
    variant.refers_to_child = true;
    variant.template_id = kFarId;
    variant.fade_time = 0.5f;
    testing::LodLevelRecord level;
    level.distance = 500.0f;
    level.variants.push_back(variant);
    fountain.common.lods.levels.push_back(level);
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    ASSERT_EQ(root.children.size(), 2u);
    CKyrelEmitter& base = *root.children[0];
    CKyrelEmitter& far = *root.children[1];

    Step(root, 100.0f, 8);
    Step(root, 1000.0f, 5);
    ASSERT_FLOAT_EQ(base.level_weight, 0.5f);
    ASSERT_FLOAT_EQ(far.level_weight, 0.5f);
    const Prepared halfway = PrepareAndFill(root);
    int drawing[2] = {0, 0};
    const CParticleSorter& sorter = GetSorter();
    for (int g = 0; g < sorter.group_count; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        drawing[0] += group.emitter == &base ? group.record_count : 0;
        drawing[1] += group.emitter == &far ? group.record_count : 0;
    }
    EXPECT_GT(drawing[0], 0);
    EXPECT_GT(drawing[1], 0);

    // The same particles drawn whole.
    base.level_weight = 1.0f;
    far.level_weight = 1.0f;
    EXPECT_GT(ExpectFaded(PrepareAndFill(root), halfway, 0.5f, KYREL_COLOUR_ABGR), 0);
}

}  // namespace
}  // namespace Quenvaro
