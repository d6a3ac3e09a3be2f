/*
 * Loads cameras from built effects into CBridgeCamera and checks their slots, their lookup by file
 * and camera ID, and the views they give. An EffectBuilder produces the bytes, OpenEffect opens a
 * file over them, LoadCamerasFromFile fills the slots, and GetPerspective turns a time in seconds
 * into a view. The last test goes through the library interface instead and shares its global
 * data, so it calls Kyrel_DestroyAll before it starts.
 */
#include "bridge/bridge_camera.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <iterator>

#include "bridge/api_data.h"
#include "effect/effect_file.h"
#include "foundation/result_codes.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::CameraItemRecord;
using testing::EffectBuilder;
using testing::KeyRecord;

constexpr double kPi = 3.14159265358979;

/// A stream over a built effect, and the file opened on it.
struct OpenEffect {
    // The stream is opened on this vector's storage and the file on the stream. Members are
    // destroyed in reverse order, so the file goes first and the bytes last; keep this order.
    std::vector<uint8_t> bytes;
    CKyrelStreamMemory stream;
    CKyrelFile file;

    explicit OpenEffect(const EffectBuilder& builder) : bytes(builder.Build()) {
        stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
        // A fatal assertion cannot be used in a constructor, so a failed open is reported here and
        // the test runs on.
        EXPECT_EQ(file.OpenStream(&stream, true), kResultSuccess);
    }
};

KeyRecord At(int frame, double x, double y, double z) {
    KeyRecord key;
    key.frame = frame;
    key.xyz = {x, y, z};
    return key;
}

/// A camera at (1, 2, 3) looking along +z at (1, 2, 13), with a field of view of 90 degrees, a roll of `roll`
/// and an aspect scaled by half.
CameraItemRecord& StillCamera(EffectBuilder& builder, const char* name, double roll) {
    CameraItemRecord& camera = builder.AddCamera(name);
    testing::TrackRecord& track = camera.common.track_3d;
    track.Channel(testing::kKeyPosition).initial = {1, 2, 3};
    track.Channel(testing::kKeyAnchor).initial = {1, 2, 13};
    // The scale channel carries the field of view in degrees, and the first component of the
    // rotation channel the roll.
    track.Channel(testing::kKeyScale).initial = {90, 90, 90};
    track.Channel(testing::kKeyRotation).initial = {roll, 0, 0};
    // The aspect's scale is a percentage: 800 / 400 is 2, and 50 percent of it is the aspect of 1
    // that the fixed camera test expects.
    track.Channel(testing::kKeyOpacity).initial = {50, 0, 0};
    camera.width = 800;
    camera.height = 400;
    camera.near_plane = 2.0f;
    camera.far_plane = 500.0f;
    return camera;
}

TEST(CBridgeCamera, CamerasOfAFileIdAreLoadedOnceInConsecutiveSlots) {
    EffectBuilder first;
    first.FileId(10);
    StillCamera(first, "a", 0);
    StillCamera(first, "b", 0);
    EffectBuilder second;
    second.FileId(20);
    StillCamera(second, "c", 0);
    CameraItemRecord& stored_id = StillCamera(second, "d", 0);
    stored_id.camera_id = 777;
    EffectBuilder none;
    none.FileId(30);

    OpenEffect a(first);
    OpenEffect b(second);
    OpenEffect c(none);
    CBridgeCamera cameras;
    cameras.LoadCamerasFromFile(&a.file);
    // The same file ID again adds nothing, and the file without cameras takes no slot, so slot 3
    // is still empty afterwards.
    cameras.LoadCamerasFromFile(&a.file);
    cameras.LoadCamerasFromFile(&c.file);
    ASSERT_NE(cameras.GetCamera(2), nullptr);
    EXPECT_EQ(cameras.GetCamera(3), nullptr);
    cameras.LoadCamerasFromFile(&b.file);
    ASSERT_NE(cameras.GetCamera(4), nullptr);

    // Camera "d" was added last, so it is the root's last child. Two slots from the first file and
    // "c" in slot 3 put it in slot 4.
    const uint32_t d_id = second.Root().children.back().base().id;
    EXPECT_EQ(cameras.Find(20, d_id), 4);
    // A camera no item ID names is found by the ID it stores of its own.
    EXPECT_EQ(cameras.Find(20, 777), 4);
    // The file ID is part of the lookup: 777 exists under file 20 only.
    EXPECT_EQ(cameras.Find(10, 777), CBridgeCamera::kNotFound);
    EXPECT_EQ(cameras.Find(30, 1), CBridgeCamera::kNotFound);
    // Camera "a" is the root's second child, hence the step past the first.
    EXPECT_EQ(cameras.GetCamera(1)->camera_id, std::next(first.Root().children.begin())->base().id);

    // Slots count from 1, so 0 is refused, as is a slot already destroyed.
    EXPECT_EQ(cameras.DestroyCamera(1), kResultSuccess);
    EXPECT_EQ(cameras.DestroyCamera(1), kResultError);
    EXPECT_EQ(cameras.DestroyCamera(0), kResultError);
    cameras.Clear();
    EXPECT_EQ(cameras.Find(20, d_id), CBridgeCamera::kNotFound);
    EXPECT_EQ(cameras.GetCamera(2), nullptr);
}

