/*
 * Checks the editable curve: its points and selection, its straight-line values, its test for
 * being constant, and its binary record in every version from 0 on. VersionedRecord builds records
 * by hand, so the reader is tested against bytes that the writer did not make. Read and Write pass
 * a curve through a stream, and the end position shows whether the reader consumed exactly the
 * record. Editing also touches the compiled mark, which tells the tables that depend on the curve
 * whether it has changed.
 */
#include "animation/param_curve.h"

#include <gtest/gtest.h>

#include <vector>

#include "animation/curve_bytes.h"

namespace Quenvaro {
namespace {

using curve_bytes::OldPoint;
using curve_bytes::Point;
using test_bytes::ByteWriter;
using test_bytes::Read;
using test_bytes::Write;

// Leads a record that carries a version. When the first integer is something else, it is taken as
// the point count of the oldest form, which has no version.
constexpr int32_t kMarker = 0x6289FE31;

// A curve record of `version` with one linear point (3, 7) and, after it, every field the version holds.
// Every stored value is offset by `b`, so that two records can be told apart.
ByteWriter VersionedRecord(uint32_t version, int b) {
    const float f = static_cast<float>(b);
    ByteWriter r;
    r.I32(kMarker).U32(version);
    // Later versions insert fields at fixed places, so the order of these blocks is the byte order
    // of the record and must not change.
    if (version >= 2) {
        r.I32(555 + b);
    }
    r.Bool(false);
    if (version >= 3) {
        r.F32(4.5f + f).Bool(false);
    }
    r.I32(1);
    // Version 0 has the marker but still uses the old point layout, which the markerless records
    // share.
    if (version == 0) {
        OldPoint(r, 3, 7);
    } else {
        Point(r, 3, 7, true);
    }
    if (version >= 4) {
        r.I32(41 + b);
    }
    if (version >= 5) {
        r.I32(51 + b).I32(52 + b).I32(53 + b);
    }
    if (version >= 6) {
        for (int i = 0; i < 6; ++i) {
            r.I32(61 + i + b);
        }
        for (int i = 0; i < 6; ++i) {
            r.F32(6.5f + i + f);
        }
        for (int i = 0; i < 4; ++i) {
            r.I32(67 + i + b);
        }
        // The base value moves down with the offset, unlike its neighbours: an offset of 1000
        // stores -1020.
        r.I32(-20 - b).I32(71 + b).Bool(false).Bool(true);
    }
    if (version >= 7) {
        r.F32(0.25f + f).F32(0.75f + f);
    }
    if (version >= 8) {
        r.F32(2.0f + f);
    }
    if (version >= 9) {
        r.Bool(true).F32(3.0f + f);
    }
    if (version >= 10) {
        r.I32(99 + b);
    }
    return r;
}

TEST(ParamCurveTest, ANewCurveAndItsDefaultPoint) {
    CParamLib curve;
    EXPECT_EQ(curve.GetVersion(), 10u);
    EXPECT_EQ(curve.GetMaxY(), 100000);
    EXPECT_EQ(curve.GetXScale(), 1.0f);
    EXPECT_TRUE(curve.IsEnabled());
    EXPECT_EQ(curve.GetPointCount(), 0);
    curve.InitPoint();
    ASSERT_EQ(curve.GetPointCount(), 1);
    EXPECT_TRUE(curve.GetPoints()[0].linear);
    EXPECT_EQ(curve.GetPoints()[0].point.y, 100.0f);
}

TEST(ParamCurveTest, WritesTheCurrentRecord) {
    CParamLib curve;
    curve.InitPoint();
    ByteWriter expected;
    Point(expected.I32(kMarker).U32(10).I32(100000).Bool(true).F32(1).Bool(true).I32(1), 0, 100, true);
    // From here on come the editor settings at their defaults. They are spelled out so that a
    // changed default shows up as changed bytes.
    expected.I32(1).I32(-1).I32(-1).I32(-1);
    for (int i = 0; i < 6; ++i) {
        expected.I32(0);
    }
    for (int i = 0; i < 6; ++i) {
        expected.F32(0);
    }
    for (int i = 0; i < 4; ++i) {
        expected.I32(0);
    }
    expected.I32(0).I32(0).Bool(true).Bool(false).F32(0.5f).F32(0.5f).F32(1).Bool(false).F32(1).I32(0);
    EXPECT_EQ(expected.size(), 169u);
    EXPECT_EQ(Write(curve), expected.bytes());
}

TEST(ParamCurveTest, ReadsEveryVersionToItsLastByte) {
    // Version 11 is newer than the writer's 10. Its record is built with the same fields as
    // version 10 and must be read in the same way.
    for (uint32_t v = 0; v <= 11; ++v) {
        CParamLib curve;
        // The curve is first filled with values 1000 higher than the record under test. A field
        // that an old version lacks then shows whether it was kept (1555) or reset to its default
        // (-1).
        const ByteWriter earlier = VersionedRecord(10, 1000);
        ASSERT_EQ(Read(earlier.bytes(), curve).position, earlier.size());
        const ByteWriter record = VersionedRecord(v, 0);
        const auto end = Read(record.bytes(), curve);
        SCOPED_TRACE(v);
        EXPECT_EQ(end.position, record.size());
        EXPECT_FALSE(end.damaged);
        // The version that was read is remembered apart from the curve's own version, which stays
        // at 10.
        EXPECT_EQ(curve.GetReadVersion(), v);
        EXPECT_EQ(curve.GetVersion(), 10u);
        EXPECT_FALSE(curve.IsEnabled());
        ASSERT_EQ(curve.GetPointCount(), 1);
        EXPECT_TRUE(curve.GetPoints()[0].linear);
        EXPECT_EQ(curve.GetPoints()[0].point.y, 7.0f);

        const CurveEditorSettings& e = curve.EditorSettings();
        // Fields the version holds come from the record; the others either keep their value or reset.
        EXPECT_EQ(curve.GetMaxY(), v >= 2 ? 555 : 1555);
        EXPECT_EQ(curve.GetEditorFloat(), v >= 3 ? 4.5f : 1004.5f);
        EXPECT_EQ(e.first_int, v >= 4 ? 41 : 1041);
        // These two fall back to -1 when the record is older than version 5, while the first
        // integer above keeps its earlier value.
        EXPECT_EQ(e.second_int, v >= 5 ? 51 : -1);
        EXPECT_EQ(e.points[0].x, v >= 5 ? 52 : -1);
        EXPECT_EQ(e.points[3].y, v >= 6 ? 66 : 1066);
        EXPECT_EQ(e.vectors[2].y, v >= 6 ? 11.5f : 1011.5f);
        EXPECT_EQ(e.more_points[1].y, v >= 6 ? 70 : 1070);
        EXPECT_EQ(curve.GetBaseValue(), v >= 6 ? -20 : -1020);
        EXPECT_EQ(e.int_after_base, v >= 6 ? 71 : 0);
        // Both records store false for the first flag, so finding true before version 6 proves
        // that it was reset and not kept.
        EXPECT_EQ(e.first_flag, v < 6);
        EXPECT_EQ(e.second_flag, v >= 6);
        EXPECT_EQ(e.second_float, v >= 7 ? 0.75f : 1000.75f);
        EXPECT_EQ(curve.GetXScale(), v >= 8 ? 2.0f : 1.0f);
        EXPECT_EQ(e.late_flag, v >= 9);
        EXPECT_EQ(e.late_float, v >= 9 ? 3.0f : 1.0f);
        EXPECT_EQ(curve.GetLastSetting(), v >= 10 ? 99 : 0);
    }
}

TEST(ParamCurveTest, ReadsTheOldestRecordWithoutAMarker) {
    // The leading 2 is the point count, as there is no marker. The last argument marks the second
    // point as selected.
    const ByteWriter record = OldPoint(OldPoint(ByteWriter().I32(2), 0, 5), 100, 60, true);
    CParamLib curve;
    const auto end = Read(record.bytes(), curve);
    EXPECT_EQ(end.position, record.size());
    EXPECT_EQ(curve.GetReadVersion(), 0u);
    ASSERT_EQ(curve.GetPointCount(), 2);
    for (const CPset& p : curve.GetPoints()) {
        // Points in the old layout come out linear, with handles reaching 10 to either side.
        EXPECT_TRUE(p.linear);
        EXPECT_EQ(p.handle_in.x, -10.0f);
        EXPECT_EQ(p.handle_out.x, 10.0f);
    }
    EXPECT_TRUE(curve.GetPoints()[1].selected);
    // The segments are built on reading.
    EXPECT_EQ(curve.GetPoints()[0].GetSampleCount(), 2);
}

TEST(ParamCurveTest, ImpossibleCountsMarkTheStreamDamaged) {
    // The counts are negative, or promise far more points than the bytes that follow, both with
    // and without the marker. Such a count has to be refused before room is made for 2147483647
    // points.
    const std::vector<ByteWriter> records = {
        ByteWriter().I32(kMarker).U32(10).I32(100).Bool(true).F32(1).Bool(true).I32(-1),
        Point(ByteWriter().I32(kMarker).U32(10).I32(100).Bool(true).F32(1).Bool(true).I32(0x7FFFFFFF), 0, 0),
        ByteWriter().I32(-5),
        OldPoint(ByteWriter().I32(1000), 1, 2),
    };
    for (const ByteWriter& record : records) {
        CParamLib curve;
        // Starting with a point shows that a failed read leaves the curve empty and not with its
        // former contents.
        curve.InitPoint();
        const auto end = Read(record.bytes(), curve);
        EXPECT_TRUE(end.damaged);
        EXPECT_EQ(curve.GetPointCount(), 0);
    }
}

TEST(ParamCurveTest, StraightLineValues) {
    struct Case {
        std::vector<std::pair<float, float>> points;
        float x;
        float y;
    };
    // Past the last point the value holds, but before the first of two points the line is
    // extended: from (10, 0) and (20, 10), x = 0 gives -10. A lone point gives 0 before its x and
    // its own y after it. Where two points share x = 0, the first one's 4 wins.
    const std::vector<Case> cases = {
        {{{0, 0}, {100, 50}}, 50, 25},
        {{{0, 0}, {100, 50}}, 150, 50},
        {{{10, 7}}, 20, 7},
        {{{10, 7}}, 5, 0},
        {{}, 5, 0},
        {{{10, 0}, {20, 10}}, 0, -10},
        {{{0, 0}, {10, 10}, {30, 0}}, 20, 5},
        {{{0, 4}, {0, 8}, {10, 8}}, 0, 4},
    };
    for (const Case& c : cases) {
        CParamLib curve;
        for (const auto& [x, y] : c.points) {
            // These points are not linear and no segments are built, so GetY must interpolate from
            // the points themselves.
            curve.AddPoint(x, y, -1);
        }
        EXPECT_FLOAT_EQ(curve.GetY(c.x), c.y) << c.x;
    }
}

TEST(ParamCurveTest, ConstantTest) {
    // A curve is constant when its points share one y and no handle bends it. A handle's y of 2
    // matters on a curved point but is ignored on a linear one.
    auto make = [](float middle_handle_y, bool middle_linear) {
        auto curve = std::make_unique<CParamLib>();
        curve->AddPoint(0, 30, -1)->handle_out.y = 9;  // the first point's handles are not looked at
        CPset* middle = curve->AddPoint(50, 30, -1);
        middle->linear = middle_linear;
        middle->handle_in.y = middle_handle_y;
        curve->AddPoint(100, 30, -1);
        return curve;
    };
    EXPECT_TRUE(make(2, true)->IsParamConst());
    EXPECT_FALSE(make(2, false)->IsParamConst());
    EXPECT_TRUE(make(0, false)->IsParamConst());
    auto moved = make(0, false);
    moved->GetPoints()[2].point.y = 31;
    EXPECT_FALSE(moved->IsParamConst());
    // The constant is reported even for a curve that is not constant: it is still the starting y
    // of 30.
    EXPECT_EQ(moved->GetParamConst(), 30.0f);
    // A disabled curve counts as constant at 100, whatever its points hold.
    moved->SetEnable(false);
    EXPECT_TRUE(moved->IsParamConst());
    EXPECT_EQ(moved->GetParamConst(), 100.0f);
}

TEST(ParamCurveTest, PointEditing) {
    CParamLib curve;
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(curve.AddPoint(static_cast<float>(i), 0, -1), nullptr);
    }
    curve.MarkCompiled();
    // A curve takes at most 100 points. The refused one returns null and changes nothing, so the
    // compiled mark survives.
    EXPECT_EQ(curve.AddPoint(5, 5, 0), nullptr);
    EXPECT_EQ(curve.GetPointCount(), 100);
    EXPECT_TRUE(curve.IsCompiled());

