#include <gtest/gtest.h>

#include <cmath>

#include "physics/triangle_geometry.h"
#include "physics/visit_stamps.h"

namespace Quenvaro {
namespace {

TRIANGLE_ELEMENT RightTriangle() {
    // Legs 4 along x and 3 along y; (A - B) x (C - B) points down the z axis.
    TRIANGLE_ELEMENT t;
    t.a = {0, 0, 0};
    t.b = {4, 0, 0};
    t.c = {0, 3, 0};
    t.Recalc();
    return t;
}

TEST(TriangleGeometry, ContactNormalsOfEveryKind) {
    const TRIANGLE_ELEMENT t = RightTriangle();
    const float s2 = std::sqrt(0.5f);
    const float b = 1.0f / std::sqrt(10.0f);
    const float c = 1.0f / std::sqrt(5.0f);
    const CPointVector3 expected[kContactKindCount] = {
        {0, 0, -1},       // face
        {0, -1, 0},       // side AB, away from C
        {0.6f, 0.8f, 0},  // side BC, away from A
        {-1, 0, 0},       // side AC, away from B
        {-s2, -s2, 0},    // vertex A, against the sum of its two edges
        {3 * b, -b, 0},   // vertex B: -(-1.8, 0.6) / |.|
        {-c, 2 * c, 0},   // vertex C: -(0.8, -1.6) / |.|
    };
    for (int kind = 0; kind < kContactKindCount; ++kind) {
        CPointVector3 n;
        GetTriangleNormal(&t, &n, kind);
        EXPECT_NEAR(n.x, expected[kind].x, 1e-5f) << "kind " << kind;
        EXPECT_NEAR(n.y, expected[kind].y, 1e-5f) << "kind " << kind;
        EXPECT_NEAR(n.z, expected[kind].z, 1e-5f) << "kind " << kind;
    }
}

TEST(TriangleGeometry, CrossingAndDistance) {
    const TRIANGLE_ELEMENT t = RightTriangle();
    KYREL_POSITION at{};
    const KYREL_SEGMENT through{{1, 1, 2}, {1, 1, -2}};
    ASSERT_TRUE(IntersectTriangleSegment(&t, &through, &at));
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    const KYREL_SEGMENT beside{{3, 3, 2}, {3, 3, -2}};
    EXPECT_FALSE(IntersectTriangleSegment(&t, &beside, &at));
    const KYREL_SEGMENT on_edge{{2, 0, 1}, {2, 0, -1}};
    EXPECT_TRUE(IntersectTriangleSegment(&t, &on_edge, &at));
    // A sweep lying in the plane has no crossing point.
    const KYREL_SEGMENT in_plane{{-1, 1, 0}, {5, 1, 0}};
    EXPECT_FALSE(IntersectTriangleSegment(&t, &in_plane, &at));

    KYREL_POSITION nearest{};
    const KYREL_POSITION above{1, 1, 2};
    EXPECT_FLOAT_EQ(DistanceToTriangleWithoutSquare3D(&above, &t, &nearest, 100.0f), 4.0f);
    EXPECT_FLOAT_EQ(nearest.x, 1.0f);
    // Beyond the hypotenuse: the nearest edge point, (1.44, 1.92) for a point along BC's normal from it.
    const KYREL_POSITION outside{1.44f + 0.6f, 1.92f + 0.8f, 0};
    EXPECT_NEAR(DistanceToTriangleWithoutSquare3D(&outside, &t, &nearest, 100.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(nearest.x, 1.44f, 1e-5f);
    // Too far from the plane for the limit.
    EXPECT_EQ(DistanceToTriangleWithoutSquare3D(&above, &t, &nearest, 3.0f), kFarSquaredDistance);
}

TEST(TriangleGeometry, AngleOfTheMoveToThePlane) {
    const TRIANGLE_ELEMENT t = RightTriangle();
    const KYREL_SEGMENT grazing{{0.5f, 0.5f, 1}, {2.5f, 0.5f, 1}};
    EXPECT_NEAR(GetAngleTriangleSegment(&t, &grazing, kContactFace), 0.0f, 1e-3f);
    const KYREL_SEGMENT slanted{{0.5f, 0.5f, 1}, {1.5f, 0.5f, 0}};
    EXPECT_NEAR(GetAngleTriangleSegment(&t, &slanted, kContactFace), 45.0f, 1e-3f);
    const KYREL_SEGMENT head_on{{1, 1, 1}, {1, 1, -1}};
    EXPECT_EQ(GetAngleTriangleSegment(&t, &head_on, kContactSideAB), 90.0f);
    // Reaching edge AB from outside the triangle measures from beyond the edge.
    const KYREL_SEGMENT from_outside{{2, -3, 1}, {2, -1, 0}};
    EXPECT_GT(GetAngleTriangleSegment(&t, &from_outside, kContactSideAB), 90.0f);
}

TEST(TriangleGeometry, HeadOnMoveOntoATiltedTriangleFarOutIsNinetyDegrees) {
    // Triangles facing every way, set far from the origin, met by a move along their normal: what rounding
    // leaves of the projected move must not pass for a direction of its own.
    for (int i = 0; i < 200; ++i) {
        const float yaw = 0.37f * static_cast<float>(i);
        const float pitch = 0.11f * static_cast<float>(i);
        const CPointVector3 n(std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch));
        const CPointVector3 u =
            Normalized(Cross(n, std::fabs(n.x) < 0.9f ? CPointVector3(1, 0, 0) : CPointVector3(0, 1, 0)));
        const CPointVector3 v = Cross(n, u);
        const CPointVector3 centre(700.0f, -300.0f, 250.0f);
        TRIANGLE_ELEMENT t;
        t.a = centre - u * 50.0f - v * 50.0f;
        t.b = centre + u * 50.0f - v * 50.0f;
        t.c = centre + v * 50.0f;
        t.Recalc();
        const KYREL_SEGMENT head_on{ToPosition(centre + t.normal * 5.0f), ToPosition(centre - t.normal * 5.0f)};
        EXPECT_EQ(GetAngleTriangleSegment(&t, &head_on, kContactFace), 90.0f) << "triangle " << i;
        EXPECT_EQ(GetAngleTriangleSegment(&t, &head_on, kContactSideAB), 90.0f) << "triangle " << i;
    }
}

TEST(ObstacleVisitStamps, CountUpClearOnlyWhenFreshOrWrapped) {
    ObstacleVisitStamps visits;
    EXPECT_EQ(visits.CreateArrayForObstacle(100), 1);
    visits.stamps[40] = 1;
    EXPECT_EQ(visits.CreateArrayForObstacle(50), 2);
    EXPECT_EQ(visits.stamps[40], 1);
    EXPECT_EQ(visits.CreateArrayForObstacle(200), 1);
    EXPECT_EQ(visits.collected.size(), 200u);
    EXPECT_EQ(visits.stamps[40], 0);
    visits.stamp = 2147483647;
    visits.stamps[3] = 1;
    EXPECT_EQ(visits.CreateArrayForObstacle(10), 1);
    EXPECT_EQ(visits.stamps[3], 0);
}

}  // namespace
}  // namespace Quenvaro
