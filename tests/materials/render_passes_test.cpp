/*
 * Exercises how a timeline gathers its layers into passes and its passes into parts, and how
 * selected layers are put into groups and taken out again. Layers are described by setups, which a
 * helper turns into real layers of a material. Most tests then call
 * DetectFirstMultitextureAndTextureCoordIndexed, which links the layers of a group to its first
 * one and builds passes and parts from them. Passes point at layers and parts hold pass numbers,
 * so group indices, parts and blendings have to be set before that call.
 */
#include "materials/render_passes.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "materials/material.h"
#include "materials/shader_library_view.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

// The defaults describe a layer that makes a pass of its own: one picture, enabled, part 0 and,
// with -1, no group of either kind. A test names just the fields it changes, and must name them in
// the order declared here, as designated initializers require. A technique of 0 leaves the layer's
// shader IDs as they are.
struct LayerSetup {
    int pictures = 1;
    int multitexture = -1;
    int texture_coord = -1;
    int part = 0;
    int blending = kBlendNormal;
    bool enabled = true;
    bool solo = false;
    uint32_t technique = 0;
};

// A material whose layers are made from the setups, in order.
struct Material {
    explicit Material(const std::vector<LayerSetup>& setups) {
        for (const LayerSetup& setup : setups) {
            // CreateFromTexture copies the pictures, so this list may go away at the end of each
            // round.
            CPictureListLib pictures;
            for (int i = 0; i < setup.pictures; ++i) {
                auto record = std::make_unique<Filer>();
                record->SetData(1, "x");
                pictures.InsertFromFiler(std::move(record), -1);
            }
            CTrackMaterial* layer = material.CreateFromTexture(&pictures);
            layer->multitexture_index = setup.multitexture;
            layer->texture_coord_index = setup.texture_coord;
            layer->data.part_index = setup.part;
            layer->data.blending = setup.blending;
            layer->enabled = setup.enabled;
            layer->solo = setup.solo;
            // One number gives three IDs: 20 becomes technique 20, vertex shader 21 and pixel
            // shader 22. A test can therefore single out one shader of one layer.
            if (setup.technique != 0) {
                layer->data.technique_id = setup.technique;
                layer->data.vertex_shader_id = setup.technique + 1;
                layer->data.pixel_shader_id = setup.technique + 2;
            }
        }
    }
    CTrackMaterial* Layer(int i) const { return material.GetLayer(i); }
    CTimelineMaterial& timeline() { return material.timeline; }
    // The layers of each pass, as layer numbers.
    std::vector<std::vector<int>> PassLayers() const {
        std::vector<std::vector<int>> out;
        for (const PASS& pass : material.timeline.GetPasses()) {
            std::vector<int>& numbers = out.emplace_back();
            for (const PASS_LAYER& entry : pass.layers) {
                // A pass holds layer addresses, so each is searched for among the material's
                // layers to get its number. An address that belongs to none of them adds nothing,
                // and the shorter list then fails the comparison.
                for (int i = 0; i < material.GetLayerCount(); ++i) {
                    if (Layer(i) == entry.layer) {
                        numbers.push_back(i);
                    }
                }
            }
        }
        return out;
    }

    CMaterial material;
};

// A shader library in which just the shader whose ID is in `reading` reads the back buffer. It
// reports no shader textures, so the passes come from pictures and shader IDs alone.
class BackBufferReader final : public CShaderLibraryView {
public:
    void AppendShaderTextures(uint32_t, std::vector<SHADER_TEXTURE_USE>&) override {}
    bool ReadsBackBuffer(uint32_t shader) override { return shader == reading; }
    uint32_t reading = 0;
};

using Passes = std::vector<std::vector<int>>;

