// The trail and beam sample effects play and draw as their manifest describes them: comets trail orange
// ribbons that fade toward their tails, dashes are separate quads of even alpha, crossed ribbons spiral
// upward; a laser of five quads, lightning that changes ten times a second, an arch that grows, a bolt of two
// crossed surfaces in 3D, and dots that walk the arch.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "drawn_samples.h"

namespace {

using namespace Quenvaro::testing;

/// A drawn quad: the four vertex indices of two triangles handed out one after the other.
struct Quad {
    std::array<uint32_t, 4> corners{};
};

/// The drawing as quads; fails the test when two triangles in a row do not make one.
std::vector<Quad> Quads(const Drawing& drawing) {
    std::vector<Quad> quads;
    EXPECT_EQ(drawing.triangles.size() % 2, 0u) << "ribbons are drawn as quads";
    for (size_t t = 0; t + 1 < drawing.triangles.size(); t += 2) {
        std::set<uint32_t> corners(drawing.triangles[t].begin(), drawing.triangles[t].end());
        corners.insert(drawing.triangles[t + 1].begin(), drawing.triangles[t + 1].end());
        EXPECT_EQ(corners.size(), 4u) << "triangles " << t << " and " << t + 1 << " make no quad";
        if (corners.size() != 4) {
            break;
        }
        Quad quad;
        std::copy(corners.begin(), corners.end(), quad.corners.begin());
        quads.push_back(quad);
    }
    return quads;
}

/// The unit normal of a quad's plane, from its first triangle.
Point Normal(const Drawing& drawing, const Quad& quad) {
    const Point a = drawing.vertices[quad.corners[0]].at;
    const Point u = Minus(drawing.vertices[quad.corners[1]].at, a);
    const Point v = Minus(drawing.vertices[quad.corners[2]].at, a);
    const Point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = Length(n);
    return length > 0.0f ? Point{n.x / length, n.y / length, n.z / length} : Point{};
}

/// The corners two quads have in the same place.
std::vector<Point> SharedCorners(const Drawing& drawing, const Quad& a, const Quad& b) {
    std::vector<Point> shared;
    for (const uint32_t i : a.corners) {
        for (const uint32_t j : b.corners) {
            if (Distance(drawing.vertices[i].at, drawing.vertices[j].at) < 0.01f) {
                shared.push_back(drawing.vertices[i].at);
            }
        }
    }
    return shared;
}

/// The lengths of the edges that neighbouring quads share: where one piece of a ribbon ends and the next
/// begins, the ribbon's width.
std::vector<float> SharedEdges(const Drawing& drawing, const std::vector<Quad>& quads) {
    std::vector<float> lengths;
    for (size_t a = 0; a < quads.size(); ++a) {
        for (size_t b = a + 1; b < quads.size(); ++b) {
            const std::vector<Point> shared = SharedCorners(drawing, quads[a], quads[b]);
            if (shared.size() == 2) {
                lengths.push_back(Distance(shared[0], shared[1]));
            }
        }
    }
    return lengths;
}

/// Every quad has a neighbour along an edge in a plane at right angles to its own: the ribbon is drawn on two
/// crossed surfaces.
void ExpectCrossedSurfaces(const Drawing& drawing, const std::vector<Quad>& quads) {
    size_t crossed = 0;
    for (size_t a = 0; a < quads.size(); ++a) {
        for (size_t b = 0; b < quads.size(); ++b) {
            if (a != b && SharedCorners(drawing, quads[a], quads[b]).size() == 2 &&
                std::fabs(Dot(Normal(drawing, quads[a]), Normal(drawing, quads[b]))) < 0.05f) {
                ++crossed;
                break;
            }
        }
    }
    EXPECT_EQ(crossed, quads.size()) << "quads with a crossing neighbour";
}

/// The shape of a drawing, to tell one frame's from another's.
std::vector<float> Shape(const Drawing& drawing) {
    std::vector<float> shape;
    for (const uint32_t i : drawing.UsedVertices()) {
        shape.push_back(drawing.vertices[i].at.x);
        shape.push_back(drawing.vertices[i].at.y);
        shape.push_back(drawing.vertices[i].at.z);
    }
    return shape;
}

/// Every used vertex of the drawing, red, green and blue each within 0x30 of the colour's.
void ExpectColour(const Drawing& drawing, int red, int green, int blue, const char* name) {
    for (const uint32_t i : drawing.UsedVertices()) {
        const uint32_t c = drawing.vertices[i].colour;
        ASSERT_NEAR(Red(c), red, 0x30) << name;
        ASSERT_NEAR(Green(c), green, 0x30) << name;
        ASSERT_NEAR(Blue(c), blue, 0x30) << name;
    }
}

class TrailSamples : public DrawnSamples {
protected:
    void SetUp() override { OpenSample("trails.kyr"); }
};

class BeamSamples : public DrawnSamples {
protected:
    void SetUp() override { OpenSample("beams.kyr"); }
};

TEST_F(TrailSamples, CometsAreOrangeAndFlyAwayFromTheOrigin) {
    const int emitter = Load("//comets");
    Play(emitter, 1000.0);
    const std::vector<KYREL_PARTICLE> early = Particles(emitter);
    Play(emitter, 1000.0);
    const std::vector<KYREL_PARTICLE> later = Particles(emitter);
    ASSERT_FALSE(later.empty());
    // Three a second: the second second adds about three.
    EXPECT_NEAR(static_cast<double>(later.size()), static_cast<double>(early.size()) + 3.0, 1.5);
    float farthest = 0.0f;
    for (const KYREL_PARTICLE& comet : later) {
        EXPECT_GT(Red(comet.colour), 0xC0) << "orange";
        EXPECT_GT(Green(comet.colour), 0x40);
        EXPECT_LT(Green(comet.colour), Red(comet.colour) - 0x30);
        EXPECT_LT(Blue(comet.colour), 0x40);
        farthest = std::max(farthest, Length({comet.x, comet.y, comet.z}));
    }
    EXPECT_GT(farthest, 50.0f);
}

TEST_F(TrailSamples, CometRibbonsAreTwelveWideAtMostAHundredLongAndFadeTowardTheirTails) {
    const int emitter = Load("//comets");
    Play(emitter, 2000.0);
    const std::vector<KYREL_PARTICLE> comets = Particles(emitter);
    const Drawing drawing = Draw(emitter);
    const std::vector<Quad> quads = Quads(drawing);
    const std::vector<std::vector<uint32_t>> ribbons = drawing.Pieces(true);
    ASSERT_FALSE(comets.empty());
    // One ribbon per comet; the newest may not have moved far enough for one.
    EXPECT_LE(ribbons.size(), comets.size());
    EXPECT_GE(ribbons.size() + 1, comets.size());
    for (const float width : SharedEdges(drawing, quads)) {
        EXPECT_NEAR(width, 12.0f, 0.5f);
    }
    int faded = 0;
    for (const std::vector<uint32_t>& ribbon : ribbons) {
        EXPECT_LE(Span(drawing, ribbon), std::hypot(100.0f, 12.0f) + 1.0f);
        if (ribbon.size() < 8) {
            continue;
        }
        // The head is the end nearest its comet.
        float nearest = 1e30f;
        Point head;
        for (const KYREL_PARTICLE& comet : comets) {
            for (const uint32_t i : ribbon) {
                const float d = Distance(drawing.vertices[i].at, {comet.x, comet.y, comet.z});
                if (d < nearest) {
                    nearest = d;
                    head = {comet.x, comet.y, comet.z};
                }
            }
        }
        const auto [head_end, tail_end] =
            std::minmax_element(ribbon.begin(), ribbon.end(), [&](uint32_t a, uint32_t b) {
                return Distance(drawing.vertices[a].at, head) < Distance(drawing.vertices[b].at, head);
            });
        EXPECT_LT(Alpha(drawing.vertices[*tail_end].colour), Alpha(drawing.vertices[*head_end].colour));
        ++faded;
    }
    EXPECT_GT(faded, 0) << "no ribbon long enough to fade";
    ExpectColour(drawing, 0xFF, 0x80, 0x00, "orange ribbons");
}

TEST_F(TrailSamples, DashesAreSeparateWhiteQuadsOfEvenAlpha) {
    const int emitter = Load("//dashes");
    Play(emitter, 2000.0);
    const std::vector<KYREL_PARTICLE> dashes = Particles(emitter);
    ASSERT_FALSE(dashes.empty());
    for (const KYREL_PARTICLE& dash : dashes) {
        EXPECT_GT(Red(dash.colour), 0xE0) << "white";
        EXPECT_GT(Green(dash.colour), 0xE0);
        EXPECT_GT(Blue(dash.colour), 0xE0);
    }

    const Drawing drawing = Draw(emitter);
    const std::vector<Quad> quads = Quads(drawing);
    ASSERT_GT(quads.size(), dashes.size()) << "several quads per dash";
    // Separate quads: none shares a vertex with another, though they lie end to end along their dash.
    EXPECT_EQ(drawing.Pieces(false).size(), quads.size());
    const std::vector<std::vector<uint32_t>> ribbons = drawing.Pieces(true);
    EXPECT_LE(ribbons.size(), dashes.size());
    EXPECT_GE(ribbons.size() + 1, dashes.size());
    // Equally opaque: one alpha from end to end of every dash.
    for (const std::vector<uint32_t>& ribbon : ribbons) {
        for (const uint32_t i : ribbon) {
            EXPECT_EQ(Alpha(drawing.vertices[i].colour), Alpha(drawing.vertices[ribbon.front()].colour));
        }
    }
    ExpectColour(drawing, 0xFF, 0xFF, 0xFF, "white ribbons");
}

TEST_F(TrailSamples, CrossedRibbonsAreCyanAndSpiralUpward) {
    const int emitter = Load("//crossed");
    ASSERT_TRUE(Kyrel_Is3d(emitter));
    Play(emitter, 1000.0);
    const std::vector<KYREL_PARTICLE> crosses = Particles(emitter);
    ASSERT_FALSE(crosses.empty());
    for (const KYREL_PARTICLE& cross : crosses) {
        EXPECT_LT(Red(cross.colour), 0x40) << "cyan";
        EXPECT_GT(Green(cross.colour), 0xC0);
        EXPECT_GT(Blue(cross.colour), 0xC0);
    }
    // Follow one cross: upward all the way, and round, its heading about the vertical axis turning on.
    const std::vector<Point> path = Follow(emitter, 150, 10.0f);
    ASSERT_GT(path.size(), 50u);
    float turned = 0.0f;
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_GE(path[i].y, path[i - 1].y) << "rising at step " << i;
        if (std::hypot(path[i - 1].x, path[i - 1].z) > 1.0f) {
            const float before = std::atan2(path[i - 1].z, path[i - 1].x);
            const float now = std::atan2(path[i].z, path[i].x);
            turned += std::remainder(now - before, 2.0f * 3.14159265f);
        }
    }
    EXPECT_GT(std::fabs(turned), 1.0f) << "radians over " << path.size() << " frames";

