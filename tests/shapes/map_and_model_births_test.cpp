/*
 * Checks where particles are born when a weighted picture map or a triangle mesh is the emitter's
 * shape. Each test hands the shape its source first, sets scale, turn and ranges on a fake sink,
 * calls CreateParticles, and reads the recorded newborns back. The random sequence is shared
 * state: tests that depend on particular draws reset it with SetRndIndex, and one resets it twice
 * to replay the draws the shape made. Positions are mostly chosen to be whole numbers, so that
 * they can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "shapes/fake_birth_sink.h"
#include "shapes/image_shape.h"
#include "shapes/model_shape.h"
#include "shapes/text_shape.h"

namespace Quenvaro {
namespace {

using testing::FakeBirthSink;

/// A map of `width` lines of `height` cells, all without births but the given ones, sorted for drawing.
std::unique_ptr<EmiterImageSupportLib> Map(int width, int height, const std::map<std::pair<int, int>, int>& cells) {
    // The cell values go in before CreateArrays and CreateSort, since the sorted form used for
    // drawing is built from them. The key's first number picks the line and its second the cell
    // within it, so lines run along x: key (1, 0) is X = 1, Y = 0.
    auto map = std::make_unique<EmiterImageSupportLib>();
    map->SetSize(width, height);
    for (const auto& [cell, value] : cells) {
        map->GetLine(cell.first)[cell.second] = static_cast<unsigned char>(value);
    }
    map->CreateArrays();
    map->CreateSort(false);
    return map;
}

// Counts births per exact position. Floats work as keys here because at scale 100 without a turn
// the cells land on whole numbers; with a turn, rounding could split one cell into several
// entries.
std::map<std::pair<float, float>, int> Tally(const FakeBirthSink& set) {
    std::map<std::pair<float, float>, int> tally;
    for (const auto& newborn : set.newborns) {
        ++tally[{newborn.record.position.x, newborn.record.position.y}];
    }
    return tally;
}

TEST(MapBirths, CellsArePickedByWeightAndPlacedOnThePicture) {
    CEmiterTypeImageLib image(nullptr);
    // Cell (1, 0) is densest (weight 255), cell (3, 1) sparsest (weight 1).
    image.SetMap(Map(4, 2, {{{1, 0}, 0}, {{3, 1}, 254}}));
    FakeBirthSink set;
    set.params.size_a = 100.0f;
    set.params.size_b = 0.0f;
    SetRndIndex(12);
    ASSERT_EQ(image.CreateParticles(set, 2560, 0.0f, 0, 0.0f), 2560);
    // At scale 100 and no turn, cell (X, Y) sits at (X - W / 2, Y - H / 2).
    // The search by weight can pass over a cell of weight 1, so the sparse cell gets at most its share.
    auto tally = Tally(set);
    // Indexing inserts a zero entry for a position that was never hit. The size check below
    // therefore holds even if the sparse cell got no births, and fails only when some birth landed
    // at a third position.
    const int dense = tally[std::make_pair(-1.0f, -1.0f)];
    const int sparse = tally[std::make_pair(1.0f, 0.0f)];
    // A stored value v weighs 255 - v, so the weights are 255 and 1 out of 256. Of 2560 births the
    // dense cell expects 2560 * 255 / 256 = 2550 and the sparse one 10.
    EXPECT_NEAR(dense, 2550, 20);
    EXPECT_LE(sparse, 20);
    EXPECT_EQ(tally.size(), 2u);

    struct Case {
        const char* what;
        int picture_width, picture_height, x_offset, y_offset;
        float scale, turn;
        float x, y;
    };
    // Cell (1, 0) only; the picture is centred, the map at its offset within it.
    const Case cases[] = {
        {"offset in a larger picture", 10, 6, 2, 3, 100.0f, 0.0f, 3.0f - 5.0f, 3.0f - 3.0f},
        {"half scale", 10, 6, 2, 3, 50.0f, 0.0f, 1.5f - 2.5f, 1.5f - 1.5f},
        {"turned a quarter", 0, 0, 0, 0, 100.0f, 90.0f, -1.0f, 1.0f},
        {"scale 0", 10, 6, 2, 3, 0.0f, 30.0f, 0.0f, 0.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEmiterTypeImageLib shape(nullptr);
        shape.SetMap(Map(4, 2, {{{1, 0}, 0}}));
        // A picture size of 0 means the map's own size is used for centring. In the quarter turn
        // case the cell starts at (1 - 4 / 2, 0 - 2 / 2) = (-1, -1), and 90 degrees takes (x, y)
        // to (y, -x), which gives (-1, 1).
        shape.picture_width = test.picture_width;
        shape.picture_height = test.picture_height;
        shape.x_offset = test.x_offset;
        shape.y_offset = test.y_offset;
        FakeBirthSink one;
        one.params.size_a = test.scale;
        one.params.size_b = test.turn;
        ASSERT_EQ(shape.CreateParticles(one, 1, 0.0f, 0, 0.0f), 1);
        // The turned case goes through sine and cosine, hence a tolerance instead of equality.
        EXPECT_NEAR(one.newborns[0].record.position.x, test.x, 1e-5f);
        EXPECT_NEAR(one.newborns[0].record.position.y, test.y, 1e-5f);
    }
}

TEST(MapBirths, In3DThePictureLiesInTheGroundPlane) {
    CEmiterTypeImageLib image(nullptr);
    image.SetMap(Map(4, 2, {{{1, 0}, 0}, {{2, 1}, 0}}));
    FakeBirthSink set;
    set.params.birth_shape_3d = true;
    set.params.size_a = 100.0f;
    set.params.size_b = 0.0f;
    set.params.elevation_min = -1.0f;
    set.params.elevation_max = 0.5f;
    set.params.direction_min = 30.0f;
    set.params.direction_max = 60.0f;
    SetRndIndex(40);
    ASSERT_EQ(image.CreateParticles(set, 5, 0.0f, 0, 0.0f), 5);
    // Going back to the same index makes the loop see the numbers the shape drew. The draws must
    // be repeated in the shape's own order, including the first one whose result is dropped: both
    // cells hold the same value, so it decides nothing, but skipping it would shift all later
    // draws.
    SetRndIndex(40);
    for (const auto& newborn : set.newborns) {
        // Per particle: the cell's value and its place among that value's cells, the elevation, the direction.
        GetRndDword(0, 2 * 255 - 1);
        const unsigned int which = GetRndDword(0, 1);
        const float elevation =
            GetRndFloat(static_cast<float>(-1.5707963267948966), static_cast<float>(0.5 * 1.5707963267948966));
        const float direction = GetRndFloat(30.0f, 60.0f) + 90.0f;
        const KYREL_PARTICLE2& p = newborn.record.position;
        // Cell (1, 0) lies at (-1, -1) in the picture and cell (2, 1) at (0, 0). In the ground
        // plane the picture's y becomes -z, so they end at z = 1 and z = -0, while the height
        // stays 0.
        EXPECT_EQ(p.x, which == 0 ? -1.0f : 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, which == 0 ? 1.0f : -0.0f);
        EXPECT_EQ(newborn.record.elevation, elevation);
        EXPECT_EQ(newborn.record.direction, static_cast<float>(direction * 3.141592653589793) / 180.0f);
    }
}

TEST(MapBirths, CellColoursTintTheirParticlesRedAsRed) {
    CEmiterTypeImageLib image(nullptr);
    image.SetMap(Map(2, 1, {{{0, 0}, 0}, {{1, 0}, 0}}));
    // Cell (0, 0) pure red, cell (1, 0) pure blue; red is bits 0-7.
    image.SetColours(1, {0x0000FFu, 0xFF0000u});
    for (const bool use_colours : {true, false}) {
        SCOPED_TRACE(use_colours);
        image.use_colours = use_colours;
        FakeBirthSink set;
        set.params.size_a = 100.0f;
        set.params.size_b = 0.0f;
        ASSERT_EQ(image.CreateParticles(set, 40, 0.0f, 0, 0.0f), 40);
        for (const auto& newborn : set.newborns) {
            EXPECT_EQ(newborn.record.use_tint_colour, use_colours);
            // The tint is compared only when colours are in use. The map is two cells wide, so the
            // red cell sits at x = 0 - 1 = -1 and the blue one at x = 0, which is why the sign of
            // x tells them apart.
            if (use_colours) {
                // The tint's third byte takes the red, its first the blue.
                const bool red_cell = newborn.record.position.x < 0.0f;
                EXPECT_EQ(newborn.record.tint_colour, red_cell ? 0xFF0000u : 0x0000FFu);
            }
        }
    }
}

TEST(MapBirths, NothingToDrawFrom) {
    FakeBirthSink set;
    CEmiterTypeImageLib without_map(nullptr);
    without_map.SetMap(nullptr);
    EXPECT_EQ(without_map.CreateParticles(set, 5, 0.0f, 0, 0.0f), 0);
    CEmiterTypeFontLib text(nullptr);
    EXPECT_EQ(text.CreateParticles(set, 5, 0.0f, 0, 0.0f), 0);
    CEmiterTypeImageLib all_empty(nullptr);
    all_empty.SetMap(Map(3, 3, {}));
    EXPECT_EQ(all_empty.CreateParticles(set, 5, 0.0f, 0, 0.0f), 0);
    // One sink served all three shapes, so an empty call list shows that none of them got as far
    // as asking it for anything.
    EXPECT_TRUE(set.calls.empty());

    // A full emitter makes nothing; detached parents are passed over.
    CEmiterTypeImageLib image(nullptr);
    image.SetMap(Map(1, 1, {{{0, 0}, 0}}));
    FakeBirthSink full;
    full.params.particle_limit = 3;
    full.SetParents(4);
    full.parents[0].detached = true;
    // Two births are asked for per parent. Parent 0 is detached, parent 101 gets two, and parent
    // 102 gets one before the limit of 3 ends the call, so the return value is the number made and
    // not the number asked for.
    EXPECT_EQ(image.CreateParticles(full, 2, 0.0f, 0, 0.0f), 3);
    EXPECT_EQ(full.newborns[0].record.parent, 101u);
    EXPECT_EQ(full.newborns[2].record.parent, 102u);
}

MTriangle Triangle(CPointVector3 a, CPointVector3 b, CPointVector3 c) {
    MTriangle triangle;
    triangle.corners = {a, b, c};
    return triangle;
}

TEST(ModelBirths, BirthsLieOnTheTrianglesByArea) {
    CEmiterTypeModelLib model(nullptr);
    // One triangle in the plane z = 0, one of three times its area in the plane x = 5.
    model.ChangeModel(
        std::vector<MTriangle>{Triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), Triangle({5, 0, 0}, {5, 6, 0}, {5, 0, 2})});
    FakeBirthSink set;
    set.params.size_a = 100.0f;
    set.params.size_b = 0.0f;
    set.params.elevation_min = 0.0f;
    set.params.elevation_max = 1.0f;
    SetRndIndex(5);
    ASSERT_EQ(model.CreateParticles(set, 4000, 0.0f, 0, 0.0f), 4000);
    int on_large = 0;
    for (const auto& newborn : set.newborns) {
        // The model's y is turned over.
        const KYREL_PARTICLE2& p = newborn.record.position;
        // The small triangle reaches only to x = 2, so x near 5 identifies the large one without
        // asking the sampler.
        const bool large = std::fabs(p.x - 5.0f) < 1e-3f;
        on_large += large ? 1 : 0;
        if (large) {
            ASSERT_GE(-p.y, -0.01f);
            ASSERT_GE(p.z, -0.01f);
            // The slanted edge runs from y = 6, z = 0 to y = 0, z = 2, so points inside satisfy y
            // / 6 + z / 2 <= 1. The sign of y is reversed because births have it negated; the
            // small triangle's x + y <= 2 becomes x - y for the same reason.
            ASSERT_LE(-p.y / 6.0f + p.z / 2.0f, 1.01f);
        } else {
            ASSERT_NEAR(p.z, 0.0f, 1e-5f);
            ASSERT_GE(p.x, -0.01f);
            ASSERT_GE(-p.y, -0.01f);
            ASSERT_LE(p.x - p.y, 2.02f);
        }
        ASSERT_GE(newborn.record.elevation, 0.0f);
        ASSERT_LE(newborn.record.elevation, 1.5707964f);
        ASSERT_FALSE(newborn.record.note_parent);
    }
    // The areas are 2 * 2 / 2 = 2 and 6 * 2 / 2 = 6, so the large triangle should get 4000 * 6 / 8
    // = 3000 births.
    EXPECT_NEAR(on_large, 3000, 120);
}

TEST(ModelBirths, ScaleAndTurnAboutTheVertical) {
    CEmiterTypeModelLib model(nullptr);
    // A speck at (1, 2, 3).
    model.ChangeModel(std::vector<MTriangle>{Triangle({1, 2, 3}, {1.01f, 2, 3}, {1, 2.01f, 3})});
    struct Case {
        float scale, turn;
        CPointVector3 expected;
    };
    // With y negated the speck is at (1, -2, 3). A turn of 90 takes (x, z) to (z, -x), giving (3,
    // -2, -1); y is untouched because the turn is about the vertical. Scale 0 collapses everything
    // to the centre whatever the turn.
    const Case cases[] = {{100.0f, 90.0f, {3, -2, -1}}, {50.0f, 0.0f, {0.5f, -1, 1.5f}}, {0.0f, 45.0f, {0, 0, 0}}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.turn);
        FakeBirthSink set;
        set.params.size_a = test.scale;
        set.params.size_b = test.turn;
        ASSERT_EQ(model.CreateParticles(set, 3, 0.0f, 0, 0.0f), 3);
        for (const auto& newborn : set.newborns) {
            // The tolerance has to cover the speck's own extent of 0.01 as well as rounding in the
            // turn.
            EXPECT_NEAR(newborn.record.position.x, test.expected.x, 0.015f);
            EXPECT_NEAR(newborn.record.position.y, test.expected.y, 0.015f);
            EXPECT_NEAR(newborn.record.position.z, test.expected.z, 0.015f);
        }
    }

    // Without a tree nothing is born; an empty tree gives births at the centre.
    CEmiterTypeModelLib without_tree(nullptr);
    FakeBirthSink set;
    EXPECT_EQ(without_tree.CreateParticles(set, 3, 0.0f, 0, 0.0f), 0);
    without_tree.ChangeModel({});
    EXPECT_EQ(without_tree.CreateParticles(set, 3, 0.0f, 0, 0.0f), 3);
    for (const auto& newborn : set.newborns) {
        EXPECT_EQ(newborn.record.position.x, 0.0f);
        EXPECT_EQ(newborn.record.position.z, 0.0f);
    }
}

}  // namespace
}  // namespace Quenvaro
