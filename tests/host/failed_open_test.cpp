// An effect file whose opening runs out of memory at any allocation leaves nothing behind: no file stays open
// under a handle the host never got, and the cameras it was reading are not taken for the whole section, so the
// next open of the same file gives every camera.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <vector>

#include "support/effect_builder.h"

// The counting allocator of the memory tests, compiled into this program through its source: it must be the
// program's own operator new for the library to take it.
#include "memory/allocation_hook.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using Quenvaro::testing::CameraItemRecord;
using Quenvaro::testing::EffectBuilder;
using Quenvaro::testing::TemplateRecord;

// Handles the registry could have given the file: none of them may answer after a refused open.
constexpr int kHandlesLooked = 8;
// Far more allocations than an open of the effect makes.
constexpr uint64_t kMostAttempts = 20000;

/// Two still cameras, the second at (4, 5, 6), and a 3D fountain that looks through the second.
std::vector<uint8_t> TwoCameras() {
    EffectBuilder builder;
    const auto add_camera = [&](const char* name, int x) {
        CameraItemRecord& camera = builder.AddCamera(name);
        Quenvaro::testing::TrackRecord& track = camera.common.track_3d;
        track.Channel(Quenvaro::testing::kKeyPosition).initial = {static_cast<double>(x), 5, 6};
        track.Channel(Quenvaro::testing::kKeyAnchor).initial = {static_cast<double>(x), 5, 16};
        track.Channel(Quenvaro::testing::kKeyScale).initial = {90, 90, 90};
        track.Channel(Quenvaro::testing::kKeyOpacity).initial = {100, 0, 0};
        return camera.id;
    };
    add_camera("first", 1);
    const uint32_t second = add_camera("second", 4);
    TemplateRecord& deep = builder.AddTemplate("deep") = TemplateRecord::Fountain(builder.NextId(), "deep");
    deep.Is3d();
    deep.common.camera = second;
    return builder.Build();
}

bool NoFileIsOpen() {
    for (int handle = 1; handle <= kHandlesLooked; ++handle) {
        if (Kyrel_GetCurrentFolder(handle) != nullptr) {
            return false;
        }
    }
    return true;
}

/// Opens the bytes with allocation `nth` of the open failed; answers whether that allocation was reached.
bool OpenFailing(const std::vector<uint8_t>& bytes, uint64_t nth, int* file) {
    allocation_hook::FailAttempt(allocation_hook::Attempts() + nth);
    *file = Kyrel_OpenFileInMemory(bytes.data());
    const bool failed = allocation_hook::Failed();
    allocation_hook::FailAttempt(0);
    return failed;
}

/// The view of the emitter: that of the second camera when the file's cameras were all read.
void ExpectTheSecondCamerasView(int emitter) {
    KYREL_VIEW view{};
    ASSERT_EQ(Kyrel_GetView(emitter, &view), KYREL_RESULT_SUCCESS);
    EXPECT_NEAR(view.position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(view.position.z, 6.0f, 1e-5f);
}

TEST(HostFailedOpen, AnOpenThatRunsOutOfMemoryLeavesNoFileAndNoPartOfItsCameras) {
    const std::vector<uint8_t> bytes = TwoCameras();
    int refused = 0;
    uint64_t nth = 1;
    for (; nth < kMostAttempts; ++nth) {
        Kyrel_DestroyAll();
        int file = 0;
        const bool failed = OpenFailing(bytes, nth, &file);
        if (!failed) {
            ASSERT_GE(file, 1);
            break;
        }
        if (file < 1) {
            ++refused;
            EXPECT_TRUE(NoFileIsOpen()) << "allocation " << nth;
            file = Kyrel_OpenFileInMemory(bytes.data());
        }
        ASSERT_GE(file, 1) << "allocation " << nth;
        const int emitter = Kyrel_LoadEmitter(file, "deep");
        ASSERT_GE(emitter, 1) << "allocation " << nth;
        SCOPED_TRACE(nth);
        ExpectTheSecondCamerasView(emitter);
    }
    EXPECT_LT(nth, kMostAttempts);
    EXPECT_GT(refused, 0);
    Kyrel_DestroyAll();
}

TEST(HostFailedOpen, AnEmitterThatOutlivedItsFileSurvivesAFailedReopen) {
    const std::vector<uint8_t> bytes = TwoCameras();
    uint64_t nth = 1;
    for (; nth < kMostAttempts; ++nth) {
        Kyrel_DestroyAll();
        const int first = Kyrel_OpenFileInMemory(bytes.data());
        ASSERT_GE(first, 1);
        const int emitter = Kyrel_LoadEmitter(first, "deep");
        ASSERT_GE(emitter, 1);
        ASSERT_EQ(Kyrel_CloseFile(first), KYREL_RESULT_SUCCESS);
        int file = 0;
        const bool failed = OpenFailing(bytes, nth, &file);
        if (file < 1) {
            EXPECT_TRUE(NoFileIsOpen()) << "allocation " << nth;
            file = Kyrel_OpenFileInMemory(bytes.data());
            ASSERT_GE(file, 1) << "allocation " << nth;
        }
        // Taken up again by the file, the emitter plays and draws.
        for (int frame = 0; frame < 5; ++frame) {
            Kyrel_Update(emitter, 33.0);
        }
        KYREL_RENDERING_START start{};
        EXPECT_NE(Kyrel_PrepareRenderArrays(emitter, &start, 1, KYREL_COLOUR_ARGB, true), nullptr);
        EXPECT_GT(start.particles, 0) << "allocation " << nth;
        if (!failed) {
            break;
        }
    }
    EXPECT_LT(nth, kMostAttempts);
    Kyrel_DestroyAll();
}

}  // namespace
