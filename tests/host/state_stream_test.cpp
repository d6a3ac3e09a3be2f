// An emitter's saved state as a host keeps it: in streams and files, through the public header only.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/effect_builder.h"

namespace {

using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

// Saves emitter states and loads them back into other emitters of the same effect, comparing them
// by playing position and byte for byte. Teardown destroys all the library's objects while bytes_
// still exists, so no opened effect outlives the memory it was opened from.
class StateStreams : public ::testing::Test {
protected:
    void TearDown() override { Kyrel_DestroyAll(); }

    /// A fountain that starts showing at 300 ms, opened from memory and loaded.
    int LoadFountain() {
        EffectBuilder builder;
        TemplateRecord& t = builder.Template(0);
        t.Duration(1000);
        // A percentage of the duration: 30 % of 1000 ms gives the 300 ms that the warm-up test
        // expects as position.
        t.interval_1 = 30.0f;
        t.ParticleType(0).Number(40.0f).Life(1.5f);
        // Kept in the fixture because the library is handed a bare pointer. A second call may
        // reallocate the outer vector, but that moves the inner ones and leaves their data where
        // it was.
        bytes_.push_back(builder.Build());
        const int file = Kyrel_OpenFileInMemory(bytes_.back().data());
        return Kyrel_LoadEmitter(file, "fountain");
    }

