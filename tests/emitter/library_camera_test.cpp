#include "emitter/library_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Quenvaro {
namespace {

constexpr KYREL_POSITION kOrigin{0.0f, 0.0f, 0.0f};

TEST(LibraryCamera, StartsBehindTheEmitterLookingAlongZ) {
    const CAMERA_DATA_GLOBAL camera;
    EXPECT_EQ(camera.mode, KYREL_CAMERA_FOLLOW);
    EXPECT_EQ(camera.host_position.z, -1000.0f);
    EXPECT_EQ(camera.host_direction.z, 1.0f);
    // Built once: the counter went from -1 to 0.
    EXPECT_EQ(camera.stamp, 0);
    EXPECT_EQ(camera.position.z, -1000.0f);
    EXPECT_EQ(camera.direction.z, 1.0f);
    EXPECT_EQ(camera.right.x, 1.0f);
    EXPECT_EQ(camera.up.y, 1.0f);
}

TEST(LibraryCamera, OnlyRealChangesCount) {
    const KYREL_POSITION position{1.0f, 2.0f, 3.0f};
    const KYREL_POSITION direction{0.0f, 0.0f, 2.0f};
    SetCameraForAPI(&position, &direction, KYREL_CAMERA_FREE, 0);
    const int stamp = camera_global.stamp;
    EXPECT_EQ(camera_global.direction.z, 1.0f);

    // The same camera again changes nothing.
    SetCameraForAPI(&position, &direction, KYREL_CAMERA_FREE, 0);
    EXPECT_EQ(camera_global.stamp, stamp);
    // Another mode counts, but the basis is not built again: a changed axis convention does not show.
    SetCameraForAPI(&position, &direction, KYREL_CAMERA_TARGET, KYREL_AXIS_nXnYnZ);
    EXPECT_EQ(camera_global.stamp, stamp + 1);
    EXPECT_EQ(camera_global.mode, KYREL_CAMERA_TARGET);
    EXPECT_EQ(camera_global.position.x, 1.0f);
    // A new position builds it in the host's convention, and keeps what the host gave.
    const KYREL_POSITION moved{1.0f, 2.0f, 4.0f};
    SetCameraForAPI(&moved, &direction, KYREL_CAMERA_TARGET, KYREL_AXIS_nXnYnZ);
    EXPECT_EQ(camera_global.stamp, stamp + 2);
    EXPECT_EQ(camera_global.position.x, -1.0f);
    EXPECT_EQ(camera_global.position.z, -4.0f);
    EXPECT_EQ(camera_global.direction.z, -1.0f);
    EXPECT_EQ(camera_global.host_position.z, 4.0f);
}

TEST(LibraryCamera, AVerticalDirectionIsTippedSoTheBasisStaysDefined) {
    struct Case {
        KYREL_POSITION direction;
        float y;
    };
    const Case cases[] = {{{0.0f, 1.0f, 0.0f}, 0.999f}, {{0.0f, -5.0f, 0.0f}, -0.999f}};
    for (const Case& c : cases) {
        CAMERA_DATA camera;
        camera.SetData(&kOrigin, &c.direction, 0);
        const double root = std::sqrt(0.999 * 0.999 + 1.0000001e-6);
        EXPECT_NEAR(camera.direction.x, 0.0, 1e-7);
        EXPECT_NEAR(camera.direction.y, c.y / root, 1e-6);
        EXPECT_NEAR(camera.direction.z, -0.001 / root, 1e-6);
        // Right and up are unit vectors across the direction and each other.
        const KP_VECTOR3& d = camera.direction;
        const KP_VECTOR3& r = camera.right;
        const KP_VECTOR3& u = camera.up;
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1.0, 1e-5);
        EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0, 1e-5);
        EXPECT_NEAR(r.x * d.x + r.y * d.y + r.z * d.z, 0.0, 1e-5);
        EXPECT_NEAR(u.x * d.x + u.y * d.y + u.z * d.z, 0.0, 1e-5);
    }
}

TEST(LibraryCamera, AZeroDirectionLooksAlongMinusZ) {
    CAMERA_DATA camera;
    camera.SetData(&kOrigin, &kOrigin, 0);
    EXPECT_EQ(camera.direction.x, 0.0f);
    EXPECT_EQ(camera.direction.y, 0.0f);
    EXPECT_FLOAT_EQ(camera.direction.z, -1.0f);
    EXPECT_TRUE(std::isfinite(camera.right.x) && std::isfinite(camera.up.y));
}

}  // namespace
}  // namespace Quenvaro
