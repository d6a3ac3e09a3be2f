/*
 * Checks picture lists and the manager that holds them. A list either owns its Filer records or
 * carries the ID of a list in a manager, in which case GetThis finds that list and the counts and
 * pictures come from it. Equality rests on the pictures' checksums, not their names, and the
 * manager's search by content relies on this. The stored forms are checked byte by byte, including
 * counts that the stream cannot satisfy.
 */
#include "resources/picture_list.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::OpenForReading;

// Makes a picture whose checksum matches its bytes, since comparing lists depends on it. The
// checksum is therefore created after the bytes are set.
std::unique_ptr<Filer> Picture(const std::string& name, std::vector<unsigned char> bytes, int alpha = 0) {
    auto record = std::make_unique<Filer>();
    record->name = name.c_str();
    record->file_name = (name + ".png").c_str();
    record->SetDataIndirect(std::move(bytes));
    record->checksum.Create(record->data.data(), record->GetDataSize());
    record->alpha = alpha;
    return record;
}

// Adds a list under an ID chosen by the test, replacing the one Add assigned. Picture i holds the
// two bytes {id, i}, so lists with different IDs also differ in content. Index -1 appends.
CPictureListLib* AddList(CPictureManager& manager, int id, int pictures, int state = 0) {
    auto* list = static_cast<CPictureListLib*>(manager.Add());
    list->id = id;
    list->state = state;
    for (int i = 0; i < pictures; ++i) {
        list->InsertFromFiler(Picture("p" + std::to_string(id) + "_" + std::to_string(i),
                                      {static_cast<unsigned char>(id), static_cast<unsigned char>(i)}),
                              -1);
    }
    return list;
}

TEST(PictureList, WritesStateIdCountAndTheRecords) {
    CPictureListLib list;
    list.state = 4;
    list.id = 7;
    list.InsertFromFiler(Picture("a", {1}), -1);
    list.InsertFromFiler(Picture("b", {2, 3}), -1);
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    list.Serialize(out);

    ByteWriter expected;
    expected.I32(4).U32(7).I32(2);
    // Each record's bytes come from its own Serialize, so this test pins the list's header and the
    // order of the records; the record layout is pinned by the Filer tests.
    for (const auto& record : list.records) {
        CKyrelStreamMemory one;
        one.Open(nullptr, 0, kStreamWrite);
        record->Serialize(one);
        expected.Bytes(test_bytes::Contents(one));
    }
    ASSERT_EQ(test_bytes::Contents(out), expected.bytes());

    CKyrelStreamMemory in;
    OpenForReading(in, expected.data(), expected.size());
    CPictureListLib back;
    back.Serialize(in);
    EXPECT_EQ(in.GetPosition(), expected.size());
    EXPECT_EQ(back.state, 4);
    EXPECT_EQ(back.id, 7);
    // The current index is not part of the stored form: it is 0 after reading, although the two
    // inserts moved the written list's index to 1.
    EXPECT_EQ(back.current, 0);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetFiler(1)->name, "b");
    EXPECT_TRUE(back == list);
}

TEST(PictureList, ReferringListResolvesThroughItsManager) {
    ByteWriter bytes;
    // State 0, ID 3 and no records: such a list reads back as a reference to list 3 of some
    // manager.
    bytes.I32(0).U32(3).I32(0);
    CKyrelStreamMemory in;
    OpenForReading(in, bytes.data(), bytes.size());
    CPictureListLib list;
    list.Serialize(in);
    EXPECT_TRUE(list.IsIntoManager());
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.GetCount(), 0);  // no manager yet: the list answers for itself

    CPictureManager manager;
    // The IDs 0 and 3 land at indices 0 and 1, so a mix-up of ID and index would be noticed.
    AddList(manager, 0, 1);
    CPictureListLib* target = AddList(manager, 3, 2);
    list.manager = &manager;
    EXPECT_EQ(list.GetThis(), target);
    EXPECT_EQ(list.cached_index, 1);
    EXPECT_EQ(list.GetThis(), target);  // again, through the cached index
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetFiler(0), target->records[0].get());
    EXPECT_EQ(list.GetFiler(-1), target->records[0].get());  // this list's current index
    // The target holds two pictures, so index 2 is just past the end and gives null.
    EXPECT_EQ(list.GetFiler(2), nullptr);

    // A stale cached index is looked past; an ID that no list has leaves the list to itself.
    list.cached_index = 0;
    EXPECT_EQ(list.GetThis(), target);
    list.id = 9;
    EXPECT_EQ(list.GetThis(), &list);
    // With no list of ID 9, the list falls back on its own records, of which it has none.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PictureList, DeleteInsertAndCurrent) {
    CPictureListLib list;
    for (int i = 0; i < 3; ++i) {
        list.InsertFromFiler(Picture("n" + std::to_string(i), {static_cast<unsigned char>(i)}), -1);
    }
    // Inserting makes the new picture the current one, so three appends leave the index at 2.
    EXPECT_EQ(list.current, 2);
    EXPECT_TRUE(list.Delete(2));
    EXPECT_EQ(list.GetOwnCount(), 2);
    // Deleting the last picture while it was current moves the index back to the new last one.
    EXPECT_EQ(list.current, 1);
    EXPECT_FALSE(list.Delete(2));
    EXPECT_FALSE(list.Delete(-1));
    list.InsertFromFiler(Picture("front", {9}), 0);
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.records[0]->name, "front");
    EXPECT_EQ(list.records[1]->name, "n0");
}

