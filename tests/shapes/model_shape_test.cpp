/*
 * Checks that the model shape reads its stored layouts completely and that its triangle tree
 * survives being replaced, written and read again. Records are assembled byte by byte or written
 * by the shape itself, then read through Serialize, and the tests compare the triangle count and
 * total area of the resulting tree.
 */
#include "shapes/model_shape.h"

#include <gtest/gtest.h>

#include "shapes/shape_bytes.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

// Four pairs of count and area lead from the root down to a leaf with one triangle. The area of 2
// matches the triangle stored after them, with base 2 and height 2: 2 * 2 / 2.
ShapeBytes Tree() {
    ShapeBytes bytes;
    bytes.I32(1).F64(2.0).I32(1).F64(2.0).I32(1).F64(2.0).I32(1).F64(2.0);
    bytes.F32(2.0f).F32(2.0f).F32(0.0f).F32(0.0f).I32(0);
    return bytes.F32(0).F32(0).F32(0).F32(2).F32(0).F32(0).F32(0).F32(2).F32(0);
}

// Only leaves hold triangles, so the three levels of children are walked and the leaf counts
// added. The shape must already have a sampler; the pointer is not checked here.
int Triangles(const CEmiterTypeModelLib& shape) {
    int count = 0;
    for (const auto& tenth : shape.GetSampler()->GetRoot().children) {
        for (const auto& hundredth : tenth.children) {
            for (const auto& leaf : hundredth.children) {
                count += leaf.GetCount();
            }
        }
    }
    return count;
}

TEST(ModelShape, RecordsOfEveryVersionReadToTheirLastByte) {
    struct Case {
        const char* what;
        ShapeBytes bytes;
        int triangles;
    };
    const Case cases[] = {
        {"model file and tree",
         ShapeBytes().Base(1, true).OldCurve({}, {}).U8(1).FileRecord("mesh").U8(1).Append(Tree()), 1},
        {"tree only", ShapeBytes().Base(1, true).OldCurve({}, {}).U8(0).U8(1).Append(Tree()), 1},
        {"neither", ShapeBytes().Base(1, true).OldCurve({}, {}).U8(0).U8(0), 0},
        {"first layout: the model file only", ShapeBytes().U32(0).OldCurve({}, {}).FileRecord("mesh"), 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEmiterTypeModelLib shape(nullptr);
        Reader reader(test.bytes);
        shape.Serialize(*reader, false);
        // Ending exactly at the last byte shows that each optional part was consumed when its flag
        // byte was 1 and not expected when it was 0.
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(shape.GetVersion(), 1u);
        EXPECT_TRUE(shape.Is3d());
        // The shape keeps the tree, always one, and not the model's file.
        ASSERT_NE(shape.GetSampler(), nullptr);
        EXPECT_EQ(Triangles(shape), test.triangles);
        EXPECT_EQ(shape.model.name, "");
    }
}

TEST(ModelShape, NewTrianglesReplaceTheTree) {
    CEmiterTypeModelLib shape(nullptr);
    EXPECT_EQ(shape.GetSampler(), nullptr);
    MTriangle triangle;
    triangle.corners = {CPointVector3{0, 0, 0}, CPointVector3{2, 0, 0}, CPointVector3{0, 2, 0}};
    shape.ChangeModel(std::vector<MTriangle>(3, triangle));
    ASSERT_NE(shape.GetSampler(), nullptr);
    EXPECT_EQ(Triangles(shape), 3);
    // Each copy has area 2 * 2 / 2 = 2, and the root sums all three.
    EXPECT_DOUBLE_EQ(shape.GetSampler()->GetRoot().area, 6.0);

    // A written shape reads back with its tree.
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    shape.Serialize(stream, false);
    stream.ChangeMode(kStreamRead);
    CEmiterTypeModelLib back(nullptr);
    back.Serialize(stream, false);
    EXPECT_FALSE(stream.IsDamaged());
    // Position equal to length means reading took exactly as many bytes as writing produced.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_EQ(Triangles(back), 3);
    EXPECT_DOUBLE_EQ(back.GetSampler()->GetRoot().area, 6.0);
}

}  // namespace
}  // namespace Quenvaro
