/*
 * Checks how the difference between two render states becomes an ordered list of kind, value and
 * stage records, and how a render state is read from a pass. The first fixture builds states by
 * hand, has Create make the list, and then lets widening, correction, page deletion or copying
 * work on that list, whose texture records must stay at its end. Global switches decide which
 * records are made, so they are set before Create and put back afterwards. The second fixture
 * loads a particle type with three pictures and reads states from its layer. Plain tests between
 * them cover the change filter and the packed vertex format.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/live_emitter.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/render_switches.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using Changes = std::vector<std::array<int, 3>>;

// Flattens the records in list order, so one EXPECT_EQ checks kinds, values, stages and order
// together. A stage of -1 marks a record that belongs to no stage, such as the stage count {1, 3,
// -1}.
Changes ListOf(const RENDER_STATES_CHANGES& list) {
    Changes out;
    for (const RENDER_CHANGE& change : list.changes) {
        out.push_back({change.kind, change.value, change.stage});
    }
    return out;
}

// The texture run is the tail of the list and holds every texture change.
void ExpectTextureRunLast(const RENDER_STATES_CHANGES& list) {
    // The comparison works both ways: a texture record outside the run fails, and so does another
    // kind inside it.
    for (int i = 0; i < list.GetCount(); ++i) {
        const bool in_run = i >= list.texture_start && i < list.texture_start + list.texture_count;
        EXPECT_EQ(list.changes[static_cast<size_t>(i)].kind == kChangeTexture, in_run) << "record " << i;
    }
    // Catches a run that claims more records than the list has, which the loop cannot see. For an
    // empty run it demands that texture_start equals the list's length.
    EXPECT_EQ(list.texture_start + list.texture_count, list.GetCount());
}

// The global switches are the host's; every test leaves them as it found them.
class RenderStateChanges : public ::testing::Test {
protected:
    // The four globals are saved before the first write, because SetChangesFilter replaces the
    // filter and the optimise flag and also sets the by-material flag. Each test then starts with
    // every kind reported and depth on.
    void SetUp() override {
        filter_ = changes_filter;
        optimise_ = changes_optimize;
        depth_ = is_depth_enabled;
        by_material_ = is_render_by_material_enabled;
        SetChangesFilter(nullptr, true);
        is_depth_enabled = true;
    }
    void TearDown() override {
        // Plain assignment restores the four values one by one. Going through SetChangesFilter
        // would work out the by-material flag anew instead of putting back the saved one.
        changes_filter = filter_;
        changes_optimize = optimise_;
        is_depth_enabled = depth_;
        is_render_by_material_enabled = by_material_;
    }

    // A fixed-function stage on page `atlas`.
    RENDER_STATE_TEXTURE Stage(int atlas, int value_a, int value_b, int colour_op, int alpha_op) {
        // Each call makes a new texture, so two stages on the same page still point to different
        // records. The stage holds a raw pointer, which stays valid when textures_ grows because
        // the vector moves only the owning pointers.
        textures_.push_back(std::make_unique<KYREL_TEXTURE>());
        textures_.back()->atlas_index = atlas;
        RENDER_STATE_TEXTURE stage;
        stage.frame_count = 1;
        stage.group_index = 0;
        stage.texture = textures_.back().get();
        stage.value_a = value_a;
        stage.value_b = value_b;
        stage.colour_operation = colour_op;
        stage.colour_argument_1 = 1;
        stage.colour_argument_2 = 2;
        stage.alpha_operation = alpha_op;
        stage.alpha_argument_1 = 1;
        stage.alpha_argument_2 = 2;
        return stage;
    }

    // Depth write and opacity are equal in all states made here, so two of them differ only in
    // blending and stages until a test changes more.
    static RENDER_STATE State(int blending, std::vector<RENDER_STATE_TEXTURE> stages) {
        RENDER_STATE state;
        state.blending = blending;
        state.depth_write = 0;
        state.not_opacity = 1;
        state.stages = std::move(stages);
        return state;
    }

    // One stage on page 5 to three on pages 5, 6 and 7; stage 0 changes only its value A.
    void MakeGrowingStates() {
        from_ = State(kBlendNormal, {Stage(5, 0, 0, 4, 4)});
        to_ = State(kBlendNormal, {Stage(5, 7, 0, 4, 4), Stage(6, 1, 2, 2, 3), Stage(7, 3, 4, 5, 6)});
        // Stage() gave this stage a texture of its own; sharing the pointer makes stage 0 the same
        // texture on both sides. Create still lists {2, 5, 0} for it, since leaving out bound
        // pages is the work of CorrectTextureData.
        to_.stages[0].texture = from_.stages[0].texture;
    }

    // Owns the textures that the stages point to, and must outlive every state and list a test
    // uses.
    std::vector<std::unique_ptr<KYREL_TEXTURE>> textures_;
    // Tests that do not call MakeGrowingStates use this default state as a start with nothing set.
    RENDER_STATE from_;
    RENDER_STATE to_;

private:
    std::array<bool, kChangeKindCount> filter_{};
    bool optimise_ = true;
    bool depth_ = true;
    bool by_material_ = false;
};

// Blending, depth and opacity are compared without stages. A negative old value means unset and
// adds a setup record: depth going from -1 to 0 gives kinds 11 and 12, while 0 to 1 gives kind 12
// alone. Opacity does the same with kinds 13 and 14. Opacity and mask blending count as equal, so
// switching between them gives no record.
TEST_F(RenderStateChanges, EachSingleDifferenceMakesTheChangesTheTableGives) {
    struct Case {
        const char* name;
        int from_blending, to_blending;
        int from_depth, to_depth;
        int from_opacity, to_opacity;
        bool depth_enabled;
        Changes expected;
    };
    const std::vector<Case> cases = {
        {"mask is opacity", kBlendOpacity, kBlendMask, 0, 0, 1, 1, true, {}},
        {"normal to add", kBlendNormal, kBlendAdd, 0, 0, 1, 1, true, {{0, 1, -1}}},
        {"to mask reports opacity", kBlendNormal, kBlendMask, 0, 0, 1, 1, true, {{0, 2, -1}}},
        {"depth from before the first pass", 0, 0, -2, 1, 1, 1, true, {{11, 1, -1}, {12, 1, -1}}},
        {"depth from unset", 0, 0, -1, 0, 1, 1, true, {{11, 0, -1}, {12, 0, -1}}},
        {"depth write switched", 0, 0, 0, 1, 1, 1, true, {{12, 1, -1}}},
        {"no z-buffer, no depth", 0, 0, -2, 1, 1, 1, false, {}},
        {"opacity from unset", 0, 0, 0, 0, -1, 1, true, {{13, -1, -1}, {14, 1, -1}}},
        {"opacity switched", 0, 0, 0, 0, 1, 0, true, {{14, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, since the case without a z-buffer turns it off and the opacity
        // cases after it expect it on.
        is_depth_enabled = c.depth_enabled;
        RENDER_STATE from = State(c.from_blending, {});
        RENDER_STATE to = State(c.to_blending, {});
        from.depth_write = c.from_depth;
        to.depth_write = c.to_depth;
        from.not_opacity = c.from_opacity;
        to.not_opacity = c.to_opacity;
        RENDER_STATES_CHANGES list;
        list.Create(&from, &to, 0);
        EXPECT_EQ(ListOf(list), c.expected);
        // With no texture records the run is empty and must start at the end of the list, where
        // later texture records would go.
        EXPECT_EQ(list.texture_start, list.GetCount());
    }
}

// Only arguments that the new operation reads are reported. The old stage has operation 4 with
// arguments 1 and 2; moving to operation 1 with a first argument of 9 gives just {5, 0, 0},
// because the 9 is never read. Staying on operation 4 with 9 and 8 gives the two arguments and no
// operation record.
TEST_F(RenderStateChanges, CombinerChangesFollowTheOperationThatReadsThem) {
    RENDER_STATE from = State(0, {Stage(1, 0, 0, 4, 4)});
    RENDER_STATE to = from;
    // Without this, each expected list would also need the stage's texture record.
    changes_filter[kChangeTexture] = false;
    struct Case {
        const char* name;
        int colour_op, colour_1, colour_2, alpha_op, alpha_1, alpha_2;
        Changes expected;
    };
    const std::vector<Case> cases = {
        // Operation 1 is stored apart but ignores argument 1, and operation 0 argument 2.
        {"op 1 ignores a new argument 1", 1, 9, 2, 4, 1, 2, {{5, 0, 0}}},
        {"op 0 ignores a new argument 2", 0, 1, 9, 4, 1, 2, {{5, 0, 0}}},
        {"op 4 reads both", 4, 9, 8, 4, 1, 2, {{6, 9, 0}, {7, 8, 0}}},
        {"alpha likewise", 4, 1, 2, 0, 7, 6, {{8, 0, 0}, {9, 7, 0}}},
        {"operation 6 is reported as 5", 6, 1, 2, 4, 1, 2, {{5, 5, 0}}},
        {"an operation outside the table is reported as stored", 9, 1, 2, -1, 1, 2, {{5, 9, 0}, {8, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same stage is reused for all cases. This works because each case writes all six
        // combiner fields, so nothing is left over from the one before.
        RENDER_STATE_TEXTURE& stage = to.stages[0];
        stage.colour_operation = c.colour_op;
        stage.colour_argument_1 = c.colour_1;
        stage.colour_argument_2 = c.colour_2;
        stage.alpha_operation = c.alpha_op;
        stage.alpha_argument_1 = c.alpha_1;
        stage.alpha_argument_2 = c.alpha_2;
        RENDER_STATES_CHANGES list;
        list.Create(&from, &to, 0);
        EXPECT_EQ(ListOf(list), c.expected);
    }
    // Stored operations 1 to 6 are reported one lower, so 0 and 1 both become 0 and 4 becomes 3.
    // Values outside that range, such as 7, pass through unchanged.
    EXPECT_EQ(ConvertTextureOperation(0), 0);
    EXPECT_EQ(ConvertTextureOperation(1), 0);
    EXPECT_EQ(ConvertTextureOperation(4), 3);
    EXPECT_EQ(ConvertTextureOperation(7), 7);
}

// The order is stage count, then the values of all stages, then combiners stage by stage, then
// textures. Stage 0 adds only its new value A, as its combiners are equal on both sides.
TEST_F(RenderStateChanges, GrowingStageCountWithoutLimitSetsUpEveryNewStage) {
    MakeGrowingStates();
    RENDER_STATES_CHANGES list;
    list.Create(&from_, &to_, 0);
    const Changes expected = {
        {1, 3, -1}, {3, 7, 0}, {3, 1, 1}, {4, 2, 1},  {3, 3, 2},  {4, 4, 2}, {5, 1, 1},
        {6, 1, 1},  {7, 2, 1}, {8, 2, 1}, {9, 1, 1},  {10, 2, 1}, {5, 4, 2}, {6, 1, 2},
        {7, 2, 2},  {8, 5, 2}, {9, 1, 2}, {10, 2, 2}, {2, 5, 0},  {2, 6, 1}, {2, 7, 2},
    };
    EXPECT_EQ(ListOf(list), expected);
    // One stage count, five stage values and twelve combiner records (six each for stages 1 and 2)
    // come before the textures: 1 + 5 + 12 = 18.
    EXPECT_EQ(list.texture_start, 18);
    EXPECT_EQ(list.texture_count, 3);
    EXPECT_EQ(list.textures.size(), 3u);
    ExpectTextureRunLast(list);
}

// A limit of 2 leaves out the values, combiners and texture record of stage 2, but the stage count
// is still reported as 3. Widening then inserts the left-out records in front of the texture run
// and has to move texture_start along with them.
TEST_F(RenderStateChanges, ALimitStopsTheStagesAndTheWidestPassAddsTheRest) {
    MakeGrowingStates();
    RENDER_STATES_CHANGES list;
    list.Create(&from_, &to_, 2);
    const Changes limited = {
        {1, 3, -1}, {5, 1, 1}, {3, 7, 0}, {3, 1, 1},  {4, 2, 1}, {5, 1, 1}, {6, 1, 1},
        {7, 2, 1},  {8, 2, 1}, {9, 1, 1}, {10, 2, 1}, {2, 5, 0}, {2, 6, 1},
    };
    EXPECT_EQ(ListOf(list), limited);
    EXPECT_EQ(list.texture_count, 2);
    // Entries are kept for all three stages although only two have a texture record, so this size
    // must not be taken for texture_count.
    EXPECT_EQ(list.textures.size(), 3u);

    // Adds the stages from 2 up to but not including 3, here stage 2 alone: six combiners, two
    // values and one texture, which takes the list from 13 records to 22.
    list.AddChangesForMaximalTextures(&to_, 2, 3);
    const Changes widened = {
        // Stage 2's combiners go before the stage count, each before the one inserted before it.
        {10, 2, 2},
        {9, 1, 2},
        {8, 5, 2},
        {7, 2, 2},
        {6, 1, 2},
        {5, 4, 2},
        {1, 3, -1},
        {5, 1, 1},
        {3, 7, 0},
        {3, 1, 1},
        {4, 2, 1},
        // Its values after the last value change.
        {3, 3, 2},
        {4, 4, 2},
        {5, 1, 1},
        {6, 1, 1},
        {7, 2, 1},
        {8, 2, 1},
        {9, 1, 1},
        {10, 2, 1},
        {2, 5, 0},
        {2, 6, 1},
        {2, 7, 2},
    };
    EXPECT_EQ(ListOf(list), widened);
    EXPECT_EQ(list.texture_count, 3);
    ExpectTextureRunLast(list);
    // The new record needs its entry as well, pointing to the texture of the widest state's own
    // stage.
    ASSERT_NE(list.GetTextureEntry(2), nullptr);
    EXPECT_EQ(list.GetTextureEntry(2)->texture, to_.stages[2].texture);

    // A widest stage that varies is bound per particle, so it gets no texture change.
    RENDER_STATES_CHANGES varying;
    varying.Create(&from_, &to_, 2);
    // Set after Create, so the list was made while stage 2 did not vary. Only the state handed to
    // the widening call carries the flag.
    to_.stages[2].varies = true;
    varying.AddChangesForMaximalTextures(&to_, 2, 3);
    EXPECT_EQ(varying.texture_count, 2);
    ExpectTextureRunLast(varying);
}

// Covers the widening of an empty list, which has no stage count or value record to insert next
// to. The six combiners go in at the front, each before the last, so {5, 3, 1} is pushed to the
// end of them. The two values then land just before it.
TEST_F(RenderStateChanges, WideningAListWithoutStageCountOrTexturesKeepsTexturesLast) {
    const RENDER_STATE none = State(0, {});
    const RENDER_STATE widest = State(0, {Stage(3, 1, 2, 4, 4), Stage(4, 5, 6, 4, 4)});
    RENDER_STATES_CHANGES list;
    // Comparing a state with itself yields no records, which gives the empty list this case needs.
    list.Create(&none, &none, 0);
    ASSERT_EQ(list.GetCount(), 0);
    list.AddChangesForMaximalTextures(&widest, 1, 2);
    const Changes expected = {
        {10, 2, 1},
        {9, 1, 1},
        {8, 3, 1},
        {7, 2, 1},
        {6, 1, 1},
        // Without value changes they go one position before the texture run's place.
        {3, 5, 1},
        {4, 6, 1},
        {5, 3, 1},
        {2, 4, 1},
    };
    EXPECT_EQ(ListOf(list), expected);
    // Six combiners and two values stand before the single texture record.
    EXPECT_EQ(list.texture_start, 8);
    ExpectTextureRunLast(list);
}

// The filter holds for both ways a texture record can arise, Create and widening. The other kinds
// are still made, so the loop looks at kinds and does not expect an empty list.
TEST_F(RenderStateChanges, WithoutTextureChangesReportedNoneAreMadeOrKept) {
    MakeGrowingStates();
    changes_filter[kChangeTexture] = false;
    RENDER_STATES_CHANGES list;
    list.Create(&from_, &to_, 2);
    list.AddChangesForMaximalTextures(&to_, 2, 3);
    EXPECT_EQ(list.texture_count, 0);
    EXPECT_TRUE(list.textures.empty());
    for (const RENDER_CHANGE& change : list.changes) {
        EXPECT_NE(change.kind, kChangeTexture);
    }
}

TEST_F(RenderStateChanges, CorrectionDropsWhatIsBoundAndSettlesTheRest) {
    // Stages 1 and 2 share page 6, but only stage 1 varies, so the two must be treated differently
    // in spite of the equal page.
    RENDER_STATE state = State(0, {Stage(5, 0, 0, 4, 4), Stage(6, 0, 0, 4, 4), Stage(6, 0, 0, 4, 4)});
    state.stages[1].varies = true;
    RENDER_STATES_CHANGES list;
    list.Create(&from_, &state, 0);
    const int before = list.GetCount();

    // Against itself: the stages on one page each are bound already; the varying one is chosen per particle.
    RENDER_STATES_CHANGES corrected = list;
    // Works on a copy, as the call removes records and the untouched list serves both as the
    // previous list here and as the source for the second half.
    corrected.CorrectTextureData(&list);
    // The records of stages 0 and 2 go. That of stage 1 stays with the value -1, since no single
    // page is right for all its particles.
    EXPECT_EQ(corrected.GetCount(), before - 2);
    EXPECT_EQ(corrected.texture_count, 1);
    EXPECT_EQ(ListOf(corrected).back(), (std::array<int, 3>{2, -1, 1}));
    ExpectTextureRunLast(corrected);

    // Against a list bound to other pages, or nothing: every binding stays, valued from its stage's record.
    state.stages[0].texture->atlas_index = 9;
    RENDER_STATES_CHANGES fresh = list;
    // A null previous list means that nothing is bound, so no record is dropped. The list was made
    // with page 5 for stage 0, yet the result says 9, because the page is read again through the
    // texture pointer.
    fresh.CorrectTextureData(nullptr);
    const Changes all = ListOf(fresh);
    EXPECT_EQ(Changes(all.end() - 3, all.end()), (Changes{{2, 9, 0}, {2, -1, 1}, {2, 6, 2}}));
}

// Only pages above the deleted one move down. Deleting page 1 turns 3 into 2 and leaves 1 and 0 as
// they are.
TEST_F(RenderStateChanges, DeletingAPageLowersTheBindingsAboveIt) {
    const RENDER_STATE state = State(0, {Stage(3, 5, 0, 4, 4), Stage(1, 0, 0, 4, 4), Stage(0, 0, 0, 4, 4)});
    RENDER_STATES_CHANGES list;
    list.Create(&from_, &state, 0);
    list.DeleteAtlas(1);
    const Changes all = ListOf(list);
    const Changes run(all.end() - 3, all.end());
    EXPECT_EQ(run, (Changes{{2, 2, 0}, {2, 1, 1}, {2, 0, 2}}));
    // Other kinds keep their values, however large.
    EXPECT_NE(std::find(all.begin(), all.end(), std::array<int, 3>{3, 5, 0}), all.end());

    RENDER_STATES_CHANGES copy;
    // The copy must bring the records, the start of the run and the texture entries, since the run
    // is only usable with all three.
    copy.CopyHalf(&list);
    EXPECT_EQ(ListOf(copy), all);
    EXPECT_EQ(copy.texture_start, list.texture_start);
    EXPECT_EQ(copy.textures.size(), list.textures.size());
}

TEST(RenderFilter, AnyKindOffDrawsByMaterialAndNullReportsAll) {
    // This test runs without the fixture, so it keeps its own copies of the filter and the
    // optimise flag.
    const auto saved = changes_filter;
    const bool optimise = changes_optimize;
    std::array<bool, kChangeKindCount> kinds{};
    kinds.fill(true);
    SetChangesFilter(kinds.data(), false);
    EXPECT_FALSE(is_render_by_material_enabled);
    EXPECT_FALSE(changes_optimize);
    // One kind switched off is enough to turn on drawing by material. The optimise flag has no
    // part in that; it just takes the second argument.
    kinds[16] = false;
    SetChangesFilter(kinds.data(), true);
    EXPECT_TRUE(is_render_by_material_enabled);
    EXPECT_FALSE(changes_filter[16]);
    SetChangesFilter(nullptr, true);
    EXPECT_FALSE(is_render_by_material_enabled);
    EXPECT_TRUE(changes_filter[16]);
    changes_filter = saved;
    changes_optimize = optimise;
}

// The texture count takes bits 0 to 11, the V count bits 12 and 13, the P count bits 14 and 15,
// normal and binormal bits 16 and 17, and colour bit 18. The setters must mask their input: 0x1003
// would otherwise set bit 12 and change the V count, and 6 would reach bit 14 and change the P
// count. Masked, they are stored as 3 and 2.
TEST(VertexFormat, FieldsKeepToTheirBitsAndTheSumTakesTheWidest) {
    uint32_t format = 0;
    SetVertexFormatTexture(format, 0x1003);  // only the low 12 bits are kept
    SetVertexFormatParamV(format, 6);        // and two bits of each parameter count
    SetVertexFormatParamP(format, 1);
    SetVertexFormatColor(format, true);
    EXPECT_EQ(format, 0x3u | (2u << 12) | (1u << 14) | (1u << 18));
    SetVertexFormatNormal(format, true);
    SetVertexFormatBinormal(format, true);
    // Clearing one flag must leave its neighbours alone, so the value below differs from the
    // earlier one only in bits 16, 17 and 18.
    SetVertexFormatColor(format, false);
    EXPECT_EQ(format, 0x3u | (2u << 12) | (1u << 14) | (1u << 16) | (1u << 17));
    EXPECT_EQ(GetVertexFormatTexture(format), 3);
    EXPECT_EQ(GetVertexFormatParamV(format), 2);
    EXPECT_EQ(GetVertexFormatParamP(format), 1);
    EXPECT_TRUE(IsVertexFormatNormal(format));
    EXPECT_TRUE(IsVertexFormatBinormal(format));
    EXPECT_FALSE(IsVertexFormatColor(format));

    // Flags are joined, while the texture sets take the larger count: 1 and 3 give 3, not 4. The
    // colour comes from the first pass, the normal and binormal from the second.
    FORMAT_VERTEX_SUM sum;
    RENDER_PASS first;
    RENDER_PASS second;
    SetVertexFormatColor(first.vertex_format, true);
    SetVertexFormatTexture(first.vertex_format, 1);
    second.vertex_format = format;
    sum.CalculateFormatSum(&first);
    sum.CalculateFormatSum(&second);
    EXPECT_EQ(sum.flags,
              FORMAT_VERTEX_SUM::kColour | FORMAT_VERTEX_SUM::kNormal | FORMAT_VERTEX_SUM::kTangentAndBinormal);
    EXPECT_EQ(sum.texture_sets, 3);
    sum.Clear();
    EXPECT_EQ(sum.flags, 0u);
    EXPECT_EQ(sum.texture_sets, 0);
}

// ---- the state of a pass, from a loaded particle type ----------------------------------------------------

class PassState : public ::testing::Test {
protected:
    // The pictures have to be added before the emitter is made, because it is loaded from the
    // builder. Two copies of the first picture under new names give the layer three frames.
    PassState() {
        testing::PictureListRecord& list = builder_.Textures()[0];
        for (const char* name : {"second.png", "third.png"}) {
            testing::FilerRecord picture = list.pictures[0];
            picture.file_name = name;
            picture.name = name;
            list.pictures.push_back(picture);
        }
        live_ = std::make_unique<testing::LiveEmitter>(builder_);
    }

    void SetUp() override {
        // Loading is checked here and not in the constructor, since a fatal gtest assertion
        // returns from its function and cannot be used in a constructor.
        ASSERT_TRUE(live_->Loaded());
        type_ = live_->emitter.GetParticleSystem()->GetParticles(0);
        layer_ = type_->material.GetMaterial()->GetLayer(0);
        ASSERT_EQ(type_->material.GetFrameCount(0), 3);
        // The pass is put together by hand from the loaded material, with one stage that draws the
        // first layer. RENDER_STATE::Create can then be tested without preparing any vertex
        // buffers.
        pass_.material_pass = type_->material.GetMaterial()->timeline.GetPass(0);
        pass_.first_layer = layer_;
        pass_.stages = {{layer_, -1, &type_->material}};
    }

    // Declared before live_, so the emitter built from it is destroyed first.
    testing::EffectBuilder builder_;
    std::unique_ptr<testing::LiveEmitter> live_;
    // This pointer, layer_ and those in pass_ refer to objects the live emitter loaded and do not
    // own them.
    CParticlesLib* type_ = nullptr;
    CTrackMaterial* layer_ = nullptr;
    RENDER_PASS pass_;
};

// All frames must be compared. Looking only at the first two would miss pages 0, 0, 1, and looking
// only at the first and last would miss 2, 1, 2.
TEST_F(PassState, AStageVariesWhenAnyTwoFramesLieOnDifferentPages) {
    KYREL_TEXTURE* frames = type_->material.GetTexturePtr(0);
    struct Case {
        std::array<int, 3> pages;
        bool varies;
    };
    for (const Case& c : {Case{{0, 0, 0}, false}, Case{{0, 0, 1}, true}, Case{{2, 1, 2}, true}}) {
        for (int f = 0; f < 3; ++f) {
            frames[f].atlas_index = c.pages[static_cast<size_t>(f)];
        }
        RENDER_STATE state;
        state.Create(&pass_, false);
        ASSERT_EQ(state.GetStageCount(), 1);
        EXPECT_EQ(state.stages[0].varies, c.varies) << c.pages[0] << c.pages[1] << c.pages[2];
        EXPECT_EQ(state.stages[0].frame_count, 3);
        EXPECT_EQ(state.stages[0].group_index, 0);
        // The stage points to the first frame of the group; the others follow it in memory and
        // frame_count says how many there are.
        EXPECT_EQ(state.stages[0].texture, frames);
    }
}

TEST_F(PassState, BlendingDepthValuesAndCombinersComeFromTheLayers) {
    // Depth is written only when the blending is opacity and Create is called with true. The calls
    // further down take away one condition at a time, and depth_write must fall to 0 in both.
    layer_->data.blending = kBlendOpacity;
    layer_->data.stage_value_a = 11;
    layer_->data.stage_value_b = 12;
    layer_->data.colour_operation = 1;
    layer_->data.colour_argument_1 = 1;
    layer_->data.colour_argument_2 = 2;
    layer_->data.alpha_operation = 1;
    layer_->data.alpha_argument_1 = 3;
    layer_->data.alpha_argument_2 = 1;
    RENDER_STATE state;
    state.Create(&pass_, true);
    EXPECT_EQ(state.blending, kBlendOpacity);
    EXPECT_EQ(state.depth_write, 1);
    EXPECT_EQ(state.not_opacity, 0);
    const RENDER_STATE_TEXTURE& stage = state.stages[0];
    EXPECT_EQ(stage.value_a, 11);
    EXPECT_EQ(stage.value_b, 12);
    // "Select the first argument" is drawn as select with the second argument in the first's place.
    EXPECT_EQ(stage.colour_operation, 0);
    // Operation 1 reads argument 2, so its conversion to operation 0 has to move that argument:
    // the colour pair 1, 2 becomes 2, and the alpha pair 3, 1 becomes 1.
    EXPECT_EQ(stage.colour_argument_1, 2);
    EXPECT_EQ(stage.alpha_operation, 0);
    EXPECT_EQ(stage.alpha_argument_1, 1);

    layer_->data.blending = kBlendAdd;
    state.Create(&pass_, true);
    EXPECT_EQ(state.depth_write, 0);
    EXPECT_EQ(state.not_opacity, 1);
    state.Create(&pass_, false);
    layer_->data.blending = kBlendOpacity;
    state.Create(&pass_, false);
    EXPECT_EQ(state.depth_write, 0);
}

// With a technique the combiner operations stay at -1 instead of being read from the layer. A
// stage without a layer gets -1 for its values and group and a null texture, so code that walks
// the stages has to expect a null pointer.
TEST_F(PassState, ATechniquePassKeepsItsOperationsUnsetAndAStageWithoutLayerHasNoValues) {
    layer_->data.technique_id = 9;
    pass_.vertex_program = 3;
    pass_.pixel_program = 4;
    // A texture a shader samples whose record the link does not have.
    pass_.stages.push_back({nullptr, 7, &type_->material});
    RENDER_STATE state;
    state.Create(&pass_, false);
    EXPECT_EQ(state.technique_id, 9u);
    EXPECT_EQ(state.vertex_program, 3);
    EXPECT_EQ(state.pixel_program, 4);
    ASSERT_EQ(state.GetStageCount(), 2);
    EXPECT_EQ(state.stages[0].colour_operation, -1);
    EXPECT_EQ(state.stages[1].value_a, -1);
    EXPECT_EQ(state.stages[1].texture, nullptr);
    EXPECT_EQ(state.stages[1].group_index, -1);

    // Such states report neither combiners nor a texture for the stage without one.
    RENDER_STATE none;
    RENDER_STATES_CHANGES list;
    list.Create(&none, &state, 0);
    // With nothing bound before, no texture record is dropped, so the stage without a texture must
    // still show up as the last record, with the value -1.
    list.CorrectTextureData(nullptr);
    for (const RENDER_CHANGE& change : list.changes) {
        // Checks the whole range of combiner kinds, from the colour operation to the second alpha
        // argument, since an operation of -1 must not bring in its arguments either.
        EXPECT_TRUE(change.kind < kChangeColourOperation || change.kind > kChangeAlphaArgument2) << change.kind;
    }
    EXPECT_EQ(ListOf(list).back(), (std::array<int, 3>{2, -1, 1}));
}

}  // namespace
}  // namespace Quenvaro
