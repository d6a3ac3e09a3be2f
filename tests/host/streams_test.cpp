// Streams as a host uses them, through the public header only.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Handle numbers are shared by the whole process, and the test that expects 1, 2 and 3 from fresh
// opens relies on nothing staying open from an earlier test. The clean-up therefore sits in
// TearDown, which gtest also runs when a failed ASSERT leaves the test body early.
class HostStreams : public ::testing::Test {
protected:
    void TearDown() override { Kyrel_DestroyAll(); }

    // The running test's name is part of the path, so two tests of this fixture do not write to
    // the same file. Call it only from inside a test: current_test_info() is null when no test is
    // running.
    static std::string TemporaryPath(const char* name) {
        return (std::filesystem::temp_directory_path() /
                (std::string("kyrel-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + name))
            .string();
    }
};

// Takes one growing memory stream through its whole life, in an order that matters: each step
// relies on the mode, length and position the step before it left.
TEST_F(HostStreams, MemoryStreamWritesThenReadsBack) {
    const int stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    ASSERT_GE(stream, 1);
    const std::array<uint8_t, 10> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Kyrel_StreamWrite(stream, bytes.data(), 10), 10u);
    EXPECT_EQ(Kyrel_StreamGetLength(stream), 10u);
    EXPECT_EQ(Kyrel_StreamGetPosition(stream), 10u);
    EXPECT_EQ(Kyrel_StreamGetMode(stream), KYREL_STREAM_WRITE);

    // Nothing reads in write mode, and nothing writes in read mode.
    std::array<uint8_t, 16> back{};
    EXPECT_EQ(Kyrel_StreamRead(stream, back.data(), 4), 0u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamWrite(stream, bytes.data(), 4), 0u);
    // The write left the position at 10, yet this read starts at the first byte, so switching to
    // read mode rewinds. Asking for 16 bytes when 10 are stored gives 10, not an error.
    EXPECT_EQ(Kyrel_StreamRead(stream, back.data(), 16), 10u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));

    // Positions stop at the end of a stream of known length.
    EXPECT_EQ(Kyrel_StreamSetPosition(stream, 100), KYREL_RESULT_SUCCESS);
    // The move to 100 is cut to the length, 10, and still answers success. A host that must know
    // where it landed has to ask for the position.
    EXPECT_EQ(Kyrel_StreamGetPosition(stream), 10u);
    EXPECT_EQ(Kyrel_StreamSetPosition(stream, 3), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamRead(stream, back.data(), 2), 2u);
    // Positions count from 0, so position 3 holds the fourth byte, which is 4.
    EXPECT_EQ(back[0], 4);
    EXPECT_EQ(Kyrel_StreamGetFileName(stream), nullptr);
    EXPECT_EQ(Kyrel_StreamClose(stream), KYREL_RESULT_SUCCESS);
    // The first close ended the handle; closing it again is answered with an error code.
    EXPECT_EQ(Kyrel_StreamClose(stream), KYREL_RESULT_ERROR);
}

TEST_F(HostStreams, ModesAreCheckedWhenOpeningAndSwitching) {
    char data[5] = {'a', 'b', 'c', 'd', 'e'};
    // A block handed in by the host cannot be opened in write mode. Handles start at 1, so 0 is
    // the answer for "no stream".
    EXPECT_EQ(Kyrel_StreamOpenMemory(data, 5, KYREL_STREAM_WRITE), 0);
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, 3), 0);
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, -1), 0);

    const int stream = Kyrel_StreamOpenMemory(data, 5, KYREL_STREAM_READ);
    ASSERT_GE(stream, 1);
    // Asking for the mode the stream is already in counts as an error, just like a mode outside
    // the known values. After all three refusals the stream is still in read mode.
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, 3), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, -1), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamGetMode(stream), KYREL_STREAM_READ);

    // Appending to a borrowed block works on a copy: the host's bytes never change.
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_APPEND), KYREL_RESULT_SUCCESS);
    // Append mode starts at the end of the copy, so two more bytes make the length 5 + 2 = 7.
    EXPECT_EQ(Kyrel_StreamWrite(stream, "XY", 2), 2u);
    EXPECT_EQ(std::string(data, 5), "abcde");
    EXPECT_EQ(Kyrel_StreamGetLength(stream), 7u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_SUCCESS);
    char back[8] = {};
    EXPECT_EQ(Kyrel_StreamRead(stream, back, 8), 7u);
    EXPECT_EQ(std::string(back, 7), "abcdeXY");
}

