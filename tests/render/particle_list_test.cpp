// Gathering a live emitter's particles into sort records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "foundation/random.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "particles/particle_set.h"
#include "particles/work_context.h"
#include "render/particle_quads.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_switches.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::LiveEmitter;

// What an independent walk of one particle type sees: each particle's slot, position and quad.
struct Walked {
    int slot;
    KYREL_PARTICLE particle;
    PARTICLE_RECT quad;
    CPointVector3 centre;
    uint32_t life;
    uint32_t life_left;
};

// The library makes its render programs through the hooks it installs at start.
class ParticleList : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallRenderPrograms(); }
    // The emitters of a test die with it: the work context and its sorter must not point at them afterwards.
    void TearDown() override {
        GetSorter().CreateParticleList(nullptr, false);
        GetContext().active_locker = nullptr;
    }
};

std::vector<Walked> WalkType(CKyrelEmitter& leaf, int type, const KYREL_TEXTURE* frame) {
    std::vector<Walked> out;
    GetContext().SetEmitter(&leaf);
    EXPECT_EQ(leaf.BeginRender(type, nullptr), CKyrelEmitter::kDone);
    RENDER_LOCKER& locker = leaf.render_locker;
    while (const auto* p = reinterpret_cast<const KYREL_PARTICLE*>(locker.dimension->GetNextParticle())) {
        Walked w{};
        w.slot = locker.particle_index;
        w.particle = {p->x, p->y, p->z, p->size, p->size_factor, p->angle, p->colour};
        GetParticleVertexes(&w.particle, frame, &w.quad, &w.centre);
        w.life = locker.particle->TotalLife();
        w.life_left = locker.particle->life_left;
        out.push_back(w);
    }
    leaf.EndRender(type);
    return out;
}

