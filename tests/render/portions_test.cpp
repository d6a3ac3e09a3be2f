// Portions and their state changes, walked over programs and sorted lists laid out by hand: the portions tile
// the indices, cut exactly where a state or the host material changes, and report the changes of the step
// they start with; texture bindings follow the optimisation and, for animated textures, the frame of each
// portion's first particle.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "materials/track_material.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"

namespace Quenvaro {
namespace {

using Change = std::tuple<int, int, int>;  // kind, value, stage

struct Portion {
    int first = 0;
    int count = 0;
    int material = 0;
    std::vector<Change> changes;
    bool operator==(const Portion&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Portion& p) {
    out << "{" << p.first << ", " << p.count << ", material " << p.material << ", changes";
    for (const Change& c : p.changes) {
        out << " (" << std::get<0>(c) << " " << std::get<1>(c) << " " << std::get<2>(c) << ")";
    }
    return out << "}";
}

RENDER_STATES_CHANGES ListOf(std::vector<Change> changes, std::vector<RENDER_TEXTURE_ENTRY> textures = {}) {
    RENDER_STATES_CHANGES list;
    list.texture_start = 0;
    for (const auto& [kind, value, stage] : changes) {
        list.changes.push_back({kind, value, stage});
        if (kind != kChangeTexture) {
            ++list.texture_start;
        } else {
            ++list.texture_count;
        }
    }
    list.textures = std::move(textures);
    return list;
}

/// A program and a sorted list laid out by hand, walked as the host walks a filled preparation.
class Walk {
public:
    /// A part with one host material per pass (-1: not drawing by material); its transitions start empty.
    int AddPart(std::vector<int> pass_materials) {
        const int index = static_cast<int>(parts_.size());
        RENDER_PART& part = parts_.emplace_back(nullptr);
        part.global_index = index;
        for (int material : pass_materials) {
            RENDER_PASS& pass = part.passes.emplace_back();
            pass.host_material = material;
            pass.host_material_depth = material;
        }
        return index;
    }

    /// A group of `count` records drawn by part `part`; triangles of meshes with `mesh`.
    int AddGroup(int part, int count, bool mesh = false) {
        RENDER_LOCKER& group = sorter.groups.emplace_back();
        group.render_part = &parts_[static_cast<size_t>(part)];
        group.record_count = count;
        group.mesh_group = mesh;
        group.dimension = &set;
        sorter.group_count = static_cast<int>(sorter.groups.size());
        return sorter.group_count - 1;
    }

    /// Appends a record of `group` to the sorted list.
    void AddRecord(int group, int particle = 0) {
        KYREL_PARTICLE_SORT_BASE* record = nullptr;
        if (sorter.groups[static_cast<size_t>(group)].mesh_group) {
            record = &triangles_.emplace_back();
        } else {
            record = &quads_.emplace_back();
        }
        record->group = group;
        record->particle_index = particle;
        sorter.sorted.push_back(record);
        sorter.sorted_count = static_cast<int>(sorter.sorted.size());
    }

    /// Sizes the tables once every part is there: transitions between all parts and from nothing, and one
    /// list per pass, all empty.
    void Finish() {
        const int count = static_cast<int>(parts_.size());
        program.part_count = count;
        program.part_transitions.assign(static_cast<size_t>(count),
                                        std::vector<RENDER_STATES_CHANGES>(static_cast<size_t>(count) + 1));
        program.pass_transitions.clear();
        program.pass_counts.clear();
        for (RENDER_PART& part : parts_) {
            program.pass_transitions.emplace_back(static_cast<size_t>(part.GetPassCount()));
            program.pass_counts.push_back(part.GetPassCount());
        }
    }
    RENDER_STATES_CHANGES& PartTransition(int to, int from) {
        return program.part_transitions[static_cast<size_t>(to)][static_cast<size_t>(from)];
    }
    RENDER_STATES_CHANGES& Initial(int to) { return PartTransition(to, program.part_count); }
    RENDER_STATES_CHANGES& PassEntry(int part, int pass) {
        return program.pass_transitions[static_cast<size_t>(part)][static_cast<size_t>(pass)];
    }

    /// Lays out and fills as the preparation does for the walk: fresh walk, nothing bound.
    void Start(bool pass_major = false, int stages = 4) {
        sorter.program = &program;
        sorter.ResetPortions();
        sorter.last_texture.assign(static_cast<size_t>(stages), CParticleSorter::kNoTextureBound);
        sorter.RestartPortions();
        sorter.lock_stamp = CKyrelEmitter::render_lock_stamp;
        sorter.filled = true;
        sorter.portion_function = pass_major ? &CParticleSorter::GetPortionPass : &CParticleSorter::GetPortion;
    }