TEST_F(HostStreams, AppendModeCopiesTheGivenBlock) {
    const char data[3] = {'k', 'y', 'r'};
    const int stream = Kyrel_StreamOpenMemory(const_cast<char*>(data), 3, KYREL_STREAM_APPEND);
    ASSERT_GE(stream, 1);
    // Opening for append puts the position behind the given bytes, at 3, so "el" lands after "kyr"
    // instead of over it.
    EXPECT_EQ(Kyrel_StreamGetPosition(stream), 3u);
    EXPECT_EQ(Kyrel_StreamWrite(stream, "el", 2), 2u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_SUCCESS);
    char back[5] = {};
    EXPECT_EQ(Kyrel_StreamRead(stream, back, 5), 5u);
    EXPECT_EQ(std::string(back, 5), "kyrel");
    // Append without data is a fresh write stream.
    const int empty = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_APPEND);
    ASSERT_GE(empty, 1);
    // The mode reported here is not the one passed in. Code that compares the two after opening
    // must allow for this.
    EXPECT_EQ(Kyrel_StreamGetMode(empty), KYREL_STREAM_WRITE);
    EXPECT_EQ(Kyrel_StreamGetLength(empty), 0u);
}

TEST_F(HostStreams, FileStreamSwitchesBetweenWritingAndReading) {
    const std::string path = TemporaryPath(".bin");
    const int stream = Kyrel_StreamOpenFile(path.c_str(), KYREL_STREAM_WRITE);
    ASSERT_GE(stream, 1);
    EXPECT_STREQ(Kyrel_StreamGetFileName(stream), path.c_str());
    const int32_t value = 1;
    EXPECT_EQ(Kyrel_StreamWrite(stream, &value, 4), 4u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamGetLength(stream), 4u);
    uint8_t bytes[4] = {};
    EXPECT_EQ(Kyrel_StreamRead(stream, bytes, 4), 4u);
    // The int 1 is stored in memory order, on a little-endian machine as 1, 0, 0, 0. That is why
    // the first byte is 1 and the last is 0.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 0);

    // Appending keeps what is there.
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_APPEND), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamWrite(stream, &value, 4), 4u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_SUCCESS);
    // Four old bytes and four new ones give 8; a reopen that emptied the file would leave 4.
    EXPECT_EQ(Kyrel_StreamGetLength(stream), 8u);
    EXPECT_EQ(Kyrel_StreamClose(stream), KYREL_RESULT_SUCCESS);
    // The stream is closed first because some platforms refuse to delete a file that is still
    // open.
    std::filesystem::remove(path);
}

TEST_F(HostStreams, AFileThatWillNotReopenIsReported) {
    const auto directory = std::filesystem::temp_directory_path() / "kyrel-reopen";
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "data.bin").string();
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes it,
    // so "abc" is on disk before the stream opens the file.
    std::ofstream(path) << "abc";
    const int stream = Kyrel_StreamOpenFile(path.c_str(), KYREL_STREAM_READ);
    ASSERT_GE(stream, 1);
    // Take the folder away, so that the file cannot be opened again in any mode.
    std::filesystem::remove_all(directory);
    // A switch of mode needs the path again. Once it has failed, the handle moves no bytes in
    // either direction, and asking for read mode again does not bring the stream back.
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_APPEND), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamWrite(stream, "x", 1), 0u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_READ), KYREL_RESULT_ERROR);
    char byte = 0;
    EXPECT_EQ(Kyrel_StreamRead(stream, &byte, 1), 0u);
    EXPECT_EQ(Kyrel_StreamOpenFile((directory / "missing.bin").string().c_str(), KYREL_STREAM_READ), 0);
}

