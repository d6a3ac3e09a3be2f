/*
 * Checks obstacle, wind and camera items, the counted file sections for physics and cameras, and
 * the orbit camera's geometry. The item tests pack the shared header and blocks, then the item's
 * own fields, and require reading to stop exactly at the last byte. The orbit camera is set by
 * distance, pitch and yaw; its distance is signed, and the sign decides on which side of the
 * target the eye lies.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "items/camera_item.h"
#include "items/file_sections.h"
#include "items/item_bytes.h"
#include "items/orbit_camera.h"
#include "items/physics_items.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

// Both track records in the item block carry this kind, so each caller passes the one its item's
// own tracks have.
Bytes CommonParts(int track_kind) {
    item_bytes::BlockValues block;
    block.track_kind = track_kind;
    return std::move(
        item_bytes::ItemHeader(3, 0, "thing").Append(item_bytes::ItemBlock(block)).Append(item_bytes::SecondBlock({})));
}

TEST(PhysicsItems, ObstacleAndWindReadTheirOwnFieldsAfterTheBlocks) {
    CObstacle obstacle;
    EXPECT_EQ(obstacle.track_2d->GetType(), kTrackObstacle);
    EXPECT_EQ(obstacle.track_3d->GetType(), kTrackObstacle);
    EXPECT_TRUE(obstacle.track_3d->is_3d);
    EXPECT_FALSE(obstacle.track_2d->is_3d);
    EXPECT_EQ(obstacle.kind, 3);
    EXPECT_EQ(obstacle.last_int, 7);
    EXPECT_EQ(obstacle.GetIcon(), 12);
    EXPECT_EQ(obstacle.GetIconOpened(), 12);
    EXPECT_EQ(obstacle.GetType(), -1);
    EXPECT_TRUE(obstacle.IsObstacle());
    EXPECT_FALSE(obstacle.IsWind());

    // The obstacle's own fields are version 4, kind 1, is_3d and last_int 9. Kind and last_int
    // differ from the constructed 3 and 7, so a field that was not read would show.
    const Bytes obstacle_bytes = std::move(CommonParts(kTrackObstacle).I32(4).I32(1).Bool(true).I32(9));
    const auto end = item_bytes::ReadItem(obstacle_bytes.bytes(), obstacle);
    EXPECT_EQ(end.position, obstacle_bytes.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(obstacle.id, 3u);
    // The stored 4 is consumed, but the object ends at 0, as wind and camera do with their
    // versions.
    EXPECT_EQ(obstacle.obstacle_version, 0);
    EXPECT_EQ(obstacle.kind, 1);
    EXPECT_TRUE(obstacle.is_3d);
    EXPECT_EQ(obstacle.last_int, 9);
    EXPECT_EQ(obstacle.track_2d->name, "flat");

    CWind wind;
    EXPECT_EQ(wind.track_2d->GetType(), kTrackWind);
    EXPECT_EQ(wind.GetIcon(), 13);
    EXPECT_TRUE(wind.IsWind());
    const Bytes wind_bytes = std::move(CommonParts(kTrackWind).I32(2).Bool(true));
    EXPECT_EQ(item_bytes::ReadItem(wind_bytes.bytes(), wind).position, wind_bytes.size());
    EXPECT_EQ(wind.wind_version, 0);
    EXPECT_TRUE(wind.is_3d);

    // Written, both read back the same.
    const auto written = item_bytes::WriteWith([&](CKyrelStream& s) { obstacle.Serialize(s, false); });
    CObstacle copy;
    EXPECT_EQ(item_bytes::ReadItem(written, copy).position, written.size());
    // A new obstacle has kind 3 and last_int 7, so these values must come from the written bytes.
    EXPECT_EQ(copy.kind, 1);
    EXPECT_EQ(copy.last_int, 9);
}

TEST(CameraItem, ANewCameraLooksFromTheDefaultEyeWithTwentySevenDegrees) {
    CCamera camera;
    EXPECT_EQ(camera.camera_id, 0xFFFFFFFFu);
    EXPECT_EQ(camera.near_plane, 1.0f);
    EXPECT_EQ(camera.far_plane, 1000000.0f);
    EXPECT_FALSE(camera.background);
    EXPECT_EQ(camera.width, 1024);
    EXPECT_EQ(camera.height, 768);
    EXPECT_EQ(camera.GetIcon(), 14);
    EXPECT_TRUE(camera.IsCamera());
    EXPECT_EQ(camera.track_3d->GetType(), kTrackCamera);

    const KeyVector eye = camera.track_3d->PositionChannel()->initial;
    EXPECT_NEAR(std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), 840.0, 1e-3);
    // The distance is negative: the eye is on the far side of the angles' direction.
    EXPECT_NEAR(eye.x, -840.0 * std::cos(-0.5235988) * std::cos(0.7853982), 1e-3);
    // The height is the distance times the sine of the pitch, and -0.5235988 is -30 degrees: -840
    // * -0.5 = 420. Two negative signs put the eye above the target.
    EXPECT_NEAR(eye.y, 420.0, 1e-3);
    // The 27 degrees are kept in x of the scale channel.
    EXPECT_NEAR(camera.track_3d->ScaleChannel()->initial.x, 27.0, 1e-5);
    EXPECT_EQ(camera.track_2d->PositionChannel()->initial, KeyVector{}) << "only the 3D track moves";

    // After the shared parts come version, camera_id, near_plane, far_plane, background, width and
    // height, each with a value other than the constructed one.
    const Bytes bytes =
        std::move(CommonParts(kTrackCamera).I32(5).U32(0x42).F32(0.5f).F32(900.0f).Bool(true).I32(640).I32(480));
    EXPECT_EQ(item_bytes::ReadItem(bytes.bytes(), camera).position, bytes.size());
    EXPECT_EQ(camera.camera_version, 0);
    EXPECT_EQ(camera.camera_id, 0x42u);
    EXPECT_EQ(camera.near_plane, 0.5f);
    EXPECT_EQ(camera.far_plane, 900.0f);
    EXPECT_TRUE(camera.background);
    EXPECT_EQ(camera.width, 640);
    EXPECT_EQ(camera.height, 480);
}

TEST(FileSections, CountedEntriesAndImpossibleCounts) {
    CPhysicFileData physics;
    // A physics entry takes two words, first_word and record_offset, while a camera entry below is
    // a single offset.
    Bytes bytes = std::move(Bytes().I32(2).U32(1).U32(100).U32(2).U32(200));
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), physics).position, bytes.size());
    ASSERT_EQ(physics.GetCount(), 2);
    EXPECT_EQ(physics.entries[1].first_word, 2u);
    EXPECT_EQ(physics.entries[1].record_offset, 200u);
    EXPECT_EQ(item_bytes::Write(physics), bytes.bytes());

    CCameraFileData cameras;
    bytes = std::move(Bytes().I32(3).U32(10).U32(20).U32(30));
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), cameras).position, bytes.size());
    EXPECT_EQ(cameras.offsets, (std::vector<uint32_t>{10, 20, 30}));
    // The section still holds three offsets here, so a count of 0 has to empty it and not just add
    // nothing.
    EXPECT_EQ(item_bytes::Read(Bytes().I32(0).bytes(), cameras).position, 4u);
    EXPECT_EQ(cameras.GetCount(), 0) << "a count of 0 yields no cameras";

    // The count 3 is too large for both sections: the two words after it make two camera offsets
    // but only one physics entry.
    for (int count : {-1, 3}) {
        SCOPED_TRACE(count);
        const Bytes bad = std::move(Bytes().I32(count).U32(1).U32(2));
        EXPECT_TRUE(item_bytes::Read(bad.bytes(), cameras).damaged);
        EXPECT_EQ(cameras.GetCount(), 0);
        EXPECT_TRUE(item_bytes::Read(bad.bytes(), physics).damaged);
        // Two entries were left from the good read above, so a damaged read must drop old entries
        // as well.
        EXPECT_EQ(physics.GetCount(), 0);
    }
}

TEST(OrbitCamera, StoresDistancePitchAndYaw) {
    Camera camera;
    const Bytes bytes = std::move(Bytes().F32(-100.0f).F32(0.1f).F32(0.2f));
    EXPECT_EQ(item_bytes::Read(bytes.bytes(), camera).position, 12u);
    EXPECT_EQ(camera.distance, -100.0f);
    EXPECT_EQ(camera.pitch, 0.1f);
    EXPECT_EQ(camera.yaw, 0.2f);
    camera.Clear();
    // Clear restores the default view: distance -840, pitch -30 degrees and yaw 45 degrees, the
    // angles being kept in radians.
    EXPECT_EQ(camera.distance, -840.0f);
    EXPECT_EQ(camera.pitch, -0.5235988f);
    EXPECT_EQ(camera.yaw, 0.7853982f);
}

TEST(OrbitCamera, TheEyeAndTheViewMatrix) {
    Camera camera;
    // The argument scales the distance in proportion: 403 leaves 840 as it is, and 806, twice as
    // much, gives 1680.
    const CPointVector3 eye = camera.GetCameraPosition(403);
    EXPECT_NEAR(Length(eye), 840.0f, 1e-3f);
    EXPECT_NEAR(Length(camera.GetCameraPosition(806)), 1680.0f, 2e-3f);

    KYREL_MATRIX m;
    camera.GetViewMatrix(&m, 10.0f, 20.0f, 30.0f, 403);
    // The view takes the eye to the origin and the target onto +z at the eye's distance.
    const auto apply = [&m](const CPointVector3& p) {
        // Points are multiplied as row vectors, so the translation sits in elements 12 to 14 and
        // each result takes every fourth element.
        return CPointVector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                             p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                             p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
    };
    const CPointVector3 target{10.0f, 20.0f, 30.0f};
    // GetCameraPosition gives the eye relative to the target, so the target is added to get a
    // point in the space the matrix expects.
    const CPointVector3 seen_eye = apply(eye + target);
    EXPECT_NEAR(Length(seen_eye), 0.0f, 1e-3f);
    const CPointVector3 seen_target = apply(target);
    EXPECT_NEAR(seen_target.x, 0.0f, 1e-3f);
    EXPECT_NEAR(seen_target.y, 0.0f, 1e-3f);
    EXPECT_NEAR(seen_target.z, 840.0f, 1e-2f);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    camera.Set2d(true);
    const CPointVector3 flat = camera.GetCameraPosition(403);
    // In 2D the angles and the distance of 840 no longer count: the eye sits straight out on +z at
    // 1600.
    EXPECT_EQ(flat, CPointVector3(0.0f, 0.0f, 1600.0f));
    camera.GetViewMatrix(&m, 0.0f, 0.0f, 0.0f, 403);
    EXPECT_NEAR(m.m[5], -1.0f, 1e-6f) << "a 2D view has up along -y";
}

TEST(OrbitCamera, EditingKeepsThePitchInRangeAndTheSideOfTheTarget) {
    Camera camera;
    camera.RotateTopBottom(10.0f);
    // The limit lies about 0.01 past a quarter turn (1.5707963). Turning back by 20 overshoots the
    // other way and stops at the same limit, negated.
    EXPECT_EQ(camera.pitch, 1.5807964f);
    camera.RotateTopBottom(-20.0f);
    EXPECT_EQ(camera.pitch, -1.5807964f);
    camera.RotateLeftRight(0.5f);
    EXPECT_EQ(camera.yaw, 0.7853982f - 0.5f);
    EXPECT_EQ(camera.GetScale(), 1.0f);
    camera.SetScale(2.0f);
    // A scale of 2 halves the default distance, 840 / 2 = 420, and keeps the negative sign.
    EXPECT_EQ(camera.distance, -420.0f);
    // A positive distance puts the eye on the other side. Scaling then gives 420 and not 50,
    // because scale is measured against 840 and not the current distance.
    camera.SetDistance(100.0f);
    camera.SetScale(2.0f);
    EXPECT_EQ(camera.distance, 420.0f) << "the eye stays on its side";
    camera.Move(-20.0f);
    // Move adds to the signed distance: 420 - 20 = 400.
    EXPECT_EQ(camera.distance, 400.0f);
}

}  // namespace
}  // namespace Quenvaro
