/*
 * Checks how a particle becomes a quad: LayOutQuad turns size, stretch, angle, trimming and pivot
 * into corner offsets a and b round an anchor, a facing builder places those corners in space, and
 * FinishQuad picks the builder, converts the axes and sets the colour. Hand-worked corners pin the
 * single steps, and BuildQuadRun is then held against the same steps taken one quad at a time. The
 * steps meet in a QUAD_CONTEXT, whose scratch pointer leads to the set's facing indices and cached
 * turns. That scratch outlives a quad, so what one build leaves there can change the next. The
 * last tests go through the render lock and the global Context, which has to be put back
 * afterwards.
 */
#include "render/particle_quads.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "emitter/live_emitter.h"
#include "foundation/random.h"
#include "particles/particle_set.h"
#include "particles/render_locker.h"
#include "particles/work_context.h"

namespace Quenvaro {
namespace {

using Corners = std::array<CPointVector3, 4>;

// Builds a frame whose trimmed and packed sizes equal its source size, so the quad covers the
// whole picture. Offsets and pivot stay as KYREL_TEXTURE constructs them; tests that need trimming
// or a pivot change single fields afterwards.
KYREL_TEXTURE Frame(int source_width, int source_height) {
    KYREL_TEXTURE frame;
    frame.source_width = source_width;
    frame.source_height = source_height;
    frame.trimmed_width = source_width;
    frame.trimmed_height = source_height;
    frame.frame_width = source_width;
    frame.frame_height = source_height;
    return frame;
}

// The angle is in degrees. Position and colour keep their value-initialised state until a test
// sets them.
KYREL_PARTICLE Particle(float size, float size_factor, float angle) {
    KYREL_PARTICLE particle{};
    particle.size = size;
    particle.size_factor = size_factor;
    particle.angle = angle;
    return particle;
}

// Compares in index order, so the right outline with a shifted corner order fails. A tolerance of
// 0 demands equal values but lets -0 match 0; tests that care about that sign compare bytes
// instead. A NaN fails at any tolerance.
void ExpectCorners(const PARTICLE_RECT& rect, const Corners& expected, float tolerance) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rect.corners[k].x, expected[static_cast<size_t>(k)].x, tolerance);
        EXPECT_NEAR(rect.corners[k].y, expected[static_cast<size_t>(k)].y, tolerance);
        EXPECT_NEAR(rect.corners[k].z, expected[static_cast<size_t>(k)].z, tolerance);
    }
}

CPointVector3 Load3(const KYREL_POSITION& p) {
    return {p.x, p.y, p.z};
}

// Lets one built quad be the expected value for another, so two code paths can be compared without
// a table of numbers.
Corners CornersOf(const PARTICLE_RECT& rect) {
    return {Load3(rect.corners[0]), Load3(rect.corners[1]), Load3(rect.corners[2]), Load3(rect.corners[3])};
}

// One infinite or NaN coordinate rejects the quad, which is how normalising a vector of zero
// length would show.
bool Finite(const PARTICLE_RECT& rect) {
    for (const KYREL_POSITION& c : rect.corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
            return false;
        }
    }
    return true;
}

// Unturned corners run (-,+), (+,+), (+,-), (-,-) in (a, b), with b pointing up. Size is the width
// of the untrimmed source and the height is size * size_factor * source_height / source_width:
// size 10 on the 32x16 frame gives 10 * 16 / 32 = 5, hence b of 2.5 and -2.5.
TEST(QuadLayout, SizeProportionsTurnTrimmingAndPivotShapeTheCornerOffsets) {
    KYREL_TEXTURE square = Frame(32, 32);
    KYREL_TEXTURE wide = Frame(32, 16);
    // The atlas builder overwrites the first frame size with the packed one; the trimmed size is what counts.
    KYREL_TEXTURE trimmed = Frame(32, 32);
    // At size 32 a source pixel is one unit. The left edge is -16 + 8 = -8 and the right edge lies
    // 16 further on at 8, while the untrimmed height still gives 16 and -16.
    trimmed.source_offset_x = 8;
    trimmed.trimmed_width = 16;
    trimmed.frame_width = 64;
    trimmed.frame_height = 64;
    KYREL_TEXTURE pinned = Frame(32, 32);
    // The pivot is counted in source pixels from the middle. At size 32 it moves the quad left by
    // 8, from -16..16 to -24..8, which brings the pivot onto the anchor.
    pinned.pivot_x = 8.0f;
    // A width of 0 cannot serve as the divisor for the height, so the layout takes the proportions
    // of a square. Offset and pivot are filled in to show that they are dropped as well: size 10
    // with factor 2 gives plain 5 and 10.
    KYREL_TEXTURE no_width = Frame(0, 16);
    no_width.source_offset_x = 5;
    no_width.pivot_x = 3.0f;
    // The vertical offset counts down from the top edge. At size 16 the full height runs from 16
    // to -16, so the top is 16 - 8 = 8 and the bottom 8 - 8 = 0.
    KYREL_TEXTURE no_trim_but_offset_height = Frame(16, 32);
    no_trim_but_offset_height.source_offset_y = 8;
    no_trim_but_offset_height.trimmed_height = 8;

    // a and b are the expected offsets of corners 0 to 3, relative to the anchor and not yet added
    // to it. The quarter turn is allowed 0.02 where the unturned cases must meet 1e-5.
    struct Case {
        const char* name;
        KYREL_PARTICLE particle;
        const KYREL_TEXTURE* frame;
        bool pivot;
        std::array<float, 4> a;
        std::array<float, 4> b;
        float tolerance;
    };
    const Case cases[] = {
        {"untrimmed square", Particle(10, 1, 0), &square, false, {-5, 5, 5, -5}, {5, 5, -5, -5}, 1e-5f},
        {"second size factor stretches the height",
         Particle(10, 2, 0),
         &square,
         false,
         {-5, 5, 5, -5},
         {10, 10, -10, -10},
         1e-5f},
        {"a wide source is lower", Particle(10, 1, 0), &wide, false, {-5, 5, 5, -5}, {2.5f, 2.5f, -2.5f, -2.5f}, 1e-5f},
        // 90 degrees counterclockwise with y up: (u, v) becomes (v, u) before the flip.
        {"quarter turn", Particle(10, 1, 90), &square, false, {-5, -5, 5, 5}, {-5, 5, 5, -5}, 0.02f},
        {"trimmed frame", Particle(32, 1, 0), &trimmed, false, {-8, 8, 8, -8}, {16, 16, -16, -16}, 1e-5f},
        {"trimmed in height",
         Particle(16, 1, 0),
         &no_trim_but_offset_height,
         false,
         {-8, 8, 8, -8},
         {8, 8, 0, 0},
         1e-5f},
        {"pivot pixel on the particle", Particle(32, 1, 0), &pinned, true, {-24, 8, 8, -24}, {16, 16, -16, -16}, 1e-5f},
        {"pivot ignored without the flag",
         Particle(32, 1, 0),
         &pinned,
         false,
         {-16, 16, 16, -16},
         {16, 16, -16, -16},
         1e-5f},
        {"no source width: a square untrimmed frame",
         Particle(10, 2, 0),
         &no_width,
         true,
         {-5, 5, 5, -5},
         {10, 10, -10, -10},
         1e-5f},
        {"no frame: a square untrimmed frame",
         Particle(10, 1, 0),
         nullptr,
         true,
         {-5, 5, 5, -5},
         {5, 5, -5, -5},
         1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUAD_CONTEXT q;
        KYREL_PARTICLE particle = c.particle;
        particle.x = 1.0f;
        particle.y = -2.0f;
        particle.z = 3.0f;
        LayOutQuad(particle, c.frame, c.pivot, &q);
        EXPECT_EQ(q.anchor, CPointVector3(1.0f, -2.0f, 3.0f));
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(q.a[k], c.a[k], c.tolerance) << k;
            EXPECT_NEAR(q.b[k], c.b[k], c.tolerance) << k;
        }
    }
}