TEST_F(ParticleList, AFountainGivesOneQuadRecordPerLiveParticle) {
    EffectBuilder builder;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(600.0, 33.0);
    CKyrelEmitter& emitter = live.emitter;
    ASSERT_GT(live.LiveCount(0), 3);

    CParticleSorter& sorter = GetSorter();
    EXPECT_EQ(sorter.CreateParticleList(&emitter, false), 0);
    const std::vector<Walked> walked =
        WalkType(emitter, 0, emitter.GetParticleSystem()->GetParticles(0)->GetTexturePtr(0));

    ASSERT_EQ(sorter.quad_count, static_cast<int>(walked.size()));
    EXPECT_EQ(sorter.particle_count, sorter.quad_count);
    EXPECT_EQ(sorter.emitter, &emitter);
    EXPECT_EQ(sorter.emitter_handle, emitter.handle);
    EXPECT_NE(sorter.program, nullptr);
    EXPECT_EQ(sorter.portion_position, -1);
    EXPECT_FALSE(sorter.laid_out);
    ASSERT_EQ(sorter.group_count, 1);
    const RENDER_LOCKER& group = sorter.groups[0];
    EXPECT_EQ(group.record_count, sorter.quad_count);
    EXPECT_EQ(group.first_record, 0);
    EXPECT_EQ(group.emitter, &emitter);
    EXPECT_EQ(group.type_index, 0);
    EXPECT_NE(group.render_part, nullptr);
    EXPECT_FALSE(group.mesh_group);
    // The group keeps no pointer into the particle set's arrays.
    EXPECT_EQ(group.particle, nullptr);
    EXPECT_EQ(group.interpolation, nullptr);
    EXPECT_GE(static_cast<int>(sorter.sorted.size()), sorter.quad_count);

    for (int i = 0; i < sorter.quad_count; ++i) {
        SCOPED_TRACE(i);
        const KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(i)];
        const Walked& w = walked[static_cast<size_t>(i)];
        EXPECT_FALSE(record.Is3d());
        EXPECT_EQ(record.GetIndexPerParticle(), 6);
        EXPECT_EQ(record.particle_index, w.slot);
        EXPECT_EQ(record.index_in_group, i);
        // A flat quad without a pivot is centred on its particle.
        EXPECT_EQ(record.centre, CPointVector3(w.particle.x, w.particle.y, w.particle.z));
        EXPECT_EQ(record.colour, w.particle.colour);
        EXPECT_EQ(std::memcmp(record.corners, w.quad.corners, sizeof(w.quad.corners)), 0);
    }

    // Quads placed in a 3-D scene, from the same start of the set's caches, agree with one quad at a time.
    DIMENSION_RENDER_TEMP& scratch = live.Set(0)->render_temp;
    const DIMENSION_RENDER_TEMP start = scratch;
    for (int scene = 0; scene < kSceneOrientationCount; ++scene) {
        SCOPED_TRACE(scene);
        scratch = start;
        scratch.scene_index = scene;
        sorter.CreateParticleList(&emitter, false);
        ASSERT_EQ(scratch.scene_index, scene);
        scratch = start;
        scratch.scene_index = scene;
        const std::vector<Walked> one_by_one =
            WalkType(emitter, 0, emitter.GetParticleSystem()->GetParticles(0)->GetTexturePtr(0));
        ASSERT_EQ(sorter.quad_count, static_cast<int>(one_by_one.size()));
        for (int i = 0; i < sorter.quad_count; ++i) {
            const KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(i)];
            ASSERT_EQ(
                std::memcmp(record.corners, one_by_one[static_cast<size_t>(i)].quad.corners, sizeof(record.corners)), 0)
                << i;
            EXPECT_EQ(record.centre, one_by_one[static_cast<size_t>(i)].centre) << i;
        }
    }
    scratch = start;

    // A part without passes has nowhere to lay records out: its type makes no group and no records.
    RENDER_PARTICLES* drawn = sorter.program->GetParticles(0);
    ASSERT_NE(drawn, nullptr);
    RENDER_PART* part = drawn->GetPart(drawn->existing[0]);
    std::vector<RENDER_PASS> passes = std::move(part->passes);
    part->passes.clear();
    sorter.CreateParticleList(&emitter, false);
    part->passes = std::move(passes);
    EXPECT_EQ(sorter.group_count, 0);
    EXPECT_EQ(sorter.quad_count, 0);
    sorter.CreateParticleList(&emitter, false);
    EXPECT_EQ(sorter.group_count, 1);

    // An emitter whose only type is hidden from this program gathers nothing.
    emitter.GetParticleSystem()->GetParticles(0)->SetVisibledParticles(false, false);
    sorter.CreateParticleList(&emitter, false);
    EXPECT_EQ(sorter.quad_count, 0);
    EXPECT_EQ(sorter.particle_count, 0);
    EXPECT_EQ(sorter.group_count, 0);
}