    /// Every portion with the changes read before drawing it, until the walk answers -2.
    std::vector<Portion> Drain() {
        std::vector<Portion> portions;
        KYREL_PORTION out{};
        while (sorter.GetVertices(&out) == -1) {
            Portion portion{out.first, out.count, out.material, {}};
            KYREL_RENDER_STATE state{};
            while (sorter.GetNextRenderState(&state) == -1) {
                portion.changes.emplace_back(state.kind, state.value, state.stage);
            }
            portions.push_back(portion);
            if (portions.size() > 10000) {
                ADD_FAILURE() << "the walk does not end";
                break;
            }
        }
        end = out;
        return portions;
    }

    int PassCount(int group) const { return sorter.groups[static_cast<size_t>(group)].render_part->GetPassCount(); }
    int Material(int group, int pass) const {
        return sorter.groups[static_cast<size_t>(group)].render_part->passes[static_cast<size_t>(pass)].host_material;
    }
    int PartOf(int group) const { return sorter.groups[static_cast<size_t>(group)].render_part->global_index; }
    int IndicesPerRecord(int group) const { return sorter.groups[static_cast<size_t>(group)].mesh_group ? 3 : 6; }

    CParticleSorter sorter;
    CRenderChanges program{false};
    CDimension set;
    KYREL_PORTION end{};

private:
    std::deque<RENDER_PART> parts_;
    std::deque<KYREL_PARTICLE_SORT_2D> quads_;
    std::deque<KYREL_PARTICLE_SORT_3D> triangles_;
};

/// The portions the text asks for, worked out step by step: a step (one pass of one record, or of one run of
/// records of a group in pass order) joins the portion before it when the list it enters with is empty and its
/// host material is the one drawn; otherwise it starts a portion reported with that list's changes.
std::vector<Portion> ExpectedPortions(Walk& walk, bool pass_major) {
    const CParticleSorter& s = walk.sorter;
    std::vector<Portion> portions;
    int first = 0;
    int previous_part = -1;
    int material = 0;
    auto step = [&](const RENDER_STATES_CHANGES& list, int step_material, int count) {
        if (portions.empty() || list.GetCount() != 0 || step_material != material) {
            Portion portion{first, 0, step_material, {}};
            for (const RENDER_CHANGE& c : list.changes) {
                portion.changes.emplace_back(c.kind, c.value, c.stage);
            }
            portions.push_back(portion);
        }
        material = step_material;
        portions.back().count += count;
        first += count;
    };
    int position = 0;
    while (position < s.sorted_count) {
        const int group = s.sorted[static_cast<size_t>(position)]->group;
        int run = 1;
        if (pass_major) {
            while (position + run < s.sorted_count && s.sorted[static_cast<size_t>(position + run)]->group == group) {
                ++run;
            }
        }
        const int part = walk.PartOf(group);
        for (int pass = 0; pass < walk.PassCount(group); ++pass) {
            const RENDER_STATES_CHANGES& list = pass > 0            ? walk.PassEntry(part, pass)
                                                : previous_part < 0 ? walk.Initial(part)
                                                                    : walk.PartTransition(part, previous_part);
            step(list, walk.Material(group, pass), run * walk.IndicesPerRecord(group));
        }
        previous_part = part;
        position += run;
    }
    return portions;
}

TEST(Portions, TileTheIndicesAndCutWhereAStateOrMaterialChanges) {
    // Random programs and sorted lists, walked record by record and pass by pass; a change of kind 0 stands
    // for any change that is not a texture binding.
    std::mt19937 random(7);
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Walk walk;
        const int part_count = draw(1, 3);
        for (int t = 0; t < part_count; ++t) {
            std::vector<int> materials(static_cast<size_t>(draw(1, 3)));
            for (int& m : materials) {
                m = draw(0, 3) == 0 ? 1 : 0;
            }
            walk.AddPart(materials);
        }
        walk.Finish();
        for (int t = 0; t < part_count; ++t) {
            for (int f = 0; f <= part_count; ++f) {
                if (f == part_count || draw(0, 2) == 0) {
                    walk.PartTransition(t, f) = ListOf({{kChangeBlending, draw(0, 2), -1}});
                }
            }
            for (int k = 1; k < static_cast<int>(walk.program.pass_counts[static_cast<size_t>(t)]); ++k) {
                if (draw(0, 1) == 0) {
                    walk.PassEntry(t, k) = ListOf({{kChangeValueA, draw(0, 9), 0}, {kChangeBlending, 1, -1}});
                }
            }
        }
        std::vector<int> records;
        const int group_count = draw(1, 4);
        for (int g = 0; g < group_count; ++g) {
            const int count = draw(1, 5);
            walk.AddGroup(draw(0, part_count - 1), count, draw(0, 3) == 0);
            records.insert(records.end(), static_cast<size_t>(count), g);
        }
        // A distance sort mixes the groups' records; keep some rounds in group order.
        if (round % 2 == 1) {
            std::shuffle(records.begin(), records.end(), random);
        }
        for (int g : records) {
            walk.AddRecord(g);
        }
        int total = 0;
        for (int g = 0; g < group_count; ++g) {
            total +=
                walk.sorter.groups[static_cast<size_t>(g)].record_count * walk.IndicesPerRecord(g) * walk.PassCount(g);
        }
        for (bool pass_major : {false, true}) {
            SCOPED_TRACE(pass_major ? "pass-major" : "record-major");
            walk.Start(pass_major);
            const std::vector<Portion> portions = walk.Drain();
            int next = 0;
            for (const Portion& portion : portions) {
                EXPECT_EQ(portion.first, next);
                EXPECT_GT(portion.count, 0);
                next += portion.count;
            }
            EXPECT_EQ(next, total);
            EXPECT_EQ(portions, ExpectedPortions(walk, pass_major));
            EXPECT_EQ(walk.end.count, 0);
            EXPECT_EQ(walk.end.first, total);
            // Once the end is reached, it stays reached.
            KYREL_PORTION again{};
            EXPECT_EQ(walk.sorter.GetVertices(&again), -2);
            EXPECT_EQ(again.count, 0);
            KYREL_RENDER_STATE state{};
            EXPECT_EQ(walk.sorter.GetNextRenderState(&state), -2);
        }
    }
}

TEST(Portions, ASinglePortionProgramIsOnePortionOfAllIndices) {
    Walk walk;
    walk.AddPart({-1, -1});
    walk.AddPart({-1});
    walk.Finish();
    walk.Initial(0) = ListOf({{kChangeBlending, 2, -1}, {kChangeStageCount, 1, -1}});
    walk.program.single_portion = true;
    const int quads = walk.AddGroup(0, 3);
    const int meshes = walk.AddGroup(1, 4, true);
    for (int g : {quads, meshes, quads, meshes, meshes, quads, meshes}) {
        walk.AddRecord(g);
    }
    walk.Start();
    // 3 quads in two passes and 4 triangles in one: 3 x 6 x 2 + 4 x 3.
    const std::vector<Portion> expected{{0, 48, -1, {{0, 2, -1}, {1, 1, -1}}}};
    EXPECT_EQ(walk.Drain(), expected);
    EXPECT_EQ(walk.end.first, 48);
    EXPECT_EQ(walk.end.count, 0);
}

TEST(Portions, TwoHostMaterialsWithoutAStateChangeGiveTwoPortions) {
    Walk walk;
    walk.AddPart({0});
    walk.AddPart({1});
    walk.Finish();
    walk.Initial(0) = ListOf({{kChangeBlending, 0, -1}});
    walk.Initial(1) = ListOf({{kChangeBlending, 0, -1}});
    for (int g : {walk.AddGroup(0, 2), walk.AddGroup(1, 3)}) {
        for (int r = 0; r < walk.sorter.groups[static_cast<size_t>(g)].record_count; ++r) {
            walk.AddRecord(g);
        }
    }
    walk.Start();
    const std::vector<Portion> expected{{0, 12, 0, {{0, 0, -1}}}, {12, 18, 1, {}}};
    EXPECT_EQ(walk.Drain(), expected);
}

/// Restores the texture-change optimisation after a test that switches it.
class PortionTextures : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { changes_optimize = GetParam(); }
    void TearDown() override { changes_optimize = true; }
};

TEST_P(PortionTextures, ATextureAlreadyBoundIsReportedOnlyWithoutTheOptimisation) {
    const bool optimised = GetParam();
    Walk walk;
    walk.AddPart({-1, -1});
    walk.Finish();
    const std::vector<RENDER_TEXTURE_ENTRY> entry(1);
    // Page 5 is bound at the start; pass 1 binds it again with a blending change, and the step back to pass
    // 0 of the next record binds page 7.
    walk.Initial(0) = ListOf({{kChangeBlending, 0, -1}, {kChangeTexture, 5, 0}}, entry);
    walk.PassEntry(0, 1) = ListOf({{kChangeBlending, 1, -1}, {kChangeTexture, 5, 0}}, entry);
    walk.PartTransition(0, 0) = ListOf({{kChangeBlending, 0, -1}, {kChangeTexture, 7, 0}}, entry);
    const int g = walk.AddGroup(0, 2);
    walk.AddRecord(g);
    walk.AddRecord(g);
    walk.Start();
    std::vector<Portion> expected{
        {0, 6, -1, {{0, 0, -1}, {2, 5, 0}}},
        {6, 6, -1, {{0, 1, -1}, {2, 5, 0}}},
        {12, 6, -1, {{0, 0, -1}, {2, 7, 0}}},
        {18, 6, -1, {{0, 1, -1}, {2, 5, 0}}},
    };
    if (optimised) {
        expected[1].changes.pop_back();
    }
    EXPECT_EQ(walk.Drain(), expected);
    // A new preparation binds everything anew, and the lists the walk settled in place are as good as new.
    walk.Start();
    EXPECT_EQ(walk.Drain(), expected);
}

TEST_P(PortionTextures, AnAnimatedTextureBindsThePageOfEachPortionsFirstParticle) {
    const bool optimised = GetParam();
    // Four frames over a life of 1000 ms: a frame lasts 250 ms stretched by one per cent, so ages 0 and 100
    // show frame 0, 300 frame 1, 600 and 700 frame 2 and 900 frame 3. Frames 0 and 1 share page 10.
    CTrackMaterial layer(nullptr);
    layer.data.frames_over_life = true;
    layer.data.animation_frames = 4;
    layer.data.total_frames = 4;
    std::vector<KYREL_TEXTURE> frames(4);
    const int pages[] = {10, 10, 11, 12};
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].atlas_index = pages[i];
    }
    RENDER_TEXTURE_ENTRY entry;
    entry.frame_count = 4;
    entry.group_index = 0;
    entry.texture = frames.data();
    entry.varies = true;

    Walk walk;
    walk.AddPart({-1});
    walk.Finish();
    walk.Initial(0) = ListOf({{kChangeBlending, 0, -1}, {kChangeTexture, -1, 0}}, {entry});
    walk.PartTransition(0, 0) = ListOf({{kChangeTexture, -1, 0}}, {entry});
    const int g = walk.AddGroup(0, 6);
    walk.sorter.groups[static_cast<size_t>(g)].render_part->passes[0].stages.push_back({&layer, -1, nullptr});
    const int ages[] = {0, 100, 300, 600, 700, 900};
    walk.set.main.resize(6);
    for (int i = 0; i < 6; ++i) {
        PARTICLE_MAIN& particle = walk.set.main[static_cast<size_t>(i)];
        particle.total_life = 1000;
        particle.life_left = static_cast<uint32_t>(1000 - ages[i]);
        walk.AddRecord(g, i);
    }
    walk.Start();
    std::vector<Portion> expected;
    if (optimised) {
        expected = {{0, 18, -1, {{0, 0, -1}, {2, 10, 0}}}, {18, 12, -1, {{2, 11, 0}}}, {30, 6, -1, {{2, 12, 0}}}};
    } else {
        expected = {{0, 6, -1, {{0, 0, -1}, {2, 10, 0}}},
                    {6, 6, -1, {{2, 10, 0}}},
                    {12, 6, -1, {{2, 10, 0}}},
                    {18, 6, -1, {{2, 11, 0}}},
                    {24, 6, -1, {{2, 11, 0}}},
                    {30, 6, -1, {{2, 12, 0}}}};
    }
    EXPECT_EQ(walk.Drain(), expected);

    // A layer that animates more frames than its group holds: a particle showing a frame the group lacks is
    // drawn with the group's first frame, and its portion binds that frame's page.
    frames.resize(2);
    frames[1].atlas_index = 11;
    entry.frame_count = 2;
    walk.Initial(0) = ListOf({{kChangeBlending, 0, -1}, {kChangeTexture, -1, 0}}, {entry});
    walk.PartTransition(0, 0) = ListOf({{kChangeTexture, -1, 0}}, {entry});
    walk.Start();
    const std::vector<Portion> portions = walk.Drain();
    ASSERT_EQ(portions.size(), optimised ? 3u : 6u);
    // Age 300 shows frame 1 on page 11; ages 600 and 700 show frame 2 and 900 frame 3, all drawn with frame 0
    // on page 10.
    EXPECT_EQ(portions.back().changes, (std::vector<Change>{{2, 10, 0}}));
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, PortionTextures, ::testing::Bool());