TEST(PictureManager, AddDeleteAndStates) {
    CPictureManager manager;
    EXPECT_EQ(manager.Add()->id, 0);
    manager.Clear();
    AddList(manager, 0, 0, 0);
    AddList(manager, 1, 0, 1);
    AddList(manager, 3, 0, 0);
    // Add takes the lowest free ID: with 0, 1 and 3 in use it gives 2, though the list itself goes
    // to the end.
    EXPECT_EQ(manager.Add()->id, 2);
    // An unsigned argument is an ID, not a position; ID 3 stands at index 2.
    EXPECT_EQ(manager.GetPictureList(3u), manager.GetPictureListByIndex(2));
    EXPECT_EQ(manager.GetPictureList(5u), nullptr);

    // The last list is the one with ID 2. Giving it state 1 spares it from the next call, which
    // removes the lists in state 0, IDs 0 and 3.
    manager.lists.back()->state = 1;
    manager.DeleteStateEqualDigit(0);
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.lists[0]->id, 1);
    EXPECT_EQ(manager.lists[1]->id, 2);
    EXPECT_TRUE(manager.Delete(2u));
    EXPECT_FALSE(manager.Delete(2u));
    // One list is left, at index 0, so index 1 no longer exists.
    EXPECT_FALSE(manager.DeleteByIndex(1));
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST(PictureManager, ListsWithTheSamePicturesUnderOtherNamesAreEqual) {
    CPictureManager manager;
    AddList(manager, 0, 2);
    CPictureListLib other;
    for (int i = 0; i < 2; ++i) {
        // The same bytes {0, i} that AddList gave the managed list of ID 0, under different names.
        other.InsertFromFiler(Picture("renamed" + std::to_string(i), {0, static_cast<unsigned char>(i)}), -1);
    }
    EXPECT_EQ(manager.GetPictureList(&other), manager.GetPictureListByIndex(0));
    // A single changed checksum is enough for the search by content to find nothing.
    other.records[1]->checksum.byte_sum += 1;
    EXPECT_EQ(manager.GetPictureList(&other), nullptr);
}

TEST(PictureManager, CopiesThroughItsRecordAndRefusesBadCounts) {
    CPictureManager source;
    AddList(source, 0, 1);
    AddList(source, 4, 2)->state = 6;
    CPictureManager copy;
    copy = source;
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.lists[1]->id, 4);
    EXPECT_EQ(copy.lists[1]->state, 6);
    EXPECT_TRUE(*copy.lists[1] == *source.lists[1]);
    // The copy has records of its own, so changing or freeing one manager's pictures leaves the
    // other's alone.
    EXPECT_NE(copy.lists[1]->records[0].get(), source.lists[1]->records[0].get());

    // After the count come 12 bytes, the size of one empty list: state, ID and record count. A
    // negative count, a modest one that is still too large, and the largest int must each damage
    // the stream and leave the manager empty.
    for (const int count : {-2, 50, 0x7FFFFFFF}) {
        ByteWriter bytes;
        bytes.I32(count).I32(0).U32(0).I32(0);
        CKyrelStreamMemory in;
        OpenForReading(in, bytes.data(), bytes.size());
        CPictureManager manager;
        manager.Serialize(in);
        EXPECT_TRUE(in.IsDamaged()) << count;
        EXPECT_EQ(manager.GetCount(), 0);
    }
    // A list whose record count the stream cannot hold damages it too.
    ByteWriter bytes;
    bytes.I32(0).U32(0).I32(1000000);
    CKyrelStreamMemory in;
    OpenForReading(in, bytes.data(), bytes.size());
    CPictureListLib list;
    list.Serialize(in);
    EXPECT_TRUE(in.IsDamaged());
    EXPECT_EQ(list.GetOwnCount(), 0);
}

