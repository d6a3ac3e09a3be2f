#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/stream.h"

namespace Quenvaro {
namespace {

class FileStreamLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("kyrel_length_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(directory_);
        path_ = (directory_ / "record.bin").string();
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
    std::string path_;
};

// A file open for reading answers its length without moving, however often it is asked between reads, and counts
// the rest exactly down to a short read at the end.
TEST_F(FileStreamLengthTest, LengthAndRestWhileReading) {
    CKyrelStreamFile stream;
    ASSERT_TRUE(stream.Open(path_.c_str(), kStreamWrite));
    for (uint16_t value = 0; value < 10; ++value) {
        stream << value;
    }
    stream.SetMode(kStreamRead);
    for (uint16_t expected = 0; expected < 10; ++expected) {
        EXPECT_EQ(stream.GetLength(), 20u);
        EXPECT_EQ(stream.Remaining(), 20u - 2u * expected);
        EXPECT_TRUE(stream.CanHold(10 - expected, 2));
        uint16_t value = 0;
        stream >> value;
        EXPECT_EQ(value, expected);
        EXPECT_EQ(stream.GetPosition(), 2u * expected + 2u);
    }
    stream.SetPosition(19);
    EXPECT_EQ(stream.GetLength(), 20u);
    EXPECT_EQ(stream.Remaining(), 1u);
    uint16_t cut = 0xAAAA;
    EXPECT_EQ(stream.Read(&cut, 2), 1u);
    EXPECT_EQ(stream.GetPosition(), 20u);
    EXPECT_FALSE(stream.CanHold(1, 1));
    EXPECT_TRUE(stream.IsDamaged());
}

// The length kept for reading belongs to that pass: writing, appending or reopening sees the file as it is.
TEST_F(FileStreamLengthTest, WriteAfterReadSeesTheNewLength) {
    CKyrelStreamFile stream;
    ASSERT_TRUE(stream.Open(path_.c_str(), kStreamWrite));
    const uint32_t word = 0x11223344;
    stream << word;
    stream.SetMode(kStreamRead);
    EXPECT_EQ(stream.GetLength(), 4u);

    stream.SetMode(kStreamAppend);
    const uint16_t more = 0xBEEF;
    stream << more;
    EXPECT_EQ(stream.GetLength(), 6u);
    stream.SetMode(kStreamRead);
    EXPECT_EQ(stream.GetLength(), 6u);
    EXPECT_EQ(stream.Remaining(), 6u);

    stream.SetMode(kStreamWrite);
    EXPECT_EQ(stream.GetLength(), 0u);
    stream << more;
    EXPECT_EQ(stream.GetLength(), 2u);
    stream.Close();
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(stream.Remaining(), 0u);

    // Another stream grows the file; a new open for reading measures it again.
    CKyrelStreamFile other;
    ASSERT_TRUE(other.Open(path_.c_str(), kStreamAppend));
    other << word;
    other.Close();
    ASSERT_TRUE(stream.Open(path_.c_str(), kStreamRead));
    EXPECT_EQ(stream.GetLength(), 6u);
    EXPECT_EQ(std::filesystem::file_size(path_), 6u);
}

}  // namespace
}  // namespace Quenvaro
