/*
 * Builds shape records byte by byte and reads them through the shape classes, then writes shapes
 * out and compares the bytes. Both tests are tables: a row names a shape and its bytes, and a loop
 * runs the rows under SCOPED_TRACE, so a failure tells which row it came from. Serialize works in
 * both directions, and the mode of the stream it is given decides which. The first test covers
 * reading of older and present layouts; the second covers writing and a round trip.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shapes/circle_shapes.h"
#include "shapes/line_shape.h"
#include "shapes/point_shape.h"
#include "shapes/shape_bytes.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

// Samples the size curve at x = 0 only. The point rows give each line a single value, so one
// sample shows whether that line was read.
float ValueAt(const CEmiterTypeLib& shape, bool interval_line) {
    const CParamIntervalLib& curve = shape.GetSizeCurve();
    return interval_line ? curve.GetIntervalY(0.0f) : curve.GetY(0.0f);
}

TEST(SimpleShapes, RecordsOfEveryVersionReadToTheirLastByte) {
    struct Case {
        const char* what;
        unsigned int id;
        ShapeBytes bytes;
        // The version expected after reading, which may differ from the stored one: a point stored
        // as 0 ends as 1, while a circle stored as 3 stays 3.
        uint32_t version_after;
        std::function<void(const CEmiterTypeLib&)> check;
    };
    const Case cases[] = {
        {"point, first layout: offsets move to the present base", kPointShape,
         ShapeBytes().U32(0).OldCurve({250.0f}, {300.0f}), 1,
         [](const CEmiterTypeLib& shape) {
             // Both lines move up by the same 1250: 250 becomes 1500 and 300 becomes 1550. The
             // next row stores present values, which must come through unchanged.
             EXPECT_EQ(ValueAt(shape, false), 1500.0f);
             EXPECT_EQ(ValueAt(shape, true), 1550.0f);
         }},
        {"point, present layout", kPointShape, ShapeBytes().Base(1).CurrentCurve(1600.0f, 1400.0f), 1,
         [](const CEmiterTypeLib& shape) {
             EXPECT_EQ(ValueAt(shape, false), 1600.0f);
             EXPECT_EQ(ValueAt(shape, true), 1400.0f);
         }},
        {"line without a centre keeps 50", kLineShape, ShapeBytes().U32(0).OldCurve({200.0f}, {0.0f}), 1,
         [](const CEmiterTypeLib& shape) {
             // This record ends after its curve, so 50 is what the shape holds when no centre is
             // stored. The next row stores 0 to show that a stored value replaces it.
             EXPECT_EQ(static_cast<const CEmiterTypeLineLib&>(shape).GetCentrePercent(), 50);
         }},
        {"line", kLineShape, ShapeBytes().Base(1).OldCurve({}, {}).I32(0), 1,
         [](const CEmiterTypeLib& shape) {
             EXPECT_EQ(static_cast<const CEmiterTypeLineLib&>(shape).GetCentrePercent(), 0);
         }},
        {"circle keeps its version", kCircleShape, ShapeBytes().Base(3).OldCurve({}, {}).U8(0).U8(1), 3,
         [](const CEmiterTypeLib& shape) {
             EXPECT_FALSE(shape.IsInside());
             EXPECT_TRUE(shape.IsOutside());
         }},
        {"ellipse", kElipseShape, ShapeBytes().Base(2).OldCurve({}, {}).U8(1).U8(1).U8(1), 2,
         [](const CEmiterTypeLib& shape) {
             EXPECT_TRUE(shape.IsInside());
             EXPECT_TRUE(shape.IsOutside());
             EXPECT_TRUE(static_cast<const CEmiterTypeElipseLib&>(shape).IsPerimeter());
         }},
        {"square", kSquareShape, ShapeBytes().U32(5).OldCurve({}, {}).U8(1).U8(0), 5,
         [](const CEmiterTypeLib& shape) { EXPECT_TRUE(shape.IsInside()); }},
        {"rectangle without layers", kRectangleShape,
         ShapeBytes().U32(0).OldCurve({}, {}).U8(0).U8(0).U8(1).I32(4).I32(5), 1,
         [](const CEmiterTypeLib& shape) {
             // The cast is unchecked, so the id in the row has to belong to this class.
             const auto& rectangle = static_cast<const CEmiterTypeRectangleLib&>(shape);
             EXPECT_TRUE(rectangle.IsPerimeter());
             EXPECT_EQ(rectangle.columns, 4);
             EXPECT_EQ(rectangle.rows, 5);
             EXPECT_EQ(rectangle.layers, 0);
         }},
        {"rectangle", kRectangleShape, ShapeBytes().Base(1).OldCurve({}, {}).U8(0).U8(0).U8(0).I32(4).I32(5).I32(6), 1,
         [](const CEmiterTypeLib& shape) { EXPECT_EQ(static_cast<const CEmiterTypeRectangleLib&>(shape).layers, 6); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        auto shape = CreateShape(test.id, nullptr);
        Reader reader(test.bytes);
        shape->Serialize(*reader, false);
        // Catches a field left unread, which the value checks alone could miss.
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(shape->GetVersion(), test.version_after);
        test.check(*shape);
    }
}

TEST(SimpleShapes, WrittenRecordsEndWithTheShapesOwnFields) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.SetInside(true);
    rectangle.SetPerimeter(true);
    rectangle.columns = 2;
    rectangle.rows = 3;
    rectangle.layers = 4;
    CEmiterTypeElipseLib ellipse(nullptr);
    ellipse.SetOutside(true);
    CEmiterTypePointLib point(nullptr);

    // Only the two ends of a record are compared; the curve between them is not. The pointers
    // refer to the shapes above, which outlive the loop.
    struct Case {
        CEmiterTypeLib* shape;
        ShapeBytes head;
        ShapeBytes tail;
    };
    // The rectangle's tail is three flag bytes and three 32-bit numbers, 3 + 12 = 15 bytes. The
    // point adds no fields, so its tail is empty.
    const Case cases[] = {
        {&rectangle, ShapeBytes().Base(1), ShapeBytes().U8(1).U8(0).U8(1).I32(2).I32(3).I32(4)},
        {&ellipse, ShapeBytes().Base(0), ShapeBytes().U8(0).U8(1).U8(0)},
        {&point, ShapeBytes().Base(1), ShapeBytes()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.shape->GetName().c_str());
        CKyrelStreamMemory stream;
        stream.Open(nullptr, 0, kStreamWrite);
        test.shape->Serialize(stream, false);
        const std::vector<unsigned char> written = testing::Written(stream);
        // Stops the test on a short record, because the iterator arithmetic below would otherwise
        // leave the vector.
        ASSERT_GE(written.size(), test.head.size() + test.tail.size());
        EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + test.head.size()), test.head.bytes());
        EXPECT_EQ(std::vector<unsigned char>(written.end() - test.tail.size(), written.end()), test.tail.bytes());

        // What was written reads back into a fresh shape of the kind, to the last byte.
        stream.ChangeMode(kStreamRead);
        // Reading into a second object keeps values still held by the first from hiding a field
        // that was not stored.
        auto back = CreateShape(test.shape->GetID(), nullptr);
        back->Serialize(stream, false);
        EXPECT_FALSE(stream.IsDamaged());
        EXPECT_EQ(stream.GetPosition(), stream.GetLength());
        EXPECT_EQ(back->IsInside(), test.shape->IsInside());
        EXPECT_EQ(back->IsOutside(), test.shape->IsOutside());
    }
}

}  // namespace
}  // namespace Quenvaro
