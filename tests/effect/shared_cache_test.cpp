/*
 * Checks that the cache appends records, finds them by file ID in order of arrival, answers null
 * for an unknown ID, and empties itself on Clear().
 */
#include "effect/shared_cache.h"

#include <gtest/gtest.h>

namespace Quenvaro {
namespace {

TEST(CQfxManager, RecordsAreFoundByIdFirstComeFirst) {
    CQfxManager cache;
    EXPECT_EQ(cache.FindFile(7), nullptr);
    QFX_MANAGER* first = cache.AddFile(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->file_id, 7u);
    // A new record carries just its ID; whoever adds it fills the holders afterwards.
    EXPECT_EQ(first->materials, nullptr);
    EXPECT_EQ(first->meshes, nullptr);
    EXPECT_EQ(first->background_pictures, nullptr);
    EXPECT_EQ(first->background_meshes, nullptr);
    EXPECT_EQ(cache.FindFile(7), first);
    EXPECT_EQ(cache.FindFile(8), nullptr);

    // Adding does not look for the ID: a second record is made, and the first is still the one found.
    QFX_MANAGER* second = cache.AddFile(7);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.FindFile(7), first);
    EXPECT_EQ(cache.GetCount(), 2);
}

TEST(CQfxManager, ClearingDestroysEveryRecordAndWhatItHolds) {
    CQfxManager cache;
    QFX_MANAGER* record = cache.AddFile(1);
    // The record owns its managers through unique pointers, so destroying it in Clear() destroys
    // them too, and the pointer `record` must not be used after that.
    record->meshes = std::make_unique<CMeshManager>();
    record->background_pictures = std::make_unique<CPictureManager>();
    record->background_pictures->Add();
    cache.AddFile(2);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.FindFile(1), nullptr);
    EXPECT_EQ(cache.FindFile(2), nullptr);
}

}  // namespace
}  // namespace Quenvaro