    // Index 100 is one past the last point. It is ignored and does not count as an edit, unlike
    // the valid deletion that follows.
    curve.DeletePoint(100);
    EXPECT_TRUE(curve.IsCompiled());
    curve.DeletePoint(0);
    EXPECT_FALSE(curve.IsCompiled());
    EXPECT_EQ(curve.GetCountdown(), 0);
    EXPECT_EQ(curve.GetPoints()[0].point.x, 1.0f);

    // The index is where the new point ends up, and the points from there on move back by one.
    CPset* inserted = curve.AddPoint(0.5f, 9, 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(curve.GetPoints()[1].point.y, 9.0f);
    EXPECT_EQ(inserted->handle_in.x, -10.0f);
    EXPECT_FALSE(inserted->linear);
}

TEST(ParamCurveTest, SelectionWrapsAndNeverDeletesTheFirstPoint) {
    CParamLib curve;
    curve.AddPoint(0, 1, -1);
    curve.AddPoint(10, 2, -1);
    curve.AddPoint(20, 3, -1);
    float x = -1;
    float y = -1;
    // With nothing selected the result is -1, yet the coordinates are filled from the first point.
    EXPECT_EQ(curve.GetFirstSelectedPoint(x, y), -1);
    EXPECT_EQ(y, 1.0f);
    // Stepping starts at the first point when none is selected and wraps at both ends: back from 0
    // leads to 2, forward from 2 to 0. The selection moves and does not grow, so one point remains
    // selected.
    EXPECT_EQ(curve.SelectNextPoint(x, y), 0);
    EXPECT_EQ(curve.SelectPreviousPoint(x, y), 2);
    EXPECT_EQ(x, 20.0f);
    EXPECT_EQ(curve.SelectNextPoint(x, y), 0);
    EXPECT_EQ(curve.GetSelectedCount(), 1);

    curve.Select();
    EXPECT_TRUE(curve.IsDeleteSelected());
    // With every point selected, deleting still spares the first, which keeps its selection. That
    // is why nothing is left to delete although a point is selected. ClearPoint has no such
    // exception.
    curve.DeleteSelected();
    ASSERT_EQ(curve.GetPointCount(), 1);
    EXPECT_FALSE(curve.IsDeleteSelected());
    EXPECT_TRUE(curve.IsSelect());
    curve.ClearPoint();
    EXPECT_EQ(curve.GetPointCount(), 0);
}

TEST(ParamCurveTest, CopiesExactlyWhatTheRecordCarries) {
    CParamLib source;
    // The offset of 3 makes the stored fields differ from those of a new curve, so a field the
    // assignment forgot would show in the written bytes.
    Read(VersionedRecord(10, 3).bytes(), source);
    source.AddPoint(50, 20, -1);
    source.CreateBeziers();
    CParamLib copy;
    copy.name = "kept";
    copy = source;
    EXPECT_EQ(Write(copy), Write(source));
    EXPECT_TRUE(copy == source);
    // The name is not part of the record, so assignment leaves the target's own name in place.
    EXPECT_EQ(copy.name, "kept");
    EXPECT_EQ(copy.GetPoints()[0].samples, source.GetPoints()[0].samples);

    copy.SetXScale(3);
    EXPECT_TRUE(copy != source);
}

}  // namespace
}  // namespace Quenvaro
