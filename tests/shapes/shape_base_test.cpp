#include "shapes/shape_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shapes/circle_shapes.h"
#include "shapes/line_shape.h"
#include "shapes/point_shape.h"
#include "shapes/shape_bytes.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

TEST(ShapeBase, ReadsBothLayoutsAndForgetsTheStoredWord) {
    // The layout with the marker carries the flags and the depth.
    CEmiterTypeCircleLib marked(nullptr);
    // The stored word is nonzero here so that the later check for 0 shows it was read past and
    // dropped. The two closing bytes are the circle's own flags, inside first and then outside.
    Reader with_marker(ShapeBytes().Base(7, true, 12.5f, 0xDEAD).OldCurve({5.0f}, {6.0f}).U8(0).U8(1));
    marked.Serialize(*with_marker, false);
    EXPECT_TRUE(with_marker.AtEnd());
    EXPECT_EQ(marked.GetVersion(), 7u);
    EXPECT_TRUE(marked.Is3d());
    EXPECT_EQ(marked.GetDepth(), 12.5f);
    EXPECT_EQ(marked.GetStoredWord(), 0u);
    EXPECT_TRUE(marked.IsOutside());

    // Without it the first word is the version and the size curve follows at once.
    CEmiterTypeCircleLib old(nullptr);
    // The 2 is not the marker, so it is taken as the version. No flag or depth follows, which is
    // why the 3-D flag stays false and the depth stays 100.
    Reader without_marker(ShapeBytes().U32(2).OldCurve({5.0f}, {6.0f}).U8(1).U8(0));
    old.Serialize(*without_marker, false);
    EXPECT_TRUE(without_marker.AtEnd());
    EXPECT_EQ(old.GetVersion(), 2u);
    EXPECT_FALSE(old.Is3d());
    EXPECT_EQ(old.GetDepth(), 100.0f);
    EXPECT_TRUE(old.IsInside());
    EXPECT_EQ(old.GetSizeCurve().GetPointCount(), 1);
}

TEST(ShapeBase, WritesTheMarkerLayout) {
    CEmiterTypeLineLib line(nullptr);
    line.Set3d(true);
    line.SetDepth(2.0f);
    line.SetCentrePercent(25);
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    line.Serialize(stream, false);
    const std::vector<unsigned char> written = testing::Written(stream);

    // The head is 18 bytes: three words of 4, the flag byte, the depth of 4 and a closing byte.
    // With the 4 bytes of the centre percent at the end, more than 22 must be written, which also
    // keeps the iterators below in range. The size curve between them is not compared.
    const ShapeBytes head = ShapeBytes().Base(1, true, 2.0f);
    ASSERT_GT(written.size(), head.size() + 4);
    EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + head.size()), head.bytes());
    EXPECT_EQ(std::vector<unsigned char>(written.end() - 4, written.end()), ShapeBytes().I32(25).bytes());
    EXPECT_EQ(line.GetStoredWord(), 0u);
}

constexpr double kDegrees = std::numbers::pi / 180.0;

TEST(ShapeBase, OutlinePointsLieOnTheOutlineAtTheAngle) {
    CEmiterTypePointLib point(nullptr);
    CEmiterTypeCircleLib circle(nullptr);
    CEmiterTypeElipseLib ellipse(nullptr);
    CEmiterTypeSquareLib square(nullptr);
    CEmiterTypeRectangleLib rectangle(nullptr);
    CEmiterTypeLineLib line(nullptr);

    // Circles run clockwise from the y axis.
    const CPointVector quarter = circle.GetXY(90.0f, 10.0f, 99.0f);
    EXPECT_NEAR(quarter.x, 10.0f, 1e-5);
    EXPECT_NEAR(quarter.y, 0.0f, 1e-5);
    EXPECT_NEAR(point.GetXY(180.0f, 4.0f, 0.0f).y, -4.0f, 1e-5);
    EXPECT_EQ(line.GetXY(30.0f, 4.0f, 5.0f), CPointVector());

    // The ellipse and the rectangles run the other way from the x axis.
    for (float angle : {0.0f, 20.0f, 60.0f, 100.0f, 135.0f, 200.0f, 250.0f, 300.0f, 350.0f}) {
        SCOPED_TRACE(angle);
        const double a = 30.0;
        const double b = 10.0;
        const CPointVector on_ellipse = ellipse.GetXY(angle, static_cast<float>(a), static_cast<float>(b));
        EXPECT_NEAR(on_ellipse.x * on_ellipse.x / (a * a) + on_ellipse.y * on_ellipse.y / (b * b), 1.0, 1e-5);
        // Cosine and sine together fix the quadrant. The angle is the true direction from the
        // centre, not the ellipse's parameter, so the point is divided by its own length first.
        EXPECT_NEAR(std::cos(-angle * kDegrees), on_ellipse.x / std::hypot(on_ellipse.x, on_ellipse.y), 1e-5);
        EXPECT_NEAR(std::sin(-angle * kDegrees), on_ellipse.y / std::hypot(on_ellipse.x, on_ellipse.y), 1e-5);
        for (const CEmiterTypeLib* shape :
             {static_cast<const CEmiterTypeLib*>(&square), static_cast<const CEmiterTypeLib*>(&rectangle)}) {
            const CPointVector on_box = shape->GetXY(angle, static_cast<float>(a), static_cast<float>(b));
            // On a box edge the larger of the two ratios is 1. At 60 degrees the ray meets y = -10
            // at x = 5.77, giving ratios of 0.19 and 1. The square is held to both sizes just as
            // the rectangle is.
            EXPECT_NEAR(std::max(std::fabs(on_box.x) / a, std::fabs(on_box.y) / b), 1.0, 1e-5);
            EXPECT_NEAR(std::cos(-angle * kDegrees), on_box.x / std::hypot(on_box.x, on_box.y), 1e-5);
            EXPECT_NEAR(std::sin(-angle * kDegrees), on_box.y / std::hypot(on_box.x, on_box.y), 1e-5);
        }
    }
}

TEST(ShapeBase, Rotate2dTo3dGivesTheTiltedCirclesDirection) {
    const float pairs[][2] = {{30.0f, 0.0f}, {30.0f, 45.0f}, {120.0f, 60.0f}, {200.0f, -30.0f}, {300.0f, 80.0f}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        float a = pair[0];
        float b = pair[1];
        // Both arguments go in as degrees and are overwritten with radians.
        CEmiterTypeLib::Rotate2dTo3d(a, b);
        // The point at angle A on the unit circle, its circle tilted by B about the first axis.
        const double first = pair[0] * kDegrees;
        const double tilt = pair[1] * kDegrees;
        const double expected[3] = {std::cos(first), std::sin(first) * std::cos(tilt),
                                    std::sin(first) * std::sin(tilt)};
        // Directions are compared instead of angles, since different pairs can name the same
        // direction. For 30 and 45 degrees the expected vector is (0.866, 0.354, 0.354).
        const double got[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(got[axis], expected[axis], 1e-5) << axis;
        }
    }
}

}  // namespace
}  // namespace Quenvaro
