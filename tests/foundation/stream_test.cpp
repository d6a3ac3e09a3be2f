/*
 * Hand-packed byte sequences serve as the reference for what the memory and file streams write,
 * and as their input when reading. A typical test writes through a stream, compares the raw bytes,
 * then switches the mode to read and takes the values back in the same order. A switch between
 * modes rewinds, empties or copies the data, so the order of calls within a test matters. Other
 * tests cover short and damaged input, buffer growth, blocks borrowed from the caller, and the
 * notice an owner gets. The file tests repeat the mode changes on a real file in a temporary
 * directory.
 */
#include "foundation/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::Contents;
using Bytes = std::vector<unsigned char>;

// A stream reading a copy of hand-packed bytes.
struct ReadingStream {
    // The stream reads from this copy without taking it over, so bytes has to be declared before
    // stream: it is then filled before Open sees its address and destroyed after the stream.
    explicit ReadingStream(const ByteWriter& packed) : bytes(packed.bytes()) {
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    }
    Bytes bytes;
    CKyrelStreamMemory stream;
};

// Packs the long form of a string: the marker byte 255, a 16-bit length, then the characters.
// LongString(300, 'x') is 1 + 2 + 300 = 303 bytes. The length has to fit in 16 bits, so 65535 is
// the largest usable value.
ByteWriter LongString(unsigned marker_length, char fill) {
    ByteWriter packed;
    packed.U8(255).U16(marker_length).Chars(std::string(marker_length, fill));
    return packed;
}

TEST(StreamTest, ScalarsAndRecordsAreRawLittleEndianBytes) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    int one = 1;
    double unit = 1.0;
    short minus_two = -2;
    float half = 0.5f;
    bool yes = true;
    char letter = 'z';
    CKyrelSize size{3, 4};
    CKyrelRect rect{1, 2, 3, 4};
    // Transfer takes variables rather than values because the same call writes or reads depending
    // on the mode. The fields follow each other without padding or type marks: 4 + 8 + 2 + 4 + 1 +
    // 1 + 8 + 16 = 44 bytes.
    stream.Transfer(one, unit, minus_two, half, yes, letter, size, rect);
    // The double 1.0 is 0x3FF0000000000000, so its two non-zero bytes come last. The string needs
    // its explicit length of 8, since it starts with a zero. As 16 bits, -2 is 0xFFFE, and 0.5f
    // has the bit pattern 0x3F000000.
    const ByteWriter expected = ByteWriter()
                                    .U32(1)
                                    .Chars(std::string("\0\0\0\0\0\0\xF0\x3F", 8))
                                    .U16(0xFFFE)
                                    .U32(0x3F000000)
                                    .U8(1)
                                    .U8('z')
                                    .I32(3)
                                    .I32(4)
                                    .I32(1)
                                    .I32(2)
                                    .I32(3)
                                    .I32(4);
    EXPECT_EQ(Contents(stream), expected.bytes());
    // The count covers the last item moved, here the rectangle's four 32-bit fields, and not the
    // 44 bytes of the whole call.
    EXPECT_EQ(stream.GetLastCount(), 16u);

    // Switching from writing to reading keeps the written bytes and goes back to position 0.
    stream.SetMode(kStreamRead);
    int one_back = 0;
    double unit_back = 0;
    short short_back = 0;
    float half_back = 0;
    bool yes_back = false;
    char letter_back = 0;
    CKyrelSize size_back;
    CKyrelRect rect_back;
    stream.Transfer(one_back, unit_back, short_back, half_back, yes_back, letter_back, size_back, rect_back);
    EXPECT_EQ(one_back, 1);
    EXPECT_EQ(unit_back, 1.0);
    EXPECT_EQ(short_back, -2);
    EXPECT_EQ(half_back, 0.5f);
    EXPECT_TRUE(yes_back);
    EXPECT_EQ(letter_back, 'z');
    EXPECT_EQ(size_back.height, 4);
    // This field lies in the last four bytes, so a wrong width in any earlier read would shift it.
    EXPECT_EQ(rect_back.bottom, 4);
}

