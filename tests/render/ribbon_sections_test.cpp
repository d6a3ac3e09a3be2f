#include "render/ribbon_sections.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/random.h"
#include "particles/work_context.h"

namespace Quenvaro {
namespace {

constexpr float kTight = 1e-5f;

bool Finite(const CPointVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ExpectNear(const CPointVector3& got, const CPointVector3& want, float tolerance = kTight) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TRAIL_RENDER_TEMP FlatScratch(float half_width, std::vector<CPointVector>& points) {
    TRAIL_RENDER_TEMP temp;
    temp.half_width = half_width;
    temp.points = points.data();
    temp.last_index = static_cast<int>(points.size()) - 1;
    temp.live_last_index = temp.last_index;
    return temp;
}

/// A flat ribbon walked from its tail: the tail pair starts the normal from its own step, each further pair
/// averages the normal with its step's perpendicular. Along +x the normal is (0, -1); after a turn of 45
/// degrees it is the half-way direction, (sin 22.5, -cos 22.5).
TEST(RibbonSections, FlatRibbonsCarryTheAveragedNormal) {
    std::vector<CPointVector> points = {{0, 0}, {10, 0}, {20, 0}, {30, 10}};
    TRAIL_RENDER_TEMP temp = FlatScratch(2.0f, points);
    CPointVector memory{0.0f, 0.0f};
    GetTrailVertex2DFirst(&points[0], &points[1], &temp, &memory);
    ExpectNear(temp.vertex[0], {0.0f, -2.0f, 0.0f});
    ExpectNear(temp.vertex[1], {0.0f, 2.0f, 0.0f});
    EXPECT_EQ(memory, (CPointVector{0.0f, -1.0f}));
    EXPECT_EQ(temp.first_normal, (CPointVector{0.0f, -1.0f}));

    GetTrailVertex2D(&points[1], &points[2], &temp);
    ExpectNear(temp.vertex[0], {10.0f, -2.0f, 0.0f});
    ExpectNear(temp.vertex[1], {10.0f, 2.0f, 0.0f});

    GetTrailVertex2D(&points[2], &points[3], &temp);
    const float s = static_cast<float>(std::sin(kPi / 8.0));
    const float c = static_cast<float>(std::cos(kPi / 8.0));
    EXPECT_NEAR(temp.normal.x, s, kTight);
    EXPECT_NEAR(temp.normal.y, -c, kTight);
    ExpectNear(temp.vertex[0], {20.0f + 2.0f * s, -2.0f * c, 0.0f});
    ExpectNear(temp.vertex[1], {20.0f - 2.0f * s, 2.0f * c, 0.0f});
    // The tail's normal stays what it was.
    EXPECT_EQ(temp.first_normal, (CPointVector{0.0f, -1.0f}));
}

/// A path that turns straight back cancels the average: two draws decide how the perpendicular is nudged,
/// and the normal comes out a unit vector from the nudged average.
TEST(RibbonSections, AnExactReversalNudgesThePerpendicularWithTwoDraws) {
    std::vector<CPointVector> points = {{0, 0}, {10, 0}, {0, 0}};
    const unsigned state = 12345u;
    SetRndIndex(state);
    const bool first_above = GetRndDouble(0.0, 100.0) > 50.0;
    const bool second_above = GetRndDouble(0.0, 100.0) > 50.0;
    const unsigned after_two = GetRndIndex();
    // The normal (0, -1) and the nudged perpendicular (0, 1) + (e, e or -e), averaged.
    const float e = first_above ? -0.001f : 0.001f;
    const float nx = e / 2.0f;
    const float ny = (second_above ? -e : e) / 2.0f;
    const float length = std::sqrt(nx * nx + ny * ny);

    TRAIL_RENDER_TEMP temp = FlatScratch(1.0f, points);
    temp.normal = {0.0f, -1.0f};
    SetRndIndex(state);
    GetTrailNormalXY(&points[1], &points[2], &temp);
    EXPECT_EQ(GetRndIndex(), after_two);
    // The nudge is small against 1, so the float sums lose a few bits of it.
    EXPECT_NEAR(temp.normal.x, nx / length, 1e-4f);
    EXPECT_NEAR(temp.normal.y, ny / length, 1e-4f);
    EXPECT_NEAR(std::hypot(temp.normal.x, temp.normal.y), 1.0f, kTight);
}

/// With a normal memory the tail pair takes the remembered normal, carries it over the pieces cut off since
/// the last build (oldest first) and remembers the result; without such pieces the memory stays.
TEST(RibbonSections, TheTailPairContinuesTheRememberedNormalOverCutPieces) {
    // Live points 1 .. 3 along +x; 4 and 5 were cut off the tail and bend downwards.
    std::vector<CPointVector> points = {{0, 0}, {30, 0}, {20, 0}, {10, 0}, {0, -10}, {0, -20}};
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        TRAIL_RENDER_TEMP temp = FlatScratch(1.0f, points);
        temp.live_last_index = 3;
        temp.last_index = cut ? 5 : 3;
        CPointVector memory{1.0f, 0.0f};
        GetTrailVertex2DFirst(&points[3], &points[2], &temp, &memory);
        EXPECT_EQ(temp.first_normal, (CPointVector{1.0f, 0.0f}));
        if (!cut) {
            EXPECT_EQ(memory, (CPointVector{1.0f, 0.0f}));
            ExpectNear(temp.vertex[0], {11.0f, 0.0f, 0.0f});
            continue;
        }
        // From point 4 to point 3 the list runs along (1, 1)/sqrt 2: perpendicular (0.7071, -0.7071), averaged
        // with (1, 0) and normalised; then from point 3 to point 2 along +x, which averages in (0, -1).
        const double h = std::sqrt(0.5);
        double nx = (1.0 + h) / 2.0;
        double ny = -h / 2.0;
        double l = std::hypot(nx, ny);
        nx /= l;
        ny /= l;
        nx = nx / 2.0;
        ny = (ny - 1.0) / 2.0;
        l = std::hypot(nx, ny);
        nx /= l;
        ny /= l;
        EXPECT_NEAR(memory.x, nx, kTight);
        EXPECT_NEAR(memory.y, ny, kTight);
        ExpectNear(temp.vertex[0], {10.0f + static_cast<float>(nx), static_cast<float>(ny), 0.0f});
    }
}

/// Separated quads: corners 0 and 1 at the next point, 2 and 3 at the point itself, each offset across the
/// step by the half width; flat and in space alike.
TEST(RibbonSections, SeparatedQuadsSpanTheirOwnStep) {
    std::vector<CPointVector> flat = {{0, 0}, {4, 0}, {4, 6}};
    TRAIL_RENDER_TEMP temp = FlatScratch(0.5f, flat);
    GetTrailSeparatedVertex2D(&flat[1], &flat[2], &temp);
    ExpectNear(temp.vertex[0], {4.5f, 6.0f, 0.0f});
    ExpectNear(temp.vertex[1], {3.5f, 6.0f, 0.0f});
    ExpectNear(temp.vertex[2], {3.5f, 0.0f, 0.0f});
    ExpectNear(temp.vertex[3], {4.5f, 0.0f, 0.0f});

    // Upright along +x the plane normal is +z, the offset x cross z = -y.
    TRAIL_RENDER_TEMP space;
    space.is_3d = true;
    space.plane_mode = kRibbonPlaneUpright;
    space.half_width = 2.0f;
    CPointVector3 a{1, 2, 3};
    CPointVector3 b{11, 2, 3};
    GetTrailSeparatedVertex3D(&a, &b, &space, 0.0f);
    ExpectNear(space.plane_normal, {0, 0, 1});
    ExpectNear(space.vertex[0], {11, 0, 3});
    ExpectNear(space.vertex[1], {11, 4, 3});
    ExpectNear(space.vertex[2], {1, 4, 3});
    ExpectNear(space.vertex[3], {1, 0, 3});
}

/// A ribbon in space along +x stands in the x-y plane when upright and lies in the x-z plane when lying, which
/// is the upright plane turned a quarter about the ribbon; a surface angle turns it the same way. The plane
/// faces the camera in mode 0.
TEST(RibbonSections, PlaneModesLayTheRibbonInTheirPlanes) {
    struct Case {
        int mode;
        float angle;
        CPointVector3 camera;
        /// The direction of vertex 0 from its point, up to sign.
        CPointVector3 across;
    };
    const Case cases[] = {
        {kRibbonPlaneUpright, 0.0f, {0, 0, 1}, {0, 1, 0}},
        {kRibbonPlaneLying, 0.0f, {0, 0, 1}, {0, 0, 1}},
        {kRibbonPlaneUpright, 90.0f, {0, 0, 1}, {0, 0, 1}},
        {kRibbonPlaneLying, 90.0f, {0, 0, 1}, {0, 1, 0}},
        // Facing a camera that looks along z the ribbon shows its face: offsets along y.
        {kRibbonPlaneFacing, 0.0f, {0, 0, 1}, {0, 1, 0}},
        {kRibbonPlaneFacing, 0.0f, {0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " angle " << c.angle);
        DIMENSION_RENDER_TEMP scratch;
        scratch.camera_direction = c.camera;
        TRAIL_RENDER_TEMP temp;
        temp.is_3d = true;
        temp.plane_mode = c.mode;
        temp.half_width = 3.0f;
        temp.render_temp = &scratch;
        CPointVector3 points[3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
        CPointVector memory{0.0f, 0.0f};
        GetTrailVertex3DFirst(&points[0], &points[1], &temp, c.angle, &memory);
        EXPECT_EQ(memory, (CPointVector{0.0f, 0.0f}));
        for (int step = 0; step < 2; ++step) {
            const CPointVector3& at = points[step];
            const CPointVector3 offset = temp.vertex[0] - at;
            EXPECT_NEAR(Length(offset), 3.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(Dot(offset, c.across)), 3.0f, 1e-4f);
            ExpectNear(temp.vertex[1] - at, -offset, 1e-4f);
            if (step == 0) {
                GetTrailVertex3D(&points[1], &points[2], &temp, c.angle);
            }
        }
    }
}

/// The plane and its two matrices hold while the direction stays within the angle whose cosine is 0.9999, and
/// are made again past it.
TEST(RibbonSections, APlaneHoldsUntilTheDirectionTurnsPastTheLimit) {
    for (double degrees : {0.5, 2.0}) {
        SCOPED_TRACE(degrees);
        TRAIL_RENDER_TEMP temp;
        temp.is_3d = true;
        temp.plane_mode = kRibbonPlaneUpright;
        temp.half_width = 1.0f;
        CPointVector3 a{0, 0, 0};
        CPointVector3 b{10, 0, 0};
        CPointVector memory{};
        GetTrailVertex3DFirst(&a, &b, &temp, 0.0f, &memory);
        const CPointVector3 plane = temp.plane_normal;
        float to_plane[3][3];
        std::memcpy(to_plane, temp.to_plane, sizeof to_plane);
        // Turned in the x-z plane, so that an upright plane would turn with it.
        const double r = degrees * kPi / 180.0;
        CPointVector3 c{static_cast<float>(10.0 + 10.0 * std::cos(r)), 0.0f, static_cast<float>(10.0 * std::sin(r))};
        GetTrailVertex3D(&b, &c, &temp, 0.0f);
        const bool kept = temp.plane_normal == plane && std::memcmp(to_plane, temp.to_plane, sizeof to_plane) == 0;
        EXPECT_EQ(kept, degrees < 1.0);
        EXPECT_TRUE(Finite(temp.vertex[0]) && Finite(temp.vertex[1]));
    }
}

/// A ribbon in space that turns at every point: each step gets a plane of its own, and the running normal is
/// carried from plane to plane in the planes' own coordinates. Vertex 0 of each pair against a model of the
/// construction worked independently in double precision (the from-to rotations of +z and the plane normal,
/// the surface angle turning the plane about the step, lying planes a further quarter turn).
TEST(RibbonSections, ATurningRibbonInSpaceCarriesItsNormalAcrossPlanes) {
    struct Case {
        int mode;
        float angle;
        CPointVector3 vertex0[3];
    };
    const Case cases[] = {
        {kRibbonPlaneUpright,
         0.0f,
         {{1.373088f, -1.428011f, 0.274618f}, {8.626912f, 8.571989f, 2.274618f}, {0.954838f, 18.667553f, 5.145806f}}},
        {kRibbonPlaneUpright,
         90.0f,
         {{0.392232f, 0.0f, -1.961161f}, {11.171127f, 9.137972f, 3.373088f}, {1.622116f, 20.194938f, 2.846423f}}},
        {kRibbonPlaneLying,
         30.0f,
         {{-0.346861f, 0.714006f, -1.835724f}, {11.662944f, 9.725498f, 3.076693f}, {0.879666f, 20.725330f, 2.356806f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " angle " << c.angle);
        TRAIL_RENDER_TEMP temp;
        temp.is_3d = true;
        temp.plane_mode = c.mode;
        temp.half_width = 2.0f;
        CPointVector3 points[4] = {{0, 0, 0}, {10, 10, 2}, {0, 20, 4}, {5, 30, 10}};
        CPointVector memory{};
        GetTrailVertex3DFirst(&points[0], &points[1], &temp, c.angle, &memory);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                GetTrailVertex3D(&points[i], &points[i + 1], &temp, c.angle);
            }
            ExpectNear(temp.vertex[0], c.vertex0[i], 1e-4f);
            ExpectNear(temp.vertex[0] + temp.vertex[1], points[i] * 2.0f, 1e-4f);
        }
    }
}

/// A step of no length inside a ribbon in space keeps the plane and the side the ribbon had: its pair lies
/// across the point exactly as the pair before it, and the next real step goes on from there.
TEST(RibbonSections, AStepWithoutLengthKeepsThePlane) {
    for (int mode : {kRibbonPlaneUpright, kRibbonPlaneLying}) {
        SCOPED_TRACE(mode);
        TRAIL_RENDER_TEMP temp;
        temp.is_3d = true;
        temp.plane_mode = mode;
        temp.half_width = 2.0f;
        // Along +z: upright the plane normal is z x y = -x and the pairs lie along y; lying, along x.
        CPointVector3 points[4] = {{1, 2, 0}, {1, 2, 10}, {1, 2, 10}, {1, 2, 20}};
        const CPointVector3 across = mode == kRibbonPlaneUpright ? CPointVector3{0, 2, 0} : CPointVector3{2, 0, 0};
        CPointVector memory{};
        GetTrailVertex3DFirst(&points[0], &points[1], &temp, 0.0f, &memory);
        const CPointVector3 plane = temp.plane_normal;
        const CPointVector3 offset = temp.vertex[0] - points[0];
        EXPECT_NEAR(std::fabs(Dot(offset, across)), 4.0f, 1e-4f);
        for (int i = 1; i < 3; ++i) {
            GetTrailVertex3D(&points[i], &points[i + 1], &temp, 0.0f);
            ExpectNear(temp.plane_normal, plane);
            ExpectNear(temp.vertex[0] - points[i], offset, 1e-4f);
            ExpectNear(temp.vertex[1] - points[i], -offset, 1e-4f);
        }
    }
}

/// Steps of no length, and ribbons whose direction is straight up, still give finite vertices in every mode.
TEST(RibbonSections, StepsWithoutLengthGiveFiniteVertices) {
    for (int mode : {kRibbonPlaneFacing, kRibbonPlaneUpright, kRibbonPlaneLying}) {
        for (const CPointVector3& b : {CPointVector3{5, 5, 5}, CPointVector3{5, 25, 5}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " b.y " << b.y);
            DIMENSION_RENDER_TEMP scratch;
            scratch.camera_direction = {0, 1, 0};
            TRAIL_RENDER_TEMP temp;
            temp.is_3d = true;
            temp.plane_mode = mode;
            temp.half_width = 1.0f;
            temp.render_temp = &scratch;
            CPointVector3 a{5, 5, 5};
            CPointVector3 to = b;
            CPointVector memory{};
            GetTrailVertex3DFirst(&a, &to, &temp, 30.0f, &memory);
            EXPECT_TRUE(Finite(temp.vertex[0]) && Finite(temp.vertex[1]));
            GetTrailVertex3D(&a, &a, &temp, 30.0f);
            EXPECT_TRUE(Finite(temp.vertex[0]) && Finite(temp.vertex[1]));
            GetTrailVertex3D(&a, &to, &temp, 30.0f);
            EXPECT_TRUE(Finite(temp.vertex[0]) && Finite(temp.vertex[1]));
            GetTrailSeparatedVertex3D(&a, &a, &temp, 30.0f);
            for (const CPointVector3& v : temp.vertex) {
                EXPECT_TRUE(Finite(v));
            }
        }
    }
    std::vector<CPointVector> flat = {{3, 3}, {3, 3}, {3, 3}};
    TRAIL_RENDER_TEMP temp = FlatScratch(1.0f, flat);
    CPointVector memory{};
    GetTrailVertex2DFirst(&flat[0], &flat[1], &temp, &memory);
    GetTrailVertex2D(&flat[1], &flat[2], &temp);
    GetTrailSeparatedVertex2D(&flat[1], &flat[2], &temp);
    for (const CPointVector3& v : temp.vertex) {
        EXPECT_TRUE(Finite(v));
    }
}

/// The per-point normals of a flat list: the step's perpendicular at both ends, the normalised sum of the
/// two perpendiculars inside; each pair lies width x normal either side of its point.
TEST(RibbonSections, PerPointNormalsOfAFlatList) {
    const CPointVector points[3] = {{0, 0}, {10, 0}, {10, 10}};
    TRAIL_FUNC_PARAM param;
    param.points = points;
    param.count = 3;
    param.width = 2.0f;
    TRAIL_VECTOR* out = nullptr;
    TRAIL_VECTOR* vectors = CreateVectorsForTrail(&GetContext(), &param, &out);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(out, vectors);
    const double h = std::sqrt(0.5);
    const double want[3][2] = {{0, -1}, {h, -h}, {1, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vectors[i].x, want[i][0], kTight) << i;
        EXPECT_NEAR(vectors[i].y, want[i][1], kTight) << i;
        EXPECT_EQ(vectors[i].factor, 1.0f);
    }
    GetTrailVertexes(1, &param);
    ExpectNear(param.vertex[0], {10.0f + 2.0f * static_cast<float>(h), -2.0f * static_cast<float>(h), 0.0f});
    ExpectNear(param.vertex[1], {10.0f - 2.0f * static_cast<float>(h), 2.0f * static_cast<float>(h), 0.0f});
}

/// The look-at matrix takes the eye to the origin and a point ahead to +z; a vertical direction is tipped
/// first and still gives a finite matrix.
TEST(RibbonSections, ViewMatrixLooksAlongTheDirection) {
    struct Case {
        KYREL_POSITION direction;
        CPointVector3 ahead;
    };
    const float n = 1.0f / std::sqrt(0.999f * 0.999f + 0.001f * 0.001f);
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 1}}, {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, 7, 0}, {0, 0.999f * n, -0.001f * n}}};
    for (const Case& c : cases) {
        KYREL_POSITION eye{1, 2, 3};
        KYREL_POSITION direction = c.direction;
        KYREL_MATRIX m{};
        CalculateViewMatrix(eye, direction, m);
        auto apply = [&](const CPointVector3& p) {
            return CPointVector3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                                 p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                                 p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
        };
        const CPointVector3 from{1, 2, 3};
        ExpectNear(apply(from), {0, 0, 0}, 1e-4f);
        ExpectNear(apply(from + c.ahead * 10.0f), {0, 0, 10}, 1e-3f);
    }
}

}  // namespace
}  // namespace Quenvaro
