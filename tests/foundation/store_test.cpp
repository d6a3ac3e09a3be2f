/*
 * Checks the resource store by editing its list, working out durations and picture paths, and
 * reading and writing its binary record and the timeline header. Resources are handed over as
 * unique_ptr, and the tests reach them again through GetResource. Expected bytes are built by
 * hand, so a reader and a writer with the same mistake cannot simply agree with each other. Tests
 * that change a store make their own, because GetStore returns one shared object that the first
 * test expects to be empty.
 */
#include "foundation/store.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/random.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::Contents;

std::unique_ptr<CResource> Video(uint32_t id) {
    auto video = std::make_unique<CResourceVideo>();
    video->id = id;
    return video;
}

TEST(StoreTest, TheLibraryStoreIsEmpty) {
    EXPECT_EQ(GetStore().GetCount(), 0);
    EXPECT_EQ(GetStore().FindResource(1), -1);
    EXPECT_EQ(GetStore().GetResource(-1), nullptr);
    EXPECT_EQ(GetStore().GetResource(0), nullptr);
    EXPECT_EQ(&GetStore(), &GetStore());
}

TEST(StoreTest, AddingGivesNumbersAndFreshIds) {
    CStore store;
    // An ID already in the store is replaced by a random one, so the shared generator has to be
    // set first to make the second ID predictable.
    SetRndIndex(0);
    EXPECT_EQ(store.AddResource(Video(7), -1), 0);
    EXPECT_EQ(store.AddResource(Video(7), -1), 1);
    EXPECT_EQ(store.GetResource(0)->id, 7u);
    EXPECT_EQ(store.GetResource(0)->number, 1);
    // The first draw from state 0 scaled to 1..100000000: 1 + 100000000 * 907633385 / 4294967295.
    EXPECT_EQ(store.GetResource(1)->id, 21132487u);
    EXPECT_EQ(store.GetResource(1)->number, 2);

    // The next number is one above the highest held, 10 + 1 = 11, where counting entries would
    // give 3. Inserting at 0 then moves the others up, so 21132487 is found at 2.
    store.GetResource(1)->number = 10;
    auto placed = Video(8);
    placed->in_store = false;
    EXPECT_EQ(store.AddResource(std::move(placed), 0), 0);
    EXPECT_EQ(store.GetResource(0)->number, 11);
    EXPECT_TRUE(store.GetResource(0)->in_store);
    EXPECT_EQ(store.AddResource(Video(9), 99), 3);  // past the end: appended
    EXPECT_EQ(store.FindResource(9), 3);
    EXPECT_EQ(store.FindResource(21132487), 2);
    EXPECT_EQ(store.AddResource(nullptr, 0), -1);
    EXPECT_EQ(store.GetCount(), 4);
}

TEST(StoreTest, EditingEntries) {
    CStore store;
    store.AddResource(Video(1), -1);
    store.AddResource(Video(2), -1);
    store.AddResource(Video(3), -1);
    store.GetResource(0)->selected = true;
    store.GetResource(2)->selected = true;
    store.UnselectResources();
    EXPECT_FALSE(store.GetResource(0)->selected || store.GetResource(2)->selected);

    // The two entries change places: 1, 2, 3 becomes 3, 2, 1, where taking 1 out and reinserting
    // it would give 2, 3, 1. The later move to index 3, past the end, changes nothing.
    store.MoveResource(0, 2);
    EXPECT_EQ(store.FindResource(3), 0);
    EXPECT_EQ(store.FindResource(1), 2);
    store.MoveResource(0, 3);
    EXPECT_EQ(store.FindResource(3), 0);

    auto replacement = std::make_unique<CResourceImages>();
    replacement->id = 50;
    replacement->in_store = false;
    // The newcomer takes over the ID of the entry it replaces, so 50 gives way to 2 and lookups by
    // the old ID still work.
    store.ReplaceResource(1, std::move(replacement));
    EXPECT_EQ(store.GetResource(1)->GetType(), kResourceImages);
    EXPECT_EQ(store.GetResource(1)->id, 2u);
    EXPECT_TRUE(store.GetResource(1)->in_store);
    store.ReplaceResource(5, Video(60));
    EXPECT_EQ(store.FindResource(60), -1);

    store.DeleteResource(0);
    store.DeleteResource(-1);
    store.DeleteResource(7);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.FindResource(2), 0);
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0);
}