TEST_F(ParticleList, EachParticleShowsTheFrameOfItsAge) {
    // Four frames of growing height: a quad's height over its width tells its frame.
    EffectBuilder builder;
    testing::PictureListRecord& list = builder.Textures()[0];
    list.pictures.clear();
    for (int k = 0; k < 4; ++k) {
        list.pictures.push_back(testing::FilerRecord::Picture("frame" + std::to_string(k) + ".png",
                                                              {static_cast<uint8_t>(k), 1, 2, 3}, 16, 16 * (k + 1)));
    }
    constexpr float kRate = 6.0f;
    builder.Materials()[0].layers[0].data.frame_rate_min = kRate;
    builder.Materials()[0].layers[0].data.frame_rate_max = kRate;
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CMaterialLink& link = live.emitter.GetParticleSystem()->GetParticles(0)->material;
    ASSERT_EQ(link.GetFrameCount(0), 4);
    CTrackMaterial* layer = link.GetTexturePtr(0)[0].layer;
    ASSERT_NE(layer, nullptr);
    live.Run(1400.0, 33.0);
    // A layer that counts more frames than the group holds chooses frames the group lacks: those particles show
    // the group's first frame.
    for (int layer_frames : {4, 8}) {
        SCOPED_TRACE(layer_frames);
        layer->data.total_frames = layer_frames;
        CParticleSorter& sorter = GetSorter();
        sorter.CreateParticleList(&live.emitter, false);
        const std::vector<Walked> walked = WalkType(live.emitter, 0, nullptr);
        ASSERT_EQ(sorter.quad_count, static_cast<int>(walked.size()));
        std::vector<int> seen(static_cast<size_t>(layer_frames), 0);
        for (int i = 0; i < sorter.quad_count; ++i) {
            const Walked& w = walked[static_cast<size_t>(i)];
            // Frame = whole part of age x rate / 1000, cycling over the layer's frames; particles too near a
            // change are left out.
            const double steps = static_cast<double>(w.life - w.life_left) * kRate * 0.001;
            if (std::fabs(steps - std::round(steps)) < 0.01) {
                continue;
            }
            const int frame = static_cast<int>(steps) % layer_frames;
            const int shown = frame < 4 ? frame : 0;
            const KYREL_PARTICLE_SORT_2D& record = sorter.quads[static_cast<size_t>(i)];
            auto edge = [&](int a, int b) {
                return std::hypot(record.corners[b].x - record.corners[a].x, record.corners[b].y - record.corners[a].y,
                                  record.corners[b].z - record.corners[a].z);
            };
            const double ratio = edge(0, 3) / edge(0, 1) / w.particle.size_factor;
            EXPECT_NEAR(ratio, shown + 1.0, 1e-3) << i << " frame " << frame;
            ++seen[static_cast<size_t>(frame)];
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        if (layer_frames > 4) {
            EXPECT_GT(seen[4] + seen[5] + seen[6] + seen[7], 0);
        }
    }
}

TEST_F(ParticleList, AFolderGathersItsLastLeafAndItsLastTypeFirst) {
    EffectBuilder builder;
    testing::FolderRecord& folder = builder.AddFolder("A");
    for (const char* name : {"one", "two"}) {
        testing::TemplateRecord& leaf = folder.AddTemplate(name, builder.NextId());
        leaf.types.push_back(testing::ParticleTypeRecord::Spray(builder.NextId(), "second spray"));
    }
    LiveEmitter live(builder, "A");
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& root = live.emitter;
    ASSERT_EQ(root.GetEmitterCount(), 2);
    live.Run(500.0, 33.0);

    CParticleSorter& sorter = GetSorter();
    sorter.CreateParticleList(&root, false);
    ASSERT_EQ(sorter.group_count, 4);
    const std::pair<int, int> expected[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    int first = 0;
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        CKyrelEmitter* leaf = root.GetEmitter(expected[g].first);
        EXPECT_EQ(group.emitter, leaf);
        EXPECT_EQ(group.type_index, expected[g].second);
        EXPECT_EQ(group.first_record, first);
        CDimension* set = leaf->GetDimensionSystem()->GetDimension(expected[g].second);
        EXPECT_EQ(group.dimension, set);
        EXPECT_EQ(group.record_count, set->alive.count);
        // The running index over the tree's types finds this type's own entry of the render program.
        ASSERT_NE(group.render_part, nullptr);
        EXPECT_EQ(group.render_part->particles->particle_type, group.particles);
        first += group.record_count;
    }
    EXPECT_EQ(sorter.quad_count, first);

    // A type that draws nothing still takes its place in that numbering: the types after it keep their entries.
    CParticlesLib* hidden = root.GetEmitter(1)->GetParticleSystem()->GetParticles(1);
    hidden->SetVisibledParticles(false, false);
    sorter.CreateParticleList(&root, false);
    hidden->SetVisibledParticles(true, false);
    ASSERT_EQ(sorter.group_count, 3);
    for (int g = 0; g < 3; ++g) {
        const RENDER_LOCKER& group = sorter.groups[static_cast<size_t>(g)];
        EXPECT_EQ(group.emitter, root.GetEmitter(expected[g + 1].first)) << g;
        EXPECT_EQ(group.type_index, expected[g + 1].second) << g;
        ASSERT_NE(group.render_part, nullptr);
        EXPECT_EQ(group.render_part->particles->particle_type, group.particles) << g;
    }

    // An inactive leaf adds nothing.
    root.GetEmitter(1)->active = false;
    sorter.CreateParticleList(&root, false);
    ASSERT_EQ(sorter.group_count, 2);
    EXPECT_EQ(sorter.groups[0].emitter, root.GetEmitter(0));
    root.GetEmitter(1)->active = true;
}

TEST_F(ParticleList, TheTypesOfAMixLevelAreMergedByTheirBirthNumbers) {
    EffectBuilder builder;
    builder.Template(0).AddParticleType("second spray");
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    CKyrelEmitter& emitter = live.emitter;
    for (int mode : {kSortMix, kSortMixReversed}) {
        SCOPED_TRACE(mode);
        emitter.sorting_mode = mode;
        emitter.CreateMixer();
        ASSERT_EQ(emitter.mixer_levels.size(), 1u);
        live.Run(700.0, 33.0);

        CParticleSorter& sorter = GetSorter();
        sorter.CreateParticleList(&emitter, false);
        ASSERT_EQ(sorter.group_count, 2);
        ASSERT_EQ(sorter.mix_emitters_in_use, 1);
        KYREL_VERTEX_FORMAT format{};
        ASSERT_GT(sorter.CalculateBuffers(&format, 0, 0, 8, 0, true), 0);
        ASSERT_EQ(sorter.sorted_count, sorter.quad_count);
        std::vector<uint32_t> numbers;
        for (int i = 0; i < sorter.quad_count; ++i) {
            numbers.push_back(sorter.quads[static_cast<size_t>(i)].mix_order);
        }
        std::sort(numbers.begin(), numbers.end());
        if (mode == kSortMixReversed) {
            std::reverse(numbers.begin(), numbers.end());
        }
        EXPECT_NE(numbers.front(), numbers.back());
        // Each particle carries its set's number, and the level comes out in number order; a second fill of
        // the same preparation sorts it the same way.
        for (int fill = 0; fill < 2; ++fill) {
            sorter.PrepareSortLayers();
            sorter.SortLayers();
            std::vector<uint32_t> merged;
            for (int i = 0; i < sorter.sorted_count; ++i) {
                merged.push_back(
                    static_cast<const KYREL_PARTICLE_SORT_2D*>(sorter.sorted[static_cast<size_t>(i)])->mix_order);
            }
            EXPECT_EQ(merged, numbers) << fill;
        }
    }
}

// The key of a distance sort, worked out apart from the sorter: the square roots of the distances' magnitudes spread
// over 16 bits between the nearest and the farthest of the range.
std::vector<int> SortKeys(const std::vector<float>& distances) {
    float nearest = std::fabs(distances[0]);
    float farthest = nearest;
    for (float d : distances) {
        nearest = std::min(nearest, std::fabs(d));
        farthest = std::max(farthest, std::fabs(d));
    }
    const float low = std::sqrt(nearest);
    const float high = std::sqrt(farthest);
    const float scale = 65535.0f / ((high - low + 2.0f) * 10.0f);
    std::vector<int> keys;
    for (float d : distances) {
        keys.push_back(static_cast<int>((std::sqrt(std::fabs(d)) - low) * 10.0f * scale));
    }
    return keys;
}

// Gathers `root`, lays it out and fills it through the host's path, and checks the index order: each run of
// groups whose emitters share a mode is a layer; without a mode it keeps the gathering order, else it is a
// stable sort on the key over its own records, farthest first, whether the distance is stored negated or not.
void ExpectLayersSortedByTheirKeys(CKyrelEmitter& root) {
    CParticleSorter& sorter = GetSorter();
    sorter.CreateParticleList(&root, false);
    ASSERT_GT(sorter.quad_count, 20);
    KYREL_VERTEX_FORMAT format{};
    const int arrays = sorter.CalculateBuffers(&format, 0, 0, 8, 0, true);
    ASSERT_GT(arrays, 0);
    std::vector<std::vector<uint8_t>> memory;
    for (int i = 0; i < arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        ASSERT_EQ(sorter.GetVertexArrayData(i, &info), KYREL_RESULT_SUCCESS);
        memory.emplace_back(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size));
        ASSERT_EQ(sorter.SetVertexArrayData(i, memory.back().data(), 0, 0), KYREL_RESULT_SUCCESS);
    }
    ASSERT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(sorter.sorted_count, sorter.quad_count);

    // The squared distance of each quad's centre from the camera, in gathering order.
    ASSERT_NE(sorter.camera, nullptr);
    const KP_VECTOR3 eye = sorter.camera->position;
    std::vector<int> expected(static_cast<size_t>(sorter.quad_count));
    std::iota(expected.begin(), expected.end(), 0);
    std::vector<int> mode_of(expected.size());
    int layers = 0;
    for (int g = 0; g < sorter.group_count;) {
        const RENDER_LOCKER& head = sorter.groups[static_cast<size_t>(g)];
        const int mode = head.emitter->GetSortingMode();
        const int first = head.first_record;
        int end = first;
        for (; g < sorter.group_count && sorter.groups[static_cast<size_t>(g)].emitter->GetSortingMode() == mode; ++g) {
            end += sorter.groups[static_cast<size_t>(g)].record_count;
        }
        ++layers;
        std::fill(mode_of.begin() + first, mode_of.begin() + end, mode);
        if (mode == kSortNone) {
            continue;
        }
        std::vector<float> distances;
        for (int i = first; i < end; ++i) {
            const CPointVector3& c = sorter.quads[static_cast<size_t>(i)].centre;
            const float dx = c.x - eye.x;
            const float dy = c.y - eye.y;
            const float dz = c.z - eye.z;
            distances.push_back(dx * dx + dy * dy + dz * dz);
        }
        const std::vector<int> keys = SortKeys(distances);
        std::stable_sort(expected.begin() + first, expected.begin() + end, [&](int a, int b) {
            return keys[static_cast<size_t>(a - first)] > keys[static_cast<size_t>(b - first)];
        });
        EXPECT_NE(keys[static_cast<size_t>(expected[static_cast<size_t>(first)] - first)],
                  keys[static_cast<size_t>(expected[static_cast<size_t>(end - 1)] - first)]);
    }
    EXPECT_EQ(sorter.layer_count, layers);
    std::vector<int> got;
    for (int i = 0; i < sorter.sorted_count; ++i) {
        const auto* record = static_cast<const KYREL_PARTICLE_SORT_2D*>(sorter.sorted[static_cast<size_t>(i)]);
        const int at = static_cast<int>(record - sorter.quads.data());
        got.push_back(at);
        // The stored distance carries the sign of its layer's mode.
        if (mode_of[static_cast<size_t>(at)] == kSortDistanceNegated) {
            EXPECT_LE(record->distance, 0.0f) << at;
        } else if (mode_of[static_cast<size_t>(at)] == kSortDistance) {
            EXPECT_GE(record->distance, 0.0f) << at;
        }
    }
    EXPECT_EQ(got, expected);
}

