/*
 * Checks a curve point, CPset, and the free functions that sample segments between neighbouring
 * points. Handles are offsets from their own point, and samples are offsets from the point that
 * starts the segment, so expected values are differences of positions. The byte tests write and
 * read the point's record in its 2D, 3D and older forms, also cut short. The sampling tests go
 * through CreateBezierForPset, which follows the plain cubic, and CreateBezierParam, which also
 * trims the curve to its points and to a height limit. The rest covers copying, handle edits and
 * nearest-point searches.
 */
#include "animation/bezier_point_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/curve_bytes.h"

namespace Quenvaro {
namespace {

using curve_bytes::Point;
using test_bytes::ByteWriter;
using test_bytes::Read;
using test_bytes::Write;

// The cubic from (0, 0) through the two handles to p3, straight from its Bernstein form.
CPointVector Cubic(CPointVector p1, CPointVector p2, CPointVector p3, double t) {
    // The start is the origin, so its Bernstein term vanishes and three terms remain. All control
    // points must therefore be given relative to the segment's first point.
    const double u = 1 - t;
    auto at = [&](double a, double b, double c) { return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t * c; };
    return {static_cast<float>(at(p1.x, p2.x, p3.x)), static_cast<float>(at(p1.y, p2.y, p3.y))};
}

// Overloads the byte-record builder of the same name; the first argument, a float or a ByteWriter,
// picks between them.
CPset Point(float x, float y, bool linear = false, CPointVector in = {-10, 0}, CPointVector out = {10, 0}) {
    CPset p(false);
    p.point = {x, y};
    p.linear = linear;
    p.handle_in = in;
    p.handle_out = out;
    return p;
}

TEST(BezierPointSetTest, WritesTheCurrentRecordForms) {
    CPset flat(false);
    flat.point = {1, 2};
    flat.handle_in = {3, 4};
    flat.handle_out = {5, 6};
    flat.curved_coef = 1.5f;
    flat.linear = true;
    flat.linked = false;
    flat.selected = true;
    // Almost all fields hold different values, so swapped floats would show up. Linked is false
    // and selected true against the defaults, which catches flags written in the wrong order.
    EXPECT_EQ(Write(flat), Point(ByteWriter(), 1, 2, true, 3, 4, 5, 6, 1.5f, false, true).bytes());

    CPset deep(true);
    deep.point = {1, 2};
    deep.point_z = 7;
    deep.handle_in_z = 8;
    deep.handle_out_z = 9;
    deep.min_z = -1;
    deep.max_z = 2;
    // The 3D form is not the 2D form with a tail: three z floats stand between the handles and the
    // form byte, and the z range follows the flags.
    ByteWriter expected;
    expected.F32(1).F32(2).F32(0).F32(0).F32(0).F32(0);  // point and handles
    expected.F32(7).F32(8).F32(9);                       // their z
    expected.U8(127).U32(0).F32(1).Bool(false).Bool(true).Bool(false);
    expected.F32(-1).F32(2);  // z range
    EXPECT_EQ(Write(deep), expected.bytes());
    EXPECT_EQ(expected.size(), static_cast<uint32_t>(CPset::kRecordSize3D));
}

TEST(BezierPointSetTest, ReadsOldAndCurrentFormsToTheirLastByte) {
    struct Case {
        const char* name;
        ByteWriter bytes;
        bool linear;
        float coef;
    };
    // The byte after the six floats tells the forms apart: 127 in a current record, 0 or 1 in an
    // old one.
    const std::vector<Case> cases = {
        {"current, curved", Point(ByteWriter(), 1, 2, false, -1, 0, 1, 0, 2.0f), false, 2.0f},
        {"current, linear", Point(ByteWriter(), 1, 2, true), true, 1.0f},
        // The older form holds the linear flag where the form byte is, and neither word nor coefficient.
        {"old, curved", ByteWriter().F32(1).F32(2).F32(0).F32(0).F32(0).F32(0).U8(0).Bool(true).Bool(true), false,
         0.25f},
        {"old, linear", ByteWriter().F32(1).F32(2).F32(0).F32(0).F32(0).F32(0).U8(1).Bool(true).Bool(true), true,
         0.25f},
    };
    for (const Case& c : cases) {
        CPset point(false);
        point.curved_coef = 0.25f;  // what an old record leaves alone
        // Stale z values go in first, to prove that reading a 2D record resets them to zero.
        point.point_z = 5;
        point.min_z = 3;
        const auto end = Read(c.bytes.bytes(), point);
        // The reader must stop exactly at the record's end, or whatever follows in a stream would
        // be read from the wrong byte.
        EXPECT_EQ(end.position, c.bytes.size()) << c.name;
        EXPECT_EQ(point.linear, c.linear) << c.name;
        EXPECT_EQ(point.curved_coef, c.coef) << c.name;
        EXPECT_EQ(point.point.x, 1.0f) << c.name;
        EXPECT_EQ(point.point.y, 2.0f) << c.name;
        EXPECT_EQ(point.point_z, 0.0f) << c.name;
        EXPECT_EQ(point.min_z, 0.0f) << c.name;
    }
}

TEST(BezierPointSetTest, EveryTruncationOfARecordEndsCleanly) {
    CPset source(true);
    source.point = {1, 2};
    source.curved_coef = 3;
    const std::vector<unsigned char> bytes = Write(source);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        CPset point(true);
        const auto end = Read(bytes, point, length);
        // The position must equal the cut length: the reader uses up the bytes there are and never
        // counts past them. The loop includes length 0 and the whole record.
        EXPECT_EQ(end.position, length);
    }
}

TEST(BezierPointSetTest, CurvedSamplesFollowTheCubicWithoutTheCoefficient) {
    CPset a = Point(10, 20, false, {-5, 0}, {4, 6});
    a.curved_coef = 2.0f;
    CPset b = Point(40, 50, false, {-7, -3}, {1, 1});
    a.CreateBezierForPset(&b, true, false);
    ASSERT_EQ(a.GetSampleCount(), CPset::kCurvedSampleCount);
    // The next point lies at (40 - 10, 50 - 20) from the first. Its incoming handle is added to
    // that, giving (23, 27); its outgoing handle has no part in this segment.
    const CPointVector d{30, 30};
    for (int k = 0; k < CPset::kCurvedSampleCount; ++k) {
        const CPointVector expected = Cubic({4, 6}, {d.x - 7, d.y - 3}, d, k / 29.0);
        EXPECT_NEAR(a.samples[k].x, expected.x, 1e-4) << k;
        EXPECT_NEAR(a.samples[k].y, expected.y, 1e-4) << k;
    }
    EXPECT_EQ(a.handle_out.x, 4.0f);
    EXPECT_EQ(a.curved_coef, 2.0f);
    EXPECT_EQ(a.samples.back().x, 30.0f);
    EXPECT_EQ(a.samples.back().y, 30.0f);

    // With the curve flag off the segment is just its two ends, and with the 3D flag on z samples
    // appear even for 2D points.
    a.CreateBezierForPset(&b, false, true);
    ASSERT_EQ(a.GetSampleCount(), 2);
    EXPECT_EQ(a.samples[1].x, 30.0f);
    ASSERT_EQ(a.z_samples.size(), 2u);
    EXPECT_EQ(a.sample_box.max_x, 30.0f);
    EXPECT_EQ(a.sample_box.min_x, 0.0f);
}

TEST(BezierPointSetTest, ThreeDimensionalSamplesCarryZ) {
    CPset a(true);
    a.handle_out = {3, 0};
    a.handle_out_z = 6;
    CPset b(true);
    b.point = {9, 0};
    b.point_z = 12;
    b.handle_in = {-3, 0};
    b.handle_in_z = -6;
    a.CreateBezierForPset(&b, true, true);
    ASSERT_EQ(a.z_samples.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        const double t = k / 29.0;
        const double u = 1 - t;
        EXPECT_NEAR(a.z_samples[k], 3 * u * u * t * 6 + 3 * u * t * t * 6 + t * t * t * 12, 1e-4);
    }
    EXPECT_EQ(a.max_z, 12.0f);
    CRectVector3 rect;
    // From index 29 the box starts at the last sample. Sample 28 has z of about 11.4, so a minimum
    // of 12 shows that earlier samples are left out.
    a.GetBezierRect(29, &rect);
    EXPECT_EQ(rect.min_z, 12.0f);
    EXPECT_EQ(rect.max_x, 9.0f);
}

TEST(BezierPointSetTest, CurveSegmentsAreCutToTheirPointsAndClamped) {
    // Two linear points: a straight line, never clamped.
    {
        // The second y is 500 against a limit of 100, yet the sample keeps the full rise of 500 -
        // 50 = 450.
        std::vector<CPset> line = {Point(0, 50, true), Point(10, 500, true)};
        CreateBezierParam(line, 0, 100, true);
        ASSERT_EQ(line[0].GetSampleCount(), 2);
        EXPECT_EQ(line[0].samples[1].y, 450.0f);
        // The last point has no successor, so it gets no samples.
        CreateBezierParam(line, 1, 100, true);
        EXPECT_EQ(line[1].GetSampleCount(), 0);
    }
    // Handles that overshoot the next point are cut at its x, ending at the point itself.
    {
        // The control x values are 0, 80, 90 and 50, so at t = 0.5 the raw curve is already at 30
        // + 33.75 + 6.25 = 70. It is cut at x = 50, and the point itself is added after the cut,
        // which gives two samples with the same x.
        std::vector<CPset> line = {Point(0, 0, false, {0, 0}, {80, 10}), Point(50, 20, false, {40, 0})};
        CreateBezierParam(line, 0, 1000, true);
        const auto& s = line[0].samples;
        ASSERT_GE(s.size(), 2u);
        ASSERT_LE(s.size(), 30u);
        EXPECT_EQ(s[s.size() - 2].x, 50.0f);
        EXPECT_EQ(s.back().x, 50.0f);
        EXPECT_EQ(s.back().y, 20.0f);
        for (const CPointVector& p : s) {
            EXPECT_LE(p.x, 50.0f);
        }
    }
    // A segment that dips to the left of its point starts at the point's x.
    {
        // The dip gives way to a vertical step: sample 0 stays on the point and sample 1 sits at
        // the same x, where the curve goes on.
        std::vector<CPset> line = {Point(0, 10, false, {0, 0}, {-30, 5}), Point(50, 20, true)};
        CreateBezierParam(line, 0, 1000, true);
        const auto& s = line[0].samples;
        ASSERT_GE(s.size(), 3u);
        EXPECT_EQ(s[0].x, 0.0f);
        EXPECT_EQ(s[0].y, 0.0f);
        EXPECT_EQ(s[1].x, 0.0f);
        for (const CPointVector& p : s) {
            EXPECT_GE(p.x, 0.0f);
        }
    }
    // A loop in x is bridged: the samples never run back.
    {
        // The control x values are 0, 200, -100 and 100. Raw x is about 71.9 at t = 0.25 but 28.1
        // at t = 0.75, all inside the segment, so cutting at the ends would not remove the
        // backward run.
        std::vector<CPset> line = {Point(0, 0, false, {0, 0}, {200, 0}), Point(100, 0, false, {-200, 0})};
        CreateBezierParam(line, 0, 1000, true);
        const auto& s = line[0].samples;
        EXPECT_LT(s.size(), 30u);
        for (size_t k = 1; k < s.size(); ++k) {
            EXPECT_GE(s[k].x, s[k - 1].x) << k;
        }
        EXPECT_EQ(s.back().x, 100.0f);
    }
    // y stays within 0..max y of the curve.
    {
        // Unclamped, the curve would reach about 104.7 at t = 0.2 and -4.7 at t = 0.8. Adding 90,
        // the first point's y, turns the relative samples back into curve values.
        std::vector<CPset> line = {Point(0, 90, false, {0, 0}, {10, 80}), Point(100, 10, false, {-10, -80})};
        CreateBezierParam(line, 0, 100, true);
        for (const CPointVector& p : line[0].samples) {
            EXPECT_LE(p.y + 90, 100.0f);
            EXPECT_GE(p.y + 90, 0.0f);
        }
    }
}

TEST(BezierPointSetTest, CurveSegmentsBakeTheCoefficientIntoTheHandles) {
    std::vector<CPset> line = {Point(0, 0, false, {-1, 0}, {10, 5}), Point(100, 0, false, {-10, 0})};
    line[0].curved_coef = 2.0f;
    // Unlike CreateBezierForPset, this call changes the point: both handles are multiplied by 2
    // and the coefficient returns to 1, so a second call does not scale them again.
    CreateBezierParam(line, 0, 1000, true);
    EXPECT_EQ(line[0].handle_out.x, 20.0f);
    EXPECT_EQ(line[0].handle_out.y, 10.0f);
    EXPECT_EQ(line[0].handle_in.x, -2.0f);
    EXPECT_EQ(line[0].curved_coef, 1.0f);
}

TEST(BezierPointSetTest, PointsOutOfOrderGiveAStraightSegment) {
    std::vector<CPset> line = {Point(50, 0, false, {0, 0}, {30, 30}), Point(10, 40, false, {20, 0})};
    // The next point lies 40 to the left, so no curve can run forward in x; the segment falls back
    // to its two ends although neither point is linear.
    CreateBezierParam(line, 0, 100, true);
    ASSERT_EQ(line[0].GetSampleCount(), 2);
    EXPECT_EQ(line[0].samples[1].x, -40.0f);
}

TEST(BezierPointSetTest, CopiesCarryTheirSamples) {
    CPset a = Point(1, 1);
    CPset b = Point(5, 5);
    a.CreateBezierForPset(&b, true, false);
    a.marked = true;
    // The target starts out 3D with z samples of its own, so leftovers from before the assignment
    // would be seen.
    CPset copy(true);
    copy.z_samples = {1, 2};
    copy = a;
    EXPECT_EQ(copy.samples, a.samples);
    EXPECT_TRUE(copy.z_samples.empty());
    EXPECT_TRUE(copy.marked);
    EXPECT_FALSE(copy.is_3d);

    CPset scaled(false);
    scaled.CopyScale(a, 2, 3);
    EXPECT_EQ(scaled.point.x, 2.0f);
    EXPECT_EQ(scaled.point.y, 3.0f);
    EXPECT_EQ(scaled.handle_out.x, 20.0f);

    a.Clear();
    EXPECT_EQ(a.GetSampleCount(), 0);
    EXPECT_TRUE(a.linked);
    EXPECT_EQ(a.point.x, 0.0f);
}

TEST(BezierPointSetTest, HandleEditsKeepTheirGeometry) {
    CPset p = Point(0, 0, false, {-1, -1}, {6, 8});
    // The handles are divided as the coefficient grows from 1 to 2, (6, 8) becoming (3, 4), so
    // handle times coefficient stays the same.
    p.SetCurvedCoef(2.0f);
    EXPECT_EQ(p.handle_out.x, 3.0f);
    EXPECT_EQ(p.handle_out.y, 4.0f);
    EXPECT_EQ(p.curved_coef, 2.0f);
    p.SetCurvedCoef(0.0f);  // refused: no later coefficient could bring the handles back
    EXPECT_EQ(p.curved_coef, 2.0f);

    EXPECT_TRUE(p.LinkDirecting(true));
    EXPECT_NEAR(p.handle_in.x, -3.0f, 1e-5);
    EXPECT_NEAR(p.handle_in.y, -4.0f, 1e-5);

    CPset deep(true);
    deep.handle_out = {1, 0};
    deep.handle_out_z = 0;
    deep.handle_in = {0, 0};
    deep.handle_in_z = 5;
    // The incoming handle points along z and has no length in x and y. Turned opposite to (1, 0,
    // 0) it becomes (-5, 0, 0), so its length must be measured in all three dimensions.
    deep.LinkDirecting(true);
    EXPECT_NEAR(deep.handle_in.x, -5.0f, 1e-5);
    EXPECT_NEAR(deep.handle_in_z, 0.0f, 1e-5);

    // Unlinked handles are independent: the call reports false and moves nothing.
    p.linked = false;
    const CPointVector before = p.handle_in;
    EXPECT_FALSE(p.LinkDirecting(false));
    EXPECT_EQ(p.handle_in, before);
}

TEST(BezierPointSetTest, DistancesAndNearestParameters) {
    // Inside the segment's box: the distance to its line; outside: to the nearer end.
    EXPECT_NEAR(distance2piece({1, 1}, {0, 0}, {2, 2}), 0.0, 1e-9);
    EXPECT_NEAR(distance2piece({1, 0.5f}, {0, 0}, {2, 2}), std::sqrt(0.125), 1e-7);
    EXPECT_NEAR(distance2piece({5, 0}, {0, 0}, {2, 0}), 3.0, 1e-9);
    // The infinite line through the segment is only about 4.95 away; the expected 5 is the
    // distance to the end (0, 0).
    EXPECT_NEAR(distance2piece({-3, 4}, {0, 0}, {2, 2}), 5.0, 1e-9);

    // Handles at thirds make the cubic run at even speed: the nearest parameter is the foot's share.
    CPset a = Point(0, 0, false, {0, 0}, {10, 0});
    // The control x values 0, 10, 20 and 30 give x = 30t, so the foot at x = 12 is reached at t =
    // 12 / 30 = 0.4.
    EXPECT_NEAR(a.GetNearestT({12, 3}, 20, 0, 30, 0), 0.4, 1e-3);

    std::vector<CPset> line = {Point(0, 0, false, {0, 0}, {10, 0}), Point(30, 0, false, {-10, 0})};
    EXPECT_NEAR(GetTFromBezierParam(line, 0, -1, {21, 5}), 0.7, 1e-3);
    EXPECT_EQ(line[0].GetSampleCount(), 0);  // the line is left as it was
}

}  // namespace
}  // namespace Quenvaro