TEST(StreamTest, StringsAreWrittenWithShortOrLongLengths) {
    struct Case {
        std::string text;
        ByteWriter expected;
    };
    // The lengths sit on both sides of each limit. 254 is the longest short form because 255 is
    // taken as the marker, so a text of exactly 255 already needs the long one.
    const Case cases[] = {
        {"abc", ByteWriter().Text("abc")},
        {"", ByteWriter().U8(0)},
        {std::string(254, 'y'), ByteWriter().U8(254).Chars(std::string(254, 'y'))},
        {std::string(255, 'w'), LongString(255, 'w')},
        {std::string(300, 'x'), LongString(300, 'x')},
        {std::string(65535, 'v'), LongString(65535, 'v')},
        // Past what the 16-bit length holds the text is cut, so the stream stays readable.
        {std::string(70000, 'u'), LongString(65535, 'u')},
    };
    for (const Case& c : cases) {
        CKyrelStreamMemory stream;
        stream.Open(nullptr, 0, kStreamWrite);
        stream << CKyrelString(c.text.c_str());
        // The text's size is added to a failure message to tell which case broke.
        EXPECT_EQ(Contents(stream), c.expected.bytes()) << c.text.size();
    }
}

TEST(StreamTest, StringsAreReadToTheirFirstZeroOrTheStreamEnd) {
    struct Case {
        ByteWriter packed;
        std::string expected;
    };
    // A text that breaks off gives the characters that are there: a length of 5 followed by "ab"
    // reads as "ab". If the length itself can't be read in full, the target string is left alone.
    // A length of zero does set it to empty.
    const Case cases[] = {
        {ByteWriter().Text("abc"), "abc"},
        {ByteWriter().U8(255).U16(3).Chars("abc"), "abc"},  // long form with a short length
        {ByteWriter().U8(3).Chars(std::string("a\0b", 3)), "a"},
        {ByteWriter().U8(0).Chars("zz"), ""},
        {ByteWriter().U8(5).Chars("ab"), "ab"},  // ends inside the text
        {LongString(300, 'x'), std::string(300, 'x')},
        {ByteWriter().U8(255).U16(400).Chars("xy"), "xy"},
        {ByteWriter(), "kept"},                // ends before the length
        {ByteWriter().U8(255).U8(1), "kept"},  // ends inside the length
    };
    for (const Case& c : cases) {
        ReadingStream reading(c.packed);
        // Starting with a text of its own lets the test tell an untouched string from one that was
        // read as empty.
        CKyrelString text("kept");
        reading.stream >> text;
        EXPECT_STREQ(text.c_str(), c.expected.c_str()) << c.packed.size();
        // The comparison above stops at the first zero, so it would also accept a string of length
        // 3 holding "a\0b". The length check rules that out.
        EXPECT_EQ(text.length(), static_cast<int>(c.expected.size()));
    }
}

TEST(StreamTest, AnyNonZeroByteReadsAsTrue) {
    ReadingStream reading(ByteWriter().U8(0).U8(1).U8(2).U8(0xFF));
    // Four bytes serve five flags. The first four start as the opposite of what they should
    // become, so a read that did nothing would show.
    bool flags[5] = {true, false, false, false, true};
    for (bool& flag : flags) {
        reading.stream >> flag;
    }
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_TRUE(flags[2]);
    EXPECT_TRUE(flags[3]);
    EXPECT_TRUE(flags[4]);  // not reached: keeps its default
}