// Without a depth buffer every group blends, so nothing is drawn first and each layer is sorted whole.
class ParticleListWithoutDepth : public ParticleList {
protected:
    void SetUp() override { is_depth_enabled = false; }
    void TearDown() override {
        is_depth_enabled = saved_;
        ParticleList::TearDown();
    }

    bool saved_ = is_depth_enabled;
};

TEST_F(ParticleListWithoutDepth, AFilledSceneIsOrderedByAStableSortOnTheKeyInEveryMode) {
    EffectBuilder builder;
    builder.Template(0).Is3d();
    LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(900.0, 33.0);
    for (int mode : {kSortNone, kSortDistanceNegated, kSortDistance}) {
        SCOPED_TRACE(mode);
        live.emitter.sorting_mode = mode;
        ExpectLayersSortedByTheirKeys(live.emitter);
    }

    // Leaves of different modes make a layer each, sorted apart.
    EffectBuilder folder_builder;
    testing::FolderRecord& folder = folder_builder.AddFolder("A");
    for (const char* name : {"one", "two", "three"}) {
        testing::TemplateRecord& leaf = folder.AddTemplate(name, folder_builder.NextId());
        leaf.types.push_back(testing::ParticleTypeRecord::Spray(folder_builder.NextId(), "second spray"));
    }
    LiveEmitter tree(folder_builder, "A");
    ASSERT_TRUE(tree.Loaded());
    tree.Run(700.0, 33.0);
    const int modes[][3] = {{kSortDistanceNegated, kSortDistance, kSortDistance},
                            {kSortDistance, kSortNone, kSortDistanceNegated}};
    for (const auto& leaf_modes : modes) {
        SCOPED_TRACE(leaf_modes[0] * 100 + leaf_modes[1] * 10 + leaf_modes[2]);
        for (int l = 0; l < 3; ++l) {
            tree.emitter.GetEmitter(l)->sorting_mode = leaf_modes[l];
        }
        ExpectLayersSortedByTheirKeys(tree.emitter);
    }
}