    const Drawing drawing = Draw(emitter);
    const std::vector<Quad> quads = Quads(drawing);
    ASSERT_FALSE(quads.empty());
    ExpectCrossedSurfaces(drawing, quads);
    ExpectColour(drawing, 0x00, 0xFF, 0xFF, "cyan ribbons");
}

TEST_F(BeamSamples, TheLaserIsOneRedRibbonOfFiveQuadsTenWideToTwoHundred) {
    const int emitter = Load("//laser");
    Play(emitter, 1000.0);
    const Drawing drawing = Draw(emitter);
    EXPECT_EQ(Quads(drawing).size(), 5u);
    EXPECT_EQ(drawing.Pieces(true).size(), 1u) << "one ribbon";
    const auto [low, high] = drawing.Extent();
    EXPECT_NEAR(low.x, 0.0f, 0.5f);
    EXPECT_NEAR(high.x, 200.0f, 0.5f);
    EXPECT_NEAR(high.y - low.y, 10.0f, 0.5f);
    EXPECT_NEAR(0.5f * (high.y + low.y), 0.0f, 0.5f);
    ExpectColour(drawing, 0xFF, 0x00, 0x00, "a red laser");
}

TEST_F(BeamSamples, LightningIsJaggedAndChangesTenTimesASecond) {
    const int emitter = Load("//lightning");
    Play(emitter, 500.0);
    std::vector<float> last = Shape(Draw(emitter));
    int changes = 0;
    float widest = 0.0f;
    for (int f = 0; f < 50; ++f) {
        Play(emitter, kSampleFrame);
        const Drawing drawing = Draw(emitter);
        const auto [low, high] = drawing.Extent();
        EXPECT_NEAR(low.x, 0.0f, 6.0f);
        EXPECT_NEAR(high.x, 200.0f, 6.0f);
        widest = std::max(widest, high.y - low.y);
        std::vector<float> shape = Shape(drawing);
        changes += shape != last ? 1 : 0;
        last = std::move(shape);
        if (f == 0) {
            ExpectColour(drawing, 0x00, 0xFF, 0xFF, "cyan lightning");
        }
    }
    EXPECT_NEAR(changes, 10, 1) << "in one second";
    // Jagged: it strays from the straight line by more than its own width.
    EXPECT_GT(widest, 20.0f);
}