TEST(Portions, DepthRecordsFromTheInitialStateFollowTheDrawnFirstRequest) {
    // An opaque part drawn first, then a blended one entered through a copy of its initial transition, as a
    // program built without the optimisation holds it: depth test 1 from the initial state, and each part's
    // own depth writing (1 opaque, 0 blended).
    struct Case {
        bool drawn_first;
        bool depth_enabled;
        bool test_reported;
    };
    const Case cases[] = {{true, true, true}, {false, true, true}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drawn first " << c.drawn_first << ", z-buffer " << c.depth_enabled
                                          << ", depth test reported " << c.test_reported);
        Walk walk;
        walk.AddPart({-1});
        walk.AddPart({-1});
        walk.Finish();
        std::vector<Change> opaque{{kChangeDepthWrite, 1, -1}, {kChangeBlending, 2, -1}};
        std::vector<Change> blended{{kChangeDepthWrite, 0, -1}, {kChangeBlending, 0, -1}};
        if (c.test_reported) {
            opaque.insert(opaque.begin(), {kChangeDepthTest, 1, -1});
            blended.insert(blended.begin(), {kChangeDepthTest, 1, -1});
        }
        walk.Initial(0) = ListOf(opaque);
        walk.Initial(1) = ListOf(blended);
        walk.PartTransition(1, 0) = ListOf(blended);
        walk.AddRecord(walk.AddGroup(0, 1));
        walk.AddRecord(walk.AddGroup(1, 1));
        is_depth_enabled = c.depth_enabled;
        walk.Start();
        walk.sorter.drawn_first_requested = c.drawn_first;
        const std::vector<Portion> portions = walk.Drain();
        is_depth_enabled = true;

        // With the z-buffer the first list carries the request in both records and the copy in its depth
        // test only; without it the lists stay as built.
        const int request = c.depth_enabled ? (c.drawn_first ? 1 : 0) : 1;
        const int first_write = c.depth_enabled ? request : 1;
        std::vector<Change> first{{kChangeDepthWrite, first_write, -1}, {kChangeBlending, 2, -1}};
        std::vector<Change> second{{kChangeDepthWrite, 0, -1}, {kChangeBlending, 0, -1}};
        if (c.test_reported) {
            first.insert(first.begin(), {kChangeDepthTest, request, -1});
            second.insert(second.begin(), {kChangeDepthTest, request, -1});
        }
        const std::vector<Portion> expected{{0, 6, -1, first}, {6, 6, -1, second}};
        EXPECT_EQ(portions, expected);
    }
}

