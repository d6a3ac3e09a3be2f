// The mesh and item sample effects play and draw as their manifest describes them: tumbling cubes of 12
// triangles about 40 on a side, pyramids that grow taller in three steps with a base of its own texture, and
// the file's items: a picture, a pulsing ring, two texts and a turning cube.
//
// Checks of drawings that are not finished are marked as waiting and skipped; they stand ready for the day the
// drawing is.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "drawn_samples.h"

namespace {

using namespace Quenvaro::testing;

constexpr float kPi = 3.14159265f;

/// The distinct places among a piece's vertices.
std::vector<Point> Places(const Drawing& drawing, const std::vector<uint32_t>& piece) {
    std::vector<Point> places;
    for (const uint32_t i : piece) {
        const Point& p = drawing.vertices[i].at;
        if (std::none_of(places.begin(), places.end(), [&](const Point& q) { return Distance(p, q) < 0.01f; })) {
            places.push_back(p);
        }
    }
    return places;
}

/// The shortest distance between two of the places.
float Closest(const std::vector<Point>& places) {
    float closest = 1e30f;
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j) {
            closest = std::min(closest, Distance(places[i], places[j]));
        }
    }
    return closest;
}

class MeshSamples : public DrawnSamples {
protected:
    void SetUp() override { OpenSample("meshes.kyr"); }
};

class ItemSamples : public DrawnSamples {
protected:
    void SetUp() override { OpenSample("items.kyr"); }
};

TEST_F(MeshSamples, CubesComeThreeASecondAndFlyUpAndOut) {
    const int emitter = Load("//cubes");
    ASSERT_TRUE(Kyrel_Is3d(emitter));
    Play(emitter, 1000.0);
    const std::vector<KYREL_PARTICLE> early = Particles(emitter);
    Play(emitter, 1000.0);
    const std::vector<KYREL_PARTICLE> later = Particles(emitter);
    EXPECT_NEAR(static_cast<double>(later.size()), static_cast<double>(early.size()) + 3.0, 1.5);
    ASSERT_FALSE(later.empty());
    // Born at the origin, they rise and leave the axis.
    float highest = 0.0f;
    float widest = 0.0f;
    for (const KYREL_PARTICLE& cube : later) {
        highest = std::max(highest, cube.y);
        widest = std::max(widest, std::hypot(cube.x, cube.z));
    }
    EXPECT_GT(highest, 50.0f);
    EXPECT_GT(widest, 30.0f);
    const std::vector<Point> path = Follow(emitter, 50, 10.0f);
    ASSERT_GT(path.size(), 10u);
    EXPECT_GT(path.back().y, path.front().y) << "upward";
    EXPECT_GE(std::hypot(path.back().x, path.back().z), std::hypot(path.front().x, path.front().z)) << "outward";
}

TEST_F(MeshSamples, CubesAreTwelveTrianglesFortyOnASide) {
    const int emitter = Load("//cubes");
    Play(emitter, 2000.0);
    const size_t alive = Particles(emitter).size();
    const Drawing drawing = Draw(emitter);
    ASSERT_GT(alive, 0u);
    EXPECT_EQ(drawing.particles, static_cast<int>(alive));
    EXPECT_EQ(drawing.triangles.size(), 12 * alive);
    // Each cube's own vertices: eight corners, 40 apart along an edge and 40 root 3 across, however it turns.
    const std::vector<std::vector<uint32_t>> cubes = drawing.Pieces(true);
    ASSERT_EQ(cubes.size(), alive);
    for (const std::vector<uint32_t>& cube : cubes) {
        const std::vector<Point> corners = Places(drawing, cube);
        EXPECT_EQ(corners.size(), 8u);
        EXPECT_NEAR(Closest(corners), 40.0f, 4.0f);
        EXPECT_NEAR(Span(drawing, cube), 40.0f * std::sqrt(3.0f), 7.0f);
    }
    // Chequered: the texture spans its picture on every face, so coordinates take more than one value.
    std::set<float> us;
    for (const uint32_t i : drawing.UsedVertices()) {
        us.insert(drawing.vertices[i].u);
    }
    EXPECT_GT(us.size(), 1u);
}