TEST_F(BeamSamples, TheArchGrowsToTwoHundredInTwoSecondsNinetyHigh) {
    const int emitter = Load("//arch");
    Play(emitter, 1000.0);
    const auto [low_early, high_early] = Draw(emitter).Extent();
    EXPECT_NEAR(low_early.x, 0.0f, 6.0f);
    EXPECT_LT(high_early.x, 190.0f) << "still growing after a second";
    EXPECT_GT(high_early.x, 10.0f);
    Play(emitter, 1500.0);
    const Drawing drawing = Draw(emitter);
    const auto [low, high] = drawing.Extent();
    EXPECT_NEAR(low.x, 0.0f, 6.0f);
    EXPECT_NEAR(high.x, 200.0f, 6.0f);
    // The arch's line tops out at 90; the ribbon's edge lies half its width above.
    EXPECT_NEAR(high.y, 90.0f, 10.0f);
    EXPECT_NEAR(low.y, 0.0f, 10.0f);
    ExpectColour(drawing, 0x00, 0xFF, 0x00, "a green arch");
}

// A jagged ribbon in space carries its cross-section from piece to piece while each piece lays its own plane, so
// its two surfaces stand at right angles where the ribbon starts and only lean apart at the bends; both are
// drawn in halves about one spine.
TEST_F(BeamSamples, TheBoltRunsInTwoCrossedSurfacesToTheFarCorner) {
    const int emitter = Load("//bolt3d");
    ASSERT_TRUE(Kyrel_Is3d(emitter));
    Play(emitter, 1000.0);
    const Drawing drawing = Draw(emitter);
    const std::vector<Quad> quads = Quads(drawing);
    ASSERT_FALSE(quads.empty());
    const auto [low, high] = drawing.Extent();
    EXPECT_NEAR(low.y, 0.0f, 15.0f);
    EXPECT_NEAR(high.y, 200.0f, 15.0f);
    EXPECT_NEAR(low.z, 0.0f, 15.0f);
    EXPECT_NEAR(high.z, 100.0f, 15.0f);
    // Every half shares the spine with the other three halves of its piece.
    for (size_t a = 0; a < quads.size(); ++a) {
        int on_spine = 0;
        for (size_t b = 0; b < quads.size(); ++b) {
            on_spine += a != b && SharedCorners(drawing, quads[a], quads[b]).size() == 2 ? 1 : 0;
        }
        EXPECT_GE(on_spine, 3) << "quad " << a;
    }
    // At the start, the origin, the edges of the two surfaces cross at right angles.
    std::vector<Point> edge;
    for (const uint32_t i : drawing.UsedVertices()) {
        const Point& at = drawing.vertices[i].at;
        const float d = Length(at);
        if (d > 0.5f && d < 15.0f &&
            std::none_of(edge.begin(), edge.end(), [&](const Point& e) { return Distance(e, at) < 0.01f; })) {
            edge.push_back(at);
        }
    }
    ASSERT_EQ(edge.size(), 4u) << "two edge corners of each surface about the start";
    const Point first{edge[0].x / Length(edge[0]), edge[0].y / Length(edge[0]), edge[0].z / Length(edge[0])};
    int crossing = 0;
    for (size_t k = 1; k < edge.size(); ++k) {
        const float cosine = Dot(first, edge[k]) / Length(edge[k]);
        crossing += std::fabs(cosine) < 0.02f ? 1 : 0;
    }
    EXPECT_EQ(crossing, 2) << "the other surface's two corners";
    ExpectColour(drawing, 0xFF, 0xFF, 0xFF, "a white bolt");
}