// The plain facing lays (a, b) on (x, y) and the 2-D one negates b, for a y axis that points down:
// corner 0 with offsets (-5, 5) lands on (-5, 5, 0) and then on (-5, -5, 0). One context serves
// both calls, so the first must leave the offsets as they were.
TEST(QuadLayout, PlainAndScreenFacingsOfTheUnitExample) {
    DIMENSION_RENDER_TEMP scratch;
    KYREL_TEXTURE square = Frame(32, 32);
    QUAD_CONTEXT q;
    q.scratch = &scratch;
    LayOutQuad(Particle(10, 1, 0), &square, false, &q);
    PARTICLE_RECT rect{};
    OrientationZ(&rect, &q);
    ExpectCorners(rect, {{{-5, 5, 0}, {5, 5, 0}, {5, -5, 0}, {-5, -5, 0}}}, 1e-5f);
    Orientation2D(&rect, &q);
    ExpectCorners(rect, {{{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}}, 1e-5f);
}

// A quad that is no rectangle, so that every corner is followed on its own, against a camera, axis, direction
// and set matrix in general position. Expected corners are worked out from the closed forms in double.
struct Fixture {
    DIMENSION_RENDER_TEMP scratch;
    // Points into the scratch declared beside it. A copied Fixture therefore still uses the
    // scratch of its source until q.scratch is set again.
    QUAD_CONTEXT q;

    Fixture() {
        q.anchor = {1.0f, 2.0f, 3.0f};
        // Corner 0 to 1 is (5, 0.5) but corner 3 to 2 is (5, -0.5), so the shape is no
        // parallelogram and its diagonals have different midpoints: (0.75, 0.25) for corners 0 and
        // 2, (0.75, 0.75) for 1 and 3. A centre taken from the wrong diagonal shows.
        q.a = {-2.0f, 3.0f, 3.5f, -1.5f};
        q.b = {1.5f, 2.0f, -1.0f, -0.5f};
        q.camera_position = {4.0f, -5.0f, 20.0f};
        q.camera_right = {0.6f, 0.0f, 0.8f};
        q.camera_up = {0.0f, 1.0f, 0.0f};
        q.direction = {0.5f, -1.0f, 2.0f};
        q.emitter_position = {0.5f, -1.0f, 2.0f};
        // c and o of the scene builders, normalised (0.2, -0.1, 0.4, 0.8) and (-0.3, 0.1, 0.2, 0.9).
        q.particle_rotation = {0.21693045781865616f, -0.10846522890932808f, 0.4338609156373123f, 0.8677218312746247f};
        scratch.orientation = {-0.3077935056255462f, 0.10259783520851541f, 0.20519567041703082f, 0.9233805168766387f};
        scratch.orientation_axis = {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f};
        // The matrix of the normalised (0.1, 0.2, 0.3, 0.9).
        const float rows[3][3] = {{0.7263157894736842f, -0.5263157894736842f, 0.4421052631578947f},
                                  {0.6105263157894737f, 0.7894736842105263f, -0.06315789473684214f},
                                  {-0.31578947368421056f, 0.3157894736842105f, 0.8947368421052632f}};
        // The identity supplies the fourth row and column; the loop then overwrites only the 3x3
        // part. A row holds four floats, so element (r, c) sits at 4 * r + c.
        scratch.rotation = kIdentityMatrix;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                scratch.rotation.m[4 * r + c] = rows[r][c];
            }
        }
        // No component of a unit quaternion exceeds 1, so an x of 100 matches no particle and the
        // first scene build has to fill the cache. The 9s below match neither a unit quaternion
        // nor the fixture's view of (-3.5, 4, -18), so using them unbuilt would show in the
        // corners.
        scratch.last_particle_quaternion = {100.0f, 0.0f, 0.0f, 0.0f};
        scratch.product = {9.0f, 9.0f, 9.0f, 1.0f};
        scratch.camera_direction = {9.0f, 9.0f, 9.0f};
        q.scratch = &scratch;
    }
};

// Some entries can be checked by hand. Index 2 adds (a, b) to x and y, so corner 0 is (1 - 2, 2 +
// 1.5, 3) = (-1, 3.5, 3), and index 10 does the same with b negated. Index 3 weighs the first two
// matrix rows with a and b: x of corner 0 is 1 - 2 * 0.726316 + 1.5 * 0.610526 = 0.463158.
TEST(QuadFacing, EveryFacingMatchesItsClosedForm) {
    struct Case {
        int index;
        Corners corners;
    };
    const Case cases[] = {
        {0,
         {{{1.000000f, 3.500000f, 1.000000f},
           {1.000000f, 4.000000f, 6.000000f},
           {1.000000f, 1.000000f, 6.500000f},
           {1.000000f, 1.500000f, 1.500000f}}}},
        {1,
         {{{-1.000000f, 2.000000f, 4.500000f},
           {4.000000f, 2.000000f, 5.000000f},
           {4.500000f, 2.000000f, 2.000000f},
           {-0.500000f, 2.000000f, 2.500000f}}}},
        {2,
         {{{-1.000000f, 3.500000f, 3.000000f},
           {4.000000f, 4.000000f, 3.000000f},
           {4.500000f, 1.000000f, 3.000000f},
           {-0.500000f, 1.500000f, 3.000000f}}}},
        {3,
         {{{0.463158f, 4.236842f, 2.021053f},
           {4.400000f, 2.000000f, 4.200000f},
           {2.931579f, -0.631579f, 4.610526f},
           {-0.394737f, 2.394737f, 2.368421f}}}},
        {4,
         {{{-0.200000f, 3.500000f, 1.400000f},
           {2.800000f, 4.000000f, 5.400000f},
           {3.100000f, 1.000000f, 5.800000f},
           {0.100000f, 1.500000f, 1.800000f}}}},
        {5,
         {{{2.500000f, 0.150644f, 2.238500f},
           {3.000000f, 4.774034f, 4.142249f},
           {0.000000f, 5.236373f, 4.332624f},
           {0.500000f, 0.612983f, 2.428875f}}}},
        {6,
         {{{2.969567f, 3.500000f, 2.652429f},
           {-1.954351f, 4.000000f, 3.521356f},
           {-2.446742f, 1.000000f, 3.608249f},
           {2.477175f, 1.500000f, 2.739322f}}}},
        {7,
         {{{2.838290f, 2.787839f, 4.500000f},
           {-1.757435f, 0.818242f, 5.000000f},
           {-2.217008f, 0.621282f, 2.000000f},
           {2.378718f, 2.590879f, 2.500000f}}}},
        {8,
         {{{3.384891f, 2.568046f, 3.489509f},
           {-1.160670f, 3.981265f, 5.099070f},
           {-2.631893f, 2.089253f, 3.226693f},
           {2.247002f, 1.342701f, 2.283798f}}}},
        {9,
         {{{-0.781508f, 3.349603f, 4.120179f},
           {4.122130f, 3.799471f, 3.119203f},
           {4.289648f, 1.100265f, 1.727720f},
           {-0.508139f, 1.550132f, 3.152101f}}}},
        {10,
         {{{-1.000000f, 0.500000f, 3.000000f},
           {4.000000f, 0.000000f, 3.000000f},
           {4.500000f, 3.000000f, 3.000000f},
           {-0.500000f, 2.500000f, 3.000000f}}}},
        {11,
         {{{1.327327f, -0.443508f, 3.414880f},
           {1.436436f, 3.810410f, 6.087384f},
           {0.781782f, 5.566931f, 3.692376f},
           {0.890891f, 0.876577f, 1.892744f}}}},
        {12,
         {{{3.267612f, 1.345346f, 3.824236f},
           {-1.473992f, 1.127128f, 5.473350f},
           {-2.613717f, 2.436436f, 2.976003f},
           {2.346105f, 2.218218f, 2.199761f}}}},
        {13,
         {{{3.116181f, 2.239774f, 4.309307f},
           {-1.246846f, -0.214512f, 4.745743f},
           {-2.348713f, 0.871188f, 2.127128f},
           {2.232532f, 2.889038f, 2.563564f}}}},
        {14,
         {{{3.201412f, 1.032999f, 3.684612f},
           {-1.374692f, 1.595650f, 5.682786f},
           {-2.497867f, 2.983044f, 3.220345f},
           {2.296455f, 1.983957f, 2.095043f}}}},
        {15,
         {{{2.851328f, 2.615348f, 4.563308f},
           {-0.849567f, -0.777873f, 4.364743f},
           {-1.885221f, 0.213934f, 1.682628f},
           {2.033892f, 3.170719f, 2.754064f}}}},
        {16,
         {{{-0.612958f, 1.345346f, 4.794379f},
           {4.346863f, 1.127128f, 4.018136f},
           {4.177281f, 2.436436f, 1.278254f},
           {-0.564323f, 2.218218f, 2.927368f}}}},
        {17,
         {{{3.067525f, 3.390064f, 3.207522f},
           {-1.823741f, 3.853418f, 4.261479f},
           {-2.512047f, 1.073291f, 3.238187f},
           {2.444523f, 1.536645f, 2.554291f}}}},
    };
    // Ties the list to the function table: a facing added there has to bring its expected corners
    // here, or the test does not compile.
    static_assert(std::size(cases) == kOrientationCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Fixture f;
        const KYREL_MATRIX matrix_before = f.scratch.rotation;
        PARTICLE_RECT rect{};
        function_orientation[static_cast<size_t>(c.index)](&rect, &f.q);
        ExpectCorners(rect, c.corners, 2e-5f * 10.0f);
        // These builders read the set's matrix but never write it, and leave the anchor on the particle.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(f.scratch.rotation.m[i], matrix_before.m[i]);
        }
        EXPECT_EQ(f.q.anchor, CPointVector3(1.0f, 2.0f, 3.0f));
    }
}

