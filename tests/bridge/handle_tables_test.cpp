#include <gtest/gtest.h>

#include <vector>

#include "bridge/handle_table.h"
#include "bridge/slot_table.h"

namespace Quenvaro {
namespace {

struct Object {
    int id = 0;
};

TEST(SlotTable, HandsOutTheFirstEmptySlotAndGrowsByAQuarter) {
    SlotTable<Object> table;
    std::vector<int> handles;
    std::vector<int> capacities;
    for (int i = 0; i < 33; ++i) {
        handles.push_back(table.Add(std::make_unique<Object>()));
        capacities.push_back(table.GetCapacity());
    }
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(handles[static_cast<size_t>(i)], i + 1);
    }
    // Slot 0 is never used, so the tenth object grows the table: 10, 12, 15, 18, 22, 27, 33, 41.
    EXPECT_EQ(capacities[8], 10);
    EXPECT_EQ(capacities[9], 12);
    EXPECT_EQ(capacities[11], 15);
    EXPECT_EQ(capacities[14], 18);
    EXPECT_EQ(capacities[17], 22);
    EXPECT_EQ(capacities[21], 27);
    EXPECT_EQ(capacities[26], 33);
    EXPECT_EQ(capacities[32], 41);

    // A released slot is the next one handed out.
    EXPECT_TRUE(table.Release(1));
    EXPECT_FALSE(table.Release(1));
    EXPECT_EQ(table.Add(std::make_unique<Object>()), 1);

    // Cleared, the table has no slots at all, and the next object starts it again from its first size.
    table.Clear();
    EXPECT_EQ(table.GetCapacity(), 0);
    EXPECT_EQ(table.Get(1), nullptr);
    EXPECT_FALSE(table.Release(1));
    EXPECT_EQ(table.Add(std::make_unique<Object>()), 1);
    EXPECT_EQ(table.GetCapacity(), 10);
}

TEST(SlotTable, RejectsHandlesOutsideTheTable) {
    SlotTable<Object> table;
    const int handle = table.Add(std::make_unique<Object>(Object{7}));
    ASSERT_NE(table.Get(handle), nullptr);
    EXPECT_EQ(table.Get(handle)->id, 7);
    for (int bad : {0, -1, 2, table.GetCapacity(), table.GetCapacity() + 1, 1 << 30}) {
        EXPECT_EQ(table.Get(bad), nullptr) << bad;
        EXPECT_FALSE(table.Release(bad)) << bad;
    }
}

TEST(HandleTable, HandsOutFromTheTopOfItsStack) {
    HandleTable<Object> table;
    std::vector<int> handles;
    for (int i = 0; i < 15; ++i) {
        handles.push_back(table.Add(std::make_unique<Object>()));
    }
    // 9 down to 1, then the grown capacity's new handles, highest first.
    const std::vector<int> expected = {9, 8, 7, 6, 5, 4, 3, 2, 1, 11, 10, 14, 13, 12, 17};
    EXPECT_EQ(handles, expected);
    EXPECT_EQ(table.GetExisting().size(), 15u);

    // The handle released last is the next one given out.
    EXPECT_TRUE(table.Release(4));
    EXPECT_TRUE(table.Release(13));
    EXPECT_EQ(table.Get(13), nullptr);
    EXPECT_EQ(table.Add(std::make_unique<Object>()), 13);
    EXPECT_EQ(table.Add(std::make_unique<Object>()), 4);
    EXPECT_FALSE(table.Release(0));
    EXPECT_FALSE(table.Release(table.GetCapacity()));
}

TEST(HandleBook, MovesHandlesBetweenItsLists) {
    CBridgeBase book;
    EXPECT_EQ(book.FromDeletedToExisting(), -1);
    book.IncreaseDeleted(3, 5);
    EXPECT_EQ(book.FromDeletedToExisting(), 5);
    EXPECT_EQ(book.FromDeletedToExisting(), 4);
    book.FromExistingToDeleted(5);
    EXPECT_EQ(book.GetExisting(), std::vector<int>{4});
    // A handle that is not in use is stacked all the same.
    book.FromExistingToDeleted(42);
    EXPECT_EQ(book.GetDeleted(), (std::vector<int>{3, 5, 42}));
    book.ClearExistingAndDeleted();
    EXPECT_TRUE(book.GetExisting().empty());
    EXPECT_TRUE(book.GetDeleted().empty());
}

}  // namespace
}  // namespace Quenvaro