TEST(Portions, AWalkNotStartedOrEndedByALockHandsOutNothing) {
    Walk walk;
    walk.AddPart({-1});
    walk.Finish();
    walk.Initial(0) = ListOf({{kChangeBlending, 0, -1}});
    walk.PartTransition(0, 0) = ListOf({{kChangeBlending, 1, -1}});
    const int g = walk.AddGroup(0, 3);
    for (int r = 0; r < 3; ++r) {
        walk.AddRecord(g);
    }
    // Not filled, or a fill that answered -2: nothing handed out, nothing written.
    for (bool prepared_walk : {false, true}) {
        walk.sorter.ResetPortions();
        if (prepared_walk) {
            walk.Start();
            walk.sorter.filled = false;
        }
        KYREL_PORTION untouched{7, 7, 7};
        EXPECT_EQ(walk.sorter.GetVertices(&untouched), -2);
        EXPECT_EQ(untouched.first, 7);
        EXPECT_EQ(untouched.count, 7);
        EXPECT_EQ(untouched.material, 7);
        KYREL_RENDER_STATE state{9, 9, 9};
        EXPECT_EQ(walk.sorter.GetNextRenderState(&state), -2);
        EXPECT_EQ(state.kind, 9);
    }
    // A lock taken between the preparation and the first portion does not: the walk starts afresh there.
    walk.Start();
    ++CKyrelEmitter::render_lock_stamp;
    EXPECT_EQ(walk.Drain().size(), 3u);
    // A lock of a particle type after the first portion ends the walk.
    walk.Start();
    KYREL_PORTION portion{};
    ASSERT_EQ(walk.sorter.GetVertices(&portion), -1);
    EXPECT_EQ(portion.count, 6);
    ++CKyrelEmitter::render_lock_stamp;
    EXPECT_EQ(walk.sorter.GetVertices(&portion), -2);
    EXPECT_EQ(portion.count, 0);
}

}  // namespace
}  // namespace Quenvaro