TEST(StoreTest, DurationsAndPictures) {
    CResourceImages images;
    images.frame_second = 2;
    images.frame_third = 3;
    images.rate = 25;
    images.image_paths = {"a.png"};
    // One picture has no duration, although the formula further down would give 3 / 25.
    EXPECT_EQ(images.GetDuration(), 0.0);
    images.image_paths = {"a.png", "b.png", "c.png", "d.png"};
    EXPECT_DOUBLE_EQ(images.GetDuration(), 16.0 / 25.0);  // ((3 - 1) * 2 + 4 * 3) / 25
    images.rate = 0;
    EXPECT_EQ(images.GetDuration(), 0.0);
    // Indexes wrap round the four pictures both ways: 5 gives 1, and -1 gives 3, where the C++
    // remainder of -1 by 4 would stay -1.
    EXPECT_STREQ(images.GetPathToImage(5).c_str(), "b.png");
    EXPECT_STREQ(images.GetPathToImage(-1).c_str(), "d.png");
    EXPECT_STREQ(CResourceImages().GetPathToImage(3).c_str(), "");

    CResourceVideo video;
    video.frame_second = 2;
    video.frame_third = 3;
    video.rate = 25;
    video.second_rate = 10;
    // With no frames the formula would give a negative time, (0 - 1) * 2 / 10, so this case has to
    // yield 0 by itself.
    EXPECT_EQ(video.GetDuration(), 0.0);
    video.frame_count = 4;
    EXPECT_EQ(video.GetRate(), 10);
    EXPECT_DOUBLE_EQ(video.GetDuration(), 1.6);
    video.uses_second_rate = false;
    EXPECT_EQ(video.GetRate(), 25);
    EXPECT_EQ(CResourceEmitter().GetDuration(), 0.0);
}

TEST(StoreTest, ResourceKinds) {
    // The argument is the type tag; kind_word is a separate value, which the video record stores
    // as a field of its own. An unknown tag gives null, so the result needs a check before use.
    EXPECT_EQ(CResource::CreateResource(kResourceEmitter)->GetType(), kResourceEmitter);
    EXPECT_EQ(CResource::CreateResource(kResourceImages)->kind_word, 2);
    EXPECT_EQ(CResource::CreateResource(kResourceVideo)->kind_word, 4);
    EXPECT_EQ(CResource::CreateResource(kResourceEmitter)->kind_word, 5);
    EXPECT_EQ(CResource::CreateResource(3), nullptr);
    EXPECT_EQ(CResource::CreateResource(-1), nullptr);
}

// A store holding an emitter (whose record is empty) and a video, field by field.
ByteWriter StoreRecord() {
    ByteWriter packed;
    // The header is a 4-byte word, the file-data flag at offset 4, and the entry count. Each entry
    // then starts with its type tag.
    packed.U32(0xC0FFEE).U8(1).I32(2);
    packed.I32(kResourceEmitter);
    packed.I32(kResourceVideo)
        .U8(1)          // in store
        .U32(42)        // ID
        .Text("clip")   // name
        .Text("v.avi")  // path
        .I32(4)         // kind word
        .F64(1.5)       // double A
        .Text("t")      // third text
        .U32(0xC)       // word C comes first
        .U32(0xB)       // word B
        .F64(-2.0)      // double D
        .I32(640)       // size
        .I32(480)
        .I32(3)   // number
        .I32(30)  // rate
        .I32(1)   // frame values
        .I32(2)
        .I32(3)
        .F64(0.5)  // width factor
        .U32(90)   // frame count
        .U8(0);    // own rate flag
    return packed;
}