TEST(RenderPasses, ActiveLayersLinkToTheFirstOfTheirGroup) {
    // Layers 0 to 2 share group 0, with layer 1 switched off in the middle, and layer 3 is alone
    // in group 5.
    Material m({{.multitexture = 0, .texture_coord = 2},
                {.multitexture = 0, .enabled = false},
                {.multitexture = 0, .texture_coord = 2},
                {.multitexture = 5, .texture_coord = -9}});
    CTrackMaterial* stale = m.Layer(3);
    // Layer 3 is in another group, so detection would not choose this link itself. Finding it
    // afterwards shows that layer 1 was passed over, not linked anew.
    m.Layer(1)->first_multitexture = stale;
    m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
    // The first layer of a group has no link of its own; a later active one such as layer 2 points
    // back to it.
    EXPECT_EQ(m.Layer(0)->first_multitexture, nullptr);
    EXPECT_EQ(m.Layer(1)->first_multitexture, stale);  // an inactive layer keeps what it had
    EXPECT_EQ(m.Layer(2)->first_multitexture, m.Layer(0));
    EXPECT_EQ(m.Layer(3)->first_multitexture, nullptr);
    EXPECT_EQ(m.Layer(2)->first_texture_coord, m.Layer(0));
    EXPECT_EQ(m.Layer(2)->GetFirstTextureCoord(), m.Layer(0));
    EXPECT_EQ(m.Layer(3)->GetFirstTextureCoord(), m.Layer(3));  // a negative index is no group
    EXPECT_TRUE(m.Layer(0)->IsFirstTexture());
    EXPECT_FALSE(m.Layer(2)->IsFirstTexture());
    EXPECT_EQ(m.Layer(2)->GetFirstTexture(), m.Layer(0));
    // The group of layers 0 to 2 is one pass of its active, pictured layers.
    EXPECT_EQ(m.PassLayers(), (Passes{{0, 2}, {3}}));
    // The second entry draws layer 2 but takes its coordinates from layer 0, because both have
    // texture coordinate index 2.
    EXPECT_EQ(m.timeline().GetPass(0)->layers[1].coordinates, m.Layer(0));
}