TEST_F(BeamSamples, DotsWalkTheArchInTwoSeconds) {
    const int emitter = Load("//procession");
    float highest = 0.0f;
    for (int f = 1; f <= 150; ++f) {
        Play(emitter, kSampleFrame);
        for (const KYREL_PARTICLE& dot : Particles(emitter)) {
            EXPECT_GE(dot.x, -1.0f);
            EXPECT_LE(dot.x, 201.0f);
            EXPECT_GE(dot.y, -1.0f);
            EXPECT_LE(dot.y, 91.0f) << "on the arch, 90 high";
            highest = std::max(highest, dot.y);
        }
    }
    EXPECT_NEAR(highest, 90.0f, 2.0f);
    // One dot walks from the origin on to the arch's far end, without turning back, and is gone after two
    // seconds.
    Kyrel_Restart(emitter);
    // Dots leave every 200 ms, so a neighbour is never within a step of the dot followed.
    const std::vector<Point> walk = Follow(emitter, 150, 6.0f);
    ASSERT_FALSE(walk.empty());
    EXPECT_NEAR(walk.front().x, 0.0f, 1.0f);
    EXPECT_NEAR(walk.front().y, 0.0f, 6.0f);
    for (size_t i = 1; i < walk.size(); ++i) {
        EXPECT_GE(walk[i].x, walk[i - 1].x) << "at step " << i;
    }
    EXPECT_GT(walk.back().x, 190.0f);
    EXPECT_NEAR(static_cast<double>(walk.size()) * kSampleFrame, 2000.0, 3 * kSampleFrame);
}

}  // namespace
