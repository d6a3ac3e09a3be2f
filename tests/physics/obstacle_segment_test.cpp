/*
 * Exercises shapes made of line segments in the plane, first with contacts worked out by hand and
 * then by comparing the grid shape with the plain list. A test builds a shape from an array, calls
 * Recalc, and then sweeps a moving particle against it through a shared helper. The helper's
 * contact record and visit stamps belong to the test, so they outlive a single sweep. The plain
 * list is the reference for the grid, whose results must match it exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "physics/obstacle_shape.h"

namespace Quenvaro {
namespace {

// Emptying the record first keeps a contact from an earlier sweep from merging with this one. The
// stamps are not cleared, so consecutive sweeps share them.
bool Sweep(CObstacleObject& shape, KYREL_POSITION start, KYREL_POSITION move, float radius, COLLISION_INFO& accumulator,
           ObstacleVisitStamps& visits) {
    accumulator.Reset();
    KYREL_BBOX box;
    // The box covers both ends of the move, widened by the radius: from x = -10 with a move of 20
    // and radius 1 it spans -11 to 11.
    box.minimum = {std::fmin(start.x, start.x + move.x) - radius, std::fmin(start.y, start.y + move.y) - radius,
                   std::fmin(start.z, start.z + move.z) - radius};
    box.maximum = {std::fmax(start.x, start.x + move.x) + radius, std::fmax(start.y, start.y + move.y) + radius,
                   std::fmax(start.z, start.z + move.z) + radius};
    const KYREL_POSITION origin{0, 0, 0};
    return shape.Test(&origin, &start, &move, &box, radius, false, &accumulator, visits);
}

TEST(ObstacleSegment, SegmentsWithoutLengthAreRefused) {
    const KYREL_SEGMENT segments[] = {
        {{0, 0, 0}, {10, 0, 0}},
        {{5, 5, 0}, {5, 5, 3}},  // no length in the plane
        {{0, 10, 0}, {10, 10, 0}},
    };
    CObstacleSegment shape(3, segments);
    shape.Recalc();
    EXPECT_EQ(shape.GetPartCount(), 2);
    EXPECT_FALSE(shape.Is3d());
    EXPECT_EQ(shape.GetType(), kShapeTypeNone);
    KYREL_SEGMENT out{};
    // The refused segment leaves no gap: part 1 is now the third input, at y = 10.
    EXPECT_EQ(shape.GetPart(1, &out), kPartDone);
    EXPECT_EQ(out.start.y, 10.0f);
    EXPECT_EQ(shape.GetPart(2, &out), kPartRefused);
    const KYREL_SEGMENT point{{1, 1, 0}, {1, 1, 0}};
    EXPECT_EQ(shape.SetPart(0, &point), kPartRefused);
    const KYREL_SEGMENT moved{{0, -5, 0}, {10, -5, 0}};
    EXPECT_EQ(shape.SetPart(0, &moved), kPartDone);
    shape.Recalc();
    // The box follows a changed part once Recalc has run again.
    EXPECT_EQ(shape.box_min.y, -5.0f);
}

TEST(ObstacleSegment, CrossingAWallBouncesBackAndRecordsTheFaceTwice) {
    const KYREL_SEGMENT wall{{0, -10, 0}, {0, 10, 0}};
    CObstacleSegment shape(1, &wall);
    shape.Recalc();
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    ASSERT_TRUE(Sweep(shape, {-10, 1, 0}, {20, 0, 0}, 1.0f, accumulator, visits));
    // The centre touches at x = -1, one radius from the wall, and the hit may lie up to 0.3
    // earlier.
    EXPECT_GE(accumulator.hit.x, -1.3f);
    EXPECT_LE(accumulator.hit.x, -1.0f);
    EXPECT_NEAR(accumulator.direction.x, -1.0f, 1e-5f);
    ASSERT_EQ(accumulator.count, 2);
    EXPECT_EQ(accumulator.Element(0).type, kHitSegment);
    EXPECT_FALSE(accumulator.Element(0).duplicate);
    EXPECT_TRUE(accumulator.Element(1).duplicate);
    // Head-on: 90 degrees between the move and the wall.
    EXPECT_NEAR(accumulator.Element(0).angle, 90.0f, 1e-3f);
    // Reaching its end from beyond it: an end contact, at more than 90 degrees, recorded once.
    ASSERT_TRUE(Sweep(shape, {5, 12, 0}, {-4.7f, -1.5f, 0}, 1.0f, accumulator, visits));
    // The move stops at (0.3, 10.5), about 0.58 from the wall's end at (0, 10). It stays above y =
    // 10 throughout, so it is never level with the wall itself.
    ASSERT_EQ(accumulator.count, 1);
    EXPECT_NE(accumulator.Element(0).kind, kContactFace);
    EXPECT_GT(accumulator.Element(0).angle, 90.0f);
    // Passing beyond its end meets nothing.
    EXPECT_FALSE(Sweep(shape, {-10, 13, 0}, {20, 0, 0}, 1.0f, accumulator, visits));
}

TEST(ObstacleSegmentGrid, RandomSegmentsMeetTheSameHitsAsThePlainList) {
    std::mt19937 generator(2026);
    std::uniform_real_distribution<float> space(-50.0f, 50.0f);
    std::uniform_real_distribution<float> piece(-10.0f, 10.0f);
    std::uniform_real_distribution<float> zero_one(0.0f, 1.0f);
    std::vector<KYREL_SEGMENT> segments(300);
    for (KYREL_SEGMENT& s : segments) {
        s.start = {space(generator), space(generator), 0};
        s.end = {s.start.x + piece(generator), s.start.y + piece(generator), 0};
    }
    CObstacleSegment list(static_cast<int>(segments.size()), segments.data());
    list.Recalc();
    CObstacleSegmentCell grid(static_cast<int>(segments.size()), segments.data(), 8);
    grid.Recalc();
    ASSERT_TRUE(grid.HasGrid());
    EXPECT_EQ(grid.columns, static_cast<int>(std::ceil((grid.box_max.x - grid.box_min.x) / 8.0f)));
    COLLISION_INFO from_list;
    COLLISION_INFO from_grid;
    ObstacleVisitStamps visits;
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const KYREL_POSITION start{space(generator), space(generator), 0};
        const KYREL_POSITION move{piece(generator) * 2.0f, piece(generator) * 2.0f, 0};
        const float radius = 0.2f + 2.0f * zero_one(generator);
        const bool a = Sweep(list, start, move, radius, from_list, visits);
        const bool b = Sweep(grid, start, move, radius, from_grid, visits);
        // Both shapes share one set of stamps over all sweeps, so a mark left by one must not make
        // the other skip a segment.
        ASSERT_EQ(a, b) << "sweep " << i;
        ASSERT_EQ(from_list.count, from_grid.count) << "sweep " << i;
        EXPECT_EQ(from_list.fraction, from_grid.fraction) << "sweep " << i;
        EXPECT_EQ(from_list.hit, from_grid.hit) << "sweep " << i;
        hits += a ? 1 : 0;
    }
    // Without a minimum of hits, two shapes that never met anything would also agree.
    EXPECT_GT(hits, 200);
}

}  // namespace
}  // namespace Quenvaro