TEST(StreamTest, ShortReadsMoveWhatIsLeft) {
    ReadingStream reading(ByteWriter().U32(0x04030201).U16(0x0605));
    uint32_t first = 0;
    uint32_t second = 0xAABBCCDD;
    EXPECT_EQ(reading.stream.Read(&first, 4), 4u);
    EXPECT_EQ(reading.stream.Read(&second, 4), 2u);
    EXPECT_EQ(reading.stream.GetLastCount(), 2u);
    EXPECT_EQ(first, 0x04030201u);
    // In memory 0xAABBCCDD is DD CC BB AA. The two bytes left in the stream, 05 06, replace DD CC,
    // which gives 0xAABB0605.
    EXPECT_EQ(second, 0xAABB0605u);  // its last two bytes kept
    EXPECT_EQ(reading.stream.Read(&first, 4), 0u);
    EXPECT_EQ(reading.stream.GetLastCount(), 0u);
    EXPECT_EQ(reading.stream.Read(nullptr, 4), 0u);
}

TEST(StreamTest, ModesAndPositions) {
    const ByteWriter ten = ByteWriter().Chars("0123456789");
    CKyrelStreamMemory stream;
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.GetBuffer(), nullptr);

    stream.Open(ten.data(), ten.size(), kStreamRead);
    stream.SetPosition(100);
    // A seek beyond the end stops at the length, here 10.
    EXPECT_EQ(stream.GetPosition(), 10u);
    stream.SetPosition(4);
    char c = 0;
    stream >> c;
    EXPECT_EQ(c, '4');
    EXPECT_EQ(stream.Write("x", 1), 0u);

    // Setting the current mode, or one that does not exist, changes nothing.
    stream.SetMode(kStreamRead);
    // Reading one character at 4 moved the position to 5. A real change to reading would have put
    // it back to 0, so 5 shows that nothing happened.
    EXPECT_EQ(stream.GetPosition(), 5u);
    stream.SetMode(3);
    stream.SetMode(-1);
    EXPECT_EQ(stream.GetMode(), kStreamRead);
    EXPECT_EQ(stream.GetPosition(), 5u);

    stream.SetMode(kStreamWrite);
    // Entering write mode drops the old content, and the ten digits no longer count.
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.Write("abcdefgh", 8), 8u);
    stream.SetPosition(2);  // only reading positions
    EXPECT_EQ(stream.GetPosition(), 8u);
    stream.SetMode(kStreamRead);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.GetLength(), 8u);
}

TEST(StreamTest, OpeningMemory) {
    const ByteWriter ten = ByteWriter().Chars("0123456789");
    CKyrelStreamMemory stream;
    // Appending to a block needs its size, write mode takes no block at all, and 3 is no mode.
    // Each refusal leaves the stream in reading mode.
    EXPECT_FALSE(stream.Open(ten.data(), 0, kStreamAppend));
    EXPECT_FALSE(stream.Open(ten.data(), 10, kStreamWrite));
    EXPECT_FALSE(stream.Open(nullptr, 0, 3));
    EXPECT_EQ(stream.GetMode(), kStreamRead);

    // With no block to append to, the stream opens as a plain writing one, with a first buffer of
    // 4096 bytes.
    ASSERT_TRUE(stream.Open(nullptr, 0, kStreamAppend));
    EXPECT_EQ(stream.GetMode(), kStreamWrite);
    EXPECT_EQ(stream.GetCapacity(), 4096u);

    // Appending copies the block and grows by what is needed and a quarter of it.
    ASSERT_TRUE(stream.Open(ten.data(), ten.size(), kStreamAppend));
    EXPECT_EQ(stream.GetMode(), kStreamAppend);
    EXPECT_EQ(stream.GetLength(), 10u);
    EXPECT_EQ(stream.GetPosition(), 10u);
    // The buffer for a copied block is the first size plus the block: 4096 + 10.
    EXPECT_EQ(stream.GetCapacity(), 4106u);
    const std::string more(5000, 'm');
    EXPECT_EQ(stream.Write(more.data(), 5000), 5000u);
    // The 5010 bytes needed don't fit in 4106. A quarter of 5010 is 1252 in whole numbers, so the
    // new capacity is 6262.
    EXPECT_EQ(stream.GetCapacity(), 5010u + 1252u);
    EXPECT_EQ(stream.GetLength(), 5010u);
    EXPECT_EQ(stream.GetPosition(), 5010u);
    // Eleven characters cover the seam: the ten copied digits, which had to survive the growth,
    // and the first appended one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer()), 11), "0123456789m");
}