TEST(CBridgeCamera, AFixedCameraGivesOneViewAtEveryTime) {
    EffectBuilder builder;
    StillCamera(builder, "still", 90);
    OpenEffect effect(builder);
    // An arbitrary position away from the start shows that loading puts the stream back where it
    // found it.
    effect.stream.SetPosition(17);
    CBridgeCamera cameras;
    cameras.LoadCamerasFromFile(&effect.file);
    EXPECT_EQ(effect.stream.GetPosition(), 17u);
    CKyrelCamera* camera = cameras.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->IsFixed());
    for (const double seconds : {0.0, 3.5, -1.0}) {
        SCOPED_TRACE(seconds);
        KYREL_VIEW view{};
        camera->GetPerspective(&view, seconds);
        EXPECT_FLOAT_EQ(view.position.x, 1.0f);
        EXPECT_FLOAT_EQ(view.position.z, 3.0f);
        EXPECT_FLOAT_EQ(view.direction.z, 1.0f);
        EXPECT_NEAR(view.field_of_view, kPi / 2, 1e-6);
        // A roll of 90 degrees about +z turns the up axis onto -x (within the fast sine's error).
        EXPECT_NEAR(view.up.x, -1.0, 3e-3);
        EXPECT_NEAR(view.up.y, 0.0, 3e-3);
        EXPECT_FLOAT_EQ(view.aspect, 1.0f);
        EXPECT_EQ(view.near_plane, 2.0f);
        EXPECT_EQ(view.far_plane, 500.0f);
        EXPECT_EQ(view.width, 800);
        EXPECT_EQ(view.height, 400);
    }
}

TEST(CBridgeCamera, AnAnimatedCameraLoopsOverItsDuration) {
    EffectBuilder builder;
    CameraItemRecord& camera_item = StillCamera(builder, "moving", 0);
    camera_item.common.frame_rate = 25;
    camera_item.common.duration = 2.0;
    // At 25 frames a second the second key falls at 1 second. No key follows it, so x stays at 100
    // up to frame 50.
    camera_item.common.track_3d.Channel(testing::kKeyPosition).keys = {At(0, 0, 0, 0), At(25, 100, 0, 0)};
    OpenEffect effect(builder);
    CBridgeCamera cameras;
    cameras.LoadCamerasFromFile(&effect.file);
    CKyrelCamera* camera = cameras.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->IsFixed());
    struct Case {
        double seconds;
        float x;
    };
    // 2 seconds at 25 frames a second are frames 0 to 50; frame 51 is frame 0 again.
    const Case cases[] = {{0.0, 0.0f}, {1.0, 100.0f}, {2.0, 100.0f}, {2.04, 0.0f}, {3.04, 100.0f}};
    // 2.04 * 25 is frame 51, which wraps to 0, and 3.04 * 25 is frame 76, which wraps to 76 - 51 =
    // 25, the second key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        KYREL_VIEW view{};
        camera->GetPerspective(&view, c.seconds);
        EXPECT_NEAR(view.position.x, c.x, 1e-4);
        EXPECT_EQ(view.width, 800);
    }
}

TEST(CBridgeCamera, OpeningAFileLoadsItsCamerasOnce) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    StillCamera(builder, "a", 0);
    StillCamera(builder, "b", 0);
    const std::vector<uint8_t> bytes = builder.Build();
    CAPIData& data = GetApiData();
    // Cameras outlast the closing of their file, and the second open finds the file ID already
    // loaded, so slot 3 stays empty.
    for (int open = 0; open < 2; ++open) {
        const int file = Kyrel_OpenFileInMemory(bytes.data());
        ASSERT_GE(file, 1);
        ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    }
    CBridgeCamera& cameras = *data.GetBridgeCamera();
    EXPECT_NE(cameras.GetCamera(1), nullptr);
    EXPECT_NE(cameras.GetCamera(2), nullptr);
    EXPECT_EQ(cameras.GetCamera(3), nullptr);
    Kyrel_DestroyAll();
    // The bridge is fetched anew, since the reference taken above predates Kyrel_DestroyAll.
    EXPECT_EQ(GetApiData().GetBridgeCamera()->GetCamera(1), nullptr);
}

}  // namespace
}  // namespace Quenvaro