TEST(RenderPasses, LayersMakePassesByWhatTheyDraw) {
    struct Case {
        const char* what;
        std::vector<LayerSetup> layers;
        Passes passes;
    };
    // Passes are given as layer numbers. With solo set on layers 1 and 2, layer 1 alone draws,
    // since 2 is disabled. A group takes the place of its first layer, so layers 0 and 2 come
    // before layer 1. A single layer with shaders makes a pass without pictures, while a group
    // without any picture makes none. The huge indices are valid group numbers and parts, so they
    // may be compared but must not set the size of a table.
    const Case cases[] = {
        {"one per ungrouped layer", {{}, {}, {}}, {{0}, {1}, {2}}},
        {"nothing to draw", {{}, {.pictures = 0}, {}}, {{0}, {2}}},
        {"shaders draw without pictures", {{.pictures = 0, .technique = 20}}, {{0}}},
        {"disabled", {{.enabled = false}, {}}, {{1}}},
        {"solo wins", {{}, {.solo = true}, {.enabled = false, .solo = true}}, {{1}}},
        {"groups where they start", {{.multitexture = 1}, {}, {.multitexture = 1}}, {{0, 2}, {1}}},
        {"a group drawn by shaders alone binds nothing",
         {{.pictures = 0, .multitexture = 3, .technique = 20}, {.pictures = 0, .multitexture = 3}},
         {}},
        {"a negative part makes no pass", {{.part = -1}, {.part = 2}}, {{1}}},
        {"huge indices cost nothing",
         {{.multitexture = INT_MAX, .texture_coord = 2000000000, .part = 1000000000},
          {.multitexture = INT_MAX, .texture_coord = 2000000000}},
         {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Material m(c.layers);
        m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
        EXPECT_EQ(m.PassLayers(), c.passes);
    }
}

TEST(RenderPasses, PartsCollectPassesByTheHeadsPart) {
    // No layer is grouped, so the pass numbers equal the layer numbers. The part numbers lie far
    // apart, which shows that parts are kept as a list of those in use.
    Material m({{.part = 1000000000}, {.part = 3, .blending = kBlendOpacity}, {.part = 1000000000}, {.part = 3}});
    m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
    const CTimelineMaterial& t = m.timeline();
    // The flag chooses between two separate sets of parts: false for ordinary passes, true for
    // post effects, of which there are none here.
    ASSERT_EQ(t.GetPartCount(false), 2);
    EXPECT_EQ(t.GetPartCount(true), 0);
    // GetPartIndex counts parts in the order in which passes first use them, so part 1000000000
    // comes before part 3. GetPart looks up the part number itself.
    EXPECT_EQ(t.GetPartIndex(0, false)->part_index, 1000000000);
    EXPECT_EQ(t.GetPartIndex(0, false)->passes, (std::vector<int>{0, 2}));
    EXPECT_EQ(t.GetPart(3, false)->passes, (std::vector<int>{1, 3}));
    EXPECT_EQ(t.GetPartMax(false), 1000000000);
    // A set without parts has -1 as its highest part, which keeps it apart from a set that has
    // just part 0.
    EXPECT_EQ(t.GetPartMax(true), -1);
    EXPECT_TRUE(t.IsPartExist(3, false));
    EXPECT_FALSE(t.IsPartExist(4, false));
    EXPECT_EQ(t.GetPart(4, false), nullptr);
    EXPECT_EQ(t.GetPartIndex(2, false), nullptr);
    EXPECT_FALSE(t.GetPart(1000000000, false)->opaque);
    // One Opacity pass makes part 3 opaque although its other pass blends normally. The other part
    // is transparent, so both flags of the render data are set.
    EXPECT_TRUE(t.GetPart(3, false)->opaque);
    EXPECT_TRUE(t.GetRenderData(false).has_opaque);
    EXPECT_TRUE(t.GetRenderData(false).has_transparent);
}

TEST(RenderPasses, PartOpacityFollowsItsBlendings) {
    struct Case {
        std::vector<int> blendings;
        bool opaque;
    };
    // Each blending becomes a layer of its own, all in part 0. Opacity makes the part opaque
    // whatever stands beside it, as with Mask, Opacity and Add. Mask does so when alone, but Add
    // together with Mask leaves the part transparent.
    const Case cases[] = {
        {{kBlendNormal, kBlendOpacity}, true},
        {{kBlendMask}, true},
        {{kBlendAdd, kBlendMask}, false},
        {{kBlendNormal}, false},
        {{kBlendMask, kBlendOpacity, kBlendAdd}, true},
    };
    for (const Case& c : cases) {
        std::vector<LayerSetup> setups;
        for (int blending : c.blendings) {
            setups.push_back({.blending = blending});
        }
        Material m(setups);
        m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
        ASSERT_EQ(m.timeline().GetPartCount(false), 1);
        EXPECT_EQ(m.timeline().GetPart(0, false)->opaque, c.opaque);
        EXPECT_EQ(m.timeline().GetRenderData(false).has_opaque, c.opaque);
        // With a single part exactly one of the two flags is set; both can be set once there are
        // several parts.
        EXPECT_EQ(m.timeline().GetRenderData(false).has_transparent, !c.opaque);
    }
}

TEST(RenderPasses, PassesReadingTheBackBufferArePostEffects) {
    // The shader IDs are 11 and 12 for the first layer and 21 and 22 for the second. The third
    // layer sets none.
    Material m({{.technique = 10}, {.part = 2, .technique = 20}, {}});
    BackBufferReader library;
    library.reading = 22;  // the pixel shader of the second layer
    m.timeline().DetectFirstMultitextureAndTextureCoordIndexed(&library);
    ASSERT_EQ(m.timeline().GetPassCount(), 3);
    EXPECT_FALSE(m.timeline().GetPass(0)->post_effect);
    EXPECT_TRUE(m.timeline().GetPass(1)->post_effect);
    EXPECT_EQ(m.timeline().GetPartCount(false), 1);
    ASSERT_EQ(m.timeline().GetPartCount(true), 1);
    // Part 2 exists in the post-effect set alone. Parts of both sets number their passes by the
    // timeline's full list, which is why part 0 has passes 0 and 2, not 0 and 1.
    EXPECT_EQ(m.timeline().GetPart(2, true)->passes, (std::vector<int>{1}));
    EXPECT_EQ(m.timeline().GetPart(0, false)->passes, (std::vector<int>{0, 2}));

    // Without the shaders at hand (a file still being opened) nothing is known to read the back buffer.
    m.timeline().CreatePasses(nullptr);
    for (int i = 0; i < m.timeline().GetPassCount(); ++i) {
        EXPECT_FALSE(m.timeline().GetPass(i)->post_effect) << i;
    }
    EXPECT_EQ(m.timeline().GetPartCount(true), 0);
}

TEST(RenderPasses, GroupHeadsReadTheCurrentColourForUnsetArguments) {
    Material m({{.multitexture = 1}, {.multitexture = 1}});
    for (int i = 0; i < 2; ++i) {
        // A stored 0 counts as unset. Both layers get it, so the test can tell that the group's
        // first layer is given the current colour while the second keeps its 0.
        m.Layer(i)->data.colour_argument_1 = 0;
        m.Layer(i)->data.alpha_argument_2 = 0;
    }
    m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
    EXPECT_EQ(m.Layer(0)->data.colour_argument_1, kStageArgumentCurrent);
    EXPECT_EQ(m.Layer(0)->data.alpha_argument_2, kStageArgumentCurrent);
    EXPECT_EQ(m.Layer(1)->data.colour_argument_1, 0);
}

TEST(RenderPasses, CompactionNumbersTheGroupsThatRemain) {
    // Groups 2 and 7 have two layers each and are renumbered 0 and 1 in ascending order. Group 5
    // has a single layer and is dissolved to -1, as is texture coordinate group 40.
    Material m({{.multitexture = 2},
                {.multitexture = 2},
                {.multitexture = 5},
                {.multitexture = 7},
                {.multitexture = 7, .texture_coord = 40}});
    // The refresh rebuilds the passes too, so they can be read below without a separate detection.
    m.timeline().RefreshMultitextureAndTextureCoordIndexed();
    std::vector<int> indices;
    indices.reserve(5);
    for (int i = 0; i < 5; ++i) {
        indices.push_back(m.Layer(i)->multitexture_index);
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 0, -1, 1, 1}));
    EXPECT_EQ(m.Layer(4)->texture_coord_index, -1);
    EXPECT_EQ(m.PassLayers(), (Passes{{0, 1}, {2}, {3, 4}}));
}

