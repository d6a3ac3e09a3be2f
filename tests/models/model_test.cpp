/*
 * Builds small models by hand and checks the arithmetic and bookkeeping of the model classes on
 * them. Several tests go through one helper, which turns a plain list of corners into an object
 * with one vertex set and one part and hands it to the model. Frames refer to runs of these
 * objects by first index and count, so a test sets that range before it computes boxes or merges.
 * The last test covers faces that belong to the model and are only borrowed by a set.
 */
#include "models/model.h"

#include <gtest/gtest.h>

#include <memory>

#include "models/compiled_layout.h"

namespace Quenvaro {
namespace {

// Three corners in a row become one face, so six corners give {0,1,2} and {3,4,5}. The returned
// pointer is borrowed: the model owns the object.
MESH_OBJECT* AddTriangleObject(MESH_MODEL& model, std::vector<CPointVector3> corners, int material = 0) {
    auto object = std::make_unique<MESH_OBJECT>(&model);
    object->AddSet(kVertexSetType, 1);
    MESH_VERTEX_SET* vertices = object->GetVertexSet(0);
    std::vector<MESH_FACE> faces;
    // Corners left over after the last full triple stay as values without a face, and an empty
    // list gives no faces.
    for (int i = 0; i + 2 < static_cast<int>(corners.size()); i += 3) {
        faces.push_back({{i, i + 1, i + 2}});
    }
    vertices->SetFaces(std::move(faces));
    vertices->SetValues(std::move(corners));
    MESH_PART_FACE part;
    part.material = material;
    for (int f = 0; f < vertices->GetFaceCount(); ++f) {
        part.faces.push_back(f);
    }
    object->parts.push_back(part);
    // Taken before the move, which leaves the local pointer null.
    MESH_OBJECT* added = object.get();
    model.AddObject(std::move(object));
    return added;
}

TEST(Triangle, AreaByHeronIsExactlyZeroWhenDegenerate) {
    struct Case {
        MTriangle triangle;
        double area;
    };
    const Case cases[] = {
        {{{CPointVector3(0, 0, 0), CPointVector3(3, 0, 0), CPointVector3(0, 4, 0)}}, 6.0},
        {{{CPointVector3(1, 2, 3), CPointVector3(1, 2, 3), CPointVector3(5, 0, 1)}}, 0.0},
        {{{CPointVector3(0, 0, 0), CPointVector3(1, 1, 1), CPointVector3(2, 2, 2)}}, 0.0},
        {{{CPointVector3(0, 0, 0), CPointVector3(0, 0, 0), CPointVector3(0, 0, 0)}}, 0.0},
    };
    for (const Case& c : cases) {
        // Exact equality also catches a NaN, which Heron's formula can give when rounding makes
        // the product under the root slightly negative for corners in a line.
        EXPECT_EQ(c.triangle.GetSquare(), c.area);
    }
    // One side is the root of 8, which has no exact binary value, so this area is compared with a
    // tolerance.
    const MTriangle half_square{{CPointVector3(0, 0, 5), CPointVector3(2, 0, 5), CPointVector3(0, 2, 5)}};
    EXPECT_NEAR(half_square.GetSquare(), 2.0, 1e-12);
}

TEST(ModelBox, ObjectsArePaddedByOneAndTheFrameSpansThemUnpadded) {
    MESH_MODEL model;
    AddTriangleObject(model, {{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}});
    AddTriangleObject(model, {{4, -2, 1}, {2, 2, 2}, {3, 3, 3}});
    AddTriangleObject(model, {{-3, 1, 1}, {0, 0, 0}, {0, 0, -4}});
    MESH_FRAME* frame = model.AddFrame();
    frame->first_object = 0;
    frame->object_count = 3;
    model.CalculateBBox();

    // The x range -1 to 1 is 2 wide and the size says 3, but minimum and centre still come from
    // the unpadded range. Dividing by the largest size gives 3 / 6 = 0.5.
    const MESH_BBOX& first = model.objects[0]->box;
    EXPECT_EQ(first.Minimum(), CPointVector3(-1, 0, 0));
    EXPECT_EQ(first.Centre(), CPointVector3(0, 1, 2.5f));
    EXPECT_EQ(first.size, CPointVector3(3, 3, 6));
    EXPECT_EQ(first.largest_size, 6.0f);
    EXPECT_EQ(first.relative_size, CPointVector3(0.5f, 0.5f, 1.0f));

    // Over the three objects x runs from -3 to 4, and the size is exactly 7: the padding of the
    // objects must not leak into the frame.
    const MESH_BBOX& box = model.frames[0].box;
    EXPECT_EQ(box.Minimum(), CPointVector3(-3, -2, -4));
    EXPECT_EQ(box.Maximum(), CPointVector3(4, 3, 5));
    EXPECT_EQ(box.Centre(), CPointVector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(box.size, CPointVector3(7, 5, 9));
    EXPECT_EQ(box.largest_size, 9.0f);

    // A frame that is a single point has no proportions rather than 0 / 0.
    MESH_MODEL point;
    AddTriangleObject(point, {});
    point.objects[0]->box = MESH_BBOX{};
    MESH_FRAME* lone = point.AddFrame();
    lone->first_object = 0;
    lone->object_count = 1;
    lone->CalculateBBox(&point);
    EXPECT_EQ(lone->box.relative_size, CPointVector3());
}

TEST(ModelObject, SetsLaidEndToEndInTypeOrder) {
    MESH_MODEL model;
    MESH_OBJECT object(&model);
    object.AddSet(kVertexSetType, 1);
    object.AddSet(kUvSetType, 2);
    object.AddSet(kTangentSetType, 1);
    object.AddSet(kSmoothingSetType, 1);
    object.AddSet(9, 1);
    // One vertex, two UV and one tangent set make four. Type 9 adds nothing, and the smoothing set
    // shows up in its count by type but cannot be fetched.
    EXPECT_EQ(object.GetSetCount(), 4);
    EXPECT_EQ(object.GetSet(3)->GetType(), kTangentSetType);
    EXPECT_EQ(object.GetSet(2), object.GetSetByType(kUvSetType, 1));
    EXPECT_EQ(object.GetSet(4), nullptr);
    EXPECT_EQ(object.GetSet(-1), nullptr);
    EXPECT_EQ(object.GetSetByType(kUvSetType, 2), nullptr);
    EXPECT_EQ(object.GetSetByType(kSmoothingSetType, 0), nullptr);
    EXPECT_EQ(object.GetSetCountByType(kSmoothingSetType), 1);
    EXPECT_EQ(object.GetNormalSet(0), nullptr);
}

TEST(ModelEditing, MergingAFrameJoinsItsObjectsAndRenumbersTheLaterFrames) {
    MESH_MODEL model;
    AddTriangleObject(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0);
    AddTriangleObject(model, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}}, 1);
    AddTriangleObject(model, {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}}, 0);
    MESH_FRAME* first = model.AddFrame();
    first->first_object = 0;
    first->object_count = 2;
    MESH_FRAME* second = model.AddFrame();
    second->first_object = 2;
    second->object_count = 1;
    model.MergeObjects();

