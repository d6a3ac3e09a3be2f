/*
 * Checks how a texture list queues atlas changes for a host. The tests push records in through
 * AddChange and look at them in two ways: GetChange shows a record by position without consuming
 * it, while GetNextAtlasChange hands out the next one and moves the read position on. That
 * position matters to a delete, which rewrites the unread part of the queue but leaves the read
 * part alone. Other tests cover emptying the queue, the lifetime of names and bytes, and the
 * record a static page produces.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "atlas/texture_list.h"
#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

KYREL_CHANGE_ATLAS Change(int type, int index) {
    // The braces initialise the whole record, so pointers and sizes a test does not set are not
    // garbage when AddChange sees them.
    KYREL_CHANGE_ATLAS change{};
    change.type = type;
    change.index = index;
    return change;
}

/// The queue as (kind, page) pairs, read straight from its records.
std::vector<std::pair<int, int>> Queue(const CTextureList& list) {
    std::vector<std::pair<int, int>> out;
    out.reserve(static_cast<size_t>(list.GetChangeCount()));
    // Counts from 0 and not from the read position, so records the host has already taken are
    // listed too.
    for (int i = 0; i < list.GetChangeCount(); ++i) {
        out.emplace_back(list.GetChange(i)->type, list.GetChange(i)->index);
    }
    return out;
}

constexpr int C = kChangeCreatePage;
constexpr int D = kChangeDeletePage;
constexpr int L = kChangeLoadFrame;
constexpr int R = kChangeClearRectangle;

TEST(ChangeQueue, ADeleteRewritesTheChangesThatFollowIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> before;
        int deleted;
        std::vector<std::pair<int, int>> after;
    };
    // In the first row the create and load of page 0 cancel out against the delete, and page 1
    // moves down to 0. In the third, page 3 becomes 2, but the earlier delete of 2 keeps its
    // number because it was issued before the pages moved.
    const std::vector<Case> cases = {
        {"a page never announced needs no delete", {{C, 0}, {L, 0}, {C, 1}, {L, 1}}, 0, {{C, 0}, {L, 0}}},
        {"only the changes after the create of the page take part", {{D, 2}, {C, 3}}, 3, {{D, 2}}},
        {"a delete goes right after the last delete", {{D, 2}, {C, 3}}, 1, {{D, 2}, {D, 1}, {C, 2}}},
        {"without a delete or a create of the page it goes to the front",
         {{L, 0}, {R, 2}, {L, 1}},
         1,
         {{D, 1}, {L, 0}, {R, 1}}},
        {"an empty queue", {}, 5, {{D, 5}}},
    };
    for (const Case& c : cases) {
        CTextureList list;
        for (auto [type, index] : c.before) {
            list.AddChange(Change(type, index));
        }
        // The delete goes in by the same call as the other records; the rewriting happens inside
        // AddChange.
        list.AddChange(Change(D, c.deleted));
        EXPECT_EQ(Queue(list), c.after) << c.name;
    }
}

TEST(ChangeQueue, ChangesTheHostHasReadStayAsTheyWere) {
    CTextureList list;
    // Three of these five are read below, which leaves the loads of pages 1 and 2 unread. Deleting
    // page 1 then drops its load and turns the load of page 2 into a load of page 1.
    for (auto [type, index] : std::vector<std::pair<int, int>>{{C, 0}, {L, 0}, {C, 1}, {L, 1}, {L, 2}}) {
        list.AddChange(Change(type, index));
    }
    KYREL_CHANGE_ATLAS out{};
    for (int i = 0; i < 3; ++i) {
        // A result of -1 means a change was written to out; -2 means there was none left.
        ASSERT_EQ(list.GetNextAtlasChange(&out), -1);
    }
    // The create of page 1 is read: the host has the page, so it must hear of its delete, after what it read.
    list.AddChange(Change(D, 1));
    EXPECT_EQ(Queue(list), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}, {C, 1}, {D, 1}, {L, 1}}));
    // A delete of page 0 is not merged with its read create either, and goes after the unread delete.
    list.AddChange(Change(D, 0));
    EXPECT_EQ(Queue(list), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}, {C, 1}, {D, 1}, {D, 0}, {L, 0}}));

    // Reading goes on from position 3, so the three records taken earlier are not handed out
    // again.
    std::vector<std::pair<int, int>> handed;
    while (list.GetNextAtlasChange(&out) == -1) {
        handed.emplace_back(out.type, out.index);
    }
    EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{D, 1}, {D, 0}, {L, 0}}));
}

TEST(ChangeQueue, DrainingPastTheEndEmptiesTheQueue) {
    CTextureList list;
    KYREL_CHANGE_ATLAS out{};
    EXPECT_EQ(list.GetNextAtlasChange(&out), -2);
    list.AddChange(Change(C, 0));
    list.AddChange(Change(L, 0));
    EXPECT_EQ(list.GetNextAtlasChange(&out), -1);
    EXPECT_EQ(out.type, C);
    EXPECT_EQ(list.GetNextAtlasChange(&out), -1);
    EXPECT_EQ(out.type, L);
    // The call that finds nothing left is the one that clears the records, so the count drops to 0
    // here and not after the last successful read.
    EXPECT_EQ(list.GetNextAtlasChange(&out), -2);
    EXPECT_EQ(list.GetChangeCount(), 0);
    // With nothing to hand out, a null target is accepted.
    EXPECT_EQ(list.GetNextAtlasChange(nullptr), -2);

    // The read position must have gone back to 0 with the clearing, or this new record would be
    // skipped.
    list.AddChange(Change(C, 3));
    EXPECT_EQ(list.GetChangeCount(), 1);
    EXPECT_EQ(list.GetChangeReadPosition(), 0);
    EXPECT_EQ(list.GetNextAtlasChange(&out), -1);
    EXPECT_EQ(out.index, 3);
    EXPECT_EQ(list.GetChange(1), nullptr);
}

TEST(ChangeQueue, AQueuedLoadKeepsItsNamesAndBytes) {
    CTextureList list;
    {
        auto name = std::make_unique<std::string>("spark.png");
        auto path = std::make_unique<std::string>("fx/");
        std::vector<unsigned char> bytes = {1, 2, 3, 250};
        KYREL_CHANGE_ATLAS load = Change(L, 1);
        load.emitter = 9;
        load.x = 4;
        load.y = 5;
        load.width = 6;
        load.height = 7;
        load.file_name = name->c_str();
        load.path = path->c_str();
        load.data = bytes.data();
        load.data_length = static_cast<uint32_t>(bytes.size());
        list.AddChange(load);
        // The picture list is closed: its names and bytes are gone.
    }
    // Taken before the delete, which renumbers the load in the original from page 1 to 0; the copy
    // must still say 1.
    CTextureList backup = list;
    list.AddChange(Change(D, 0));
    KYREL_CHANGE_ATLAS out{};
    ASSERT_EQ(list.GetNextAtlasChange(&out), -1);
    EXPECT_EQ(out.type, D);
    ASSERT_EQ(list.GetNextAtlasChange(&out), -1);
    EXPECT_EQ(out.index, 0) << "the load followed the delete of the page below it";
    EXPECT_EQ(out.emitter, 9);
    EXPECT_EQ((std::vector<int>{out.x, out.y, out.width, out.height}), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_STREQ(out.file_name, "spark.png");
    EXPECT_STREQ(out.path, "fx/");
    // Asserted, not just expected, because the next check reads four bytes through the pointer.
    ASSERT_EQ(out.data_length, 4u);
    EXPECT_EQ((std::vector<unsigned char>(out.data, out.data + 4)), (std::vector<unsigned char>{1, 2, 3, 250}));

    // A copy of the list keeps the records as they were when it was taken.
    ASSERT_EQ(backup.GetChangeCount(), 1);
    EXPECT_EQ(backup.GetChange(0)->index, 1);
    EXPECT_STREQ(backup.GetChange(0)->file_name, "spark.png");
}

TEST(ChangeQueue, AStaticAtlasIsAnnouncedAsAPage) {
    CTextureList list;
    // An ordinary page takes index 0 first, so the static page must get index 1. Adding it queues
    // nothing, as the count of one change below shows.
    list.AddTexture(std::make_unique<CTexture>(&list, 0, 64, 64, 0, kFrameOpaque));
    KYREL_TEXTURE picture;
    picture.texture_width = 512;
    picture.texture_height = 256;
    picture.file_name = "sheet.png";
    picture.path = "atlases/";
    EXPECT_EQ(list.AddStaticAtlas(0xABCDu, &picture), 1);
    const CTexture* page = list.GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->type, CTexture::kStaticPage);
    EXPECT_EQ(page->static_id, 0xABCDu);
    EXPECT_EQ(page->texture_width, 512);
    EXPECT_STREQ(page->name.c_str(), "sheet.png");

    ASSERT_EQ(list.GetChangeCount(), 1);
    const KYREL_CHANGE_ATLAS& create = *list.GetChange(0);
    EXPECT_EQ(create.type, C);
    EXPECT_EQ(create.index, 1);
    EXPECT_EQ(create.emitter, 0);
    EXPECT_EQ(create.width, 512);
    EXPECT_EQ(create.height, 256);
    EXPECT_STREQ(create.file_name, "sheet.png");
    EXPECT_STREQ(create.path, "atlases/");
    EXPECT_EQ(create.static_id, 0xABCDu);
    EXPECT_EQ(create.data, nullptr);

    list.Clear();
    EXPECT_EQ(list.GetPageCount(), 0);
    EXPECT_EQ(list.GetChangeCount(), 0);
}

}  // namespace
}  // namespace Quenvaro
