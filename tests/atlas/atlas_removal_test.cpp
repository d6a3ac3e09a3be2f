// Giving back the room of an emitter's frames, over a stand-in for the emitter registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "atlas/atlas_emitters.h"
#include "atlas/fake_emitters.h"
#include "atlas/texture_list.h"
#include "materials/texture_record.h"

namespace Quenvaro {
namespace {

constexpr int C = kChangeCreatePage;
constexpr int D = kChangeDeletePage;
constexpr int L = kChangeLoadFrame;
constexpr int R = kChangeClearRectangle;

// All the sizes agree, so nothing is trimmed. The checksum decides which pictures count as equal,
// and callers must not reuse one with a different size.
KYREL_TEXTURE Picture(int w, int h, uint32_t checksum, int type = kFrameOpaque) {
    KYREL_TEXTURE t;
    t.checksum = checksum;
    t.frame_type = type;
    t.source_width = t.frame_width = t.trimmed_width = t.copy_width = w;
    t.source_height = t.frame_height = t.trimmed_height = t.copy_height = h;
    return t;
}

/// An atlas list with records made as a build makes them, over fake emitters.
struct Atlas {
    // Declared before the list, which holds a pointer to it, so that it is destroyed after the
    // list.
    FakeEmitters registry;
    CTextureList list;
    // Each vector has an allocation of its own, so the reference Emitter returns stays valid when
    // later calls make this list grow.
    std::vector<std::unique_ptr<std::vector<KYREL_TEXTURE>>> records;

    // The page settings are written straight into the list, so no build runs and the change queue
    // starts empty.
    explicit Atlas(int width = 256, int height = 256, int step = 2) {
        list.registry = &registry;
        list.page_width = width;
        list.page_height = height;
        list.step = step;
    }
    /// Registers emitter `handle` and gives it a record holding `pictures`.
    std::vector<KYREL_TEXTURE>& Emitter(int handle, std::vector<KYREL_TEXTURE> pictures, FakeEmitters::Emitter e = {}) {
        registry.emitters[handle] = std::move(e);
        records.push_back(std::make_unique<std::vector<KYREL_TEXTURE>>(std::move(pictures)));
        auto owner = std::make_unique<ATLAS_EMITTER>();
        owner->emitter = handle;
        // The position this record will have once it is pushed below; PrepareFrame needs it before
        // the record is in the list.
        const int index = static_cast<int>(list.emitters.size());
        // The frames must all be added before ArrangeFrames runs. Pages keep the addresses of
        // placed frames, and a growing vector would move them.
        for (KYREL_TEXTURE& t : *records.back()) {
            owner->frames.push_back(list.PrepareFrame(&t, false, false, index, false));
        }
        // Records are held by unique_ptr, so frames already placed keep their addresses when this
        // vector grows.
        list.emitters.push_back(std::move(owner));
        return *records.back();
    }
    // GetNextAtlasChange answers -1 while it delivers a change, so -1 keeps the loop going and
    // does not mean failure.
    std::vector<KYREL_CHANGE_ATLAS> Drain() {
        std::vector<KYREL_CHANGE_ATLAS> out;
        KYREL_CHANGE_ATLAS change{};
        while (list.GetNextAtlasChange(&change) == -1) {
            out.push_back(change);
        }
        return out;
    }
    /// The unread queue as (kind, page) pairs.
    std::vector<std::pair<int, int>> Queue() const {
        std::vector<std::pair<int, int>> out;
        // Starts at the read position, as changes the host has already taken can still stand in
        // the queue in front of it.
        for (int i = list.GetChangeReadPosition(); i < list.GetChangeCount(); ++i) {
            out.emplace_back(list.GetChange(i)->type, list.GetChange(i)->index);
        }
        return out;
    }
};

TEST(AtlasRemoval, TheOnlyEmitterOfAPageClearsItsFramesAndThePageGoes) {
    Atlas atlas;
    atlas.Emitter(3, {Picture(10, 10, 100), Picture(20, 20, 101)});
    // At 300 x 300 this picture is larger than the 256 x 256 page setting, but an own-page frame
    // gets a page regardless.
    atlas.Emitter(4, {Picture(300, 300, 102, kFrameOwnPage)});
    atlas.list.ArrangeFrames(false);
    // An own-page frame is placed first.
    ASSERT_EQ(atlas.list.GetPageCount(), 2);
    // Emitter 4 must be on page 0 and emitter 3 on page 1, or the delete below would have no later
    // page to renumber.
    ASSERT_EQ(atlas.list.emitters[1]->frames[0].page, 0);
    atlas.Drain();

    // Emitter 4's clear is cancelled by the delete of its page, which stands at the front; the later page
    // moves down everywhere.
    atlas.list.DeleteEmitter(4, false);
    EXPECT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{D, 0}}));
    EXPECT_EQ(atlas.list.GetChange(0)->emitter, 4);
    EXPECT_EQ(atlas.list.GetChange(0)->static_id, CTexture::kNoStaticId);
    EXPECT_EQ(atlas.registry.deleted_pages, std::vector<int>{0});
    ASSERT_EQ(atlas.list.emitters.size(), 1u);
    EXPECT_EQ(atlas.list.emitters[0]->emitter, 3);
    // This frame was on page 1 and had to follow its page down to 0, as did the page's own index.
    EXPECT_EQ(atlas.list.emitters[0]->frames[1].page, 0);
    EXPECT_EQ(atlas.list.GetPage(0)->index, 0);
    EXPECT_EQ(atlas.list.GetPage(0)->frames.size(), 2u);

    // Each frame of the last emitter clears its rectangle; the last one empties the page, whose delete then
    // cancels the clears and, with the earlier delete read, goes to the front of what is unread.
    atlas.Drain();
    atlas.list.DeleteEmitter(3, false);
    EXPECT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{D, 0}}));
    EXPECT_EQ(atlas.list.GetPageCount(), 0);
    EXPECT_TRUE(atlas.list.emitters.empty());
}