// The turns carry the quad round emitter_position, so distances from it hold. For index 0, corner
// 0 starts at (-1, 3.5, 3), which is (-1.5, 4.5, 1) from the emitter, and ends (2.652941,
// 3.864706, -1.235294) from it; both have a squared length of 23.5.
TEST(QuadFacing, SceneFacingsTurnAboutTheEmitterAndLeaveTheCentre) {
    struct Case {
        int index;
        Corners corners;
        // What the builder leaves in the anchor. Except for index 3 it is the midpoint of corners
        // 0 and 2: for index 0, x is (3.152941 + 4.688235) / 2 = 3.920588.
        CPointVector3 centre;
    };
    const Case cases[] = {
        {0,
         {{{3.152941f, 2.864706f, 0.764706f},
           {6.505882f, -0.870588f, 0.529412f},
           {4.688235f, -2.858824f, 1.941176f},
           {2.041176f, 1.405882f, 1.705882f}}},
         {3.920588f, 0.002941f, 1.352941f}},
        {1,
         {{{4.057461f, 1.964149f, 3.434675f},
           {5.766192f, -2.543777f, 4.852012f},
           {3.094427f, -3.922601f, 4.393189f},
           {2.317709f, 0.889598f, 3.172755f}}},
         {3.575944f, -0.979226f, 3.913932f}},
        {2,
         {{{4.484211f, 1.284272f, 3.551827f},
           {6.378947f, -2.787245f, 1.297337f},
           {3.678947f, -4.170774f, 1.083220f},
           {2.731579f, 0.220867f, 3.333994f}}},
         {4.081579f, -1.443251f, 2.317523f}},
        // The anchor itself is turned; the quad is laid across the turned direction.
        {3,
         {{{1.354428f, 1.951465f, 2.013367f},
           {6.307440f, 2.445090f, 1.324886f},
           {6.728258f, -0.516663f, 0.776315f},
           {1.799667f, -0.023037f, 1.622082f}}},
         {3.294118f, 0.470588f, 1.470588f}},
        {4,
         {{{-1.716592f, 2.512642f, 4.499613f},
           {-5.115960f, -1.186981f, 4.583801f},
           {-3.675882f, -2.828654f, 2.466944f},
           {-0.860125f, 1.287923f, 3.079568f}}},
         {-2.696237f, -0.158006f, 3.483279f}},
        {5,
         {{{-0.751610f, 1.541336f, 5.791522f},
           {-4.351763f, -0.092090f, 4.361597f},
           {-3.332132f, -1.060377f, 1.857689f},
           {-0.184322f, 0.836965f, 4.061685f}}},
         {-2.041871f, 0.240479f, 3.824606f}},
    };
    static_assert(std::size(cases) == kSceneOrientationCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Fixture f;
        PARTICLE_RECT rect{};
        function_orientation_3d_scene[static_cast<size_t>(c.index)](&rect, &f.q);
        ExpectCorners(rect, c.corners, 2e-4f);
        EXPECT_NEAR(f.q.anchor.x, c.centre.x, 2e-4f);
        EXPECT_NEAR(f.q.anchor.y, c.centre.y, 2e-4f);
        EXPECT_NEAR(f.q.anchor.z, c.centre.z, 2e-4f);
    }
}

// The identity turn leaves the anchor exactly on the particle. A centre taken from the corners, as
// for a turned particle, would be (1.75, 2.25, 3), the midpoint of (-1, 3.5, 3) and (4.5, 1, 3).
TEST(QuadFacing, AnUnturnedParticleInTheSceneStaysFlatAndInPlace) {
    Fixture f;
    f.q.particle_rotation = kIdentityQuaternion;
    PARTICLE_RECT rect{};
    OrientationSurfaceByAxisZ(&rect, &f.q);
    ExpectCorners(rect, {{{-1, 3.5f, 3}, {4, 4, 3}, {4.5f, 1, 3}, {-0.5f, 1.5f, 3}}}, 1e-6f);
    EXPECT_EQ(f.q.anchor, CPointVector3(1.0f, 2.0f, 3.0f));
    // Unturned, the direction builder lays the quad across the particle's direction like `OrientationDirection`.
    PARTICLE_RECT along{};
    PARTICLE_RECT reference{};
    // The call after this one reads the anchor this one leaves, so the comparison at tolerance 0
    // also relies on the anchor not having moved.
    OrientationSurfaceByAxisZ_Direction(&along, &f.q);
    OrientationDirection(&reference, &f.q);
    ExpectCorners(along, CornersOf(reference), 0.0f);
}

// The cache goes by x, y and z of the particle's quaternion; w is not compared. The loop takes a
// builder through three states: a first build that fills the cache, a hit with only w changed, and
// a miss with another vector part.
TEST(QuadFacing, ParticlesWithTheSameVectorPartReuseTheSetMatrix) {
    const QuadBuilder cached[] = {&OrientationSurfaceByAxisZ, &OrientationSurfaceByAxis, &OrientationSurfaceByCamera,
                                  &OrientationSurfaceByCameraWithMovedEmitter,
                                  &OrientationSurfaceByCameraAxisWithMovedEmitter};
    for (QuadBuilder build : cached) {
        Fixture f;
        PARTICLE_RECT first{};
        build(&first, &f.q);
        // Only w differs: the matrix of the first particle is used again, so the same place gives the same quad.
        f.q.anchor = {1.0f, 2.0f, 3.0f};
        // The anchor is put back first because the build before moved it. Without that the second
        // quad would start from another place and the comparison would say nothing about the
        // cache.
        f.q.particle_rotation.w = 0.5f;
        PARTICLE_RECT second{};
        build(&second, &f.q);
        ExpectCorners(second, CornersOf(first), 0.0f);
        // A fresh set builds from that w and gets another quad: the reuse above is the cache's doing.
        Fixture fresh;
        fresh.q.particle_rotation.w = 0.5f;
        PARTICLE_RECT rebuilt{};
        build(&rebuilt, &fresh.q);
        // Shows that this w really changes the quad. If it did not, the equality above would hold
        // even without a cache.
        EXPECT_GT(
            std::fabs(rebuilt.corners[1].x - first.corners[1].x) + std::fabs(rebuilt.corners[1].y - first.corners[1].y),
            1e-3f);
        // A new vector part misses the cache.
        f.q.anchor = {1.0f, 2.0f, 3.0f};
        f.q.particle_rotation = kIdentityQuaternion;
        f.q.particle_rotation.x = 0.0f;
        PARTICLE_RECT third{};
        // The builders that follow the camera also keep the view and the set's orientation in the
        // scratch. Copying both from f leaves the particle's turn as the thing compared: once
        // rebuilt over a filled cache, once built in a new set.
        Fixture reference;
        reference.q.particle_rotation = f.q.particle_rotation;
        reference.scratch.orientation = f.scratch.orientation;
        reference.scratch.camera_direction = f.scratch.camera_direction;
        PARTICLE_RECT expected{};
        build(&third, &f.q);
        build(&expected, &reference.q);
        ExpectCorners(third, CornersOf(expected), 1e-6f);
    }
}