TEST(StreamTest, AClosedMemoryStreamHoldsNoMemoryUntilWrittenAgain) {
    const ByteWriter ten = ByteWriter().Chars("0123456789");
    CKyrelStreamMemory stream;
    ASSERT_TRUE(stream.Open(ten.data(), ten.size(), kStreamAppend));
    stream.Close();
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    // Closing twice is allowed and changes nothing further.
    stream.Close();
    EXPECT_EQ(stream.GetCapacity(), 0u);

    // Written again, it behaves as a fresh empty buffer: the first size, then what is needed and a quarter.
    EXPECT_EQ(stream.Write("abc", 3), 3u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    stream.SetMode(kStreamRead);
    // Four bytes are asked for and three exist, so the last zero stays and ends the text.
    char back[4] = {};
    EXPECT_EQ(stream.Read(back, 4), 3u);
    EXPECT_STREQ(back, "abc");
    stream.Close();
    stream.SetMode(kStreamWrite);
    stream.Close();
    const std::string more(5000, 'm');
    EXPECT_EQ(stream.Write(more.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 5000u + 1250u);

    // A borrowed block, once closed, is never written either: appending starts from nothing.
    Bytes host = {'a', 'b', 'c', 'd'};
    const Bytes original = host;
    stream.Open(reinterpret_cast<const char*>(host.data()), 4, kStreamRead);
    stream.Close();
    stream.SetMode(kStreamAppend);
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.Write("zz", 2), 2u);
    EXPECT_EQ(host, original);
}

TEST(StreamTest, BorrowedBlocksAreNeverWritten) {
    Bytes host = {'a', 'b', 'c', 'd'};
    const Bytes original = host;
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(host.data()), 4, kStreamRead);
    uint16_t head = 0;
    // Moves the position to 2, so that the 4 expected after the switch can only come from going to
    // the end.
    stream >> head;

    stream.SetMode(kStreamAppend);
    // Appending works on a copy owned by the stream, which is why the address differs from the
    // caller's block.
    EXPECT_NE(stream.GetBuffer(), host.data());
    EXPECT_EQ(stream.GetLength(), 4u);
    EXPECT_EQ(stream.GetPosition(), 4u);
    // 6000 bytes are more than a first buffer holds, so the copied "abcd" has to be carried along
    // when the buffer grows.
    const std::string tail(6000, 't');
    stream.Write(tail.data(), 6000);
    stream.SetMode(kStreamRead);
    char back[5] = {};
    stream.Read(back, 4);
    EXPECT_STREQ(back, "abcd");
    EXPECT_EQ(host, original);

    stream.Open(reinterpret_cast<const char*>(host.data()), 4, kStreamRead);
    stream.SetMode(kStreamWrite);
    stream.Write("zzzz", 4);
    EXPECT_EQ(host, original);

    // A block of unknown size gives nothing to copy.
    stream.Open(reinterpret_cast<const char*>(host.data()), 0, kStreamRead);
    stream.SetMode(kStreamAppend);
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    stream.Write("q", 1);
    EXPECT_EQ(host, original);
}