// Every particle's place, size and turn, bit for bit, and the generator's. The colour is left out: every walk
// writes the colour it shows into the particle.
std::vector<uint8_t> Snapshot(LiveEmitter& live) {
    std::vector<uint8_t> bytes;
    CDimension* set = live.Set(0);
    for (int i = 0; i < set->used; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(&set->main[static_cast<size_t>(i)]);
        bytes.insert(bytes.end(), p, p + offsetof(KYREL_PARTICLE, colour));
    }
    const unsigned int generator = GetRndIndex();
    const auto* g = reinterpret_cast<const uint8_t*>(&generator);
    bytes.insert(bytes.end(), g, g + sizeof(generator));
    return bytes;
}

// Drawing must never change what the effect simulates next: quads laid along a direction parallel to their
// bound axis once drew a nudge from the effect's generator.
TEST_F(ParticleList, DrawingLeavesTheNextUpdateBitIdentical) {
    constexpr int kDirectionY = 12;
    int drawn = 0;
    auto scenario = [&](bool draw) {
        EffectBuilder builder;
        builder.Template(0).Is3d();
        SetRndIndex(4321u);
        std::srand(11);
        LiveEmitter live(builder);
        EXPECT_TRUE(live.Loaded());
        live.emitter.fixed_seed = true;
        live.emitter.random_state = 77u;
        for (int frame = 0; frame < 30; ++frame) {
            live.emitter.UpdateInterpolation(33.0);
            CDimension* set = live.Set(0);
            // Every particle moving straight along y, laid out along its direction with y bound.
            std::fill(set->orientation_direction.begin(), set->orientation_direction.end(),
                      CPointVector3(0.0f, 1.0f, 0.0f));
            if (draw) {
                CParticleSorter& sorter = GetSorter();
                const unsigned before = GetRndIndex();
                sorter.CreateParticleList(&live.emitter, false);
                set->render_temp.orientation_index = kDirectionY;
                set->render_temp.scene_index = kNoSceneOrientation;
                sorter.CreateParticleList(&live.emitter, false);
                EXPECT_EQ(function_orientation[static_cast<size_t>(set->render_temp.orientation_index)],
                          &OrientationDirectionY);
                drawn += sorter.quad_count;
                EXPECT_EQ(GetRndIndex(), before) << frame;
            }
        }
        return Snapshot(live);
    };
    const std::vector<uint8_t> undrawn = scenario(false);
    EXPECT_EQ(scenario(false), undrawn) << "the simulation repeats";
    EXPECT_EQ(scenario(true), undrawn);
    EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace Quenvaro