TEST(AtlasRemoval, AFrameLeavingASharedPageIsClearedAndItsCornersComeBack) {
    Atlas atlas(256, 256, 2);
    atlas.Emitter(1, {Picture(100, 100, 200)});
    atlas.Emitter(2, {Picture(50, 50, 201)});
    atlas.list.ArrangeFrames(false);
    ASSERT_EQ(atlas.list.GetPageCount(), 1);
    const CKyrelRect first = atlas.list.emitters[0]->frames[0].rectangle;
    // The expected clear and the corners below depend on the larger frame having been placed
    // first, at the left edge.
    ASSERT_EQ(first.left, 0);
    atlas.Drain();

    atlas.list.DeleteEmitter(1, false);
    ASSERT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{R, 0}}));
    const KYREL_CHANGE_ATLAS& clear = *atlas.list.GetChange(0);
    // The clear covers the frame's 100 x 100 pixels without the gap around them.
    EXPECT_EQ((std::vector<int>{clear.emitter, clear.x, clear.y, clear.width, clear.height}),
              (std::vector<int>{1, 0, 0, 100, 100}));
    CTexture& page = *atlas.list.GetPage(0);
    // Removal only marks the page. Its corners are not rebuilt until RefreshPoints, so the freed
    // room can't be relied on for packing before that call.
    EXPECT_TRUE(page.dirty);
    EXPECT_EQ(page.frames.size(), 1u);

    // The frame of emitter 2 lies at (102, 0) with a gap of 2: the corner (0, 0) is free again, and its three
    // outer corners are the candidates that no frame covers.
    atlas.list.RefreshPoints();
    EXPECT_FALSE(page.dirty);
    const CKyrelRect kept = atlas.list.emitters[0]->frames[0].rectangle;
    ASSERT_EQ((std::vector<int>{kept.left, kept.top, kept.right, kept.bottom}), (std::vector<int>{102, 0, 151, 49}));
    std::vector<std::pair<int, int>> corners;
    for (const CKyrelPoint& p : page.corners) {
        corners.emplace_back(p.x, p.y);
    }
    // The kept frame ends at (151, 49), so its outer corners are at 151 + 1 + 2 = 154 and 49 + 1 +
    // 2 = 52. The room at (0, 0) is back because the page origin is a candidate as well.
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {154, 0}, {102, 52}, {154, 52}}));
}

