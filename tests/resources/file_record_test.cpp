/*
 * Checks how a Filer is stored, compared, copied and moved. ByteWriter packs a record by hand,
 * ReadRecord runs Serialize over those bytes, and the tests look at both the fields and the
 * stream's final position, so a field read with the wrong width shows up even when the values look
 * right. Serialize works in both directions, depending on how the stream was opened. Reading
 * accepts several older layouts and fills in what they lack; writing gives version 5.
 */
#include "resources/file_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::OpenForReading;

// Follows the two leading strings and announces that a version number comes next.
constexpr uint32_t kMarker = 0x95746712;

// Appends the checksum that ends a record: the word 9, the data length, the byte sum and eight
// stepped sums. The stepped sums are filler, 1 to 8, not worked out from the data, so tests using
// this helper compare just the byte sum.
ByteWriter& Checksum(ByteWriter& bytes, uint32_t length, uint32_t byte_sum) {
    bytes.I32(9).U32(length).U32(byte_sum);
    for (int i = 0; i < 8; ++i) {
        bytes.U32(i + 1);
    }
    return bytes;
}

// The caller supplies the stream so that its position and damage state can still be examined after
// the record is returned.
Filer ReadRecord(const ByteWriter& bytes, CKyrelStreamMemory& stream) {
    OpenForReading(stream, bytes.data(), bytes.size());
    Filer record;
    record.Serialize(stream);
    return record;
}

TEST(FileRecord, WrittenRecordReadsBackEqualToTheCurrentForm) {
    Filer record;
    record.file_name = "smoke.png";
    record.name = "Smoke";
    record.third_name = "third";
    record.path = "fx/smoke.png";
    record.extracted_path = "/tmp/smoke.png";
    record.SetDataIndirect({1, 2, 3, 250});
    // Create reads the stored bytes, so it has to come after SetDataIndirect.
    record.checksum.Create(record.data.data(), record.GetDataSize());
    record.source_size = {128, 64};
    record.frame = {32, 0, 32, 64};
    record.format_word = 21;
    record.frame_kind = Filer::kFramePart;
    record.alpha = 0;

    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    record.Serialize(out);

    ByteWriter expected;
    // The extracted path is stored beside the file name, ahead of the marker; the other strings
    // follow the version.
    expected.Text("smoke.png").Text("/tmp/smoke.png").U32(kMarker).U32(5).Text("Smoke").Text("third");
    expected.Text("fx/smoke.png").U32(4).U8(1).U8(2).U8(3).U8(250);
    expected.I32(128).I32(64).I32(32).I32(0).I32(32).I32(64).U32(21).I32(1).I32(0);
    // Four data bytes, and 1 + 2 + 3 + 250 = 256, which shows that the byte sum is wider than a
    // byte.
    expected.I32(9).U32(4).U32(256);
    // The sums come from the record itself, so this loop pins their place and order, not their
    // calculation.
    for (const uint32_t sum : record.checksum.stepped_sums) {
        expected.U32(sum);
    }
    ASSERT_EQ(test_bytes::Contents(out), expected.bytes());

    CKyrelStreamMemory in;
    const Filer back = ReadRecord(expected, in);
    EXPECT_EQ(in.GetPosition(), expected.size());
    EXPECT_EQ(back.version, 5u);
    EXPECT_EQ(back.file_name, "smoke.png");
    EXPECT_EQ(back.name, "Smoke");
    EXPECT_EQ(back.third_name, "third");
    EXPECT_EQ(back.path, "fx/smoke.png");
    EXPECT_EQ(back.extracted_path, "/tmp/smoke.png");
    EXPECT_EQ(back.data, record.data);
    EXPECT_EQ(back.checksum, record.checksum);
    EXPECT_EQ(back.source_size.width, 128);
    EXPECT_EQ(back.frame.right, 32);
    EXPECT_EQ(back.format_word, 21u);
    EXPECT_EQ(back.frame_kind, 1);
    EXPECT_EQ(back.alpha, 0);
}

// Version 2 stores the geometry but no format word, frame kind or alpha, so the reader supplies
// them. For a 64 by 64 picture, a 64 by 64 frame is the whole and a 32 by 32 frame is a part.
TEST(FileRecord, VersionTwoTellsTheFrameKindByWhetherTheFrameCoversThePicture) {
    struct Case {
        int frame_width;
        int expected_kind;
    };
    for (const Case c : {Case{64, Filer::kFrameWhole}, Case{32, Filer::kFramePart}}) {
        ByteWriter bytes;
        bytes.Text("a.png").Text("").U32(kMarker).U32(2).Text("A").Text("").Text("p").U32(0);
        bytes.I32(64).I32(64).I32(0).I32(0).I32(c.frame_width).I32(c.frame_width);
        Checksum(bytes, 0, 0);
        CKyrelStreamMemory stream;
        const Filer record = ReadRecord(bytes, stream);
        EXPECT_EQ(stream.GetPosition(), bytes.size());
        EXPECT_EQ(record.format_word, Filer::kFramedFormat);
        EXPECT_EQ(record.frame_kind, c.expected_kind) << c.frame_width;
        EXPECT_EQ(record.alpha, Filer::kDefaultAlpha);
        // The stored 2 is not kept: a record that has been read carries the current version.
        EXPECT_EQ(record.version, 5u);
    }
}

