/*
 * Checks the byte layout of a serialized CAVILib through in-memory streams. One test writes a
 * fresh clip and compares every byte; the other reads a hand-built record, writes it back, then
 * reads a truncated record into the same clip.
 */
#include "foundation/video_clip.h"

#include <gtest/gtest.h>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::Contents;

TEST(VideoClipTest, ClearedRecordBytes) {
    CAVILib clip;
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    clip.Serialize(stream);
    // In order: two empty texts of one length byte each, width and height, the first word, eight
    // reserved bytes, the second word, the index of -1 as 0xFFFFFFFF, and the third text:
    // 1+1+8+4+8+4+4+1 = 31.
    const ByteWriter expected = ByteWriter().U8(0).U8(0).Zeros(8).Zeros(4).Zeros(8).Zeros(4).U32(0xFFFFFFFF).U8(0);
    EXPECT_EQ(expected.size(), 31u);
    EXPECT_EQ(Contents(stream), expected.bytes());
}

TEST(VideoClipTest, ReadingClearsAndDropsTheReservedWords) {
    const ByteWriter record = ByteWriter()
                                  .Text("clip.avi")
                                  .Text("intro")
                                  .I32(320)
                                  .I32(200)
                                  .U32(11)
                                  .U32(0xDEAD)  // reserved
                                  .U32(0xBEEF)  // reserved
                                  .U32(22)
                                  .I32(4)
                                  .Text("c");
    CKyrelStreamMemory reading;
    reading.Open(record.data(), record.size(), kStreamRead);
    CAVILib clip;
    clip.Serialize(reading);
    EXPECT_STREQ(clip.first_text.c_str(), "clip.avi");
    EXPECT_STREQ(clip.second_text.c_str(), "intro");
    EXPECT_EQ(clip.size.height, 200);
    EXPECT_EQ(clip.first_word, 11u);
    EXPECT_EQ(clip.second_word, 22u);
    EXPECT_EQ(clip.index, 4);
    EXPECT_STREQ(clip.third_text.c_str(), "c");

    CKyrelStreamMemory writing;
    writing.Open(nullptr, 0, kStreamWrite);
    clip.Serialize(writing);
    std::vector<unsigned char> expected = record.bytes();
    // Length byte and "clip.avi", length byte and "intro", width and height, then the first word:
    // the reserved pair fills bytes 27 to 34. All other bytes must survive unchanged, which also
    // covers the width of 320.
    const size_t reserved_at = 1 + 8 + 1 + 5 + 8 + 4;
    std::fill(expected.begin() + reserved_at, expected.begin() + reserved_at + 8, 0);
    EXPECT_EQ(Contents(writing), expected);

    // A record that ends early leaves the cleared values, not the previous ones.
    const ByteWriter cut = ByteWriter().Text("only");
    CKyrelStreamMemory short_reading;
    short_reading.Open(cut.data(), cut.size(), kStreamRead);
    // The clip still holds the full record here, so an index of 4 would show through if reading
    // did not clear first.
    clip.Serialize(short_reading);
    EXPECT_STREQ(clip.first_text.c_str(), "only");
    EXPECT_STREQ(clip.second_text.c_str(), "");
    EXPECT_EQ(clip.size.width, 0);
    EXPECT_EQ(clip.index, -1);
}

}  // namespace
}  // namespace Quenvaro