TEST(AtlasRemoval, ADuplicateTakesOverThePixelsAndThePendingLoad) {
    Atlas atlas;
    atlas.Emitter(1, {Picture(40, 40, 300)});
    std::vector<KYREL_TEXTURE>& survivor = atlas.Emitter(2, {Picture(40, 40, 300)});
    static const unsigned char pixels[] = {1, 2, 3};
    // Only the second emitter's picture gets bytes. The three bytes expected in the load after the
    // removal can therefore come from nowhere but the survivor.
    survivor[0].data = pixels;
    survivor[0].data_length = 3;
    atlas.list.ArrangeFrames(false);
    ASSERT_TRUE(atlas.list.emitters[1]->frames[0].duplicate);
    // Two emitters but one load: the duplicate draws from the first frame's pixels and queues
    // nothing itself.
    ASSERT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}}));

    atlas.list.DeleteEmitter(1, false);
    // The queue has the same shape as before, so the checks below look inside the load, which must
    // now name emitter 2 and carry its data.
    ASSERT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}}));
    const KYREL_CHANGE_ATLAS& load = *atlas.list.GetChange(1);
    EXPECT_EQ(load.emitter, 2);
    ASSERT_EQ(load.data_length, 3u);
    EXPECT_EQ(load.data[2], 3);
    EXPECT_NE(load.data, pixels) << "the queue keeps bytes of its own";
    ASSERT_EQ(atlas.list.emitters.size(), 1u);
    ATLAS_FRAME& heir = atlas.list.emitters[0]->frames[0];
    EXPECT_FALSE(heir.duplicate);
    // The pixels changed owner without any room being freed, so the corners need no rebuild.
    EXPECT_FALSE(atlas.list.GetPage(0)->dirty);
    // The page must now point to the heir, since the frame it listed before went away with emitter
    // 1's record.
    EXPECT_EQ(atlas.list.GetPage(0)->frames, std::vector<ATLAS_FRAME*>{&heir});

    // The heir is now the owner: its own unload withdraws the load it inherited and the page goes unheard of.
    atlas.list.DeleteEmitter(2, false);
    // The host never read the page's create, so that is withdrawn along with the load and no
    // delete is queued for it.
    EXPECT_TRUE(atlas.Queue().empty());
    EXPECT_EQ(atlas.list.GetPageCount(), 0);
}

TEST(AtlasRemoval, ClosingAFileWithdrawsOnlyTheLoadsNotYetRead) {
    {
        Atlas atlas;
        atlas.Emitter(1, {Picture(10, 10, 400), Picture(12, 12, 401)});
        atlas.list.ArrangeFrames(false);
        atlas.Drain();
        // With the flag set and every load already read, the call leaves the record and its page
        // alone. In the second block one load is still waiting, and there the whole record goes.
        atlas.list.DeleteEmitter(1, true);
        EXPECT_TRUE(atlas.Queue().empty());
        EXPECT_EQ(atlas.list.emitters.size(), 1u) << "after a drain nothing is removed";
        EXPECT_EQ(atlas.list.GetPageCount(), 1);
    }
    {
        Atlas atlas;
        atlas.Emitter(1, {Picture(10, 10, 400), Picture(12, 12, 401)});
        atlas.Emitter(2, {Picture(8, 8, 402)});
        atlas.list.ArrangeFrames(false);
        ASSERT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}, {L, 0}, {L, 0}}));
        // The host has read the create and the first load: of emitter 1, which is the taller record's.
        KYREL_CHANGE_ATLAS read{};
        // The first call takes the create and the second overwrites `read` with the first load,
        // whose position is needed below.
        atlas.list.GetNextAtlasChange(&read);
        atlas.list.GetNextAtlasChange(&read);
        ASSERT_EQ(read.emitter, 1);
        // Either of the emitter's two pictures may have been packed first, so the loaded one is
        // found by its position and not assumed.
        const KYREL_TEXTURE* loaded = nullptr;
        for (const ATLAS_FRAME& f : atlas.list.emitters[0]->frames) {
            if (f.rectangle.left == read.x && f.rectangle.top == read.y) {
                loaded = f.texture;
            }
        }
        ASSERT_NE(loaded, nullptr);
        atlas.list.DeleteEmitter(1, true);
        // The frame already loaded is cleared; the other's load is withdrawn; emitter 2's load stays.
        const auto queue = atlas.Queue();
        ASSERT_EQ(queue, (std::vector<std::pair<int, int>>{{L, 0}, {R, 0}}));
        // Two changes have been read but the queue is not drained, so indices count from the read
        // position and not from 0.
        EXPECT_EQ(atlas.list.GetChange(atlas.list.GetChangeReadPosition())->emitter, 2);
        const KYREL_CHANGE_ATLAS& clear = *atlas.list.GetChange(atlas.list.GetChangeReadPosition() + 1);
        // The clear must hit the place of the load that was read. The other picture never reached
        // the host, so there is nothing of it to clear.
        EXPECT_EQ((std::vector<int>{clear.x, clear.y}), (std::vector<int>{read.x, read.y}));
        EXPECT_EQ(atlas.list.emitters.size(), 1u);
    }
}