/// A pyramid's height over the side of its square base, whichever way it turns: the apex is the one corner
/// equally far from the four others. Negative when the places are not a square pyramid's five corners.
float HeightOverSide(const std::vector<Point>& corners) {
    if (corners.size() != 5) {
        return -1.0f;
    }
    size_t apex = 0;
    float least_spread = 1e30f;
    for (size_t i = 0; i < corners.size(); ++i) {
        float nearest = 1e30f;
        float farthest = 0.0f;
        for (size_t j = 0; j < corners.size(); ++j) {
            if (j != i) {
                nearest = std::min(nearest, Distance(corners[i], corners[j]));
                farthest = std::max(farthest, Distance(corners[i], corners[j]));
            }
        }
        if (farthest - nearest < least_spread) {
            least_spread = farthest - nearest;
            apex = i;
        }
    }
    std::vector<Point> base;
    for (size_t i = 0; i < corners.size(); ++i) {
        if (i != apex) {
            base.push_back(corners[i]);
        }
    }
    const float side = Closest(base);
    const float edge = Distance(corners[apex], base[0]);
    return side > 0.0f ? std::sqrt(std::max(edge * edge - side * side / 2.0f, 0.0f)) / side : -1.0f;
}

TEST_F(MeshSamples, PyramidsGrowTallerInThreeStepsWithABaseOfItsOwn) {
    const int emitter = Load("//pyramids");
    std::vector<float> shapes;
    bool coloured_corners = false;
    for (int f = 0; f < 200; ++f) {
        Play(emitter, kSampleFrame);
        const Drawing drawing = Draw(emitter);
        for (const std::vector<uint32_t>& pyramid : drawing.Pieces(true)) {
            shapes.push_back(HeightOverSide(Places(drawing, pyramid)));
            for (const uint32_t i : pyramid) {
                coloured_corners |=
                    (drawing.vertices[i].colour & 0xFFFFFF) != (drawing.vertices[pyramid[0]].colour & 0xFFFFFF);
            }
        }
    }
    ASSERT_FALSE(shapes.empty());
    // Three heights over one base, so three shapes whatever a pyramid's size and turn.
    std::sort(shapes.begin(), shapes.end());
    EXPECT_GT(shapes.front(), 0.0f) << "every piece is a square pyramid";
    std::vector<float> steps;
    for (const float shape : shapes) {
        if (steps.empty() || shape > steps.back() + 0.05f) {
            steps.push_back(shape);
        }
    }
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_TRUE(coloured_corners);
}

TEST_F(ItemSamples, TheStillPictureStandsAtTheOriginForFiveSeconds) {
    const int emitter = Load("//still");
    EXPECT_NEAR(Kyrel_GetDuration(emitter), Duration("//still"), 0.5);
    Play(emitter, 1000.0);
    const Drawing drawing = Draw(emitter);
    ASSERT_EQ(drawing.triangles.size(), 2u) << "one quad";
    const auto [low, high] = drawing.Extent();
    EXPECT_NEAR(high.x - low.x, 64.0f, 0.5f);
    EXPECT_NEAR(high.y - low.y, 32.0f, 0.5f);
    EXPECT_NEAR(0.5f * (low.x + high.x), 0.0f, 0.5f);
    EXPECT_NEAR(0.5f * (low.y + high.y), 0.0f, 0.5f);
    // Red at the top left: that corner shows the picture's first texel column and row.
    const std::vector<uint32_t> corners = drawing.UsedVertices();
    const uint32_t top_left = *std::min_element(corners.begin(), corners.end(), [&](uint32_t a, uint32_t b) {
        return drawing.vertices[a].at.x - drawing.vertices[a].at.y <
               drawing.vertices[b].at.x - drawing.vertices[b].at.y;
    });
    for (const uint32_t i : corners) {
        EXPECT_LE(drawing.vertices[top_left].u, drawing.vertices[i].u);
        EXPECT_LE(drawing.vertices[top_left].v, drawing.vertices[i].v);
    }
    Play(emitter, 4500.0);
    EXPECT_TRUE(Draw(emitter).triangles.empty()) << "gone after five seconds";
}