TEST(PictureList, InterfaceFormCarriesFrameRectanglesForPicturesWithoutBytes) {
    CPictureListLib list;
    for (int i = 0; i < 2; ++i) {
        auto record = std::make_unique<Filer>();
        record->name = ("frame" + std::to_string(i)).c_str();
        list.InsertFromFiler(std::move(record), -1);
    }
    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    // The interface form begins with the ordinary list record, so that part is written by
    // Serialize and the rectangles are added by hand.
    list.Serialize(out);
    ByteWriter bytes;
    bytes.Bytes(test_bytes::Contents(out));
    // One entry per picture: four floats for the rectangle, then width and height, 24 bytes in
    // all. The two rectangles are the left and right halves of a picture; the -1 sizes of the
    // second must come through unchanged.
    bytes.F32(0.0f).F32(0.0f).F32(0.5f).F32(1.0f).I32(32).I32(64);
    bytes.F32(0.5f).F32(0.0f).F32(1.0f).F32(1.0f).I32(-1).I32(-1);

    CKyrelStreamMemory in;
    OpenForReading(in, bytes.data(), bytes.size());
    CPictureListLib back;
    back.SerializeAPI(in);
    EXPECT_EQ(in.GetPosition(), bytes.size());
    ASSERT_EQ(back.GetCoords().size(), 2u);
    EXPECT_EQ(back.GetCoords()[0].coordinates.right, 0.5f);
    EXPECT_EQ(back.GetCoords()[0].height, 64);
    EXPECT_EQ(back.GetCoords()[1].coordinates.left, 0.5f);
    EXPECT_EQ(back.GetCoords()[1].width, -1);
}

TEST(PictureList, CopyAndUnloadKeepWhatIdentifiesThePictures) {
    CPictureManager manager;
    CPictureListLib* managed = AddList(manager, 2, 2);
    managed->records[1]->alpha = 3;
    managed->records[0]->path = "where";

    CPictureListLib referring;
    referring.id = 2;
    referring.current = 1;
    referring.manager = &manager;
    CPictureListLib copy(referring);
    EXPECT_TRUE(copy.IsIntoManager());
    EXPECT_EQ(copy.id, 2);
    EXPECT_EQ(copy.current, 1);
    EXPECT_EQ(copy.manager, nullptr);  // the user of a list points it at a manager
    // The referring list has no pictures itself; the answer comes from the managed list, whose
    // second picture has alpha 3.
    EXPECT_TRUE(referring.IsAlpha());

    // Turns the reference into a list of its own, with records that keep the checksum, name and
    // path but drop the bytes and file name.
    referring.UnloadPicturesForAPI();
    EXPECT_EQ(referring.id, CListLib::kOwnList);
    EXPECT_EQ(referring.manager, nullptr);
    ASSERT_EQ(referring.GetOwnCount(), 2);
    EXPECT_EQ(referring.records[0]->checksum, managed->records[0]->checksum);
    EXPECT_EQ(referring.records[0]->name, managed->records[0]->name);
    EXPECT_EQ(referring.records[0]->path, "where");
    EXPECT_TRUE(referring.records[0]->data.empty());
    EXPECT_EQ(referring.records[0]->file_name, "");
    // Still equal without any bytes, because the checksums were kept.
    EXPECT_TRUE(referring == *managed);

    CPictureListLib own;
    own = *managed;
    // Assigning from a list that holds its pictures copies them, bytes included, and does not take
    // over the ID 2; copying a referring list above did keep its ID.
    EXPECT_EQ(own.id, CListLib::kOwnList);
    EXPECT_EQ(own.GetOwnCount(), 2);
    EXPECT_EQ(own.records[1]->data, managed->records[1]->data);
}

}  // namespace
}  // namespace Quenvaro