TEST(QuadFacing, TheMovedEmitterBuildersFollowTheEmitter) {
    for (QuadBuilder build :
         {&OrientationSurfaceByCameraWithMovedEmitter, &OrientationSurfaceByCameraAxisWithMovedEmitter}) {
        Fixture f;
        PARTICLE_RECT first{};
        build(&first, &f.q);
        // The same particle after the emitter moved: the set's turn is built again for the new view.
        f.q.anchor = {1.0f, 2.0f, 3.0f};
        // The particle's quaternion stays the same, so its own cache gives no reason to rebuild;
        // the changed view alone has to do it. The reference meets this position with a new set,
        // so a leftover of the old view would part the two quads.
        f.q.emitter_position = {-6.0f, 4.0f, 1.0f};
        PARTICLE_RECT moved{};
        build(&moved, &f.q);
        Fixture reference;
        reference.q.emitter_position = {-6.0f, 4.0f, 1.0f};
        PARTICLE_RECT expected{};
        build(&expected, &reference.q);
        ExpectCorners(moved, CornersOf(expected), 1e-6f);
        // The stored view is emitter minus camera, not normalised: (-6 - 4, 4 + 5, 1 - 20) = (-10,
        // 9, -19).
        EXPECT_EQ(f.scratch.camera_direction, CPointVector3(-10.0f, 9.0f, -19.0f));
    }
}

// A zero vector cannot be normalised, so these builders use (0, 1, 0) in its place. Tolerance 0
// against an explicit up also covers builders whose own axis is y: whatever width they find there
// has to be the same for both.
TEST(QuadFacing, AZeroDirectionCountsAsUp) {
    const QuadBuilder along_direction[] = {
        &OrientationDirection,     &OrientationDirectionX,      &OrientationDirectionY,          &OrientationDirectionZ,
        &OrientationDirectionAxis, &OrientationDirectionCamera, &OrientationDirectionWithoutAxis};
    for (QuadBuilder build : along_direction) {
        Fixture zero;
        zero.q.direction = {};
        Fixture up;
        up.q.direction = {0.0f, 1.0f, 0.0f};
        // Up is parallel to the bound axis of some of them; drawing still never touches the effect's generator.
        SetRndIndex(12345u);
        PARTICLE_RECT from_zero{};
        build(&from_zero, &zero.q);
        PARTICLE_RECT from_up{};
        build(&from_up, &up.q);
        EXPECT_EQ(GetRndIndex(), 12345u);
        EXPECT_TRUE(Finite(from_zero));
        ExpectCorners(from_zero, CornersOf(from_up), 0.0f);
    }
}

// A direction along the bound axis has a zero cross product with it, and so no side vector to
// normalise. The last axis in the table has to equal orientation_axis of the Fixture, from which
// OrientationDirectionAxis takes its axis.
TEST(QuadFacing, ADirectionAlongTheBoundAxisStillHasAWidth) {
    struct Case {
        QuadBuilder build;
        CPointVector3 axis;
    };
    const Case cases[] = {{&OrientationDirectionX, {1, 0, 0}},
                          {&OrientationDirectionY, {0, 1, 0}},
                          {&OrientationDirectionZ, {0, 0, 1}},
                          {&OrientationDirectionAxis, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}}};
    for (const Case& c : cases) {
        Fixture f;
        // A length of 3 shows that the scale of the direction does not reach the quad: the side
        // vector must still have length 1. The last axis is itself a unit vector, as 1/9 + 4/9 +
        // 4/9 = 1.
        f.q.direction = c.axis * 3.0f;
        f.q.a = {-1.0f, 1.0f, 1.0f, -1.0f};
        f.q.b = {1.0f, 1.0f, -1.0f, -1.0f};
        PARTICLE_RECT rect{};
        SetRndIndex(4242u);
        c.build(&rect, &f.q);
        // The nudge that finds a width is fixed: drawing never changes the effect's random sequence.
        EXPECT_EQ(GetRndIndex(), 4242u);
        ASSERT_TRUE(Finite(rect));
        // Corner 1 minus corner 0 is twice the side vector: of unit length, across the direction.
        const CPointVector3 side = (Load3(rect.corners[1]) - Load3(rect.corners[0])) * 0.5f;
        EXPECT_NEAR(Length(side), 1.0f, 1e-5f);
        // Looser than the length check, to leave room for the nudge that takes the direction
        // slightly off the axis.
        EXPECT_NEAR(Dot(side, c.axis), 0.0f, 1e-2f);
    }
}

// The particle at (1, 2, 3) is seen from (1, -10, 3), so the view runs along y and has no
// horizontal part from which to take a width. Corner 0 with a = -1 and b = 1 is then (1 - 1, 2, 3
// - 1) = (0, 2, 2).
TEST(QuadFacing, StraightAboveTheCameraTheWidthStaysAlongX) {
    Fixture f;
    f.q.camera_position = {1.0f, -10.0f, 3.0f};
    f.q.a = {-1.0f, 1.0f, 1.0f, -1.0f};
    f.q.b = {1.0f, 1.0f, -1.0f, -1.0f};
    PARTICLE_RECT rect{};
    OrientationCameraAdvanced(&rect, &f.q);
    // n = (0, 1, 0); width along x, height along n x x = (0, 0, -1).
    ExpectCorners(rect, {{{0, 2, 2}, {2, 2, 2}, {2, 2, 4}, {0, 2, 4}}}, 1e-6f);
}