TEST_F(ItemSamples, ThePulseWaitsHalfASecondThenWidensThroughFourFramesTwice) {
    const int emitter = Load("//pulse");
    Play(emitter, 400.0);
    EXPECT_TRUE(Draw(emitter).triangles.empty()) << "nothing in the first half second";
    Play(emitter, 200.0);
    const Drawing drawing = Draw(emitter);
    ASSERT_EQ(drawing.triangles.size(), 2u) << "the ring shows after half a second";
    for (const uint32_t i : drawing.UsedVertices()) {
        EXPECT_GT(Red(drawing.vertices[i].colour), 0xC0) << "orange";
        EXPECT_NEAR(Green(drawing.vertices[i].colour), 0x80, 0x30);
        EXPECT_LT(Blue(drawing.vertices[i].colour), 0x40);
    }

    // Four frames, shown twice: eight changes of picture (its place in the atlas or its page), and only four
    // pictures among them. The frames have their places once the atlas is built.
    ASSERT_GT(Kyrel_CreateAtlases(1024, 1024, 2, 0.1f), 0.0f);
    Kyrel_Restart(emitter);
    Play(emitter, 500.0);
    std::vector<std::array<float, 3>> pictures;
    for (int f = 0; f < 110; ++f) {
        Play(emitter, kSampleFrame);
        const Drawing shown = Draw(emitter);
        if (shown.triangles.empty()) {
            continue;
        }
        const DrawnVertex& corner = shown.vertices[shown.triangles.front()[0]];
        const std::array<float, 3> picture{corner.u, corner.v, shown.pages.empty() ? -1.0f : 1.0f * shown.pages[0]};
        if (pictures.empty() || pictures.back() != picture) {
            pictures.push_back(picture);
        }
    }
    EXPECT_EQ(pictures.size(), 8u);
    const std::set<std::array<float, 3>> different(pictures.begin(), pictures.end());
    EXPECT_EQ(different.size(), 4u);
}

TEST_F(ItemSamples, TextsAreOneQuadOf116By28ForThreeSeconds) {
    for (const char* path : {"//title", "//caption"}) {
        SCOPED_TRACE(path);
        const int emitter = Load(path);
        EXPECT_NEAR(Kyrel_GetDuration(emitter), 3000.0, 0.5);
        Play(emitter, 1000.0);
        const Drawing drawing = Draw(emitter);
        ASSERT_EQ(drawing.triangles.size(), 2u) << "one quad";
        const auto [low, high] = drawing.Extent();
        EXPECT_NEAR(high.x - low.x, 116.0f, 0.5f);
        EXPECT_NEAR(high.y - low.y, 28.0f, 0.5f);
        Play(emitter, 2500.0);
        EXPECT_TRUE(Draw(emitter).triangles.empty()) << "gone after three seconds";
    }
}

TEST_F(ItemSamples, TheBoxMakesAQuarterTurnAboutYInFourSeconds) {
    const int emitter = Load("//box");
    ASSERT_TRUE(Kyrel_Is3d(emitter));
    // The heading of the cube's first vertex about the y axis, at the start and the end of its four seconds.
    const auto heading = [&]() {
        const Drawing drawing = Draw(emitter);
        EXPECT_EQ(drawing.triangles.size(), 12u) << "one cube";
        const Point& p = drawing.vertices[drawing.triangles.front()[0]].at;
        return std::atan2(p.z, p.x);
    };
    Play(emitter, kSampleFrame);
    const float start = heading();
    const auto [low, high] = Draw(emitter).Extent();
    EXPECT_NEAR(0.5f * (low.x + high.x), 0.0f, 1.0f) << "at the origin";
    EXPECT_NEAR(0.5f * (low.y + high.y), 0.0f, 1.0f);
    Play(emitter, 3900.0);
    const float end = heading();
    EXPECT_NEAR(std::fabs(std::remainder(end - start, 2.0f * kPi)), 0.5f * kPi, 0.05f);
}

}  // namespace