TEST(StreamTest, OnlyABorrowedBlockOfUnknownSizeGoesWithoutAnEndCheck) {
    const ByteWriter six = ByteWriter().Chars("abcdef");
    CKyrelStreamMemory stream;
    // A block given with size 0 counts as one of unknown size. Its length is reported as 0, but
    // Remaining has no value, which is different from a value of 0.
    stream.Open(six.data(), 0, kStreamRead);
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_FALSE(stream.Remaining().has_value());
    EXPECT_TRUE(stream.CanHold(1000000, 4));  // nothing to check against
    char read[4] = {};
    // Nothing stops a read at the end of such a block, so the caller must know where it ends. The
    // reads and seeks here stay within the six bytes.
    EXPECT_EQ(stream.Read(read, 3), 3u);
    stream.SetPosition(5);
    EXPECT_EQ(stream.GetPosition(), 5u);

    // An owned buffer that is empty reads nothing and does not seek past its end: fresh, closed, or opened
    // without a block to borrow.
    CKyrelStreamMemory fresh;
    fresh.SetMode(kStreamWrite);
    fresh.SetMode(kStreamRead);
    stream.Close();
    CKyrelStreamMemory nothing;
    // With a null block the size of 16 means nothing, and the stream counts as empty rather than
    // as one of unknown size.
    nothing.Open(nullptr, 16, kStreamRead);
    for (CKyrelStreamMemory* empty : {&fresh, &stream, &nothing}) {
        empty->SetPosition(7);
        EXPECT_EQ(empty->GetPosition(), 0u);
        EXPECT_EQ(empty->Read(read, 2), 0u);
        EXPECT_EQ(empty->Remaining(), 0u);
    }
}

TEST(StreamTest, DamagedStreamsMoveNothing) {
    ReadingStream reading(ByteWriter().U32(7).U32(8).U32(9));
    CKyrelStream& stream = reading.stream;
    EXPECT_EQ(stream.Remaining(), 12u);
    EXPECT_TRUE(stream.CanHold(3, 4));
    EXPECT_TRUE(stream.CanHold(12, 1));
    // Elements of size 0 need no bytes, so even the largest count fits.
    EXPECT_TRUE(stream.CanHold(INT64_MAX, 0));
    EXPECT_FALSE(stream.IsDamaged());
    // Four elements of 4 bytes need 16, and 12 are there. The failed check itself marks the stream
    // as damaged, so the successful checks have to come first.
    EXPECT_FALSE(stream.CanHold(4, 4));
    EXPECT_TRUE(stream.IsDamaged());

    int value = -1;
    stream >> value;
    // Twelve bytes are still unread, but the mark stops the read and the variable keeps its value.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(stream.GetLastCount(), 0u);
    // Zero elements would fit. The refusal comes from the mark alone.
    EXPECT_FALSE(stream.CanHold(0, 1));

    // A new pass over the data starts undamaged.
    stream.SetMode(kStreamWrite);
    // The detour through writing is needed because setting the current mode does nothing. It also
    // empties the stream, so only the mark is checked afterwards.
    stream.SetMode(kStreamRead);
    EXPECT_FALSE(stream.IsDamaged());

    // Counts that overflow a product, and negative counts, are refused as well.
    ReadingStream other(ByteWriter().U32(1));
    // The product is 2 to the power of 72, which wraps to 0 in 64 bits and would then seem to fit.
    EXPECT_FALSE(other.stream.CanHold(INT64_C(1) << 62, UINT64_C(1) << 10));
    // Clears the mark left by the refusal above, which would otherwise hide whether the negative
    // count is refused for its own sake.
    other.stream.SetMode(kStreamWrite);
    other.stream.SetMode(kStreamRead);
    EXPECT_FALSE(other.stream.CanHold(-1, 1));
    EXPECT_TRUE(other.stream.IsDamaged());
    // Writing has nothing to hold, but a negative count still makes no sense.
    CKyrelStreamMemory writing;
    writing.Open(nullptr, 0, kStreamWrite);
    EXPECT_TRUE(writing.CanHold(1000, 8));
    EXPECT_FALSE(writing.CanHold(-2, 8));
}

struct RecordingOwner : StreamOwner {
    int calls = 0;
    void OnStreamGone() override { ++calls; }
};

TEST(StreamTest, OwnerHearsWhenTheStreamGoes) {
    // The owner is declared outside the inner block and so outlives the stream, whose destruction
    // calls it.
    RecordingOwner owner;
    {
        CKyrelStreamMemory stream;
        stream.SetOwner(&owner);
        EXPECT_EQ(stream.GetOwner(), &owner);
    }
    EXPECT_EQ(owner.calls, 1);
}