    ASSERT_EQ(model.GetObjectCount(), 2);
    EXPECT_EQ(model.frames[0].object_count, 1);
    EXPECT_EQ(model.frames[1].first_object, 1);
    const MESH_OBJECT& merged = *model.objects[0];
    const MESH_VERTEX_SET* vertices = merged.GetVertexSet(0);
    ASSERT_EQ(vertices->GetFaceCount(), 3);
    EXPECT_EQ(vertices->GetCount(), 9);
    // The second object's corners follow the first one's three values, so its face {3,4,5} becomes
    // {6,7,8}. Its faces 0 and 1 become 1 and 2 in the same way.
    EXPECT_EQ(vertices->GetFaces()[2], (MESH_FACE{{6, 7, 8}}));
    ASSERT_EQ(merged.GetPartCount(), 2);
    EXPECT_EQ(merged.parts[1].material, 1);
    EXPECT_EQ(merged.parts[1].faces, (std::vector<int>{1, 2}));
    ASSERT_EQ(merged.merged_objects.size(), 1u);
    // Materials differ, so the absorbed object's part 0 stays a part of its own, and the record
    // maps it to part 1.
    EXPECT_EQ(merged.merged_objects[0].part_targets, (std::vector<int>{1}));
}

TEST(ModelEditing, LongerSequentialFacesCarryTheirSharersAlong) {
    MESH_MODEL model;
    // Makes the model's sequential faces exist first, so that there is something for the colour
    // set to share.
    model.GetTempFace(1);
    MESH_OBJECT* object = AddTriangleObject(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    object->AddSet(kColorSetType, 1);
    MESH_SET* colours = object->GetColorSet(0);
    colours->ShareFaces(model.faces.data(), 1);
    EXPECT_TRUE(object->IsTempFaceUsed(model.faces.data()));

    const MESH_FACE* longer = model.GetTempFace(3);
    EXPECT_EQ(model.faces.size(), 3u);
    EXPECT_EQ(model.faces[2], (MESH_FACE{{6, 7, 8}}));
    EXPECT_EQ(colours->GetFaces().data(), longer);
    EXPECT_EQ(model.GetTempFace(2), longer);  // long enough already

    // Detaching gives the set its own copy of the one face it shared, with the contents unchanged.
    model.DetachFrom(longer);
    EXPECT_TRUE(colours->OwnsFaces());
    EXPECT_NE(colours->GetFaces().data(), longer);
    EXPECT_EQ(colours->GetFaces()[0], (MESH_FACE{{0, 1, 2}}));
}

}  // namespace
}  // namespace Quenvaro