TEST(FileRecord, OlderFormsReadTheirFieldsAndDefaultTheRest) {
    // Without the marker the data size stands in its place and the name is the file name.
    ByteWriter oldest;
    oldest.Text("old.tga").Text("x").U32(2).U8(7).U8(9);
    // Two data bytes, 7 + 9 = 16.
    Checksum(oldest, 2, 16);
    CKyrelStreamMemory stream;
    Filer record = ReadRecord(oldest, stream);
    EXPECT_EQ(stream.GetPosition(), oldest.size());
    EXPECT_EQ(record.name, "old.tga");
    EXPECT_EQ(record.data, (std::vector<unsigned char>{7, 9}));
    EXPECT_EQ(record.frame_kind, Filer::kFramePart);
    EXPECT_EQ(record.alpha, Filer::kDefaultAlpha);
    EXPECT_EQ(record.source_size.width, -1);
    EXPECT_EQ(record.format_word, Filer::kNoFormat);
    EXPECT_EQ(record.checksum.byte_sum, 16u);
    EXPECT_EQ(record.version, 5u);

    // Version 0 with the marker stores only the name; version 3 adds geometry and the format word.
    ByteWriter version0;
    version0.Text("v0.png").Text("").U32(kMarker).U32(0).Text("Zero").U32(0);
    Checksum(version0, 0, 0);
    CKyrelStreamMemory stream0;
    record = ReadRecord(version0, stream0);
    EXPECT_EQ(stream0.GetPosition(), version0.size());
    EXPECT_EQ(record.name, "Zero");
    EXPECT_EQ(record.third_name, "");
    EXPECT_EQ(record.path, "");

    ByteWriter version3;
    version3.Text("v3.png").Text("").U32(kMarker).U32(3).Text("Three").Text("t").Text("p").U32(0);
    // The stored format word 40 is kept, but the frame kind is still derived: a 16 by 16 frame
    // covers the 16 by 16 picture.
    version3.I32(16).I32(16).I32(0).I32(0).I32(16).I32(16).U32(40);
    Checksum(version3, 0, 0);
    CKyrelStreamMemory stream3;
    record = ReadRecord(version3, stream3);
    EXPECT_EQ(stream3.GetPosition(), version3.size());
    EXPECT_EQ(record.format_word, 40u);
    EXPECT_EQ(record.frame_kind, Filer::kFrameWhole);
}

// One byte follows the size field. The sizes tried are a small one that is still too long, the
// largest signed value, and one that would be -1 if taken as signed.
TEST(FileRecord, DataSizeBeyondTheStreamDamagesWithoutAllocating) {
    for (const uint32_t size : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        ByteWriter bytes;
        bytes.Text("big.png").Text("").U32(kMarker).U32(5).Text("").Text("").Text("").U32(size).U8(1);
        CKyrelStreamMemory stream;
        const Filer record = ReadRecord(bytes, stream);
        EXPECT_TRUE(stream.IsDamaged()) << size;
        EXPECT_TRUE(record.data.empty());
    }
}

TEST(FileRecord, EveryTruncationEndsCleanly) {
    ByteWriter bytes;
    bytes.Text("t.png").Text("e").U32(kMarker).U32(5).Text("n").Text("m").Text("p").U32(3).U8(1).U8(2).U8(3);
    bytes.I32(4).I32(4).I32(0).I32(0).I32(4).I32(4).U32(18).I32(2).I32(1);
    Checksum(bytes, 3, 6);
    // Tries each prefix from nothing up to the whole record. A shorter prefix must merely end
    // without holding more than the three bytes the record declares; the full length must also
    // read undamaged.
    for (uint32_t size = 0; size <= bytes.size(); ++size) {
        CKyrelStreamMemory stream;
        OpenForReading(stream, bytes.data(), size);
        Filer record;
        record.Serialize(stream);
        EXPECT_LE(record.data.size(), 3u);
        if (size == bytes.size()) {
            EXPECT_FALSE(stream.IsDamaged());
            EXPECT_EQ(record.checksum.byte_sum, 6u);
        }
    }
}

TEST(FileRecord, EqualityIsTheChecksumsAndCopiesLeaveTheExtractedPath) {
    Filer a;
    Filer b;
    const char bytes[] = {1, 2, 3};
    a.SetData(3, bytes);
    a.checksum.Create(a.data.data(), 3);
    a.name = "first";
    a.extracted_path = "/somewhere";
    b = a;
    b.name = "second";
    EXPECT_TRUE(a == b);
    EXPECT_EQ(b.extracted_path, "");
    EXPECT_EQ(b.data, a.data);
    // The data of both records is still the same; one differing stepped sum is enough to make them
    // unequal.
    b.checksum.stepped_sums[3] += 1;
    EXPECT_TRUE(a != b);
}

TEST(FileRecord, MoveHandsOverTheBytesAndClearsTheSource) {
    Filer source;
    const char bytes[] = {4, 5};
    source.SetData(2, bytes);
    source.file_name = "m.png";
    source.path = "kept";
    source.checksum.Create(source.data.data(), 2);
    // Remembered before the move: finding the same address in the destination proves that the
    // buffer changed hands and was not copied.
    const unsigned char* block = source.data.data();
    Filer destination;
    source.Move(&destination);
    EXPECT_EQ(destination.data.data(), block);
    EXPECT_EQ(destination.file_name, "m.png");
    EXPECT_TRUE(source.data.empty());
    EXPECT_EQ(source.file_name, "");
    EXPECT_EQ(source.path, "kept");  // clearing keeps the path
}

}  // namespace
}  // namespace Quenvaro