TEST(QuadFinish, PivotCentreAxisConventionAndColour) {
    for (int axis = 0; axis < kAxisConventionCount; ++axis) {
        SCOPED_TRACE(axis);
        Fixture plain;
        plain.scratch.orientation_index = 4;
        plain.scratch.scene_index = kNoSceneOrientation;
        PARTICLE_RECT unconverted{};
        OrientationCamera(&unconverted, &plain.q);

        Fixture f;
        // Entry 4 of the plain table is OrientationCamera, the builder called directly above.
        // kNoSceneOrientation keeps FinishQuad on that table.
        f.scratch.orientation_index = 4;
        f.scratch.scene_index = kNoSceneOrientation;
        PARTICLE_RECT rect{};
        FinishQuad(true, axis, 0xA1B2C3D4u, &f.q, &rect);
        EXPECT_EQ(rect.colour, 0xA1B2C3D4u);
        // The centre is taken in the library's axes, before the corners are converted.
        const CPointVector3 centre = (Load3(unconverted.corners[0]) + Load3(unconverted.corners[2])) * 0.5f;
        // The pivot flag moves the anchor from the particle to the midpoint of corners 0 and 2,
        // here from (1, 2, 3) to about (1.45, 2.25, 3.6).
        EXPECT_EQ(f.q.anchor, centre);
        for (int k = 0; k < 4; ++k) {
            KYREL_POSITION expected = unconverted.corners[k];
            function_correct_axis[static_cast<size_t>(axis)](&expected);
            EXPECT_EQ(rect.corners[k].x, expected.x);
            EXPECT_EQ(rect.corners[k].y, expected.y);
            EXPECT_EQ(rect.corners[k].z, expected.z);
        }
    }
    // By hand: pYnXpZ makes (x, y, z) into (y, -x, z).
    Fixture f;
    f.scratch.orientation_index = 2;
    f.scratch.scene_index = kNoSceneOrientation;
    PARTICLE_RECT rect{};
    // Corner 0 is (-1, 3.5, 3) before the conversion and (3.5, 1, 3) after it. Without the pivot
    // flag the anchor stays on the particle and is not converted either: it remains (1, 2, 3) and
    // does not become (2, -1, 3).
    FinishQuad(false, KYREL_AXIS_pYnXpZ, 0u, &f.q, &rect);
    ExpectCorners(rect, {{{3.5f, 1, 3}, {4, -4, 3}, {1, -4.5f, 3}, {1.5f, 0.5f, 3}}}, 1e-6f);
    EXPECT_EQ(f.q.anchor, CPointVector3(1.0f, 2.0f, 3.0f));
}

TEST(QuadFinish, TheSceneTableWinsWhenTheSetHasASceneIndex) {
    Fixture f;
    // Both indices are set and lead to different quads. Plain entry 10 would put corner 0 at (-1,
    // 0.5, 3); the corners expected below are those of scene entry 2.
    f.scratch.orientation_index = 10;
    f.scratch.scene_index = 2;
    PARTICLE_RECT rect{};
    FinishQuad(false, KYREL_AXIS_pXpYpZ, 0u, &f.q, &rect);
    ExpectCorners(rect,
                  {{{4.484211f, 1.284272f, 3.551827f},
                    {6.378947f, -2.787245f, 1.297337f},
                    {3.678947f, -4.170774f, 1.083220f},
                    {2.731579f, 0.220867f, 3.333994f}}},
                  2e-4f);
}

// Right and up are directions, so the emitter's position must cancel out of them. They are the
// same rows that lay out the quad of scene entry 2: corner 1 lies 5 in a and 0.5 in b from corner
// 0, so its x is larger by 5 * 0.284211 + 0.5 * 0.947368 = 1.894739, which matches 6.378947 -
// 4.484211 within rounding.
TEST(SceneVectors, RightAndUpAreTheTurnedAxesWhereverTheEmitterStands) {
    // c x o of the fixture has the rows below (worked out in double).
    const CPointVector3 row0(0.28421052631578947f, -0.8463157894736842f, -0.45052631578947355f);
    const CPointVector3 row1(0.9473684210526315f, 0.320123839009288f, -0.003715170278637825f);
    for (const CPointVector3& emitter : {CPointVector3(), CPointVector3(50.0f, -20.0f, 7.0f)}) {
        Fixture f;
        f.q.emitter_position = emitter;
        KYREL_POSITION right{};
        KYREL_POSITION up{};
        ASSERT_TRUE(GetParticleVectorsRightUpFor3DScene(2, &f.q, &right, &up));
        EXPECT_NEAR(right.x, row0.x, 1e-5f);
        EXPECT_NEAR(right.y, row0.y, 1e-5f);
        EXPECT_NEAR(right.z, row0.z, 1e-5f);
        EXPECT_NEAR(up.x, row1.x, 1e-5f);
        EXPECT_NEAR(up.y, row1.y, 1e-5f);
        EXPECT_NEAR(up.z, row1.z, 1e-5f);
    }
    Fixture f;
    // With an unturned particle, entry 0 gives the plain axes exactly, although the set's
    // orientation in the Fixture is not the identity.
    f.q.particle_rotation = kIdentityQuaternion;
    KYREL_POSITION right{};
    KYREL_POSITION up{};
    ASSERT_TRUE(GetParticleVectorsRightUpFor3DScene(0, &f.q, &right, &up));
    EXPECT_EQ(right.x, 1.0f);
    EXPECT_EQ(right.y, 0.0f);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(up.x, 0.0f);
    // The count and -1 are the first values outside the table on either side. Both have to be
    // refused with false before they are used as an index.
    EXPECT_FALSE(GetParticleVectorsRightUpFor3DScene(kSceneOrientationCount, &f.q, &right, &up));
    EXPECT_FALSE(GetParticleVectorsRightUpFor3DScene(-1, &f.q, &right, &up));
}

// The reference path goes through LayOutQuad and FinishQuad for one particle at a time. Each plain
// facing, in three layout forms, has to give the same corners, colours and centres by the run.
TEST(QuadRun, ARunAgreesBitForBitWithOneQuadAtATime) {
    KYREL_TEXTURE whole = Frame(32, 24);
    KYREL_TEXTURE trimmed = Frame(32, 32);
    trimmed.source_offset_x = 4;
    trimmed.source_offset_y = 6;
    trimmed.trimmed_width = 20;
    trimmed.trimmed_height = 12;
    trimmed.pivot_x = -3.0f;
    trimmed.pivot_y = 5.0f;
    // Seven particles: a block of four and a short one.
    std::array<KYREL_PARTICLE, 7> particles{};
    std::array<CPointVector3, 7> directions{};
    for (size_t i = 0; i < particles.size(); ++i) {
        const float f = static_cast<float>(i);
        particles[i] = Particle(4.0f + f, 1.0f + 0.25f * f, -40.0f + 33.0f * f);
        particles[i].x = f;
        particles[i].y = 2.0f - f;
        particles[i].z = 0.5f * f;
        particles[i].colour = 0x01020304u * static_cast<uint32_t>(i + 1);
        directions[i] = {1.0f - f, 0.5f, f * 0.3f};
    }
    // A zero direction in the last place of the first block checks that the fallback to up acts on
    // that particle alone and leaves its neighbours as they are.
    directions[3] = {};
    struct Form {
        bool untrimmed;
        const KYREL_TEXTURE* frame;
        bool pivot;
    };
    // The first form promises frames without trimming, and the whole frame keeps that promise. The
    // second has offsets and a pivot, and the third has the pivot flag set but no frame to read a
    // pivot from.
    for (const Form form : {Form{true, &whole, false}, Form{false, &trimmed, true}, Form{false, nullptr, true}}) {
        const std::array<const KYREL_TEXTURE*, 7> frames = {form.frame, form.frame, form.frame, form.frame,
                                                            form.frame, form.frame, form.frame};
        for (int index = 0; index < kOrientationCount; ++index) {
            SCOPED_TRACE(index);
            Fixture run_set;
            run_set.scratch.orientation_index = index;
            run_set.scratch.scene_index = kNoSceneOrientation;
            std::array<PARTICLE_RECT, 7> from_run{};
            std::array<CPointVector3, 7> centres{};
            QUAD_RUN run;
            run.particles = particles;
            run.frames = frames.data();
            run.directions = directions.data();
            run.pivot = form.pivot;
            run.axis = KYREL_AXIS_nZpYnX;
            run.centres = centres.data();
            SetRndIndex(777u);
            BuildQuadRun(run, form.untrimmed, &run_set.q, from_run.data());

            Fixture one_set;
            one_set.scratch.orientation_index = index;
            one_set.scratch.scene_index = kNoSceneOrientation;
            SetRndIndex(777u);
            for (size_t i = 0; i < particles.size(); ++i) {
                // The copy gives this quad its own anchor and direction but shares the scratch
                // pointer, so what a facing keeps in the set carries over to the next particle, as
                // it does in the run.
                QUAD_CONTEXT q = one_set.q;
                q.direction = directions[i];
                LayOutQuad(particles[i], form.frame, form.pivot, &q);
                PARTICLE_RECT rect{};
                FinishQuad(form.pivot, KYREL_AXIS_nZpYnX, particles[i].colour, &q, &rect);
                EXPECT_TRUE(Finite(rect)) << i;
                EXPECT_EQ(rect.colour, from_run[i].colour);
                ExpectCorners(from_run[i], CornersOf(rect), 0.0f);
                EXPECT_EQ(centres[i], q.anchor) << i;
            }
        }
    }
}

