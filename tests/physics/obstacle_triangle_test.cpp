/*
 * Exercises triangle shapes: contacts with faces, edges and corners, degenerate and huge input,
 * access to parts, and the grid that speeds up the search. A test builds a shape from an array and
 * calls Recalc, which prepares the normals, the box and the grid cells that sweeps and checks then
 * read. Sweeps go through one helper that empties the contact record but keeps the caller's visit
 * stamps. Expected hits are worked out from the geometry with 0.3 of slack, since a hit is
 * reported slightly before the true touching point. The grid tests end by requiring exactly the
 * plain list's results on random triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/random.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {
namespace {

// Bounds the whole path of the particle, radius included. Falling from y = 10 by 20 with radius 1
// gives y from -11 to 11. The minimum and maximum are taken per axis because a move may run in
// either direction.
KYREL_BBOX SweptBox(KYREL_POSITION start, KYREL_POSITION move, float radius) {
    KYREL_BBOX box;
    box.minimum = {std::fmin(start.x, start.x + move.x) - radius, std::fmin(start.y, start.y + move.y) - radius,
                   std::fmin(start.z, start.z + move.z) - radius};
    box.maximum = {std::fmax(start.x, start.x + move.x) + radius, std::fmax(start.y, start.y + move.y) + radius,
                   std::fmax(start.z, start.z + move.z) + radius};
    return box;
}

// Runs one sweep into an emptied record, so that what the caller reads comes from this sweep
// alone. The stamps carry over from sweep to sweep.
bool Sweep(CObstacleObject& shape, KYREL_POSITION position, KYREL_POSITION start, KYREL_POSITION move, float radius,
           bool report_leaving, COLLISION_INFO& accumulator, ObstacleVisitStamps& visits) {
    accumulator.Reset();
    const KYREL_BBOX box = SweptBox(start, move, radius);
    return shape.Test(&position, &start, &move, &box, radius, report_leaving, &accumulator, visits);
}

// A large horizontal triangle in the plane y = 0, winding so that its normal points up.
const KYREL_TRIANGLE kFloor{{-100, 0, -100}, {100, 0, -100}, {0, 0, 100}};

TEST(ObstacleTriangle, FallingOntoAFaceBouncesStraightUp) {
    CObstacleTriangle floor(1, &kFloor);
    floor.Recalc();
    // The normal points along (c - a) x (b - a): here (100, 0, 200) x (200, 0, 0) = (0, 40000, 0),
    // which is up.
    EXPECT_NEAR(floor.triangles[0].normal.y, 1.0f, 1e-6f);
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    ASSERT_TRUE(Sweep(floor, {0, 0, 0}, {0, 10, 0}, {0, -20, 0}, 1.0f, false, accumulator, visits));
    EXPECT_GE(accumulator.hit.y, 1.0f);
    EXPECT_LE(accumulator.hit.y, 1.3f);
    EXPECT_NEAR(accumulator.direction.y, 1.0f, 1e-6f);
    ASSERT_EQ(accumulator.count, 1);
    const COLLISION_ELEMENT& e = accumulator.Element(0);
    EXPECT_EQ(e.type, kHitTriangle);
    EXPECT_EQ(e.kind, kContactFace);
    // Head-on: the move has no projection on the plane, which measures as 90 degrees, not as not-a-number.
    EXPECT_EQ(e.angle, 90.0f);
    // The record carries the corners of the triangle that was hit; index 2 is corner c, whose z is
    // 100.
    EXPECT_EQ(e.points[2].z, 100.0f);

    // The obstacle's position moves the shape.
    ASSERT_TRUE(Sweep(floor, {0, -5, 0}, {0, 10, 0}, {0, -20, 0}, 1.0f, false, accumulator, visits));
    // The plane now lies at y = -5, so the centre touches at -4 and the hit falls between -4 and
    // about -3.7.
    EXPECT_NEAR(accumulator.hit.y, -3.85f, 0.16f);
}

TEST(ObstacleTriangle, SweepPastAnEdgeWithinTheRadiusTouchesIt) {
    // Straight down, half a unit beyond the edge AB (z = -100), both ends far from the plane: the sphere of
    // radius 1 first touches the edge where its centre is 1 from it, at y = sqrt(1 - 0.25).
    CObstacleTriangle floor(1, &kFloor);
    floor.Recalc();
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    ASSERT_TRUE(Sweep(floor, {0, 0, 0}, {0, 30, -100.5f}, {0, -60, 0}, 1.0f, false, accumulator, visits));
    // That is a height of about 0.866. A face contact would have stopped the centre at y = 1 or
    // above, but the range here runs from 0.866 to 1.166, so the kind is checked separately below.
    EXPECT_GT(accumulator.hit.y, std::sqrt(0.75f));
    EXPECT_LE(accumulator.hit.y, std::sqrt(0.75f) + 0.3f);
    ASSERT_EQ(accumulator.count, 1);
    EXPECT_EQ(accumulator.Element(0).kind, kContactSideAB);
    // A little farther out than the radius, nothing.
    EXPECT_FALSE(Sweep(floor, {0, 0, 0}, {0, 30, -101.1f}, {0, -60, 0}, 1.0f, false, accumulator, visits));
}

TEST(ObstacleTriangle, SweepThroughTheEdgeTwoTrianglesShareIsStopped) {
    // Flat quadrilaterals cut along a diagonal, met near the cut from far above: rounding may put the crossing
    // point outside both halves, and the particle must not pass through the surface there.
    std::mt19937 generator(7127);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::uniform_real_distribution<float> along(0.01f, 0.99f);
    std::uniform_real_distribution<float> tilt(-0.002f, 0.002f);
    for (int i = 0; i < 2000; ++i) {
        const KYREL_POSITION a{coordinate(generator), coordinate(generator), 0.2f * coordinate(generator)};
        const KYREL_POSITION b{coordinate(generator), coordinate(generator), 0.2f * coordinate(generator)};
        const KYREL_POSITION c{coordinate(generator), coordinate(generator), 0.2f * coordinate(generator)};
        // Taking d as a + b - c makes a parallelogram, so both halves lie in one plane and share
        // the edge from a to b.
        const KYREL_POSITION d{a.x + b.x - c.x, a.y + b.y - c.y, a.z + b.z - c.z};
        // Listing b before a in the second half gives it the same normal direction as the first.
        const KYREL_TRIANGLE halves[2] = {{a, b, c}, {b, a, d}};
        CObstacleTriangle surface(2, halves);
        surface.Recalc();
        const CPointVector3 n = surface.triangles[0].normal;
        // Corners that happen to fall on one line give a zero normal, and then there is no surface
        // to cross.
        if (n == CPointVector3{}) {
            continue;
        }
        const float t = along(generator);
        const CPointVector3 on_cut = ToVector(a) + (ToVector(b) - ToVector(a)) * t;
        // The path leans off the normal by at most 0.002 per axis before normalising, so over 30
        // units it drifts by no more than about 0.06 per axis.
        const CPointVector3 way = Normalized(n + CPointVector3(tilt(generator), tilt(generator), tilt(generator)));
        const float radius = i % 2 == 0 ? 0.05f : 1.0f;
        COLLISION_INFO accumulator;
        ObstacleVisitStamps visits;
        // The start is 30 units out and the move is 60 long, so the centre's path crosses the
        // surface halfway, right on the cut.
        ASSERT_TRUE(Sweep(surface, {0, 0, 0}, ToPosition(on_cut + way * 30.0f), ToPosition(way * -60.0f), radius, false,
                          accumulator, visits))
            << "sweep " << i;
        // Height is measured along the normal from the cut. It must be about one radius, with 1
        // percent allowed below for rounding and the 0.3 of slack above.
        const float height = Dot(accumulator.hit - on_cut, n);
        EXPECT_GE(height, radius * 0.99f) << "sweep " << i;
        EXPECT_LE(height, radius + 0.31f) << "sweep " << i;
    }
}

TEST(ObstacleTriangle, LeavingAFaceIsAContactOnlyWhenAskedFor) {
    CObstacleTriangle floor(1, &kFloor);
    floor.Recalc();
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    // With radius 1, a centre at y = 1 already touches the floor, and the move climbs away from
    // it. The two sweeps below differ in the leaving flag alone.
    const KYREL_POSITION resting{0, 1, 0};
    const KYREL_POSITION away{3, 4, 0};
    EXPECT_FALSE(Sweep(floor, {0, 0, 0}, resting, away, 1.0f, false, accumulator, visits));
    ASSERT_TRUE(Sweep(floor, {0, 0, 0}, resting, away, 1.0f, true, accumulator, visits));
    EXPECT_TRUE(accumulator.started_in_contact);
    // The contact is at the very start of the move, so none of it has been used up.
    EXPECT_EQ(accumulator.fraction, 0.0f);
    // The move nudged off the face by a fifth of its normal: normalise((0.6, 0.8, 0) + (0, 0.2, 0)).
    const float length = std::sqrt(0.6f * 0.6f + 1.0f);
    EXPECT_NEAR(accumulator.direction.x, 0.6f / length, 1e-5f);
    EXPECT_NEAR(accumulator.direction.y, 1.0f / length, 1e-5f);
}

TEST(ObstacleTriangle, ContactKindsByTheThreshold) {
    // With a squared radius of 1 a point counts as at an edge or vertex within a squared distance of 4.03.
    KYREL_TRIANGLE t{{0, 0, 0}, {20, 0, 0}, {0, 20, 0}};
    CObstacleTriangle shape(1, &t);
    shape.Recalc();
    struct Case {
        KYREL_POSITION point;
        int kind;
    };
    // The points sit close to the threshold or where several kinds compete. (10, -2.01, 0) is
    // 4.0401 from AB squared, just over 4.03. (-1, -1, 0) is also within reach of sides AB and AC,
    // yet the corner takes precedence over them.
    const Case cases[] = {
        {{10, -2, 0}, kContactSideAB},    // 4.0 from AB, far from A and B
        {{10, -2.01f, 0}, kContactFace},  // just beyond it
        {{-1, -1, 0}, kContactVertexA},      {{21, 0, 1}, kContactVertexB},    {{0, 21.5f, 0}, kContactVertexC},
        {{10.5f, 10.5f, 0}, kContactSideBC}, {{-1.5f, 10, 0}, kContactSideAC}, {{5, 5, 1}, kContactFace},
    };
    for (const Case& c : cases) {
        // The last argument is the squared radius, not the radius; the two coincide here because
        // it is 1.
        EXPECT_EQ(shape.IsEdge(&shape.triangles[0], &c.point, 1.0f), c.kind)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST(ObstacleTriangle, TriangleWithoutAreaIsNeverHit) {
    const KYREL_TRIANGLE flat{{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}};
    // The state of the shared random generator is read before Recalc, so that a draw made for a
    // missing normal would show up as a change.
    const unsigned state = GetRndIndex();
    CObstacleTriangle line(1, &flat);
    line.Recalc();
    // No plane, so no normal, and no draw spent on one.
    EXPECT_EQ(GetRndIndex(), state);
    EXPECT_FALSE(line.triangles[0].HasArea());
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    // The path goes straight through the middle of the line, and leaving contacts are asked for
    // too, so nothing but the missing area keeps it from being hit.
    EXPECT_FALSE(Sweep(line, {0, 0, 0}, {0, 5, 0}, {0, -10, 0}, 1.0f, true, accumulator, visits));
    CObstacleTriangleCell grid(1, &flat, 8);
    grid.Recalc();
    EXPECT_FALSE(Sweep(grid, {0, 0, 0}, {0, 5, 0}, {0, -10, 0}, 1.0f, true, accumulator, visits));
}

TEST(ObstacleTriangle, HugeCoordinatesGiveNoContactInsteadOfAnEndlessSearch) {
    const KYREL_TRIANGLE huge{{-1e18f, 0, -1e18f}, {1e18f, 0, -1e18f}, {0, 0, 1e18f}};
    CObstacleTriangle shape(1, &huge);
    shape.Recalc();
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    // The coordinates still fit in a float, but their squares overflow to infinity. Returning at
    // all is part of what is checked here, as a search that cannot converge would hang the test.
    EXPECT_FALSE(Sweep(shape, {0, 0, 0}, {0, 1.5e38f, 0}, {0, -3e38f, 0}, 1.0f, false, accumulator, visits));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Sweep(shape, {0, 0, 0}, {0, nan, 0}, {0, -10, 0}, 1.0f, false, accumulator, visits));
}

TEST(ObstacleTriangle, PartsAreCopiedInAndOut) {
    CObstacleTriangle shape(1, &kFloor);
    shape.Recalc();
    EXPECT_EQ(shape.GetPartCount(), 1);
    EXPECT_EQ(shape.GetType(), kShapeTypeTriangles);
    KYREL_TRIANGLE out{};
    EXPECT_EQ(shape.GetPart(0, &out), kPartDone);
    EXPECT_EQ(out.c.z, 100.0f);
    EXPECT_EQ(shape.GetPart(1, &out), kPartRefused);
    EXPECT_EQ(shape.GetPart(-1, &out), kPartRefused);
    const KYREL_TRIANGLE raised{{-100, 5, -100}, {100, 5, -100}, {0, 5, 100}};
    // Valid indices run from 0 to the part count less one, for writing as for reading.
    EXPECT_EQ(shape.SetPart(1, &raised), kPartRefused);
    EXPECT_EQ(shape.SetPart(0, &raised), kPartDone);
    shape.Recalc();
    // Replacing a part takes effect on the box after another Recalc, which moves its lower bound
    // from 0 to 5.
    EXPECT_EQ(shape.box_min.y, 5.0f);

    // No parts and a null array make a valid shape: Recalc leaves its box at zero and sweeps meet
    // nothing.
    CObstacleTriangle empty(0, nullptr);
    empty.Recalc();
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    EXPECT_FALSE(Sweep(empty, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, true, accumulator, visits));
    EXPECT_EQ(empty.box_max, CPointVector3{});
}

// ---- the grid ----

TEST(ObstacleTriangleGrid, CellsAlongAnAxis) {
    constexpr int64_t kLimit = CObstacleTriangleCell::kMaximalCellCount;
    struct Case {
        float extent;
        int cell;
        int64_t cells;
    };
    // The count is the extent over the cell size, rounded up and at least 1: 20 / 8 = 2.5 gives 3,
    // 16 / 8 gives exactly 2, and a flat extent of 0 gives 1. A result of -1 stands for an extent
    // that is not finite, a count beyond the limit or a cell size of 0.
    const Case cases[] = {
        {20.0f, 8, 3},
        {16.0f, 8, 2},
        {16.5f, 8, 3},
        {0.0f, 8, 1},
        {3.0f, 8, 1},
        {std::numeric_limits<float>::infinity(), 8, -1},
        {std::numeric_limits<float>::quiet_NaN(), 8, -1},
        {1e30f, 8, -1},
        {20.0f, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridCellsAlong(c.extent, c.cell, kLimit), c.cells) << c.extent << " / " << c.cell;
    }
    const KYREL_TRIANGLE t{{0, 0, 0}, {20, 0, 0}, {0, 16, 0}};
    CObstacleTriangleCell grid(1, &t, 8);
    grid.Recalc();
    EXPECT_EQ(grid.cells_x, 3);
    EXPECT_EQ(grid.cells_y, 2);
    // The triangle is flat in z, and an axis without extent still needs one layer of cells to hold
    // it.
    EXPECT_EQ(grid.cells_z, 1);
}

TEST(ObstacleTriangleGrid, TriangleIsListedInEveryCellItCrosses) {
    // A second triangle stretches the grid to x 0..24, three cells of 8. The first has its point A 0.2 left
    // of the middle cell, crosses that cell and ends in the right one; its A lies inside the left cell.
    const KYREL_TRIANGLE triangles[] = {
        {{7.8f, 1, 1}, {20, 2, 1}, {20, 1, 6}},
        {{0, 0, 0}, {24, 0, 0}, {0, 7, 0}},
    };
    CObstacleTriangleCell grid(2, triangles, 8);
    grid.Recalc();
    ASSERT_EQ(grid.cells_x, 3);
    for (int x = 0; x < 3; ++x) {
        const std::vector<int>& listed = grid.Cell(x, 0, 0).indices;
        // The lists hold indices into the triangle array, so 0 is the first triangle. Listing it
        // just in the cells of its corners would miss the middle one.
        EXPECT_NE(std::find(listed.begin(), listed.end(), 0), listed.end()) << "cell " << x;
    }
    // And a particle passing through the middle cell meets it there.
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    // The swept box spans x from 11.5 to 12.5, well inside the middle cell's 8 to 16, so the
    // contact depends on the triangle being listed there. The centre stops at z = 2, too far from
    // the second triangle at z = 0 to touch it.
    ASSERT_TRUE(Sweep(grid, {0, 0, 0}, {12, 1.15f, 10}, {0, 0, -8}, 0.5f, false, accumulator, visits));
    EXPECT_EQ(accumulator.count, 1);
    // Corner a at x = 7.8 identifies the first triangle.
    EXPECT_EQ(accumulator.Element(0).points[0].x, 7.8f);
}

TEST(ObstacleTriangleGrid, GridTooLargeToHoldTestsAsAPlainList) {
    const KYREL_TRIANGLE spread[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}},
        {{1e20f, 1e20f, 1e20f}, {1e20f + 1e14f, 1e20f, 1e20f}, {1e20f, 1e20f, 1e20f + 1e14f}},
    };
    CObstacleTriangleCell grid(2, spread, 8);
    grid.Recalc();
    // An extent of about 1e20 with cells of 8 would need far too many cells, so Recalc builds no
    // grid. The sweep below must still find the small triangle near the origin.
    EXPECT_FALSE(grid.HasGrid());
    COLLISION_INFO accumulator;
    ObstacleVisitStamps visits;
    EXPECT_TRUE(Sweep(grid, {0, 0, 0}, {2, 5, 2}, {0, -10, 0}, 1.0f, false, accumulator, visits));
}

// Compares floats exactly, since both shapes should run the same arithmetic on the same triangles.
// A failed ASSERT here leaves this helper but not the calling test, so later sweeps are still
// compared.
void ExpectSameRecord(const COLLISION_INFO& a, const COLLISION_INFO& b, int sweep) {
    ASSERT_EQ(a.count, b.count) << "sweep " << sweep;
    EXPECT_EQ(a.fraction, b.fraction) << "sweep " << sweep;
    // Without a contact the remaining fields are not compared.
    if (a.count == 0) {
        return;
    }
    EXPECT_EQ(a.hit, b.hit) << "sweep " << sweep;
    EXPECT_EQ(a.direction, b.direction) << "sweep " << sweep;
    EXPECT_EQ(a.started_in_contact, b.started_in_contact) << "sweep " << sweep;
    // The elements must also come in the same order, so a grid that visits triangles in another
    // order than the list could fail here.
    for (int i = 0; i < a.count; ++i) {
        EXPECT_EQ(a.Element(i).points[0], b.Element(i).points[0]) << "sweep " << sweep << " element " << i;
        EXPECT_EQ(a.Element(i).kind, b.Element(i).kind) << "sweep " << sweep << " element " << i;
        EXPECT_EQ(a.Element(i).angle, b.Element(i).angle) << "sweep " << sweep << " element " << i;
        EXPECT_EQ(a.Element(i).direction, b.Element(i).direction) << "sweep " << sweep << " element " << i;
    }
}

TEST(ObstacleTriangleGrid, RandomSoupsMeetTheSameHitsAsThePlainList) {
    std::mt19937 generator(8126);
    std::uniform_real_distribution<float> space(-60.0f, 60.0f);
    std::uniform_real_distribution<float> corner(-12.0f, 12.0f);
    std::uniform_real_distribution<float> zero_one(0.0f, 1.0f);
    int hits = 0;
    int sweeps = 0;
    for (const int cell : {8, 13, 40}) {
        std::vector<KYREL_TRIANGLE> soup(400);
        for (KYREL_TRIANGLE& t : soup) {
            const KYREL_POSITION centre{space(generator), space(generator), space(generator)};
            t.a = {centre.x + corner(generator), centre.y + corner(generator), centre.z + corner(generator)};
            t.b = {centre.x + corner(generator), centre.y + corner(generator), centre.z + corner(generator)};
            t.c = {centre.x + corner(generator), centre.y + corner(generator), centre.z + corner(generator)};
        }
        // A few without area, which neither may hit.
        soup[7].c = soup[7].a;
        soup[8].b = soup[8].a;
        CObstacleTriangle list(static_cast<int>(soup.size()), soup.data());
        list.Recalc();
        CObstacleTriangleCell grid(static_cast<int>(soup.size()), soup.data(), cell);
        grid.Recalc();
        ASSERT_TRUE(grid.HasGrid());
        // An obstacle away from the origin makes both shapes account for its position, which a
        // grid lookup could otherwise get wrong unnoticed.
        const KYREL_POSITION position{3.5f, -2.0f, 1.25f};
        COLLISION_INFO from_list;
        COLLISION_INFO from_grid;
        ObstacleVisitStamps visits;
        for (int i = 0; i < 1500; ++i) {
            const KYREL_POSITION start{space(generator), space(generator), space(generator)};
            const float length = 25.0f * zero_one(generator) + 0.1f;
            const CPointVector3 way = Normalized({corner(generator), corner(generator), corner(generator)});
            const KYREL_POSITION move{way.x * length, way.y * length, way.z * length};
            const float radius = 0.2f + 2.5f * zero_one(generator);
            // Every third sweep also asks for leaving contacts, so both modes are compared.
            const bool leaving = i % 3 == 0;
            const bool a = Sweep(list, position, start, move, radius, leaving, from_list, visits);
            const bool b = Sweep(grid, position, start, move, radius, leaving, from_grid, visits);
            ASSERT_EQ(a, b) << "sweep " << i << " cell " << cell;
            ExpectSameRecord(from_list, from_grid, i);
            hits += a ? 1 : 0;
            ++sweeps;
        }
    }
    // The soups are dense enough that a good share of the sweeps meet something.
    EXPECT_GT(hits, sweeps / 10);
    // Some sweeps must miss as well, or agreement on misses would go untested.
    EXPECT_LT(hits, sweeps);
}

}  // namespace
}  // namespace Quenvaro
