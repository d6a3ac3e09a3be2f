/*
 * These tests build an effect file in memory, load emitters from it by path and check what the
 * loader makes of entries, folders, attachments and graphics items. `OpenEffect` carries the data:
 * a builder's bytes feed a stream, the stream feeds a file, and `Load` reads a fresh emitter from
 * that file. The result code is -1 for success and -2 for failure. State outside the emitter
 * matters too: several tests check that a load leaves the file at folder "//" and
 * `current_kyrel_file` null. The static atlas tests share one texture list, so each clears it
 * before loading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "atlas/texture_list.h"
#include "effect/effect_file.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "items/graphics_items.h"
#include "materials/texture_record.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::FolderRecord;
using testing::TemplateRecord;

/// An effect file opened on bytes the fixture keeps.
struct OpenEffect {
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, so the file goes before the stream and the stream before the bytes it was opened
    // on.
    std::vector<uint8_t> bytes;
    CKyrelStreamMemory stream;
    CKyrelFile file;

    // A file that does not open is reported with EXPECT, since ASSERT needs to return from its
    // function and a constructor does not allow that. The test then carries on to its own load.
    explicit OpenEffect(const EffectBuilder& builder) : bytes(builder.Build()) {
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        EXPECT_EQ(file.OpenStream(&stream, true), -1);
    }

    /// A new emitter loaded from `path`, and the result code.
    std::pair<std::unique_ptr<CKyrelEmitter>, int> Load(const char* path) {
        // The emitter is handed back on failure as well, so a test must look at the code before it
        // relies on the contents. A loaded emitter keeps a pointer to `file`, so this struct has
        // to outlive it.
        auto emitter = std::make_unique<CKyrelEmitter>();
        const int result = emitter->Load(&file, path, false);
        return {std::move(emitter), result};
    }
};

// Names come in the order of `children`, so comparing the whole list checks both which nodes were
// loaded and their order.
std::vector<std::string> ChildNames(CKyrelEmitter& emitter) {
    std::vector<std::string> names;
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter.children) {
        names.emplace_back(child->name.c_str());
    }
    return names;
}

// The record gives no sign of being 3D, yet the emitter must end up so. The path is passed as
// "A/E" and comes back as the full name "//A/E".
TEST(EmitterLoad, AnEntryBecomesALeafNamedByItsPath) {
    EffectBuilder builder;
    builder.AddFolder("A").AddTemplate("E", builder.NextId()).Duration(4000);
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("A/E");
    ASSERT_EQ(result, -1);
    EXPECT_TRUE(emitter->IsLeaf());
    EXPECT_TRUE(emitter->children.empty());
    EXPECT_STREQ(emitter->name.c_str(), "//A/E");
    EXPECT_EQ(emitter->GetDuration(), 4000.0);
    EXPECT_EQ(emitter->file, &effect.file);
    EXPECT_EQ(emitter->id_addend, static_cast<int>(effect.file.GetID()));
    // A 2D entry is made 3D and remembers it.
    EXPECT_TRUE(emitter->Is3d());
    EXPECT_TRUE(emitter->converted_to_3d);
    // Loading leaves the index and the globals as it found them.
    EXPECT_STREQ(effect.file.GetCurrentFolder(), "//");
    EXPECT_EQ(current_kyrel_file, nullptr);
}

// Expects a depth-first walk: B's two entries come where B stands, between "first" and "last". B
// itself adds no child, so five nodes below A give four children, each with the top emitter as its
// parent.
TEST(EmitterLoad, AFolderFlattensEverythingBelowItInIndexOrder) {
    EffectBuilder builder;
    FolderRecord& a = builder.AddFolder("A");
    a.common.bounds.min_x = -5.0f;
    a.common.bounds.max_x = 7.0f;
    a.AddTemplate("first", builder.NextId());
    FolderRecord& b = a.AddFolder("B", builder.NextId());
    b.AddTemplate("deep", builder.NextId());
    b.AddTemplate("deeper", builder.NextId());
    a.AddTemplate("last", builder.NextId());
    OpenEffect effect(builder);

    // A path with or without the leading "//" must find the same folder and give the same full
    // name. The second pass also shows that the first left the file fit for another load.
    for (const char* path : {"A", "//A"}) {
        SCOPED_TRACE(path);
        auto [emitter, result] = effect.Load(path);
        ASSERT_EQ(result, -1);
        EXPECT_FALSE(emitter->IsLeaf());
        EXPECT_STREQ(emitter->name.c_str(), "//A");
        EXPECT_EQ(ChildNames(*emitter),
                  (std::vector<std::string>{"//A/first", "//A/B/deep", "//A/B/deeper", "//A/last"}));
        for (const std::unique_ptr<CKyrelEmitter>& child : emitter->children) {
            EXPECT_EQ(child->parent, emitter.get());
            EXPECT_TRUE(child->active);
            // Every child read its record while the file was known: its shared material resolves.
            EXPECT_NE(child->GetParticleSystem()->GetParticles(0)->material.GetMaterial(), nullptr);
        }
        // The compound's box matches the bounds set on the folder's own record above, -5 to 7.
        EXPECT_FLOAT_EQ(emitter->largest_box.min_x, -5.0f);
        EXPECT_FLOAT_EQ(emitter->largest_box.max_x, 7.0f);
        EXPECT_TRUE(emitter->Is3d());
        EXPECT_STREQ(effect.file.GetCurrentFolder(), "//");
        EXPECT_EQ(current_kyrel_file, nullptr);
    }
}

// Four different durations tell the nodes apart where names cannot. Had the second "twin" been
// looked up by path, the first could be found again and 1000 would appear twice.
TEST(EmitterLoad, NodesOfTheSameNameAreEachLoadedOnce) {
    EffectBuilder builder;
    FolderRecord& a = builder.AddFolder("A");
    a.AddTemplate("twin", builder.NextId()).Duration(1000);
    a.AddTemplate("twin", builder.NextId()).Duration(2000);
    a.AddFolder("twin", builder.NextId()).AddTemplate("inner", builder.NextId()).Duration(3000);
    // A folder with an empty name below it: walked as a node, not found again by its path.
    a.AddFolder("", builder.NextId()).AddTemplate("nameless", builder.NextId()).Duration(4000);
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("A");
    ASSERT_EQ(result, -1);
    std::vector<double> durations;
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter->children) {
        durations.push_back(child->GetDuration());
    }
    EXPECT_EQ(durations, (std::vector<double>{1000.0, 2000.0, 3000.0, 4000.0}));
}

// Attachments turn a single entry into a compound of three: the entry first, then its attachments
// in the order they were added. They are named "//far" and "//farther", at the entry's own level
// and not below it.
TEST(EmitterLoad, AttachedEntriesBecomeInactiveSiblingsOfTheEntry) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    fountain.Attach("far", builder.NextId()).Duration(2000);
    fountain.Attach("farther", builder.NextId()).Duration(3000);
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("fountain");
    ASSERT_EQ(result, -1);
    EXPECT_FALSE(emitter->IsLeaf());
    EXPECT_EQ(emitter->kind, CKyrelEmitter::kCompoundOfAttached);
    EXPECT_STREQ(emitter->title.c_str(), "fountain");
    EXPECT_TRUE(emitter->Is3d());
    // The size is asserted, not just expected, because the lines below index the children up to 2.
    ASSERT_EQ(emitter->children.size(), 3u);
    EXPECT_EQ(ChildNames(*emitter), (std::vector<std::string>{"//fountain", "//far", "//farther"}));
    EXPECT_TRUE(emitter->children[0]->active);
    EXPECT_FALSE(emitter->children[1]->active);
    EXPECT_FALSE(emitter->children[2]->active);
    EXPECT_EQ(emitter->children[2]->GetDuration(), 3000.0);
    for (const std::unique_ptr<CKyrelEmitter>& child : emitter->children) {
        EXPECT_EQ(child->id_addend, static_cast<int>(effect.file.GetID()));
    }
}

// Both records switch interpolation off. As a compound's child the entry must run with it on
// regardless, while the entry loaded alone keeps its record's setting.
TEST(EmitterLoad, ChildrenOfACompoundRunInterpolated) {
    EffectBuilder builder;
    builder.AddFolder("A").AddTemplate("child", builder.NextId()).interpolation = false;
    builder.Template(0).interpolation = false;
    OpenEffect effect(builder);
    auto [compound, compound_result] = effect.Load("A");
    ASSERT_EQ(compound_result, -1);
    ASSERT_EQ(compound->children.size(), 1u);
    EXPECT_TRUE(compound->children[0]->IsInterpolationMode());
    auto [leaf, leaf_result] = effect.Load("fountain");
    ASSERT_EQ(leaf_result, -1);
    EXPECT_FALSE(leaf->IsInterpolationMode());
}

// A damaged record fails the whole load, even when a good sibling came before it. An unknown kind
// is only skipped inside a folder: "good" and "also good" remain, giving two children. Asked for
// by itself, it leaves nothing to load and the result is -2.
TEST(EmitterLoad, DamagedRecordsSpoilTheLoadAndUnknownKindsAreSkipped) {
    struct Case {
        const char* name;
        void (*edit)(EffectBuilder&);
        const char* path;
        int result;
        // Compared only when the load succeeds; the 0 in the failing cases is a filler.
        size_t children;
    };
    const Case cases[] = {
        {"damaged entry", [](EffectBuilder& b) { b.Template(0).ParticleType(0).table_size = 2000000; }, "fountain", -2,
         0},
        {"damaged child of a folder",
         [](EffectBuilder& b) {
             FolderRecord& a = b.AddFolder("A");
             a.AddTemplate("good", b.NextId());
             a.AddTemplate("bad", b.NextId()).ParticleType(0).table_size = 2000000;
         },
         "A", -2, 0},
        {"unknown kind in a folder",
         [](EffectBuilder& b) {
             FolderRecord& a = b.AddFolder("A");
             a.AddTemplate("good", b.NextId());
             a.AddTemplate("odd", b.NextId()).index.kind = 7;
             a.AddTemplate("also good", b.NextId());
         },
         "A", -1, 2},
        {"unknown kind alone", [](EffectBuilder& b) { b.Template(0).index.kind = 7; }, "fountain", -2, 0},
        {"no such path", [](EffectBuilder&) {}, "nowhere", -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectBuilder builder;
        c.edit(builder);
        OpenEffect effect(builder);
        auto [emitter, result] = effect.Load(c.path);
        EXPECT_EQ(result, c.result);
        if (result == -1) {
            EXPECT_EQ(emitter->children.size(), c.children);
        }
        // Checked for failed loads too: an early exit must still reset the global and return the
        // file to its top folder, or the next load would start from the wrong place.
        EXPECT_EQ(current_kyrel_file, nullptr);
        EXPECT_STREQ(effect.file.GetCurrentFolder(), "//");
    }
    // A null file is answered with the failure code and not dereferenced.
    CKyrelEmitter emitter;
    EXPECT_EQ(emitter.Load(nullptr, "fountain", false), -2);
}

TEST(EmitterLoad, ItemsBecomeLeavesOfTheirKind) {
    struct Case {
        int builder_kind;
        int kind;
        bool is_3d;
    };
    const Case cases[] = {
        {testing::kGraphicsPicture, CKyrelEmitter::kPicture, false},
        {testing::kGraphicsPicture, CKyrelEmitter::kPicture, true},
        {testing::kGraphicsText, CKyrelEmitter::kText, false},
        {testing::kGraphicsModel, CKyrelEmitter::kModel, true},
    };
    for (const Case& c : cases) {
        // The kind alone would not tell the two picture cases apart, so the flag is added as a
        // last digit.
        SCOPED_TRACE(c.kind * 10 + c.is_3d);
        EffectBuilder builder;
        builder.AddGraphics(c.builder_kind, "item").is_3d = c.is_3d;
        OpenEffect effect(builder);
        auto [emitter, result] = effect.Load("item");
        ASSERT_EQ(result, -1);
        // Items differ in kind and in their own 3D flag, but each must come out as a 3D leaf.
        EXPECT_TRUE(emitter->IsLeaf());
        EXPECT_EQ(emitter->kind, c.kind);
        EXPECT_TRUE(emitter->Is3d());
        // The built type looks into the file's shaders like a type read from it.
        EXPECT_EQ(emitter->GetParticleSystem()->GetParticles(0)->material.shader_library,
                  effect.file.GetShaderLibrary());
        if (c.kind == CKyrelEmitter::kModel) {
            EXPECT_EQ(emitter->sorting_mode, 3);
            // The cube's last frame, scaled so that its largest extent is 100, and flat in z.
            const BBOX_MAX& box = emitter->largest_box;
            EXPECT_FLOAT_EQ(box.min_x, -50.0f);
            EXPECT_FLOAT_EQ(box.max_x, 50.0f);
            EXPECT_FLOAT_EQ(box.min_y, -50.0f);
            EXPECT_FLOAT_EQ(box.max_y, 50.0f);
            EXPECT_FLOAT_EQ(box.min_z, box.max_z);
        }
    }
}

/// A file built for static atlases: its fountain's frames name the atlas pictures they lie on, and a second
/// type shows the second of them.
EffectBuilder StaticAtlasEffect() {
    // The ids form a chain: the type added last uses shared material 1, whose layer refers to
    // picture list 1, which holds only "page3.png".
    EffectBuilder builder;
    builder.FileId(77);
    builder.AddAtlas("page.png", 256, 256);
    testing::PictureListRecord& list = builder.Textures()[0];
    list.pictures = {
        testing::FilerRecord::Picture("page1.png", testing::DotPng(4), 4, 4),
        testing::FilerRecord::Picture("page3.png", testing::DotPng(4), 4, 4),
        testing::FilerRecord::Picture("page.png", testing::DotPng(4), 4, 4),
    };
    // The height differs from the 256 given to the atlas above, so a test can tell that registered
    // pages take their size from this list.
    list.width = 256;
    list.height = 128;
    testing::PictureListRecord second;
    second.id = 1;
    // Read from `list` before the `push_back` below, which may move the element that `list` refers
    // to.
    second.state = list.state;
    second.width = 256;
    second.height = 128;
    second.pictures = {testing::FilerRecord::Picture("page3.png", testing::DotPng(4), 4, 4)};
    builder.Textures().push_back(second);
    builder.Materials().push_back(
        testing::MaterialRecord::WithLayer(1, "second", testing::PictureListRecord::Referring(1)));
    builder.Template(0).AddParticleType("second").SharedMaterial(1);
    return builder;
}

// Reads the first texture group only. A material without groups gives an empty list: the group
// count is tested first, so the frame count of a missing group is not asked for.
std::vector<int> AtlasIndices(CKyrelEmitter& emitter, int type) {
    CMaterialLink& link = emitter.GetParticleSystem()->GetParticles(type)->material;
    std::vector<int> indices;
    for (int f = 0; link.GetGroupCount() > 0 && f < link.GetFrameCount(0); ++f) {
        indices.push_back(link.GetTexturePtr(0)[f].atlas_index);
    }
    return indices;
}

TEST(EmitterLoad, FramesOfAStaticAtlasFileTakeThePagesRegisteredForTheirPictures) {
    CTextureList& atlas = GetTextureList();
    atlas.Clear();
    ASSERT_TRUE(atlas.queue_mode);  // from the start: no host has built an atlas yet
    OpenEffect effect(StaticAtlasEffect());
    auto [emitter, result] = effect.Load("fountain");
    ASSERT_EQ(result, -1);
    EXPECT_TRUE(emitter->static_atlas);
    // One page per picture, in the order the frames first name them; the second type's picture is known.
    EXPECT_EQ(AtlasIndices(*emitter, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(AtlasIndices(*emitter, 1), (std::vector<int>{1}));
    ASSERT_EQ(atlas.GetPageCount(), 3);
    const char* names[] = {"page1.png", "page3.png", "page.png"};
    for (int page = 0; page < 3; ++page) {
        const CTexture& registered = *atlas.GetPage(page);
        EXPECT_EQ(registered.type, CTexture::kStaticPage);
        EXPECT_EQ(registered.static_id, 77u);
        EXPECT_STREQ(registered.name.c_str(), names[page]);
        // Page and change share an index here because the cleared list has received nothing but
        // one create per page. The count of 3 below confirms that no other change was queued.
        const KYREL_CHANGE_ATLAS& create = *atlas.GetChange(page);
        EXPECT_EQ(create.type, KYREL_CHANGE_CREATE_PAGE);
        EXPECT_EQ(create.index, page);
        EXPECT_EQ(create.static_id, 77u);
        EXPECT_STREQ(create.file_name, names[page]);
        EXPECT_EQ(create.width, 256);
        EXPECT_EQ(create.height, 128);
    }
    EXPECT_EQ(atlas.GetChangeCount(), 3);

    // Another emitter of the file finds the pages there.
    auto [again, again_result] = effect.Load("fountain");
    ASSERT_EQ(again_result, -1);
    EXPECT_EQ(AtlasIndices(*again, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(atlas.GetPageCount(), 3);
    EXPECT_EQ(atlas.GetChangeCount(), 3);
    // The list outlives this test, so the pages are removed for those that follow.
    atlas.Clear();
}

TEST(EmitterLoad, OutsideQueueModeTheFrameNamesNumberThePages) {
    CTextureList& atlas = GetTextureList();
    atlas.Clear();
    atlas.queue_mode = false;
    OpenEffect effect(StaticAtlasEffect());
    auto [emitter, result] = effect.Load("fountain");
    // Restored before the assertion, which returns from the test on failure and would leave the
    // mode off for later tests.
    atlas.queue_mode = true;
    ASSERT_EQ(result, -1);
    // The number after the atlas's own name, counted from 1; none is page 0.
    EXPECT_EQ(AtlasIndices(*emitter, 0), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(AtlasIndices(*emitter, 1), (std::vector<int>{2}));
    // The indices come from the names alone, so nothing is registered and no change is queued for
    // the host.
    EXPECT_EQ(atlas.GetPageCount(), 0);
    EXPECT_EQ(atlas.GetChangeCount(), 0);
}

TEST(EmitterLoad, AnEntryWithoutATimelineLengthIsMeasuredAtTheSpeedOfOne) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0).Duration(4000);
    // Cleared after the call to `Duration`, so the record ends up without a length whatever that
    // call stores.
    fountain.common.duration = 0.0;
    fountain.interval_1 = 25.0f;
    fountain.interval_2 = 50.0f;
    fountain.update_speed = 4.0f;
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("fountain");
    ASSERT_EQ(result, -1);
    CParticleSystemLib& system = *emitter->GetParticleSystem();
    // The whole duration, whatever the speed and the working interval; both are left as they were.
    EXPECT_DOUBLE_EQ(system.timeline_duration, 4.0);
    EXPECT_FLOAT_EQ(system.update_speed, 4.0f);
    EXPECT_FLOAT_EQ(system.interval_2, 50.0f);
    // The interval bounds are percentages of the measured length: 25% of 4.0 is 1.0 and 50% is
    // 2.0. A length measured at speed 4, or only up to the working interval's end, would shift
    // both.
    EXPECT_DOUBLE_EQ(emitter->timeline.interval_start, 1.0);
    EXPECT_DOUBLE_EQ(emitter->timeline.interval_end, 2.0);
}

// Boxes of pictures are centred on the origin. For 8 x 4 the half sides are 4 and 2 with no depth
// in 2D; in 3D the larger half side, 4, is used on all three axes.
TEST(EmitterLoad, ItemsAreBoxedByTheirLargestFrameOrTheirModel) {
    // A picture of 8 x 4: a rectangle in 2D, a cube of the larger side in 3D.
    for (const bool is_3d : {false, true}) {
        SCOPED_TRACE(is_3d);
        EffectBuilder builder;
        testing::PictureListRecord list;
        list.id = 0;
        list.state = 1;
        list.pictures = {testing::FilerRecord::Picture("wide.png", testing::DotPng(4), 8, 4)};
        builder.BackgroundPictures() = {list};
        builder.AddGraphics(testing::kGraphicsPicture, "item").is_3d = is_3d;
        OpenEffect effect(builder);
        auto [emitter, result] = effect.Load("item");
        ASSERT_EQ(result, -1);
        const BBOX_MAX& box = emitter->largest_box;
        EXPECT_FLOAT_EQ(box.min_x, -4.0f);
        EXPECT_FLOAT_EQ(box.max_x, 4.0f);
        EXPECT_FLOAT_EQ(box.min_y, is_3d ? -4.0f : -2.0f);
        EXPECT_FLOAT_EQ(box.max_y, is_3d ? 4.0f : 2.0f);
        EXPECT_FLOAT_EQ(box.min_z, is_3d ? -4.0f : 0.0f);
        EXPECT_FLOAT_EQ(box.max_z, is_3d ? 4.0f : 0.0f);
    }
    // A model shrunk to one point has no extent to scale by: its box stays where it was measured.
    EffectBuilder builder;
    testing::GraphicsRecord& item = builder.AddGraphics(testing::kGraphicsModel, "item");
    item.is_3d = true;
    // All three corners are the point (5, 6, 7), so the largest extent is 0 and scaling it to 100
    // would divide by zero.
    item.common.model->meshes->entries[0].model->frames[0].box.corners = {5, 6, 7, 5, 6, 7, 5, 6, 7};
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("item");
    ASSERT_EQ(result, -1);
    const BBOX_MAX& box = emitter->largest_box;
    EXPECT_EQ(box.min_x, 5.0f);
    EXPECT_EQ(box.max_x, 5.0f);
    EXPECT_EQ(box.min_y, 6.0f);
    EXPECT_EQ(box.max_y, 6.0f);
    EXPECT_EQ(box.min_z, 7.0f);
    EXPECT_EQ(box.max_z, 7.0f);
}

// The three values differ from one another, so a mix-up of distance, pitch and yaw would show.
TEST(EmitterLoad, AnEmitterLooksThroughItsItemsOrbitCamera) {
    EffectBuilder builder;
    testing::ViewCameraRecord& view = builder.Template(0).common.view;
    view.distance = -500.0f;
    view.pitch = 0.25f;
    view.yaw = -1.0f;
    OpenEffect effect(builder);
    auto [emitter, result] = effect.Load("fountain");
    ASSERT_EQ(result, -1);
    EXPECT_FLOAT_EQ(emitter->camera.distance, -500.0f);
    EXPECT_FLOAT_EQ(emitter->camera.pitch, 0.25f);
    EXPECT_FLOAT_EQ(emitter->camera.yaw, -1.0f);
}

}  // namespace
}  // namespace Quenvaro