TEST(AtlasRemoval, AnEmitterSharingItsTemplateHandsItsRecordOver) {
    Atlas atlas;
    FakeEmitters::Emitter shared;
    shared.references = 2;
    atlas.Emitter(5, {Picture(10, 10, 500)}, shared);
    // Emitter 6 is only registered and gets no record, so the one it holds at the end must be
    // emitter 5's, handed over.
    atlas.registry.emitters[6] = shared;
    atlas.list.ArrangeFrames(false);
    atlas.list.DeleteEmitter(5, false);
    // No clear and no page delete appear: the pixels stay in use and just their owner changes.
    ASSERT_EQ(atlas.Queue(), (std::vector<std::pair<int, int>>{{C, 0}, {L, 0}}));
    EXPECT_EQ(atlas.list.GetChange(1)->emitter, 6) << "the unread load now names the survivor";
    ASSERT_EQ(atlas.list.emitters.size(), 1u);
    EXPECT_EQ(atlas.list.emitters[0]->emitter, 6);
    EXPECT_FALSE(atlas.list.GetPage(0)->dirty);
}

TEST(AtlasRemoval, DeletingForEmittersAnswersForEveryHandle) {
    Atlas atlas;
    atlas.Emitter(1, {Picture(10, 10, 600)});
    FakeEmitters::Emitter child;
    child.top_level = false;
    atlas.registry.emitters[2] = child;
    const int good[] = {1};
    const int mixed[] = {1, 2, 99};
    // An empty request counts as success, -1.
    EXPECT_EQ(atlas.list.DeleteForEmitters(0, good), -1);
    // One bad handle is enough for -2: emitter 2 is not top-level and 99 is not registered.
    EXPECT_EQ(atlas.list.DeleteForEmitters(3, mixed), -2);
    // Outside queue mode even a request made up of known top-level emitters is answered with -2.
    atlas.list.queue_mode = false;
    EXPECT_EQ(atlas.list.DeleteForEmitters(1, good), -2);
    atlas.list.queue_mode = true;
    atlas.Emitter(3, {Picture(10, 10, 601)});
    const int one[] = {3};
    EXPECT_EQ(atlas.list.DeleteForEmitters(1, one), -1);
    // Only emitter 3 was asked for last, yet the list is empty, so the mixed call removed emitter
    // 1's record in spite of answering -2.
    EXPECT_TRUE(atlas.list.emitters.empty());
}

TEST(AtlasRemoval, DeletingAPageRenumbersEachFrameAndProgramOnce) {
    Atlas atlas;
    // The static picture is stored in `records` just to keep it alive. It makes no entry in the
    // list, so emitter 1 below is still emitters[0].
    atlas.list.AddStaticAtlas(
        9,
        &atlas.records
             .emplace_back(std::make_unique<std::vector<KYREL_TEXTURE>>(std::vector<KYREL_TEXTURE>{Picture(64, 64, 1)}))
             ->front());
    // Each own-page picture takes a page, which gives 1 and 2 behind the static page 0.
    atlas.Emitter(1, {Picture(300, 300, 700, kFrameOwnPage), Picture(300, 300, 701, kFrameOwnPage)});
    atlas.list.ArrangeFrames(false);
    ASSERT_EQ(atlas.list.GetPageCount(), 3);
    atlas.Drain();
    atlas.list.DeleteTexture(1, 0);
    EXPECT_EQ(atlas.registry.deleted_pages, std::vector<int>{1});
    // The second picture moves from page 2 to 1. Page 0 lies before the deleted one and keeps its
    // number.
    EXPECT_EQ(atlas.list.emitters[0]->frames[1].page, 1);
    EXPECT_EQ(atlas.list.GetPage(1)->index, 1);
    EXPECT_EQ(atlas.list.GetPage(0)->type, CTexture::kStaticPage);
    // The static page is deleted with its file's ID; a page size of 0 drops the static pages unannounced.
    atlas.list.DeleteTexture(0, 4);
    // Taken from the end of the queue, because the delete of page 1 was queued earlier and has not
    // been read by the test.
    const KYREL_CHANGE_ATLAS& static_delete = *atlas.list.GetChange(atlas.list.GetChangeCount() - 1);
    EXPECT_EQ(static_delete.static_id, 9u);
    EXPECT_EQ(static_delete.emitter, 4);
}