TEST(QuadRun, ASceneRunAgreesBitForBitWithOneQuadAtATime) {
    KYREL_TEXTURE trimmed = Frame(32, 32);
    trimmed.source_offset_x = 4;
    trimmed.trimmed_width = 20;
    trimmed.trimmed_height = 12;
    // Six particles, two pairs sharing a turn so that the set's caches are both kept and rebuilt.
    std::array<KYREL_PARTICLE, 6> particles{};
    std::array<KYREL_QUATERNION, 6> rotations{};
    std::array<CPointVector3, 6> shifts{};
    std::array<CPointVector3, 6> emitters{};
    std::array<CPointVector3, 6> directions{};
    for (size_t i = 0; i < particles.size(); ++i) {
        const float f = static_cast<float>(i);
        particles[i] = Particle(3.0f + f, 1.5f, 10.0f * f);
        particles[i].x = f;
        particles[i].y = 1.0f - f;
        particles[i].z = 0.25f * f;
        // The integer division gives 0, 0, 1, 1, 2, 2, so neighbours share a turn and the next
        // pair has another y. The second of a pair can reuse the cached particle turn; the one
        // after it cannot.
        const float w = 0.9f - 0.1f * static_cast<float>(i / 2);
        rotations[i] = {0.1f, 0.2f * static_cast<float>(i / 2), 0.3f, w};
        shifts[i] = {0.5f * f, -f, 2.0f};
        // The emitter moves with each particle, so a turn that depends on the view has to be
        // rebuilt even where the particle's own turn repeats.
        emitters[i] = {1.0f + f, 2.0f, -3.0f * f};
        directions[i] = {f, 1.0f, 0.5f};
    }
    for (const bool untrimmed : {true, false}) {
        const KYREL_TEXTURE* frame = untrimmed ? nullptr : &trimmed;
        const std::array<const KYREL_TEXTURE*, 6> frames{frame, frame, frame, frame, frame, frame};
        for (int scene = 0; scene < kSceneOrientationCount; ++scene) {
            SCOPED_TRACE(scene);
            Fixture run_set;
            run_set.scratch.scene_index = scene;
            std::array<PARTICLE_RECT, 6> from_run{};
            std::array<CPointVector3, 6> centres{};
            // The pivot flag is not set on this run while the reference passes false, so the two
            // agree only if QUAD_RUN starts with it off.
            QUAD_RUN run;
            run.particles = particles;
            run.frames = frames.data();
            run.directions = directions.data();
            run.axis = KYREL_AXIS_pYnXpZ;
            run.centres = centres.data();
            run.rotations = rotations.data();
            run.anchor_shifts = shifts.data();
            run.emitter_positions = emitters.data();
            BuildQuadRun(run, untrimmed, &run_set.q, from_run.data());

            Fixture one_set;
            one_set.scratch.scene_index = scene;
            for (size_t i = 0; i < particles.size(); ++i) {
                QUAD_CONTEXT q = one_set.q;
                q.direction = directions[i];
                q.particle_rotation = rotations[i];
                LayOutQuad(particles[i], frame, false, &q);
                // LayOutQuad sets the anchor from the particle's position, so the shift has to
                // follow it; added earlier, it would be overwritten.
                q.anchor += shifts[i];
                q.emitter_position = emitters[i];
                PARTICLE_RECT rect{};
                FinishQuad(false, KYREL_AXIS_pYnXpZ, particles[i].colour, &q, &rect);
                EXPECT_TRUE(Finite(rect)) << i;
                ExpectCorners(from_run[i], CornersOf(rect), 0.0f);
                EXPECT_EQ(centres[i], q.anchor) << i;
            }
        }
    }
}

// Blocks of four that share one frame, blocks that change frame from the last, blocks that mix frames and a
// short block, with sizes of 0 and below 0, whose corners keep the sign of a zero: compared byte for byte
// against one quad at a time, in the flat facing that shows the layout unchanged.
TEST(QuadRun, SharedAndMixedFramesKeepEveryByteOfTheOneQuadLayout) {
    KYREL_TEXTURE a = Frame(32, 24);
    KYREL_TEXTURE b = Frame(32, 32);
    b.source_offset_x = 4;
    b.source_offset_y = 6;
    b.trimmed_width = 20;
    b.trimmed_height = 12;
    b.pivot_x = -3.0f;
    b.pivot_y = 5.0f;
    KYREL_TEXTURE sizeless = Frame(0, 16);
    sizeless.source_offset_x = 5;
    constexpr size_t kCount = 18;
    std::array<KYREL_PARTICLE, kCount> particles{};
    for (size_t i = 0; i < kCount; ++i) {
        const float f = static_cast<float>(i);
        // The size goes by i % 4, so a full block holds a 0, a -0, a positive and a negative size.
        // The angle goes by i % 3, and as 3 and 4 share no factor, each size kind meets both
        // turned and unturned particles within the 18.
        const float sizes[] = {0.0f, -0.0f, 3.0f + f, -2.0f - f};
        particles[i] = Particle(sizes[i % 4], 1.0f + 0.125f * f, i % 3 == 0 ? 0.0f : -50.0f + 41.0f * f);
        // A sizeless quad sits at -0, which adds to a corner offset of either sign without changing it.
        const bool sizeless_quad = i % 4 < 2;
        particles[i].x = sizeless_quad ? -0.0f : f;
        particles[i].y = sizeless_quad ? -0.0f : -f;
        particles[i].z = sizeless_quad ? -0.0f : 0.5f * f;
        particles[i].colour = 0x01030507u * static_cast<uint32_t>(i + 1);
    }
    struct Form {
        bool untrimmed;
        bool pivot;
        std::array<const KYREL_TEXTURE*, kCount> frames;
    };
    // Read the frames in fours, with two left over. The mixed block is the fourth one in the
    // second form and the third one in the last form; the first form changes frame only between
    // blocks, apart from its short end.
    const Form forms[] = {
        {true,
         false,
         {&a, &a, &a, &a, nullptr, nullptr, nullptr, nullptr, &a, &a, &a, &a, &sizeless, &sizeless, &sizeless,
          &sizeless, nullptr, &a}},
        {false, false, {&b, &b, &b, &b, &a, &a, &a, &a, &b, &b, &b, &b, nullptr, &b, &sizeless, &a, &b, &b}},
        {false,
         true,
         {&b, &b, &b, &b, nullptr, nullptr, nullptr, nullptr, &b, &a, &sizeless, nullptr, &sizeless, &sizeless,
          &sizeless, &sizeless, &a, nullptr}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(::testing::Message() << "untrimmed " << form.untrimmed << " pivot " << form.pivot);
        Fixture run_set;
        run_set.scratch.orientation_index = 2;
        run_set.scratch.scene_index = kNoSceneOrientation;
        std::array<PARTICLE_RECT, kCount> from_run{};
        std::array<CPointVector3, kCount> centres{};
        // Directions and axis keep their defaults. Facing 2 needs no direction, and since the
        // reference names KYREL_AXIS_pXpYpZ, that has to be the default convention.
        QUAD_RUN run;
        run.particles = particles;
        run.frames = form.frames.data();
        run.pivot = form.pivot;
        run.centres = centres.data();
        BuildQuadRun(run, form.untrimmed, &run_set.q, from_run.data());
        for (size_t i = 0; i < kCount; ++i) {
            Fixture one_set;
            one_set.scratch.orientation_index = 2;
            one_set.scratch.scene_index = kNoSceneOrientation;
            QUAD_CONTEXT q = one_set.q;
            LayOutQuad(particles[i], form.frames[i], form.pivot, &q);
            PARTICLE_RECT rect{};
            FinishQuad(form.pivot, KYREL_AXIS_pXpYpZ, particles[i].colour, &q, &rect);
            // The plain form lays out a sizeless or missing frame at offset 0, which keeps a zero's sign apart
            // from the general form's; only the values are compared there.
            const bool exact = !form.untrimmed || (form.frames[i] != nullptr && form.frames[i]->source_width > 0);
            if (exact) {
                // A byte comparison tells 0 from -0, which == does not, and takes in the colour
                // along with the corners.
                EXPECT_EQ(std::memcmp(&rect, &from_run[i], sizeof(rect)), 0) << i;
                EXPECT_EQ(std::memcmp(&q.anchor, &centres[i], sizeof(q.anchor)), 0) << i;
            } else {
                ExpectCorners(from_run[i], CornersOf(rect), 0.0f);
            }
        }
    }
}

// A small generator of the test's own, so that the quads below do not depend on the library's draws.
class Draws {
public:
    explicit Draws(uint64_t seed) : state_(seed) {}
    // Advances the state by a fixed odd step, wrapping modulo 2^64, and mixes a copy of it. The
    // output depends on the seed and the number of calls alone, so a call added, dropped or moved
    // changes what later callers get.
    uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The shift leaves the top 24 bits, which a float holds exactly, and the factor scales them
    // into [0, 1). For lo = -1 and hi = 1, a shifted value of 2^23 gives -1 + 2 * 0.5 = 0.
    float Float(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 40) * 0x1.0p-24f; }
    // n must be above 0. The remainder lies in 0 to n - 1, so it can index an array of n elements
    // directly.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// FNV-1a over the bits of every float fed in.
struct BitHash {
    uint64_t value = 0xCBF29CE484222325ull;
    // The value depends on the order of the bytes as well as on the bytes themselves, so callers
    // have to feed their data in a fixed sequence. Structs go in as they lie in memory, which
    // makes a -0 differ from 0 and ties the result to field layout and byte order.
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value = (value ^ p[i]) * 0x100000001B3ull;
        }
    }
    void Rect(const PARTICLE_RECT& rect) { Bytes(&rect, sizeof(rect)); }
    void Vector(const CPointVector3& v) { Bytes(&v, sizeof(v)); }
    // Takes in the turns and the view that builds keep in the set, so a changed cache shows even
    // where the quads come out the same. The facing indices and orientation_axis are inputs and
    // stay out.
    void Scratch(const DIMENSION_RENDER_TEMP& s) {
        Bytes(&s.last_particle_quaternion, sizeof(s.last_particle_quaternion));
        Bytes(&s.rotation, sizeof(s.rotation));
        Bytes(&s.product, sizeof(s.product));
        Bytes(&s.orientation, sizeof(s.orientation));
        Vector(s.camera_direction);
    }
};

