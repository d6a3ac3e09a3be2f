/*
 * Checks the change lists a render program holds for moving a fixed-function device from one pass
 * to the next. The fixture saves the global render switches, loads an effect described by a
 * builder and returns the standard program of its emitter. Some tests compare lists with exact
 * expected records; others replay them on a small model device and compare what it then holds with
 * the full state of each pass. Render parts are numbered in the order types are gathered, last
 * type first, so with two types part 0 is type 1. A part transition is indexed by destination,
 * then source, where a source equal to the part count means that nothing is set yet.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "materials/material_link.h"
#include "materials/render_state_names.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using Changes = std::vector<std::array<int, 3>>;

// Flattens a change list into triples of kind, value and stage, so that a failed comparison prints
// plain numbers. The order of the list is kept and is part of what the tests compare. A stage of
// -1 marks a change that belongs to no single stage.
Changes ListOf(const RENDER_STATES_CHANGES* list) {
    Changes out;
    for (const RENDER_CHANGE& change : list->changes) {
        out.push_back({change.kind, change.value, change.stage});
    }
    return out;
}

// A layer of material 0 on the first picture list of the file, drawn with `blending`.
testing::MaterialLayerRecord LayerWith(const testing::EffectBuilder& builder, int blending) {
    // This is a copy, so editing the result leaves the builder's material as it was, and the
    // result can be pushed back into the same layer vector even if that vector reallocates.
    testing::MaterialLayerRecord layer = builder.FindMaterial(0)->layers.front();
    layer.data.blending = blending;
    return layer;
}

// Keeps tests independent of each other although the render switches are globals: their values are
// saved before each test and put back after it. A test may therefore set a switch in its body
// without undoing it. Switches that shape the lists have to be set before Build, because the lists
// are computed there.
class RenderProgram : public ::testing::Test {
protected:
    void SetUp() override {
        InstallRenderPrograms();
        // The saving comes before the call that installs the neutral filter; in the other order
        // TearDown would restore the test's own settings.
        filter_ = changes_filter;
        optimise_ = changes_optimize;
        depth_ = is_depth_enabled;
        by_material_ = is_render_by_material_enabled;
        SetChangesFilter(nullptr, true);
        is_depth_enabled = true;
    }
    void TearDown() override {
        changes_filter = filter_;
        changes_optimize = optimise_;
        is_depth_enabled = depth_;
        is_render_by_material_enabled = by_material_;
    }

    // Loads the builder's effect and builds the standard program of its emitter.
    CRenderChanges* Build(const testing::EffectBuilder& builder) {
        // The previous emitter is destroyed here, once the new one exists. A program, pass or
        // texture pointer taken from an earlier Build belongs to that old emitter, so callers
        // fetch them again.
        live_ = std::make_unique<testing::LiveEmitter>(builder);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(live_->Loaded());
        live_->emitter.CreateRenderChanges();
        return live_->emitter.GetRenderChanges(false);
    }

    // Points at the first frame of a texture group; further frames are reached by indexing, up to
    // the group's frame count. The argument is the index of the particle type, not of the render
    // part, and with two types these run in opposite directions.
    KYREL_TEXTURE* Frames(int type, int group = 0) {
        return live_->emitter.GetParticleSystem()->GetParticles(type)->material.GetTexturePtr(group);
    }

    // The way in from nothing to a pass of the default layer ("Normal", modulating its texture with the vertex
    // colour), whose frame lies on `page`.
    static Changes FromNothingToDefaultPass(int page) {
        // Changes without a stage come first, then those of stage 0, and the texture record is
        // last. Other tests rely on that last place when they read the page with back().
        return {{11, 1, -1}, {12, 0, -1}, {13, -1, -1}, {14, 1, -1}, {0, 0, -1}, {1, 1, -1}, {3, 0, 0},   {4, 0, 0},
                {5, 3, 0},   {6, 1, 0},   {7, 2, 0},    {8, 3, 0},   {9, 1, 0},  {10, 2, 0}, {2, page, 0}};
    }

    testing::EffectBuilder builder_;
    std::unique_ptr<testing::LiveEmitter> live_;

private:
    std::array<bool, kChangeKindCount> filter_{};
    bool optimise_ = true;
    bool depth_ = true;
    bool by_material_ = false;
};

// Two types with the same material need no change between them, in either direction, so the whole
// effect can be drawn as one portion. Only the way in from nothing has records.
TEST_F(RenderProgram, TwoTypesDrawnAlikeAreOnePortion) {
    builder_.Template(0).AddParticleType("second");
    CRenderChanges* program = Build(builder_);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsBuilt());
    EXPECT_EQ(program->second, false);
    ASSERT_EQ(program->GetPartCount(), 2);
    EXPECT_EQ(program->particle_map, (std::vector<int>{0, 1}));
    EXPECT_EQ(program->GetParticles(0)->particle_type, live_->emitter.GetParticleSystem()->GetParticles(1));
    EXPECT_EQ(program->maximal_stage_count, 1);
    for (int t = 0; t < 2; ++t) {
        for (int f = 0; f < 2; ++f) {
            EXPECT_TRUE(ListOf(program->GetPartTransition(t, f)).empty()) << t << f;
        }
        // Source 2 is the part count, so this is the list from nothing. Part 0 was made from type
        // 1 and part 1 from type 0, hence the 1 - t.
        EXPECT_EQ(ListOf(program->GetPartTransition(t, 2)), FromNothingToDefaultPass(Frames(1 - t)->atlas_index));
        EXPECT_TRUE(ListOf(program->GetPassTransition(t, 0)).empty());
    }
    EXPECT_TRUE(program->single_portion);

    // The fixed-function layout: one coordinate set from the layer, and vertex colours, which it modulates.
    const RENDER_PASS& pass = program->GetParticles(0)->GetPart(0)->passes[0];
    EXPECT_EQ(GetVertexFormatTexture(pass.vertex_format), 1);
    EXPECT_TRUE(IsVertexFormatColor(pass.vertex_format));
    EXPECT_FALSE(IsVertexFormatNormal(pass.vertex_format));
    ASSERT_EQ(pass.coordinates.size(), 1u);
    EXPECT_EQ(pass.coordinates[0].packed_position, 0);
    // Compares addresses: the pass refers to the program's own list, not to an equal copy of it.
    EXPECT_EQ(pass.changes, program->GetPassTransition(0, 0));
    EXPECT_TRUE(live_->emitter.IsStandardRender());
    EXPECT_FALSE(live_->emitter.IsPosteffectRender());
}

// Three ungrouped layers become three passes of one part. Each pass list holds just the difference
// from the pass before it, and the part's transition to itself closes the circle from the last
// pass to the first.
TEST_F(RenderProgram, EachPassEntryLeadsFromThePassBefore) {
    std::vector<testing::MaterialLayerRecord>& layers = builder_.Materials()[0].layers;
    layers.push_back(LayerWith(builder_, kBlendAdd));
    layers.push_back(LayerWith(builder_, kBlendOpacity));
    CRenderChanges* program = Build(builder_);
    ASSERT_EQ(program->GetPartCount(), 1);
    ASSERT_EQ(program->pass_counts, (std::vector<int>{3}));
    // Normal -> Add -> Opacity; the pages are the same, so no entry binds a texture again.
    EXPECT_TRUE(ListOf(program->GetPassTransition(0, 0)).empty());
    // Normal and Add differ in blending only, so kind 14 keeps its value 1 and gets no record.
    // Opacity then needs both: 14 goes to 0 and blending to 2.
    EXPECT_EQ(ListOf(program->GetPassTransition(0, 1)), (Changes{{0, 1, -1}}));
    EXPECT_EQ(ListOf(program->GetPassTransition(0, 2)), (Changes{{14, 0, -1}, {0, 2, -1}}));
    // From the last pass of the part back to its first, for the next particle.
    EXPECT_EQ(ListOf(program->GetPartTransition(0, 0)), (Changes{{14, 1, -1}, {0, 0, -1}}));
    // One part alone is not enough for a single portion, since its passes need state changes
    // between them.
    EXPECT_FALSE(program->single_portion);
    const RENDER_PART* part = program->GetParticles(0)->GetPart(0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(part->passes[static_cast<size_t>(k)].changes, program->GetPassTransition(0, k));
        EXPECT_EQ(part->passes[static_cast<size_t>(k)].pass_number, k);
    }
}

// Moves the second layer's frame to another page after the build. Entering the second pass then
// has to bind page 3, and returning to the first pass has to bind the original page again.
TEST_F(RenderProgram, APassOnAnotherPageBindsItsTexture) {
    builder_.Materials()[0].layers.push_back(LayerWith(builder_, kBlendAdd));
    Build(builder_);
    Frames(0, 1)->atlas_index = 3;
    CRenderChanges* program = live_->emitter.GetRenderChanges(false);
    // Writing a page index into a frame does not touch lists computed earlier, so they are
    // computed again here before being read.
    program->CreateChanges(&live_->emitter);
    EXPECT_EQ(ListOf(program->GetPassTransition(0, 1)), (Changes{{0, 1, -1}, {2, 3, 0}}));
    EXPECT_EQ(ListOf(program->GetPartTransition(0, 0)), (Changes{{0, 0, -1}, {2, Frames(0, 0)->atlas_index, 0}}));
}

// Two types whose materials differ in blending only, built with the optimisation on and off. With
// it on, the change from Normal to Add is the one record {0, 1, -1}; with it off, the list equals
// the one from nothing.
TEST_F(RenderProgram, WithoutTheOptimisationAChangeBetweenPartsSetsUpEverything) {
    testing::MaterialRecord added = builder_.Materials()[0];
    // The copied record needs its own id, because the particle type picks its material by that id.
    added.id = 1;
    added.name = "added";
    added.layers.front().data.blending = kBlendAdd;
    builder_.Materials().push_back(added);
    builder_.Template(0).AddParticleType("second").material.material_id = 1;

    for (bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        changes_optimize = optimise;
        CRenderChanges* program = Build(builder_);
        ASSERT_EQ(program->GetPartCount(), 2);
        // The first render part is the second type's ("Add"), gathered first.
        const Changes into_add = ListOf(program->GetPartTransition(0, 1));
        if (optimise) {
            EXPECT_EQ(into_add, (Changes{{0, 1, -1}}));
        } else {
            EXPECT_EQ(into_add, ListOf(program->GetPartTransition(0, 2)));
            EXPECT_EQ(ListOf(program->GetPartTransition(1, 0)), ListOf(program->GetPartTransition(1, 2)));
        }
        // Staying in a part with one pass costs nothing in either mode: switching the optimisation
        // off fills the lists between different parts, not this one.
        EXPECT_TRUE(ListOf(program->GetPartTransition(0, 0)).empty());
        EXPECT_FALSE(program->single_portion);
    }
}

// A layer with an empty picture list gives no pass, so its type gets no render part and is marked
// as not visible. The program still counts as built, which means that callers have to check the
// part count as well, and GetParticles returns null for part 0.
TEST_F(RenderProgram, ATypeWithoutPassesIsLeftOutAndHidden) {
    builder_.Materials()[0].layers.front().pictures = testing::PictureListRecord{};
    CRenderChanges* program = Build(builder_);
    EXPECT_TRUE(program->IsBuilt());
    EXPECT_EQ(program->GetPartCount(), 0);
    // Nothing to draw: the program keeps nothing, not even the map.
    EXPECT_TRUE(program->particle_map.empty());
    EXPECT_EQ(program->GetParticles(0), nullptr);
    EXPECT_FALSE(live_->emitter.GetParticleSystem()->GetParticles(0)->IsVisibledParticles(false));
}

// A duplicated emitter shares the program by pointer. A rebuild keeps that address and changes the
// generation number, so the pointer alone does not tell a holder that the lists are new. The page
// index is followed from 4 to 3 to 2 through the deletions.
TEST_F(RenderProgram, ARebuildInPlaceReachesTheDuplicatesAndAPageIsLoweredOnce) {
    CRenderChanges* program = Build(builder_);
    CKyrelEmitter duplicate;
    duplicate.Duplicate(&live_->emitter);
    ASSERT_EQ(duplicate.GetRenderChanges(false), program);

    // Each frame of the group is moved, because a group spread over several pages would be
    // recorded as -1 instead of a page.
    for (int f = 0; f < live_->emitter.GetParticleSystem()->GetParticles(0)->material.GetFrameCount(0); ++f) {
        Frames(0)[f].atlas_index = 4;
    }
    const uint64_t before = program->generation;
    live_->emitter.RebuildRenderChanges();
    EXPECT_NE(program->generation, before);
    EXPECT_EQ(duplicate.GetRenderChanges(false), program);
    // There is one part, so source 1 means from nothing, and the last record of that list is the
    // texture binding.
    EXPECT_EQ(ListOf(duplicate.GetRenderChanges(false)->GetPartTransition(0, 1)).back(), (std::array<int, 3>{2, 4, 0}));

    // Both emitters hold the one program and the one template: each index moves down by exactly one page.
    CKyrelEmitter::DeleteAtlasOnce({&live_->emitter, &duplicate}, 1);
    EXPECT_EQ(Frames(0)->atlas_index, 3);
    EXPECT_EQ(ListOf(program->GetPartTransition(0, 1)).back(), (std::array<int, 3>{2, 3, 0}));
    // Pages at or below the deleted one stay.
    CKyrelEmitter::DeleteAtlasOnce({&duplicate}, 3);
    EXPECT_EQ(Frames(0)->atlas_index, 3);
    live_->emitter.DeleteAtlas(2);
    EXPECT_EQ(Frames(0)->atlas_index, 2);
    EXPECT_EQ(ListOf(program->GetPartTransition(0, 1)).back(), (std::array<int, 3>{2, 2, 0}));
}

// ---- a model of the host's device, fed the program's changes ---------------------------------------------

// What a fixed-function device holds after applying change records.
struct ModelDevice {
    struct Stage {
        int value_a = -100, value_b = -100;
        // Ordered as the change kinds are: colour operation, its two arguments, alpha operation,
        // its two arguments.
        std::array<int, 6> combiners{-100, -100, -100, -100, -100, -100};
        int atlas = -100;
    };
    int blending = -100;
    int stage_count = -100;
    int depth_write = -100;
    int opaque_flag = -100;
    std::array<Stage, 8> stages{};

    void Apply(const RENDER_STATES_CHANGES* list) {
        for (const RENDER_CHANGE& change : list->changes) {
            // Null for changes without a stage. The texture, value and combiner kinds below go
            // through this pointer, so their records must carry a stage of 0 or more. A stage
            // beyond the eight modelled makes at() throw.
            Stage* stage = change.stage >= 0 ? &stages.at(static_cast<size_t>(change.stage)) : nullptr;
            switch (change.kind) {
                case kChangeBlending:
                    blending = change.value;
                    break;
                case kChangeStageCount:
                    stage_count = change.value;
                    break;
                case kChangeTexture:
                    stage->atlas = change.value;
                    break;
                case kChangeValueA:
                    stage->value_a = change.value;
                    break;
                case kChangeValueB:
                    stage->value_b = change.value;
                    break;
                case kChangeDepthWrite:
                    depth_write = change.value;
                    break;
                case kChangeOpacity:
                    opaque_flag = change.value;
                    break;
                // Accepted but not modelled, so Expect says nothing about these two kinds.
                case kChangeDepthTest:
                case kChangeOpacityUnset:
                    break;
                default:
                    // The range check guards the subtraction below, which turns the kind into an
                    // index from 0 to 5. A failed ASSERT leaves Apply only; the calling test goes
                    // on.
                    ASSERT_GE(change.kind, kChangeColourOperation);
                    ASSERT_LE(change.kind, kChangeAlphaArgument2);
                    stage->combiners[static_cast<size_t>(change.kind - kChangeColourOperation)] = change.value;
            }
        }
    }

    // Everything `state` needs is in place; arguments the operation ignores may hold anything.
    void Expect(const RENDER_STATE& state) const {
        // Mask is drawn with the blending value of Opacity, so the two have to compare as equal
        // here.
        EXPECT_EQ(blending, state.blending == kBlendMask ? kBlendOpacity : state.blending);
        EXPECT_EQ(stage_count, state.GetStageCount());
        EXPECT_EQ(depth_write, state.depth_write);
        EXPECT_EQ(opaque_flag, state.not_opacity);
        // Stages at or above the stage count are not compared. After a pass with two stages, a
        // pass with one may leave old values in stage 1.
        for (int s = 0; s < state.GetStageCount(); ++s) {
            SCOPED_TRACE(s);
            const RENDER_STATE_TEXTURE& want = state.stages[static_cast<size_t>(s)];
            const Stage& have = stages[static_cast<size_t>(s)];
            EXPECT_EQ(have.value_a, want.value_a);
            EXPECT_EQ(have.value_b, want.value_b);
            // A stage whose frames lie on several pages is bound per particle: the program says -1.
            EXPECT_EQ(have.atlas, want.varies ? -1 : want.texture->atlas_index);
            // The lists carry converted operations while the state keeps the unconverted ones, so
            // the expected value is converted first.
            EXPECT_EQ(have.combiners[0], ConvertTextureOperation(want.colour_operation));
            EXPECT_EQ(have.combiners[1], want.colour_argument_1);
            // Operation 0 uses the first argument only. The program may leave out the second, and
            // the device then still holds an older value.
            if (want.colour_operation != 0) {
                EXPECT_EQ(have.combiners[2], want.colour_argument_2);
            }
            EXPECT_EQ(have.combiners[3], ConvertTextureOperation(want.alpha_operation));
            EXPECT_EQ(have.combiners[4], want.alpha_argument_1);
            if (want.alpha_operation != 0) {
                EXPECT_EQ(have.combiners[5], want.alpha_argument_2);
            }
        }
    }
};

// Replays whole walks over two parts and checks the device after each pass, with the optimisation
// on and off. This finds a record that was wrongly left out, which a comparison of single lists
// could miss.
TEST_F(RenderProgram, AModelDeviceHoldsEachPassFullStateAlongAnyWalk) {
    // Type 0: a pass of two grouped stages, then "Add" and "Opacity" passes of one stage each, on pages that
    // differ from pass to pass. Type 1: one "Normal" stage.
    std::vector<testing::MaterialLayerRecord>& layers = builder_.Materials()[0].layers;
    testing::MaterialLayerRecord first = LayerWith(builder_, kBlendNormal);
    // Neighbouring layers with the same index here are grouped as stages of one pass. The copy
    // below inherits the 0, so the four layers give three passes, the first with two stages.
    first.multitexture_index = 0;
    testing::MaterialLayerRecord second = first;
    second.data.stage_values = {5, 6};
    second.data.colour_operation = 2;
    second.data.alpha_operation = 0;
    second.data.alpha_argument1 = 3;
    testing::MaterialLayerRecord add = LayerWith(builder_, kBlendAdd);
    add.data.stage_values = {1, 0};
    add.data.colour_operation = 1;
    testing::MaterialLayerRecord opacity = LayerWith(builder_, kBlendOpacity);
    opacity.data.alpha_operation = 6;
    layers = {first, second, add, opacity};
    testing::MaterialRecord plain = builder_.Materials()[0];
    plain.id = 1;
    plain.layers = {LayerWith(builder_, kBlendNormal)};
    // Adding a material can move the stored ones, after which the layers reference above is no
    // longer valid. It is not used past this point.
    builder_.Materials().push_back(plain);
    builder_.Template(0).AddParticleType("plain").material.material_id = 1;

    for (bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        changes_optimize = optimise;
        CRenderChanges* program = Build(builder_);
        for (int group = 0; group < 4; ++group) {
            CMaterialLink& link = live_->emitter.GetParticleSystem()->GetParticles(0)->material;
            ASSERT_EQ(link.GetGroupCount(), 4);
            for (int f = 0; f < link.GetFrameCount(group); ++f) {
                // Groups 0, 1, 2 and 3 land on pages 1, 2, 0 and 4, so each pass of type 0 has to
                // bind a page of its own.
                Frames(0, group)[f].atlas_index = group == 2 ? 0 : group + 1;
            }
        }
        program->CreateChanges(&live_->emitter);
        ASSERT_EQ(program->GetPartCount(), 2);
        // The first render part is type 1's (gathered first), the second type 0's.
        ASSERT_EQ(program->pass_counts, (std::vector<int>{1, 3}));
        EXPECT_EQ(program->maximal_stage_count, 2);

        // The expected states are made from the passes and not from the change lists, so the two
        // sides of the comparison are computed separately.
        std::vector<std::vector<RENDER_STATE>> states(2);
        for (int t = 0; t < 2; ++t) {
            const RENDER_PART* part = program->GetParticles(t)->GetPart(0);
            for (const RENDER_PASS& pass : part->passes) {
                states[static_cast<size_t>(t)].emplace_back().Create(&pass, false);
            }
        }
        ASSERT_EQ(states[1][0].GetStageCount(), 2);

        ModelDevice device;
        int previous = -1;
        // Starts from nothing and takes each ordered pair of the two parts at least once,
        // including a part followed by itself.
        for (int t : {1, 1, 0, 1, 0, 0, 1}) {
            SCOPED_TRACE(::testing::Message() << "part " << t << " after " << previous);
            device.Apply(program->GetPartTransition(t, previous < 0 ? program->GetPartCount() : previous));
            device.Expect(states[static_cast<size_t>(t)][0]);
            // The part transition has already set up pass 0; pass lists lead on from there.
            for (int k = 1; k < program->pass_counts[static_cast<size_t>(t)]; ++k) {
                SCOPED_TRACE(k);
                device.Apply(program->GetPassTransition(t, k));
                device.Expect(states[static_cast<size_t>(t)][static_cast<size_t>(k)]);
            }
            previous = t;
        }
    }
}

// The list into a later pass is stored once per part, whichever part was drawn before. Stage 1 of
// type 0's middle pass is not used by the pass before it, so on the way there the device may hold
// nothing in it or the leftovers of the three-stage part. The list has to be right in both cases.
TEST_F(RenderProgram, AModelDeviceHoldsAPartsWidestPassFromAnyWayIn) {
    // Type 0: a one-stage pass, then a pass of two grouped stages, then a one-stage pass. Type 1: one pass of
    // three grouped stages, wider than anything of type 0. Once with every group on one page, once with the
    // second stage of type 0's wide pass on several pages.
    const testing::MaterialLayerRecord plain = LayerWith(builder_, kBlendNormal);
    testing::MaterialLayerRecord add = LayerWith(builder_, kBlendAdd);
    add.data.stage_values = {1, 0};
    testing::MaterialLayerRecord wide_first = plain;
    wide_first.multitexture_index = 0;
    testing::MaterialLayerRecord wide_second = wide_first;
    wide_second.data.stage_values = {5, 6};
    wide_second.data.colour_operation = 2;
    wide_second.data.alpha_argument1 = 3;
    testing::MaterialLayerRecord opacity = LayerWith(builder_, kBlendOpacity);
    builder_.Materials()[0].layers = {add, wide_first, wide_second, opacity};
    testing::MaterialRecord widest = builder_.Materials()[0];
    widest.id = 1;
    // The three layers share the grouping index 0 and so form one pass with three stages. The
    // third is a copy that gets its own values below.
    widest.layers = {wide_first, wide_second, wide_first};
    widest.layers[2].data.stage_values = {8, 9};
    widest.layers[2].data.alpha_operation = 6;
    builder_.Materials().push_back(widest);
    builder_.Template(0).AddParticleType("widest").material.material_id = 1;
    testing::PictureListRecord& list = builder_.Textures()[0];
    // Two more pictures give each group three frames, so that a single group can be spread over
    // several pages.
    for (const char* name : {"second.png", "third.png"}) {
        testing::FilerRecord picture = list.pictures[0];
        picture.file_name = name;
        picture.name = name;
        list.pictures.push_back(picture);
    }

    for (bool varying : {false, true}) {
        for (bool optimise : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "varying " << varying << ", optimise " << optimise);
            changes_optimize = optimise;
            CRenderChanges* program = Build(builder_);
            for (int type = 0; type < 2; ++type) {
                CMaterialLink& link = live_->emitter.GetParticleSystem()->GetParticles(type)->material;
                for (int group = 0; group < link.GetGroupCount(); ++group) {
                    for (int f = 0; f < link.GetFrameCount(group); ++f) {
                        // Type 0 takes pages from 1 upwards and type 1 from 5, so a leftover
                        // binding of the other type cannot pass for the right one. Group 1, for
                        // example, is on page 2 for type 0 and page 6 for type 1.
                        Frames(type, group)[f].atlas_index = 1 + type * 4 + group;
                    }
                }
            }
            ASSERT_EQ(program->GetPartCount(), 2);
            // The first render part is type 1's (gathered first), the second type 0's.
            const RENDER_PASS& wide = program->GetParticles(1)->GetPart(0)->passes.at(1);
            ASSERT_EQ(wide.GetStageCount(), 2);
            if (varying) {
                CMaterialLink& link = *wide.stages[1].link;
                const int group = link.FindGroup(wide.stages[1].layer);
                ASSERT_GE(group, 0);
                ASSERT_EQ(link.GetFrameCount(group), 3);
                // Moving one of the three frames is enough to make the stage vary. Its expected
                // binding is then -1, and page 15 is used by no other group.
                link.GetTexturePtr(group)[2].atlas_index = 15;
            }
            program->CreateChanges(&live_->emitter);
            ASSERT_EQ(program->pass_counts, (std::vector<int>{1, 3}));
            EXPECT_EQ(program->maximal_stage_count, 3);

            std::vector<std::vector<RENDER_STATE>> states(2);
            for (int t = 0; t < 2; ++t) {
                for (const RENDER_PASS& pass : program->GetParticles(t)->GetPart(0)->passes) {
                    states[static_cast<size_t>(t)].emplace_back().Create(&pass, false);
                }
            }
            // Confirms that the intended case was really set up; otherwise the walks could pass
            // without testing a varying stage.
            ASSERT_EQ(states[1][1].stages.at(1).varies, varying);

            // Either part can be the first one drawn on an empty device. The walk then takes the
            // four ordered pairs of parts, with a new device for each start.
            for (int start : {0, 1}) {
                ModelDevice device;
                int previous = -1;
                for (int t : {start, 0, 0, 1, 1, 0}) {
                    SCOPED_TRACE(::testing::Message() << "part " << t << " after " << previous);
                    device.Apply(program->GetPartTransition(t, previous < 0 ? program->GetPartCount() : previous));
                    device.Expect(states[static_cast<size_t>(t)][0]);
                    for (int k = 1; k < program->pass_counts[static_cast<size_t>(t)]; ++k) {
                        SCOPED_TRACE(k);
                        device.Apply(program->GetPassTransition(t, k));
                        device.Expect(states[static_cast<size_t>(t)][static_cast<size_t>(k)]);
                    }
                    previous = t;
                }
            }
        }
    }
}

// An empty transition is not enough to join two parts when drawing by material: their passes must
// also share the host material. The filter hides the only difference in state, so the host
// material alone decides.
TEST_F(RenderProgram, DrawingByMaterialSplitsPortionsByHostMaterial) {
    testing::MaterialRecord added = builder_.Materials()[0];
    added.id = 1;
    added.layers.front().data.blending = kBlendAdd;
    builder_.Materials().push_back(added);
    builder_.Template(0).AddParticleType("second").material.material_id = 1;

    // The host filters blending changes out: between the two types nothing else changes.
    std::array<bool, kChangeKindCount> kinds{};
    // The array is indexed by change kind: true keeps the records of a kind, false drops them from
    // the lists.
    kinds.fill(true);
    kinds[kChangeBlending] = false;
    SetChangesFilter(kinds.data(), true);
    ASSERT_TRUE(is_render_by_material_enabled);
    CRenderChanges* program = Build(builder_);
    ASSERT_EQ(program->GetPartCount(), 2);
    EXPECT_TRUE(ListOf(program->GetPartTransition(0, 1)).empty());
    const RENDER_PASS& add = program->GetParticles(0)->GetPart(0)->passes[0];
    const RENDER_PASS& normal = program->GetParticles(1)->GetPart(0)->passes[0];
    EXPECT_GE(add.host_material, 0);
    EXPECT_GE(normal.host_material, 0);
    EXPECT_NE(add.host_material, normal.host_material);
    // Part 0 is the Add type and part 1 the Normal one. No record lies between them, yet the
    // different host materials keep them in separate portions.
    EXPECT_FALSE(program->single_portion);

    // The same states and materials make one portion.
    builder_.Materials()[1].layers.front().data.blending = kBlendNormal;
    // The add and normal references above point into the program of the previous emitter and must
    // not be used after this call.
    program = Build(builder_);
    // The types still use two separate material records, but with equal states their passes get
    // the same host material number.
    EXPECT_EQ(program->GetParticles(0)->GetPart(0)->passes[0].host_material,
              program->GetParticles(1)->GetPart(0)->passes[0].host_material);
    EXPECT_TRUE(program->single_portion);
}

}  // namespace
}  // namespace Quenvaro