TEST(StoreTest, StoreRecordRoundTrip) {
    const ByteWriter packed = StoreRecord();
    CKyrelStreamMemory reading;
    reading.Open(packed.data(), packed.size(), kStreamRead);
    CStore store;
    // Reading replaces what the store held: this video must be gone afterwards, leaving 2 entries
    // and not 3.
    store.AddResource(Video(5), -1);
    store.Serialize(reading);
    EXPECT_FALSE(reading.IsDamaged());
    EXPECT_EQ(reading.Remaining(), 0u);
    EXPECT_FALSE(store.with_file_data);
    EXPECT_EQ(store.header_word, 0xC0FFEEu);
    ASSERT_EQ(store.GetCount(), 2);
    const auto* video = dynamic_cast<const CResourceVideo*>(store.GetResource(1));
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetPath().c_str(), "v.avi");
    EXPECT_EQ(video->word_b, 0xBu);
    EXPECT_EQ(video->word_c, 0xCu);
    EXPECT_EQ(video->size.width, 640);
    EXPECT_EQ(video->width_factor, 0.5);
    EXPECT_EQ(video->frame_count, 90u);
    EXPECT_FALSE(video->uses_second_rate);

    // Written again byte for byte, except that the file-data flag was cleared by the read.
    CKyrelStreamMemory writing;
    writing.Open(nullptr, 0, kStreamWrite);
    store.Serialize(writing);
    ByteWriter expected = StoreRecord();
    std::vector<unsigned char> bytes = expected.bytes();
    bytes[4] = 0;
    EXPECT_EQ(Contents(writing), bytes);
}

TEST(StoreTest, NonsenseStoreRecordsMarkTheStreamDamaged) {
    struct Case {
        ByteWriter packed;
        int resources_kept;
    };
    // A negative count, or one too large for the bytes left, leaves the store empty. Reading stops
    // at an unknown type, since the length of its entry cannot be known: the emitter before it is
    // kept, the one after it is not reached.
    const Case cases[] = {
        {ByteWriter().U32(0).U8(0).I32(-1), 0},
        {ByteWriter().U32(0).U8(0).I32(1000000), 0},  // more than the stream holds
        {ByteWriter().U32(0).U8(0).I32(3).I32(kResourceEmitter).I32(7).I32(kResourceEmitter), 1},  // unknown kind
    };
    for (const Case& c : cases) {
        CKyrelStreamMemory reading;
        reading.Open(c.packed.data(), c.packed.size(), kStreamRead);
        CStore store;
        store.Serialize(reading);
        EXPECT_TRUE(reading.IsDamaged());
        EXPECT_EQ(store.GetCount(), c.resources_kept);
    }
    // A record that simply ends keeps what it reached.
    const ByteWriter cut = ByteWriter().U32(0).U8(0).I32(2).I32(kResourceEmitter).I32(kResourceImages).U8(0).U32(99);
    CKyrelStreamMemory reading;
    reading.Open(cut.data(), cut.size(), kStreamRead);
    CStore store;
    store.Serialize(reading);
    // The images entry ends after its ID, which is no damage; fields not reached keep their
    // defaults, such as the width of 50.
    EXPECT_FALSE(reading.IsDamaged());
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetResource(1)->id, 99u);
    EXPECT_EQ(store.GetResource(1)->size.width, 50);
}

TEST(StoreTest, TimelineHeader) {
    PrefixTimeline header;
    header.flag = true;
    header.word = 0x1234;
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    header.Serialize(stream);
    EXPECT_EQ(Contents(stream), ByteWriter().U32(0x73171413).Text("1.1").U8(1).U32(0x1234).bytes());

    stream.SetMode(kStreamRead);
    PrefixTimeline read;
    read.Serialize(stream);
    EXPECT_STREQ(read.version.c_str(), "1.1");
    EXPECT_TRUE(read.flag);
    // The word is written as 0x1234 but not taken over on reading, so the field stays at 9.
    EXPECT_EQ(read.word, 9u);
    EXPECT_TRUE(read.IsFileValid());
    EXPECT_TRUE(read.IsVersionValid());

    struct Case {
        ByteWriter packed;
        bool file_valid;
        bool version_valid;
    };
    const Case cases[] = {
        {ByteWriter().U32(0x73171414).Text("1.1").U8(1), false, false},
        {ByteWriter().U32(0x73171413).Text("2.0").U8(1).U32(5), true, false},
        {ByteWriter(), false, false},
    };
    // The same header object is read into each time, so a read must not keep earlier results: the
    // empty stream follows a valid file word and still has to come out invalid. A wrong first word
    // makes the version invalid too, although the text is 1.1.
    for (const Case& c : cases) {
        CKyrelStreamMemory reading;
        reading.Open(c.packed.data(), c.packed.size(), kStreamRead);
        read.Serialize(reading);
        EXPECT_EQ(read.IsFileValid(), c.file_valid);
        EXPECT_EQ(read.IsVersionValid(), c.version_valid);
        EXPECT_EQ(read.word, 9u);
        if (!c.file_valid) {
            EXPECT_FALSE(read.flag);
        }
    }
}

}  // namespace
}  // namespace Quenvaro