TEST_F(HostStreams, HandlesAreTakenInOrderAndReused) {
    const int first = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    const int second = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    const int third = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(Kyrel_StreamClose(first), KYREL_RESULT_SUCCESS);
    // The lowest free number is handed out: with 2 and 3 still open the answer is 1, not 4. A host
    // that keeps a closed handle may therefore reach a different stream later.
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE), 1);
    Kyrel_StreamCloseAll();
    EXPECT_EQ(Kyrel_StreamGetMode(second), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE), 1);
}

TEST_F(HostStreams, BadHandlesAndNullPointersChangeNothing) {
    const int stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    ASSERT_GE(stream, 1);
    Kyrel_StreamClose(stream);
    // The values cover both sides of the valid range, a handle that was just closed, one that was
    // not opened here, and the two extremes of int. With INT_MIN, an index computed as handle - 1
    // before the range check would overflow.
    for (int bad : {0, -1, stream, 10, INT_MAX, INT_MIN}) {
        // Set afresh in each round, so finding 'q' after the read shows that a refused read leaves
        // the host's buffer alone.
        char byte = 'q';
        EXPECT_EQ(Kyrel_StreamClose(bad), KYREL_RESULT_ERROR) << bad;
        EXPECT_EQ(Kyrel_StreamGetLength(bad), 0u) << bad;
        EXPECT_EQ(Kyrel_StreamGetPosition(bad), 0u) << bad;
        EXPECT_EQ(Kyrel_StreamSetPosition(bad, 1), KYREL_RESULT_ERROR) << bad;
        EXPECT_EQ(Kyrel_StreamWrite(bad, &byte, 1), 0u) << bad;
        EXPECT_EQ(Kyrel_StreamRead(bad, &byte, 1), 0u) << bad;
        EXPECT_EQ(byte, 'q') << bad;
        EXPECT_EQ(Kyrel_StreamGetMode(bad), KYREL_RESULT_ERROR) << bad;
        EXPECT_EQ(Kyrel_StreamSetMode(bad, KYREL_STREAM_READ), KYREL_RESULT_ERROR) << bad;
        EXPECT_EQ(Kyrel_StreamGetFileName(bad), nullptr) << bad;
    }
    EXPECT_EQ(Kyrel_StreamOpenFile(nullptr, KYREL_STREAM_READ), 0);

    const int live = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    // A null source with a length of 8 counts as nothing written, and the stream does not grow by
    // the 8 bytes asked for.
    EXPECT_EQ(Kyrel_StreamWrite(live, nullptr, 8), 0u);
    EXPECT_EQ(Kyrel_StreamGetLength(live), 0u);
    Kyrel_StreamSetMode(live, KYREL_STREAM_READ);
    EXPECT_EQ(Kyrel_StreamRead(live, nullptr, 8), 0u);
}

TEST_F(HostStreams, ABorrowedReadOnlyBlockIsNeverWritten) {
    // A block in read-only memory: any write into it would fault.
    static const char kReadOnly[4] = {1, 2, 3, 4};
    const int stream = Kyrel_StreamOpenMemory(const_cast<char*>(kReadOnly), 4, KYREL_STREAM_READ);
    ASSERT_GE(stream, 1);
    // Three writes, one per mode: read mode refuses, while append and write mode accept both bytes
    // but put them into memory of the stream's own.
    EXPECT_EQ(Kyrel_StreamWrite(stream, "zz", 2), 0u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_APPEND), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamWrite(stream, "zz", 2), 2u);
    EXPECT_EQ(Kyrel_StreamSetMode(stream, KYREL_STREAM_WRITE), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamWrite(stream, "zz", 2), 2u);
    EXPECT_EQ(kReadOnly[0], 1);
}

}  // namespace