// Gives each test a directory named after it, so that tests don't share files. Only the directory
// is made here; record.bin appears once a test opens it for writing.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("kyrel_stream_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(directory_);
        path_ = (directory_ / "record.bin").string();
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
    std::string path_;
};

TEST_F(FileStreamTest, RoundTripThroughModes) {
    CKyrelStreamFile stream;
    ASSERT_TRUE(stream.Open(path_.c_str(), kStreamWrite));
    EXPECT_STREQ(stream.GetName().c_str(), path_.c_str());
    int number = 0x01020304;
    CKyrelString name("effect");
    stream.Transfer(number, name);
    // 4 bytes for the number, 1 for the short length and 6 for "effect".
    EXPECT_EQ(stream.GetLength(), 11u);

    stream.SetMode(kStreamRead);
    EXPECT_STREQ(stream.GetName().c_str(), path_.c_str());
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.Remaining(), 11u);
    // Asks for one byte more than there is, which marks the stream as damaged before the next mode
    // change.
    EXPECT_FALSE(stream.CanHold(12, 1));
    stream.SetMode(kStreamAppend);  // also clears the damaged mark
    uint16_t more = 0xBEEF;
    stream << more;
    stream.SetMode(kStreamRead);
    int number_back = 0;
    CKyrelString name_back;
    uint16_t more_back = 0;
    uint32_t past_end = 77;
    // The file now holds 11 + 2 = 13 bytes and the first three values use them all, so the fourth
    // keeps its 77.
    stream.Transfer(number_back, name_back, more_back, past_end);
    EXPECT_EQ(number_back, number);
    EXPECT_STREQ(name_back.c_str(), "effect");
    EXPECT_EQ(more_back, 0xBEEF);
    EXPECT_EQ(past_end, 77u);
    EXPECT_EQ(stream.Write(&more, 2), 0u);

    // Position 4 is just after the number, at the length byte of the string.
    stream.SetPosition(4);
    stream >> name_back;
    EXPECT_STREQ(name_back.c_str(), "effect");

    // Writing again empties the file.
    stream.SetMode(kStreamWrite);
    EXPECT_EQ(stream.GetLength(), 0u);
    stream.Close();
    EXPECT_STREQ(stream.GetName().c_str(), "");
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.Remaining(), 0u);
    // The size is taken from the file system after closing, to show that the file itself was
    // emptied and not just the stream's idea of it.
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(FileStreamTest, FailedOpenLeavesAnEmptyReadingStream) {
    CKyrelStreamFile stream;
    // The directory exists but the file was never made, so opening it for reading has to fail.
    const std::string missing = (directory_ / "missing.bin").string();
    EXPECT_FALSE(stream.Open(missing.c_str(), kStreamRead));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.GetMode(), kStreamRead);
    EXPECT_STREQ(stream.GetName().c_str(), "");
    EXPECT_FALSE(stream.Open(path_.c_str(), 5));
    EXPECT_FALSE(stream.Open(nullptr, kStreamWrite));
    int value = 3;
    stream >> value;
    EXPECT_EQ(value, 3);

    // A failed open also lets go of the file an earlier open left open, whatever made it fail.
    for (const char* name : {static_cast<const char*>(nullptr), missing.c_str()}) {
        ASSERT_TRUE(stream.Open(path_.c_str(), kStreamWrite));
        EXPECT_FALSE(stream.Open(name, kStreamRead));
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(stream.GetMode(), kStreamRead);
        EXPECT_STREQ(stream.GetName().c_str(), "");
        // A write that still succeeded here would mean the earlier file was open behind the failed
        // call.
        EXPECT_EQ(stream.Write(&value, 4), 0u);
    }
}

}  // namespace
}  // namespace Quenvaro