TEST(RenderPasses, CopyPointsAtItsOwnLayers) {
    Material m({{.multitexture = 0, .texture_coord = 0}, {.multitexture = 0, .texture_coord = 0}, {.part = 4}});
    m.timeline().DetectFirstMultitextureAndTextureCoordIndexed();
    // The copy is made after detection, when passes and links already hold addresses of the
    // source's layers. These must be turned into addresses of the copied layers, or the copy would
    // draw the source's layers and be left with dangling pointers once the source is gone.
    CMaterial copy(m.material);
    const CTimelineMaterial& t = copy.timeline;
    ASSERT_EQ(t.GetLayerCount(), 3);
    ASSERT_EQ(t.GetPassCount(), 2);
    EXPECT_EQ(t.GetPass(0)->layers[0].layer, t.GetLayer(0));
    EXPECT_EQ(t.GetPass(0)->layers[1].layer, t.GetLayer(1));
    EXPECT_EQ(t.GetPass(0)->layers[1].coordinates, t.GetLayer(0));
    EXPECT_EQ(t.GetPass(1)->layers[0].layer, t.GetLayer(2));
    EXPECT_EQ(t.GetLayer(1)->first_multitexture, t.GetLayer(0));
    // Parts refer to passes by number, so these stay right in the copy as long as the passes keep
    // their order.
    EXPECT_EQ(t.GetPart(4, false)->passes, (std::vector<int>{1}));
    EXPECT_NE(t.GetLayer(0), m.Layer(0));
}

