// Which emitters a build takes, over a stand-in for the emitter registry.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "atlas/fake_emitters.h"
#include "atlas/texture_list.h"
#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

std::vector<int> RecordHandles(const CTextureList& list) {
    std::vector<int> out;
    for (const auto& record : list.emitters) {
        out.push_back(record->emitter);
    }
    return out;
}

TEST(AtlasBuild, TheFilterKeepsOneOfEachKindOfEmitter) {
    using E = FakeEmitters::Emitter;
    E leaf;
    E other_file = leaf;
    other_file.file = 2;
    E other_template = leaf;
    other_template.templates = {7};
    E folder;
    folder.folder = true;
    folder.templates = {1, 2};
    E shorter_folder = folder;
    shorter_folder.templates = {1};
    E swapped_folder = folder;
    swapped_folder.templates = {2, 1};
    E with_static = leaf;
    with_static.static_atlas = true;
    with_static.templates = {9};
    E without_types = leaf;
    without_types.types = 0;
    without_types.templates = {10};
    E child = leaf;
    child.top_level = false;
    child.templates = {11};

    FakeEmitters registry;
    registry.emitters = {{1, leaf},        {2, leaf},           {3, other_file},     {4, other_template},
                         {5, folder},      {6, folder},         {7, shorter_folder}, {8, swapped_folder},
                         {9, with_static}, {10, without_types}, {11, child}};
    CTextureList list;
    list.registry = &registry;
    const std::vector<int> host = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1};
    std::vector<int> handed = host;
    list.CreateForEmitters(64, 64, static_cast<int>(handed.size()), handed.data(), 0, 0.1f, false);
    EXPECT_EQ(handed, host) << "the host's list is never touched";

    // Missing (12), static (9) and typeless (10) emitters go, and every one equivalent to an earlier one (2 and
    // the second 1 like 1, 6 like 5). Removed entries take the last entry in their place, as the filter always
    // worked, which sets the order of the records. The child is kept but makes no record of its own.
    std::vector<int> records = RecordHandles(list);
    EXPECT_EQ(records, (std::vector<int>{1, 3, 4, 5, 8, 7}));
    std::vector<int> rebuilt = registry.rebuilt;
    EXPECT_EQ(rebuilt, (std::vector<int>{1, 11, 3, 4, 5, 8, 7}));

    // A second build passes over everything built: only the child's program is made again.
    registry.rebuilt.clear();
    const int again[] = {2, 6, 11};
    EXPECT_EQ(list.CreateForEmitters(64, 64, 3, again, 0, 0.1f, false), 0.0f);
    EXPECT_EQ(RecordHandles(list), records);
    EXPECT_EQ(registry.rebuilt, std::vector<int>{11});
}

TEST(AtlasBuild, BadSizesChangeNothingAndASizeOfZeroDropsEveryPage) {
    FakeEmitters registry;
    registry.emitters[1] = {};
    CTextureList list;
    list.registry = &registry;
    KYREL_TEXTURE picture;
    picture.texture_width = picture.texture_height = 64;
    list.AddStaticAtlas(5, &picture);
    const int handles[] = {1};
    list.CreateForEmitters(128, 128, 1, handles, 1, 0.1f, false);
    ASSERT_EQ(list.emitters.size(), 1u);
    const int counter = list.change_counter;

    for (auto [w, h, gap] : {std::tuple{-1, 128, 0}, {128, -1, 0}, {128, 128, -1}}) {
        EXPECT_EQ(list.CreateForEmitters(w, h, 1, handles, gap, 0.1f, false), 0.0f);
        EXPECT_EQ(list.Create(w, h, gap, 0.1f, false), 0.0f);
    }
    EXPECT_EQ(list.page_width, 128);
    EXPECT_EQ(list.step, 1);
    EXPECT_EQ(list.change_counter, counter);
    EXPECT_EQ(list.emitters.size(), 1u);
    EXPECT_EQ(list.GetPageCount(), 1);

    // Outside queue mode a build does nothing.
    list.queue_mode = false;
    EXPECT_EQ(list.CreateForEmitters(256, 256, 1, handles, 0, 0.1f, false), 0.0f);
    EXPECT_EQ(list.page_width, 128);
    list.queue_mode = true;

    // A size of 0 drops the records and every page, the static one without a word.
    KYREL_CHANGE_ATLAS change{};
    while (list.GetNextAtlasChange(&change) == -1) {
    }
    EXPECT_EQ(list.CreateForEmitters(0, 128, 1, handles, 0, 0.1f, false), 0.0f);
    EXPECT_EQ(list.GetPageCount(), 0);
    EXPECT_TRUE(list.emitters.empty());
    EXPECT_EQ(list.GetChangeCount(), 0);
}

TEST(AtlasBuild, AFullBuildStartsOverFromTheTopLevelEmitters) {
    FakeEmitters registry;
    FakeEmitters::Emitter child;
    child.top_level = false;
    child.templates = {3};
    registry.emitters = {{1, {}}, {2, child}};
    CTextureList list;
    list.registry = &registry;
    list.queue_mode = false;
    list.Create(64, 64, 0, 0.1f, false);
    EXPECT_EQ(RecordHandles(list), std::vector<int>{1});
    EXPECT_FALSE(list.queue_mode) << "the mode the build found is put back";
    EXPECT_EQ(registry.rebuilt, std::vector<int>{1});
    list.Create(64, 64, 0, 0.1f, true);
    EXPECT_EQ(RecordHandles(list), std::vector<int>{1});
}

TEST(AtlasBuild, TheLibrarysListIsFreshAfterItIsDestroyed) {
    FakeEmitters registry;
    SetAtlasEmitters(&registry);
    CTextureList& first = GetTextureList();
    EXPECT_EQ(first.registry, &registry);
    EXPECT_TRUE(first.queue_mode);
    first.SetStartingScale(0.5f);
    KYREL_CHANGE_ATLAS change{};
    change.type = kChangeLoadFrame;
    first.AddChange(change);
    DestroyTextureList();
    CTextureList& fresh = GetTextureList();
    EXPECT_EQ(fresh.GetChangeCount(), 0);
    EXPECT_EQ(fresh.GetStartingScale(), 1.0f);
    EXPECT_EQ(fresh.registry, &registry);
    DestroyTextureList();
    SetAtlasEmitters(nullptr);
}

}  // namespace
}  // namespace Quenvaro