KYREL_QUATERNION UnitQuaternion(Draws& draw) {
    // One statement for each component fixes the order of the draws as x, y, z, w.
    const float x = draw.Float(-1, 1);
    const float y = draw.Float(-1, 1);
    const float z = draw.Float(-1, 1);
    const float w = draw.Float(-1, 1);
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / n, y / n, z / n, w / n};
}

// Every facing, both layout forms and every axis convention over a varied random set: sizes, stretches and
// angles far past a turn, whole, trimmed, pinned, sizeless and missing frames, zero and random directions, and
// in the scene unturned, repeated and random turns with moving emitters. The hash covers the quads, their
// centres and the set's caches, by the run and one quad at a time. It was taken from the builders as they
// stood when the closed-form tests above first passed; a faster builder must leave every bit of it alone.
TEST(QuadRun, AVariedRandomSetKeepsEveryBit) {
    std::array<KYREL_TEXTURE, 5> shapes{Frame(32, 24), Frame(32, 32), Frame(64, 16), Frame(0, 16), Frame(20, 40)};
    shapes[1].source_offset_x = 4;
    shapes[1].source_offset_y = 6;
    shapes[1].trimmed_width = 20;
    shapes[1].trimmed_height = 12;
    shapes[1].pivot_x = -3.0f;
    shapes[1].pivot_y = 5.0f;
    shapes[2].pivot_x = 7.5f;
    shapes[3].source_offset_x = 5;
    shapes[3].pivot_x = 3.0f;
    shapes[4].source_offset_y = 3;
    shapes[4].trimmed_height = 30;
    shapes[4].pivot_y = -2.25f;
    constexpr size_t kCount = 37;
    Draws draw(20261229u);
    BitHash hash;
    int axis = 0;
    for (int builder = 0; builder < kOrientationCount + kSceneOrientationCount; ++builder) {
        // Plain facings come first and scene facings after them: with 18 plain entries, builder 17
        // is still plain and builder 18 becomes scene entry 0.
        const int scene = builder < kOrientationCount ? kNoSceneOrientation : builder - kOrientationCount;
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(::testing::Message() << "builder " << builder << " form " << form);
            // Form 0 is untrimmed without a pivot, form 1 general without a pivot and form 2
            // general with one.
            const bool untrimmed = form == 0;
            const bool pivot = form == 2;
            std::array<KYREL_PARTICLE, kCount> particles{};
            std::array<const KYREL_TEXTURE*, kCount> frames{};
            std::array<CPointVector3, kCount> directions{};
            std::array<KYREL_QUATERNION, kCount> rotations{};
            std::array<CPointVector3, kCount> shifts{};
            std::array<CPointVector3, kCount> emitters{};
            for (size_t i = 0; i < kCount; ++i) {
                KYREL_PARTICLE& p = particles[i];
                p.x = draw.Float(-100, 100);
                p.y = draw.Float(-100, 100);
                p.z = draw.Float(-100, 100);
                p.size = draw.Float(0.01f, 50);
                p.size_factor = draw.Float(0.25f, 3);
                // The fifth entry is drawn whether or not the list is used, so this line takes one
                // draw for each particle whatever the next line picks.
                const float angles[] = {0.0f, 90.0f, -180.0f, 360.0f, draw.Float(-1e4f, 1e4f)};
                p.angle = draw.Below(3) == 0 ? angles[draw.Below(5)] : draw.Float(-400, 400);
                p.colour = static_cast<uint32_t>(draw.Next());
                frames[i] = untrimmed ? (draw.Below(4) == 0 ? nullptr : &shapes[0])
                                      : (draw.Below(6) == 0 ? nullptr : &shapes[static_cast<size_t>(draw.Below(5))]);
                directions[i] = draw.Below(5) == 0
                                    ? CPointVector3()
                                    : CPointVector3{draw.Float(-2, 2), draw.Float(-2, 2), draw.Float(-2, 2)};
                const int turn = draw.Below(4);
                // A turn of 0 stays unturned and 1 repeats the turn before, which can hit the
                // cache; 2 and 3 draw a new one. The first particle has no predecessor, so there a
                // 1 draws as well.
                rotations[i] = turn == 0            ? kIdentityQuaternion
                               : turn == 1 && i > 0 ? rotations[i - 1]
                                                    : UnitQuaternion(draw);
                shifts[i] = {draw.Float(-5, 5), draw.Float(-5, 5), draw.Float(-5, 5)};
                // Below(2) stands before the test of i, so its draw is taken for the first
                // particle too; the test then keeps i - 1 inside the array.
                emitters[i] = draw.Below(2) == 0 && i > 0
                                  ? emitters[i - 1]
                                  : CPointVector3{draw.Float(-50, 50), draw.Float(-50, 50), draw.Float(-50, 50)};
            }
            Fixture set;
            set.scratch.orientation_index = scene == kNoSceneOrientation ? builder : 0;
            set.scratch.scene_index = scene;
            set.q.camera_position = {draw.Float(-200, 200), draw.Float(-200, 200), draw.Float(-200, 200)};
            set.scratch.orientation = UnitQuaternion(draw);
            // Taken before the run fills the caches of the set, because the path with one quad at
            // a time has to start from the same state.
            const Fixture start = set;
            std::array<PARTICLE_RECT, kCount> from_run{};
            std::array<CPointVector3, kCount> centres{};
            QUAD_RUN run;
            run.particles = particles;
            run.frames = frames.data();
            run.directions = directions.data();
            run.pivot = pivot;
            run.axis = axis;
            run.centres = centres.data();
            // The arrays are drawn for plain facings as well, so the sequence of draws does not
            // depend on the facing. They are handed over only here, and the loop below applies
            // them under the same condition.
            if (scene != kNoSceneOrientation) {
                run.rotations = rotations.data();
                run.anchor_shifts = shifts.data();
                run.emitter_positions = emitters.data();
            }
            BuildQuadRun(run, untrimmed, &set.q, from_run.data());
            for (size_t i = 0; i < kCount; ++i) {
                hash.Rect(from_run[i]);
                hash.Vector(centres[i]);
            }
            hash.Scratch(set.scratch);

            Fixture one = start;
            // The copied pointer still leads to the scratch of the set that the run has used.
            // Without this line the second path would start from those filled caches, and the hash
            // of its own scratch would miss what it builds.
            one.q.scratch = &one.scratch;
            for (size_t i = 0; i < kCount; ++i) {
                QUAD_CONTEXT q = one.q;
                q.direction = directions[i];
                LayOutQuad(particles[i], frames[i], pivot, &q);
                if (scene != kNoSceneOrientation) {
                    q.particle_rotation = rotations[i];
                    q.anchor += shifts[i];
                    q.emitter_position = emitters[i];
                }
                PARTICLE_RECT rect{};
                FinishQuad(pivot, axis, particles[i].colour, &q, &rect);
                hash.Rect(rect);
                hash.Vector(q.anchor);
            }
            hash.Scratch(one.scratch);
            // The convention moves on after each of the 24 * 3 = 72 runs, so a given facing and
            // form meets a single convention and not all of them.
            axis = (axis + 1) % kAxisConventionCount;
        }
    }
    // One comparison covers the whole set, so a mismatch tells that some byte changed but not
    // which. Changing the draws, their order or what is fed to the hash changes the value too,
    // even with the builders untouched.
    EXPECT_EQ(hash.value, 0x87C138056F107A9Dull);
}

