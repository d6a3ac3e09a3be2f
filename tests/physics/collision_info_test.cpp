#include <gtest/gtest.h>

#include <cmath>

#include "physics/obstacle_shape.h"

namespace Quenvaro {
namespace {

// Sweeps one particle against several shapes into one record, as the step does with a particle's obstacles.
struct Sweeper {
    KYREL_POSITION start;
    KYREL_POSITION move;
    float radius;
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;

    Sweeper(KYREL_POSITION s, KYREL_POSITION m, float r) : start(s), move(m), radius(r) {}

    bool Against(CObstacleObject& shape, KYREL_POSITION position) {
        KYREL_BBOX box;
        box.minimum = {std::fmin(start.x, start.x + move.x) - radius, std::fmin(start.y, start.y + move.y) - radius,
                       std::fmin(start.z, start.z + move.z) - radius};
        box.maximum = {std::fmax(start.x, start.x + move.x) + radius, std::fmax(start.y, start.y + move.y) + radius,
                       std::fmax(start.z, start.z + move.z) + radius};
        return shape.Test(&position, &start, &move, &box, radius, false, &accumulator, visits);
    }
};

TEST(CollisionInfo, ContactsFarApartKeepTheNearerInEitherOrder) {
    // Two balls of radius 2 on the x axis: met at x = -3 and at x = 2, five units apart.
    CObstacleSphere near(2.0f);
    CObstacleSphere far(2.0f);
    near.Recalc();
    far.Recalc();
    for (const bool near_first : {true, false}) {
        Sweeper sweep({-20, 0, 0}, {40, 0, 0}, 1.0f);
        if (near_first) {
            EXPECT_TRUE(sweep.Against(near, {0, 0, 0}));
            EXPECT_TRUE(sweep.Against(far, {5, 0, 0}));
        } else {
            EXPECT_TRUE(sweep.Against(far, {5, 0, 0}));
            EXPECT_TRUE(sweep.Against(near, {0, 0, 0}));
        }
        EXPECT_EQ(sweep.accumulator.count, 1);
        EXPECT_LE(sweep.accumulator.hit.x, -3.0f);
        EXPECT_GT(sweep.accumulator.hit.x, -3.3f);
    }
}

TEST(CollisionInfo, ContactsCloseTogetherMergeIntoOneRecord) {
    // Met at x = -3 and x = -2.5: one contact with both elements, at the nearer point.
    CObstacleSphere first(2.0f);
    CObstacleSphere second(2.0f);
    first.Recalc();
    second.Recalc();
    Sweeper sweep({-20, 0, 0}, {40, 0, 0}, 1.0f);
    ASSERT_TRUE(sweep.Against(second, {0.5f, 0, 0}));
    const float second_hit = sweep.accumulator.hit.x;
    ASSERT_TRUE(sweep.Against(first, {0, 0, 0}));
    EXPECT_EQ(sweep.accumulator.count, 2);
    EXPECT_LT(sweep.accumulator.hit.x, second_hit);
    EXPECT_EQ(sweep.accumulator.fraction, first.info.fraction);
    EXPECT_NEAR(sweep.accumulator.direction.x, -1.0f, 1e-5f);
}

TEST(CollisionInfo, TwoFacesMetTogetherBounceOffTheirMeanPlane) {
    // A particle falls into the crease of two slopes, at 45 degrees each way: the mean plane is flat.
    const KYREL_TRIANGLE slopes[] = {
        {{-10, 10, -10}, {0, 0, -10}, {0, 0, 10}},
        {{0, 0, -10}, {10, 10, -10}, {0, 0, 10}},
    };
    CObstacleTriangle crease(2, slopes);
    crease.Recalc();
    ASSERT_GT(crease.triangles[0].normal.y, 0.0f);
    ASSERT_GT(crease.triangles[1].normal.y, 0.0f);
    Sweeper sweep({0.3f, 10, 0}, {0, -9.5f, 0}, 1.0f);
    ASSERT_TRUE(sweep.Against(crease, {0, 0, 0}));
    ASSERT_EQ(sweep.accumulator.count, 2);
    EXPECT_NEAR(sweep.accumulator.direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sweep.accumulator.direction.y, 1.0f, 1e-5f);
}

TEST(CollisionInfo, AnEmptyRecordTakesTheFirstContactWholeHoweverShortTheMove) {
    COLLISION_INFO accumulator;
    COLLISION_INFO one;
    one.fraction = 0.5f;
    one.hit = {1, 2, 3};
    one.direction = {0, 1, 0};
    one.started_in_contact = true;
    COLLISION_ELEMENT& element = one.AddElement();
    element.type = kHitTriangle;
    element.kind = kContactSideAB;
    element.angle = 120.0f;
    element.direction = {0, 1, 0};
    // A move so short that 32000 times it is within a unit: still nothing to merge with.
    const KYREL_SEGMENT sweep{{0, 0, 0}, {0.00001f, 0, 0}};
    EXPECT_TRUE(accumulator.Combine(&one, &sweep));
    EXPECT_EQ(accumulator.count, 1);
    EXPECT_EQ(accumulator.fraction, 0.5f);
    EXPECT_EQ(accumulator.hit, (CPointVector3{1, 2, 3}));
    EXPECT_TRUE(accumulator.started_in_contact);
    EXPECT_EQ(accumulator.Element(0).kind, kContactSideAB);
}

}  // namespace
}  // namespace Quenvaro
