/*
 * Checks the CRC record in two ways: the sums it computes from bytes, and how it passes through a
 * memory stream. Computed sums are compared with fixed words and with a plain padded walk over the
 * same generated bytes. The stream tests build records by hand, so reading and writing are each
 * held to the byte layout and not merely to each other.
 */
#include "resources/checksum.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using test_bytes::OpenForReading;

struct ChecksumCase {
    std::vector<unsigned char> data;
    std::array<uint32_t, 10> words;  // length, byte sum, stepped sums 1 to 8
    // In every row this is the length minus all nine sums, modulo 2^32: for "abc", 3 - 2252 =
    // -2249, stored as 4294965047.
    uint32_t as_int;
};

std::vector<unsigned char> Sequence(int count, int factor, int offset) {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>((i * factor + offset) % 256));
    }
    return bytes;
}

std::array<uint32_t, 10> WordsOf(const CRC& crc) {
    // The eight words left out here start as zero and are filled by the loop, so kStepCount must
    // not exceed 8.
    std::array<uint32_t, 10> words{crc.length, crc.byte_sum};
    for (int s = 0; s < CRC::kStepCount; ++s) {
        words[2 + s] = crc.stepped_sums[s];
    }
    return words;
}

// Expected words worked out with a separate script that pads the data to whole blocks and walks them.
TEST(Checksum, WordsAndNumberMatchAnIndependentComputation) {
    const ChecksumCase cases[] = {
        {{'a', 'b', 'c'}, {3, 294, 98, 96, 294, 294, 294, 294, 294, 294}, 4294965047u},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {std::vector<unsigned char>(13, 255), {13, 3315, 255, 255, 255, 765, 765, 255, 255, 765}, 4294960424u},
        {Sequence(1001, 37, 11), {1001, 127719, 591, 11, 4294967165u, 4294966659u, 319, 401, 553, 1873}, 4294837598u},
    };
    for (const ChecksumCase& c : cases) {
        CRC crc;
        crc.Create(c.data.data(), static_cast<unsigned int>(c.data.size()));
        EXPECT_EQ(WordsOf(crc), c.words) << c.data.size() << " bytes";
        EXPECT_EQ(crc.ToInt(), c.as_int) << c.data.size() << " bytes";
    }
    EXPECT_EQ(static_cast<int32_t>(cases[0].as_int), -2249);
}

// The stepped sum by its definition: pad with zeros to whole blocks of 2 s, add the first half of each block
// and subtract the second.
uint32_t PaddedSteppedSum(std::vector<unsigned char> bytes, int step) {
    if (bytes.empty()) {
        return 0;
    }
    while (bytes.size() % (2 * static_cast<size_t>(step)) != 0) {
        bytes.push_back(0);
    }
    int64_t sum = 0;
    for (size_t block = 0; block < bytes.size(); block += 2 * static_cast<size_t>(step)) {
        for (int i = 0; i < step; ++i) {
            sum += bytes[block + i];
            sum -= bytes[block + step + i];
        }
    }
    // A negative sum wraps modulo 2^32, so -131 becomes 4294967165.
    return static_cast<uint32_t>(sum);
}

TEST(Checksum, SteppedSumsEqualThePaddedBlockWalkForEveryLength) {
    // The largest block is 16 bytes, so sizes up to 40 leave every possible remainder for each
    // step.
    for (int size = 0; size <= 40; ++size) {
        const std::vector<unsigned char> bytes = Sequence(size, 91, 200);
        for (int step = 1; step <= 8; ++step) {
            EXPECT_EQ(CRC::CreateCRCWithStep(bytes.data(), size, step), PaddedSteppedSum(bytes, step))
                << size << " bytes, step " << step;
        }
    }
}

// The count is written apart from the number of sums that follow, so a record can contradict
// itself. Sums run 100, 101 and so on, which makes each one's position recognisable.
ByteWriter ChecksumRecord(int count, int sums_stored) {
    ByteWriter bytes;
    bytes.I32(count).U32(3);
    for (int i = 0; i < sums_stored; ++i) {
        bytes.U32(100 + i);
    }
    return bytes;
}

TEST(Checksum, RecordSkipsUnknownSumsAndReadsNineForAnySmallerCount) {
    struct Case {
        int count;
        int sums_stored;
    };
    // With count 4, a reader that believed the count would stop early and find 104 where the next
    // record should start.
    for (const Case c : {Case{9, 9}, Case{11, 11}, Case{4, 9}, Case{0, 9}}) {
        ByteWriter bytes = ChecksumRecord(c.count, c.sums_stored);
        bytes.U32(0xC0FFEE);  // the record behind it
        CKyrelStreamMemory stream;
        OpenForReading(stream, bytes.data(), bytes.size());
        CRC crc;
        // A value the record does not hold, so the check for 3 shows that the field was
        // overwritten.
        crc.length = 77;
        crc.Serialize(stream);
        uint32_t next = 0;
        stream >> next;
        EXPECT_EQ(next, 0xC0FFEEu) << "count " << c.count;
        EXPECT_FALSE(stream.IsDamaged());
        EXPECT_EQ(crc.length, 3u);
        EXPECT_EQ(crc.byte_sum, 100u);
        EXPECT_EQ(crc.stepped_sums[7], 108u);
    }
}

TEST(Checksum, RecordWithNegativeOrOversizedCountDamagesTheStream) {
    for (const int count : {-1, 1000, 0x7FFFFFFF}) {
        // Twelve sums are more than the nine a reader needs, so the damage must come from the
        // count.
        ByteWriter bytes = ChecksumRecord(count, 12);
        CKyrelStreamMemory stream;
        OpenForReading(stream, bytes.data(), bytes.size());
        CRC crc;
        crc.length = 5;
        crc.Serialize(stream);
        EXPECT_TRUE(stream.IsDamaged()) << count;
        // A refused record leaves no partial values: the earlier length 5 is gone too.
        EXPECT_EQ(crc, CRC{}) << count;
    }
}

TEST(Checksum, WritesCountNineLengthAndSums) {
    CRC crc;
    const unsigned char data[] = {'a', 'b', 'c'};
    crc.Create(data, 3);
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    crc.Serialize(stream);
    ByteWriter expected;
    expected.I32(9).U32(3).U32(294).U32(98).U32(96);
    // Steps 3 to 8 all take the three bytes within their first half, so nothing is subtracted.
    for (int i = 0; i < 6; ++i) {
        expected.U32(294);
    }
    EXPECT_EQ(test_bytes::Contents(stream), expected.bytes());
}

}  // namespace
}  // namespace Quenvaro