// FacingReadsDirection has to be true exactly when leaving out the directions changes a corner.
// The check works both ways: a facing that reads them unannounced fails, and so does one that
// claims to read them and does not.
TEST(QuadRun, OnlyTheFacingsAlongTheDirectionNeedTheDirections) {
    std::array<KYREL_PARTICLE, 3> particles{};
    std::array<CPointVector3, 3> directions{};
    for (size_t i = 0; i < particles.size(); ++i) {
        const float f = static_cast<float>(i);
        particles[i] = Particle(2.0f + f, 1.0f, 15.0f * f);
        directions[i] = {1.0f + f, -2.0f, 0.5f * f};
    }
    // Scene index -1 with every plain facing, then every scene facing.
    for (int n = 0; n < kOrientationCount + kSceneOrientationCount; ++n) {
        SCOPED_TRACE(n);
        const int index = n < kOrientationCount ? n : 0;
        const int scene = n < kOrientationCount ? kNoSceneOrientation : n - kOrientationCount;
        // A new Fixture in each call keeps caches from passing between the two runs, which then
        // differ in the directions pointer alone.
        auto build = [&](const CPointVector3* given) {
            Fixture f;
            f.scratch.orientation_index = index;
            f.scratch.scene_index = scene;
            QUAD_RUN run;
            run.particles = particles;
            run.directions = given;
            std::array<PARTICLE_RECT, 3> out{};
            BuildQuadRun(run, true, &f.q, out.data());
            return out;
        };
        const auto with = build(directions.data());
        const auto without = build(nullptr);
        Fixture probe;
        probe.scratch.orientation_index = index;
        probe.scratch.scene_index = scene;
        bool same = true;
        for (size_t i = 0; i < with.size(); ++i) {
            same = same && std::memcmp(with[i].corners, without[i].corners, sizeof(with[i].corners)) == 0;
        }
        EXPECT_EQ(FacingReadsDirection(probe.scratch), !same);
    }
}

// GetParticleVertexes takes the facing from the locked set and the axis convention from the
// Context, but size, position and colour from the particle passed in. The emitter only has to
// supply a live, locked slot; the values of its own particles do not enter the expected corners.
TEST(LockedQuads, TheLockedParticleIsDrawnBySetAndConvertedForTheHost) {
    testing::EffectBuilder builder;
    testing::LiveEmitter live(builder);
    ASSERT_TRUE(live.Loaded());
    live.Run(500.0, 33.0);
    const std::vector<uint32_t> slots = live.LiveSlots();
    ASSERT_FALSE(slots.empty());
    CKyrelEmitter& emitter = live.emitter;
    ASSERT_EQ(emitter.BeginRender(0, nullptr), CKyrelEmitter::kDone);
    // Drawn as a plain 2-D emitter's set is: in screen space, y pointing down.
    live.Set(0)->render_temp.orientation_index = 10;
    live.Set(0)->render_temp.scene_index = kNoSceneOrientation;
    // The lock names the slot to draw. It is filled in after BeginRender, and the quad has to be
    // built before EndRender.
    emitter.render_locker.particle_index = static_cast<int>(slots[0]);

    Context& context = GetContext();
    // The Context is shared with other tests, so the convention is restored right after the call.
    // An ASSERT placed in between could leave the test early with the changed axis still set.
    const int saved_axis = context.inverse_axis;
    context.inverse_axis = KYREL_AXIS_pYnXpZ;
    KYREL_PARTICLE particle = Particle(10.0f, 1.0f, 0.0f);
    particle.x = 7.0f;
    particle.y = 3.0f;
    particle.z = -2.0f;
    particle.colour = 0x80FF0000u;
    const KYREL_TEXTURE frame = Frame(32, 32);
    PARTICLE_RECT rect{};
    CPointVector3 centre;
    GetParticleVertexes(&particle, &frame, &rect, &centre);
    context.inverse_axis = saved_axis;
    emitter.EndRender(0);

    // (x - 5, y - 5), (x + 5, y - 5), (x + 5, y + 5), (x - 5, y + 5), then (x, y, z) -> (y, -x, z).
    ExpectCorners(rect, {{{-2, -2, -2}, {-2, -12, -2}, {8, -12, -2}, {8, -2, -2}}}, 1e-5f);
    EXPECT_EQ(rect.colour, 0x80FF0000u);
    // The centre stays in the library's axes although the corners are converted; in the host's
    // axes it would be (3, -7, -2).
    EXPECT_EQ(centre, CPointVector3(7.0f, 3.0f, -2.0f));
}

// Without an active locker there is no set to take a facing from. GetParticleVertexes then has to
// leave the rect alone, which the preset colour shows, and the vector call has to answer false.
// The locker is put back before the last check.
TEST(LockedQuads, NothingIsWrittenWithoutALock) {
    Context& context = GetContext();
    RENDER_LOCKER* saved = context.active_locker;
    context.active_locker = nullptr;
    PARTICLE_RECT rect{};
    rect.colour = 0xDEADBEEFu;
    const KYREL_PARTICLE particle = Particle(10.0f, 1.0f, 0.0f);
    GetParticleVertexes(&particle, nullptr, &rect);
    KYREL_POSITION right{};
    KYREL_POSITION up{};
    EXPECT_FALSE(GetParticleVectorsRightUpFor3DScene(0, &right, &up));
    context.active_locker = saved;
    EXPECT_EQ(rect.colour, 0xDEADBEEFu);
}

}  // namespace
}  // namespace Quenvaro
