// The library camera as a host sees it.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

namespace {

TEST(HostCamera, StartsAtItsLoadPlaceAndRefusesNonsense) {
    // Tests of this program run in one process; this is the only one that moves the camera before reading it.
    KYREL_CAMERA camera{};
    EXPECT_EQ(Kyrel_GetCamera(&camera), KYREL_CAMERA_FOLLOW);
    EXPECT_EQ(camera.type, KYREL_CAMERA_FOLLOW);
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(camera.position.z, -1000.0f);
    EXPECT_EQ(camera.direction.x, 0.0f);
    EXPECT_EQ(camera.direction.y, 0.0f);
    EXPECT_EQ(camera.direction.z, 1.0f);
    EXPECT_EQ(Kyrel_GetCamera(nullptr), KYREL_RESULT_ERROR);

    struct Case {
        KYREL_CAMERA camera;
        int result;
    };
    const Case cases[] = {
        {{3, {0, 0, 0}, {0, 0, 1}}, KYREL_RESULT_ERROR},
        {{-1, {0, 0, 0}, {0, 0, 1}}, KYREL_RESULT_ERROR},
        {{KYREL_CAMERA_FREE, {0, 0, 0}, {0, 0, 0}}, KYREL_RESULT_ERROR},
        {{KYREL_CAMERA_FOLLOW, {0, 0, 0}, {0, 0, 0}}, KYREL_RESULT_ERROR},
        {{KYREL_CAMERA_TARGET, {5, 6, 7}, {0, 0, 0}}, KYREL_RESULT_SUCCESS},
        {{KYREL_CAMERA_FREE, {1, 2, 3}, {0, 1, 0}}, KYREL_RESULT_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.type);
        EXPECT_EQ(Kyrel_SetCamera(&c.camera), c.result);
    }
    EXPECT_EQ(Kyrel_SetCamera(nullptr), KYREL_RESULT_ERROR);
    // What was set last is what is read, whatever the axis convention: the camera keeps what the host gave.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pYnXpZ), KYREL_RESULT_SUCCESS);
    const KYREL_CAMERA set{KYREL_CAMERA_FREE, {4, 5, 6}, {1, 0, 0}};
    EXPECT_EQ(Kyrel_SetCamera(&set), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Kyrel_GetCamera(&camera), KYREL_CAMERA_FREE);
    EXPECT_EQ(camera.position.x, 4.0f);
    EXPECT_EQ(camera.position.z, 6.0f);
    EXPECT_EQ(camera.direction.x, 1.0f);
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pXpYpZ), KYREL_RESULT_SUCCESS);
    // Teardown keeps the camera.
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetCamera(&camera), KYREL_CAMERA_FREE);
}

}  // namespace
