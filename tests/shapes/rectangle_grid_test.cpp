/*
 * Checks the rectangle shape's grid, which places births on evenly spaced cells instead of drawing
 * random positions. The amount passed to CreateParticles counts whole grids per parent, and the
 * sink's angle counter remembers the next cell between calls, so a sink reused across calls
 * continues its grid while a fresh one starts over. The tests cover cell order, layers in 3D,
 * parents, the outline mode and extreme counts from files.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "shapes/circle_shapes.h"
#include "shapes/fake_birth_sink.h"

namespace Quenvaro {
namespace {

using testing::FakeBirthSink;

// Keeps the order of birth, unlike a set or a tally, because the order of the cells is what is
// being tested.
std::vector<std::pair<float, float>> Flat(const FakeBirthSink& set) {
    std::vector<std::pair<float, float>> cells;
    for (const auto& newborn : set.newborns) {
        cells.emplace_back(newborn.record.position.x, newborn.record.position.y);
    }
    return cells;
}

TEST(RectangleGrid, CellsRunDownEachColumnAndContinueFromCallToCall) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.columns = 3;
    FakeBirthSink set;
    set.params.size_a = 10.0f;
    set.params.size_b = 20.0f;
    // Rows 0 take the columns' 3; the limit stops the call inside the grid and the result counts what it made.
    set.params.particle_limit = 4;
    // One grid is 3 * 3 = 9 cells, spaced 2 * 10 / (3 - 1) = 10 across and 2 * 20 / (3 - 1) = 20
    // down. The limit cuts it after four cells, so the next call resumes at index 4, which is
    // column 4 / 3 = 1 and row 4 % 3 = 1, the cell (0, 0).
    EXPECT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 4);
    set.params.particle_limit = 100;
    EXPECT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 9);
    const std::vector<std::pair<float, float>> expected{{-10, -20}, {-10, 0},  {-10, 20}, {0, -20}, {0, 0},
                                                        {0, 20},    {10, -20}, {10, 0},   {10, 20}, {-10, -20},
                                                        {-10, 0},   {-10, 20}, {0, -20}};
    EXPECT_EQ(Flat(set), expected);
    // The counter runs on past the end of the grid, 4 + 9 = 13, and is not reset at 9; the cell
    // comes from its remainder.
    EXPECT_EQ(set.counters.angle, 13u);
    for (const auto& newborn : set.newborns) {
        EXPECT_EQ(newborn.record.elevation, 0.0f);
        EXPECT_TRUE(newborn.listed && newborn.copied);
    }

    // One cell sits at the centre.
    rectangle.columns = 1;
    rectangle.rows = 1;
    FakeBirthSink single;
    EXPECT_EQ(rectangle.CreateParticles(single, 2, 0.0f, 0, 0.0f), 2);
    EXPECT_EQ(Flat(single), (std::vector<std::pair<float, float>>{{0, 0}, {0, 0}}));
}

TEST(RectangleGrid, LayersFillTheDepthIn3D) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.rows = 4;
    rectangle.SetDepth(30.0f);
    FakeBirthSink set;
    set.params.birth_shape_3d = true;
    set.params.size_a = 3.0f;
    set.params.size_b = 6.0f;
    set.params.direction_min = 10.0f;
    set.params.direction_max = 20.0f;
    set.params.elevation_min = 0.5f;
    set.params.elevation_max = 1.0f;
    SetRndIndex(64);
    // Columns and layers take the rows' 4: four layers of sixteen.
    ASSERT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 64);
    std::set<float> xs;
    std::set<float> ys;
    std::set<float> zs;
    // Grid positions take no random numbers, so replaying from the same index needs just two draws
    // per particle.
    SetRndIndex(64);
    for (size_t i = 0; i < set.newborns.size(); ++i) {
        const BIRTH_RECORD& record = set.newborns[i].record;
        xs.insert(record.position.x);
        ys.insert(record.position.y);
        zs.insert(record.position.z);
        // The layer is the height; the rows run along -z.
        const size_t layer = i / 16;
        // Four layers span -30 to 30 in steps of 60 / 3 = 20. Within a layer the row changes
        // fastest, hence i % 4 for z, with steps of 12 / 3 = 4.
        EXPECT_EQ(record.position.y, -30.0f + 20.0f * static_cast<float>(layer));
        EXPECT_EQ(record.position.z, -(-6.0f + 4.0f * static_cast<float>(i % 4)));
        // Per particle the elevation, then the direction.
        const float elevation = GetRndFloat(static_cast<float>(0.5 * 1.5707963267948966), 1.5707964f);
        const float direction = GetRndFloat(10.0f, 20.0f) + 90.0f;
        EXPECT_EQ(record.elevation, elevation);
        EXPECT_EQ(record.direction, static_cast<float>(direction * 3.141592653589793) / 180.0f);
    }
    EXPECT_EQ(xs, (std::set<float>{-3.0f, -1.0f, 1.0f, 3.0f}));
    EXPECT_EQ(ys.size(), 4u);
    EXPECT_EQ(zs.size(), 4u);
}

TEST(RectangleGrid, ParentsAndTheSharedLoop) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.columns = 2;
    rectangle.rows = 2;
    FakeBirthSink set;
    set.SetParents(3);
    set.parents[0].detached = true;
    set.params.parent_direction = true;
    // Two of the three parents are attached and each gets a full grid of 2 * 2 cells, so index 4
    // is the first cell of the second one, at its own x of 2000 less the half width 10.
    EXPECT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 8);
    EXPECT_EQ(set.calls.front(), "direction 101");
    EXPECT_EQ(set.newborns[4].record.parent, 102u);
    EXPECT_EQ(set.newborns[4].record.position.x, 2000.0f - 10.0f);

    // With the perimeter flag the grid gives way to the rectangle's outline.
    rectangle.SetPerimeter(true);
    FakeBirthSink outline;
    SetRndIndex(3);
    // In outline mode the amount counts single particles, not grids.
    EXPECT_EQ(rectangle.CreateParticles(outline, 50, 0.0f, 0, 0.0f), 50);
    for (const auto& newborn : outline.newborns) {
        const KYREL_PARTICLE2& p = newborn.record.position;
        // Dividing by the half sizes 10 and 20 turns the outline into a square on which the larger
        // coordinate is exactly 1; a point inside would give less.
        EXPECT_NEAR(std::max(std::fabs(p.x) / 10.0f, std::fabs(p.y) / 20.0f), 1.0f, 1e-5f);
    }
}

TEST(RectangleGrid, CountsFromTheFileThatOverflowOrMakeNoSense) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.columns = INT_MAX;
    rectangle.rows = INT_MAX;
    rectangle.layers = INT_MAX;
    {
        // Counts past any product fit no type: the limit ends the call and every cell lies inside the shape.
        FakeBirthSink set;
        // The third dimension makes the layer count part of the product too, about 2 to the power
        // 93 cells, more than 64 bits can hold.
        set.params.birth_shape_3d = true;
        set.params.particle_limit = 100;
        EXPECT_EQ(rectangle.CreateParticles(set, INT_MAX, 0.0f, 0, 0.0f), 100);
        EXPECT_EQ(set.emitter_count, 100);
        for (const auto& newborn : set.newborns) {
            EXPECT_TRUE(std::isfinite(newborn.record.position.x) && std::isfinite(newborn.record.position.y) &&
                        std::isfinite(newborn.record.position.z));
        }
    }
    {
        // A negative count is none; a negative column count takes the rows'.
        rectangle.columns = -3;
        rectangle.rows = 2;
        FakeBirthSink set;
        EXPECT_EQ(rectangle.CreateParticles(set, -1, 0.0f, 0, 0.0f), 0);
        // The layer count is still INT_MAX, but this sink is flat, so the grid is just 2 * 2 = 4
        // cells.
        EXPECT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 4);
    }
}

}  // namespace
}  // namespace Quenvaro