    // Leaves the stream in reading mode, so a test that checks the mode a save left behind must do
    // so before calling this.
    static std::vector<uint8_t> Bytes(int stream) {
        std::vector<uint8_t> bytes(Kyrel_StreamGetLength(stream));
        Kyrel_StreamSetMode(stream, KYREL_STREAM_READ);
        Kyrel_StreamSetPosition(stream, 0);
        Kyrel_StreamRead(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    // The running test's name is part of the path, which keeps tests from sharing a file; call it
    // only from within a test, as there is no current test info outside one.
    static std::string TemporaryPath(const char* name) {
        return (std::filesystem::temp_directory_path() /
                (std::string("kyrel-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + name))
            .string();
    }

    std::vector<std::vector<uint8_t>> bytes_;
};

TEST_F(StateStreams, AStateGoesIntoAStreamAndComesBackWhateverTheStreamsMode) {
    const int emitter = LoadFountain();
    ASSERT_GE(emitter, 1);
    // 30 frames of 20 ms reach 600 ms, past the 300 ms where the fountain starts showing.
    for (int frame = 0; frame < 30; ++frame) {
        Kyrel_Update(emitter, 20.0);
    }
    // A reading stream is switched to appending before the save, a writing one to reading before the load.
    const int stream = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_READ);
    ASSERT_EQ(Kyrel_SaveArrayToStream(emitter, stream), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamGetMode(stream), KYREL_STREAM_APPEND);
    ASSERT_GT(Kyrel_StreamGetLength(stream), 32u);
    uint32_t id = 0;
    const std::vector<uint8_t> saved = Bytes(stream);
    // A state begins with the emitter's ID; the length check above guarantees that these four
    // bytes exist.
    std::memcpy(&id, saved.data(), 4);
    EXPECT_EQ(id, Kyrel_GetEmitterID(emitter));

    const int restored = Kyrel_DuplicateEmitter(emitter);
    ASSERT_GE(restored, 1);
    const int copy = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    ASSERT_EQ(Kyrel_StreamWrite(copy, saved.data(), static_cast<uint32_t>(saved.size())), saved.size());
    // Nothing here rewinds the stream after the write, so the load itself has to find the state's
    // beginning.
    ASSERT_EQ(Kyrel_LoadArrayFromStream(restored, copy), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_StreamGetMode(copy), KYREL_STREAM_READ);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(restored), Kyrel_GetPosition(emitter));

    const int again = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    ASSERT_EQ(Kyrel_SaveArrayToStream(restored, again), KYREL_RESULT_SUCCESS);
    // Equal positions would not show that the particles came back too; saving again and comparing
    // every byte covers the whole state.
    EXPECT_EQ(Bytes(again), saved);

    // Bad handles, and a stream that holds too little.
    EXPECT_EQ(Kyrel_SaveArrayToStream(0, again), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_SaveArrayToStream(emitter, 0), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_LoadArrayFromStream(emitter, 99), KYREL_RESULT_ERROR);
    // The cut state still begins with the right ID, so it is refused for its length. The cast only
    // satisfies the parameter type: saved is const, hence the reading mode.
    const int cut = Kyrel_StreamOpenMemory(const_cast<uint8_t*>(saved.data()), 40, KYREL_STREAM_READ);
    EXPECT_EQ(Kyrel_LoadArrayFromStream(restored, cut), KYREL_RESULT_ERROR);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(restored), 0.0) << "refused, it starts again";
    EXPECT_TRUE(Kyrel_Update(restored, 20.0));
}

TEST_F(StateStreams, AFullDiskIsAFailureAndTheEmitterPlaysOn) {
    const int emitter = LoadFountain();
    ASSERT_GE(emitter, 1);
    for (int frame = 0; frame < 10; ++frame) {
        Kyrel_Update(emitter, 20.0);
    }
    // On Linux this device opens normally and fails every write for lack of space, so the error
    // appears only once data is written.
    EXPECT_EQ(Kyrel_SaveArrayToFile(emitter, "/dev/full"), KYREL_RESULT_ERROR);
    const int full = Kyrel_StreamOpenFile("/dev/full", KYREL_STREAM_WRITE);
    ASSERT_GE(full, 1);
    EXPECT_EQ(Kyrel_SaveArrayToStream(emitter, full), KYREL_RESULT_ERROR);
    // The warm-up writes its cache into the empty stream, and cannot.
    EXPECT_EQ(Kyrel_EmitterToInterval1_Stream(emitter, 2.0f, full), KYREL_RESULT_ERROR);
    // A failed save must not delete its target: run as root, that would remove the device itself.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    EXPECT_TRUE(Kyrel_Update(emitter, 20.0));

    EXPECT_EQ(Kyrel_SaveArrayToFile(0, "/dev/full"), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_LoadArrayFromFile(emitter, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_EmitterToInterval1(0, 2.0f, nullptr), KYREL_RESULT_ERROR);
    EXPECT_EQ(Kyrel_EmitterToInterval1_Stream(emitter, 2.0f, 0), KYREL_RESULT_ERROR);
}

TEST_F(StateStreams, AWarmUpCachedInAFileIsTakenFromItTheSecondTime) {
    const std::string path = TemporaryPath(".state");
    // A file left by an aborted run would serve as the cache for the first warm-up, which has to
    // compute its state. Removing a missing file is no error.
    std::filesystem::remove(path);
    const int first = LoadFountain();
    ASSERT_GE(first, 1);
    EXPECT_TRUE(Kyrel_IsInterval1(first));
    ASSERT_EQ(Kyrel_EmitterToInterval1(first, 3.0f, path.c_str()), KYREL_RESULT_SUCCESS);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(first), 300.0);
    ASSERT_TRUE(std::filesystem::exists(path));

    const int second = LoadFountain();
    ASSERT_GE(second, 1);
    ASSERT_EQ(Kyrel_EmitterToInterval1(second, 3.0f, path.c_str()), KYREL_RESULT_SUCCESS);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(second), 300.0);
    const int a = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    const int b = Kyrel_StreamOpenMemory(nullptr, 0, KYREL_STREAM_WRITE);
    ASSERT_EQ(Kyrel_SaveArrayToStream(first, a), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_SaveArrayToStream(second, b), KYREL_RESULT_SUCCESS);
    // The state taken from the file must equal the computed one in full, not just in position.
    EXPECT_EQ(Bytes(a), Bytes(b));

    // The file also restores directly.
    const int third = LoadFountain();
    ASSERT_EQ(Kyrel_LoadArrayFromFile(third, path.c_str()), KYREL_RESULT_SUCCESS);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(third), 300.0);
    std::filesystem::remove(path);
}

}  // namespace