TEST(AtlasRemoval, RandomBuildsAndRemovalsKeepEveryPageSound) {
    // Pages of 128 x 128 fill up quickly with pictures of up to 65 x 51, so the run goes through
    // several pages as well as reused room.
    Atlas atlas(128, 128, 1);
    std::mt19937 random(7);
    // Both bounds are inclusive. How uniform_int_distribution maps the generator's numbers is left
    // to each standard library, so the exact run can differ between platforms and the final counts
    // are only lower limits.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int next_handle = 1;
    int duplicates_seen = 0;
    for (int round = 0; round < 300; ++round) {
        const int action = pick(0, 9);
        // Out of ten values five build, three remove and two drain. A removal drawn while there
        // are no records falls through to a drain.
        if (action < 5) {
            std::vector<KYREL_TEXTURE> pictures;
            for (int i = pick(1, 4); i > 0; --i) {
                // A small pool of pictures, so that equal pictures of different emitters share pixels; equal
                // checksums must mean equal sizes.
                const int picture = pick(1, 12);
                pictures.push_back(Picture(5 + picture * 5, 3 + picture * 4, static_cast<uint32_t>(picture),
                                           pick(0, 2) == 0 ? kFrameBlended : kFrameOpaque));
            }
            atlas.Emitter(next_handle++, std::move(pictures));
            // Must come before ArrangeFrames: earlier removals left dirty pages whose corners
            // don't show the freed room yet.
            atlas.list.RefreshPoints();
            atlas.list.ArrangeFrames(false);
        } else if (action < 8 && !atlas.list.emitters.empty()) {
            const int record = pick(0, static_cast<int>(atlas.list.emitters.size()) - 1);
            const int handle = atlas.list.emitters[static_cast<size_t>(record)]->emitter;
            // About one removal in four is a file close, which may leave the record in place if
            // its loads have all been read.
            atlas.list.DeleteEmitter(handle, pick(0, 3) == 0);
        } else {
            atlas.Drain();
        }

        for (int p = 0; p < atlas.list.GetPageCount(); ++p) {
            const CTexture& page = *atlas.list.GetPage(p);
            ASSERT_EQ(page.index, p);
            // Collected from the records, independently of the page's own list, so that the two
            // can be checked against each other.
            std::vector<const ATLAS_FRAME*> owners;
            for (const auto& owner : atlas.list.emitters) {
                for (const ATLAS_FRAME& f : owner->frames) {
                    if (f.placed && f.page == p && !f.duplicate) {
                        owners.push_back(&f);
                    }
                }
            }
            // The page lists exactly the frames that own pixels on it, and they never overlap.
            ASSERT_EQ(std::vector<const ATLAS_FRAME*>(page.frames.begin(), page.frames.end()).size(), owners.size())
                << "round " << round;
            // The counts already match, so finding every listed frame among the owners makes both
            // sets equal, provided the page lists none twice. A pointer left over from a removed
            // record would fail here.
            for (const ATLAS_FRAME* f : page.frames) {
                ASSERT_NE(std::find(owners.begin(), owners.end(), f), owners.end()) << "round " << round;
            }
            for (size_t i = 0; i < owners.size(); ++i) {
                for (size_t j = i + 1; j < owners.size(); ++j) {
                    const CKyrelRect& a = owners[i]->rectangle;
                    const CKyrelRect& b = owners[j]->rectangle;
                    // Tests for overlap alone: frames that touch would pass, although the list is
                    // set to a gap of 1.
                    const bool apart = a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
                    ASSERT_TRUE(apart) << "round " << round;
                }
            }
        }
        // Every frame drawn from another's pixels finds an owner of the same picture on its page.
        for (const auto& owner : atlas.list.emitters) {
            for (const ATLAS_FRAME& f : owner->frames) {
                if (!f.duplicate) {
                    continue;
                }
                // Counted again in each round a duplicate survives, so this is a number of checks
                // made and not of different frames.
                ++duplicates_seen;
                const CTexture* page = atlas.list.GetPage(f.page);
                ASSERT_NE(page, nullptr) << "round " << round;
                const bool found = std::any_of(page->frames.begin(), page->frames.end(), [&](const ATLAS_FRAME* o) {
                    return o->texture->checksum == f.texture->checksum;
                });
                ASSERT_TRUE(found) << "round " << round;
            }
        }
    }
    // These two limits make sure the run really shared pictures and built often enough. Handles
    // start at 1, so a next handle above 100 means at least 100 builds.
    EXPECT_GT(duplicates_seen, 100);
    EXPECT_GT(next_handle, 100);
}

}  // namespace
}  // namespace Quenvaro