TEST(RenderPasses, DeletedLayersLeaveTheListButLiveOn) {
    Material m({{}, {}});
    // Fetched before the deletion, because the shortened list no longer gives access to it.
    CTrackMaterial* second = m.Layer(1);
    m.timeline().DeleteTrack(1);
    EXPECT_EQ(m.timeline().GetLayerCount(), 1);
    EXPECT_EQ(second->GetType(), kTrackMaterial);  // still alive: the timeline deletes it when cleared
}

TEST(RenderPasses, GroupEditingOfSelectedLayers) {
    Material m({{}, {}, {}, {.multitexture = 4}});
    CTimelineMaterial& t = m.timeline();
    // This is the highest index plus one, not the number of groups: the single group 4 gives 5.
    // Without any index the result is 0.
    EXPECT_EQ(t.GetMultitextureCount(), 5);
    EXPECT_EQ(t.GetTextureCoordCount(), 0);
    EXPECT_FALSE(t.IsChangeTextureFromStore());
    m.Layer(0)->selected = true;
    EXPECT_FALSE(t.IsCreateMultitexture());  // one selected layer is no group
    // Adding asks for less than creating: one selected layer is enough here.
    EXPECT_TRUE(t.IsAddMultitexture());
    m.Layer(1)->selected = true;
    EXPECT_TRUE(t.IsCreateMultitexture());
    EXPECT_FALSE(t.IsDeleteMultitexture());
    // The new group takes the count of 5 as its index, which no layer can have yet, so it cannot
    // merge with group 4.
    t.CreateMultitexture();
    EXPECT_EQ(m.Layer(0)->multitexture_index, 5);
    EXPECT_EQ(m.Layer(1)->multitexture_index, 5);
    EXPECT_EQ(t.GetTextureCountInMultiTexture(5), 2);
    m.Layer(3)->selected = true;
    EXPECT_FALSE(t.IsAddMultitexture());  // groups 4 and 5 differ
    m.Layer(0)->selected = false;
    m.Layer(1)->selected = false;
    m.Layer(2)->selected = true;
    // Layers 2 and 3 are now selected. Only layer 3 has a group, so there is one clear target, and
    // layer 2 joins group 4.
    EXPECT_TRUE(t.IsAddMultitexture());
    t.AddMultitexture();
    EXPECT_EQ(m.Layer(2)->multitexture_index, 4);
    EXPECT_TRUE(t.IsDeleteMultitexture());
    // Both selected layers leave the group, the one that was in it from the start as well as the
    // one just added.
    t.DeleteMultitexture();
    EXPECT_EQ(m.Layer(2)->multitexture_index, -1);
    EXPECT_EQ(m.Layer(3)->multitexture_index, -1);

    // Layers 2 and 3 are still selected, and as no coordinate group exists yet the new one gets
    // index 0.
    t.CreateTextureCoord();
    EXPECT_EQ(m.Layer(2)->texture_coord_index, 0);
    // Set by hand because no detection has run. Deleting the group must clear this link along with
    // the index, or the layer would go on using the coordinates of layer 0.
    m.Layer(2)->first_texture_coord = m.Layer(0);
    t.DeleteTextureCoord();
    EXPECT_EQ(m.Layer(2)->texture_coord_index, -1);
    EXPECT_EQ(m.Layer(2)->first_texture_coord, nullptr);

    // Highest index plus one would overflow an int here, so the count stays at the largest value.
    m.Layer(0)->multitexture_index = INT_MAX;
    EXPECT_EQ(t.GetMultitextureCount(), INT_MAX);  // no wrap to a negative index
}

}  // namespace
}  // namespace Quenvaro
