/*
 * Checks the attribute sets of a mesh object on small hand-made values whose results can be worked
 * out on paper. The first tests cover collapsing repeated values, borrowing values or faces from
 * another owner, renumbering faces and splitting a set into render parts. The generation tests
 * derive UVs, colours, smoothing masks, normals and tangents from positions and faces. Sets stand
 * alone with a null owner except where borrowing or the model takes part in the result.
 */
#include "models/attribute_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "models/compiled_layout.h"
#include "models/model.h"

namespace Quenvaro {
namespace {

void ExpectNear(const CPointVector3& actual, const CPointVector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// The table maps each old index to its new one: value 2 repeats value 0, so it becomes {0, 1, 0}
// and two values remain.
TEST(AttributeSet, RepeatedValuesCollapseInOrderOfFirstAppearance) {
    MESH_VERTEX_SET set(nullptr);
    set.SetValues({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}});
    std::vector<int> remap(3, -1);
    set.OptimizationArray(remap);
    EXPECT_EQ(remap, (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetValues()[1], CPointVector3(4, 5, 6));

    // A NaN equals nothing, so values holding one are all kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MESH_UV_SET uvs(nullptr);
    uvs.SetValues({{nan, 0}, {nan, 0}, {0.5f, 0.5f}});
    // The address is kept to show that a set without repeats is left in place, not rebuilt.
    const void* before = uvs.GetValues().data();
    std::vector<int> same(3, -1);
    uvs.OptimizationArray(same);
    EXPECT_EQ(same, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(uvs.GetValues().data(), before);
}

TEST(AttributeSet, SharedValuesAreNeverFreedByTheSet) {
    MESH_MODEL model;
    model.colours = {0xFF0000FFu, 0x00FF00FFu};
    MESH_OBJECT object(&model);
    MESH_COLOR_SET set(&object);
    set.SetValues({1u, 2u, 3u});
    EXPECT_TRUE(set.OwnsValues());
    // The set now points into the model's vector in place of its own three values. If Clear took
    // that memory for its own, it would free what the vector still holds.
    set.ConnectExternalData(2, model.colours.data());
    EXPECT_FALSE(set.OwnsValues());
    EXPECT_EQ(set.GetValues().data(), model.colours.data());
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_FALSE(set.OwnsValues());  // clearing keeps the ownership flags
    EXPECT_EQ(model.colours, (std::vector<uint32_t>{0xFF0000FFu, 0x00FF00FFu}));
}

TEST(AttributeSet, OptimisingRenumbersOwnFacesAndLeavesBorrowersTheirCopy) {
    MESH_MODEL model;
    auto object = std::make_unique<MESH_OBJECT>(&model);
    object->AddSet(kVertexSetType, 1);
    object->AddSet(kNormalSetType, 1);
    MESH_VERTEX_SET* vertices = object->GetVertexSet(0);
    MESH_NORMAL_SET* normals = object->GetNormalSet(0);
    vertices->SetValues({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    vertices->SetFaces({{{0, 1, 3}}, {{2, 3, 1}}});
    normals->SetValues({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    normals->ShareFaces(vertices->GetFaces().data(), 2);
    // Moving the unique_ptr leaves the object where it is, so the raw set pointers taken above
    // stay valid.
    model.AddObject(std::move(object));

    // Value 2 repeats value 0, so the old indices 0 to 3 map to 0, 1, 0, 2 and face {2, 3, 1}
    // becomes {0, 2, 1}. The normals borrowed that face array but keep their four values, so they
    // need a copy with the old numbers.
    vertices->Optimization(&model);
    EXPECT_EQ(vertices->GetCount(), 3);
    EXPECT_EQ(vertices->GetFaces()[1], (MESH_FACE{{0, 2, 1}}));
    EXPECT_EQ(vertices->index_table, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(normals->OwnsFaces());
    EXPECT_EQ(normals->GetFaces()[1], (MESH_FACE{{2, 3, 1}}));
}

TEST(AttributeSet, RenderPartsNumberValuesLocallyByValueIndex) {
    MESH_COLOR_SET set(nullptr);
    set.SetValues({0, 1, 2, 3, 4});
    set.SetFaces({{{4, 2, 0}}, {{2, 3, 4}}, {{1, 1, 1}}});
    // Offset by ten, so that a table entry cannot be mistaken for a value index in the maps below.
    set.index_table = {10, 11, 12, 13, 14};
    MESH_PART_FACE first;
    first.faces = {0, 1};
    MESH_PART_FACE second;
    second.faces = {2};
    const MESH_PART_FACE parts[] = {first, second};
    set.CreateParts(parts);
    ASSERT_EQ(set.GetRenderPartCount(), 2);
    const MESH_RENDER_PART& a = *set.GetRenderPart(0);
    // The first part uses values 0, 2, 3 and 4, numbered 0 to 3 in ascending order and not by
    // first appearance. Face {4, 2, 0} therefore becomes {3, 1, 0}, and the map takes the table
    // entries at those values.
    EXPECT_EQ(a.faces, (std::vector<MESH_FACE>{{{3, 1, 0}}, {{1, 2, 3}}}));
    EXPECT_EQ(a.map, (std::vector<int>{10, 12, 13, 14}));
    const MESH_RENDER_PART& b = *set.GetRenderPart(1);
    EXPECT_EQ(b.faces, (std::vector<MESH_FACE>{{{0, 0, 0}}}));
    EXPECT_EQ(b.map, (std::vector<int>{11}));
    EXPECT_EQ(set.GetRenderPart(2), nullptr);
}

TEST(AttributeSetGeneration, SquareUvsWhiteColourAndSmoothingMasks) {
    MESH_VERTEX_SET vertices(nullptr);
    vertices.SetValues({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    vertices.SetFaces({{{0, 1, 2}}, {{0, 2, 1}}, {{1, 0, 2}}});
    MESH_UV_SET uvs(nullptr);
    uvs.Generation(&vertices);
    EXPECT_TRUE(uvs.generated);
    EXPECT_EQ(uvs.GetCount(), 4);
    EXPECT_EQ(uvs.GetValues()[0], CPointVector(0, 1));
    EXPECT_EQ(uvs.GetValues()[3], CPointVector(1, 1));
    // Faces take the two halves of the unit square in turn, so the third starts again with {0, 1,
    // 2} and four values serve any number of faces.
    EXPECT_EQ(std::vector<MESH_FACE>(uvs.GetFaces().begin(), uvs.GetFaces().end()),
              (std::vector<MESH_FACE>{{{0, 1, 2}}, {{0, 2, 3}}, {{0, 1, 2}}}));
    MESH_COLOR_SET colours(nullptr);
    colours.Generation(&vertices);
    EXPECT_EQ(colours.GetValues()[0], 0xFFFFFFFFu);
    EXPECT_EQ(colours.GetFaceCount(), 3);
    EXPECT_EQ(colours.GetFaces()[2], (MESH_FACE{{0, 0, 0}}));
    MESH_SMOOTHING_SET smoothing(nullptr);
    smoothing.Generation(&vertices);
    // Each face gets the same single top bit. The cast is needed because the masks are signed.
    EXPECT_EQ(smoothing.masks, std::vector<int>(3, static_cast<int>(0x80000000u)));
}

TEST(AttributeSetGeneration, NormalsPerFaceOrSmoothedOverSharedGroups) {
    // Two faces meeting along the edge from position 0 to 1: one in the xy plane, one in the xz plane.
    MESH_VERTEX_SET vertices(nullptr);
    vertices.SetValues({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    vertices.SetFaces({{{0, 1, 2}}, {{0, 3, 1}}});

    MESH_NORMAL_SET flat(nullptr);
    // With no smoothing set there is one normal per face, used at all three corners.
    flat.Generation(&vertices, nullptr);
    ASSERT_EQ(flat.GetCount(), 2);
    ExpectNear(flat.GetValues()[0], {0, 0, 1});
    ExpectNear(flat.GetValues()[1], {0, 1, 0});
    EXPECT_EQ(flat.GetFaces()[1], (MESH_FACE{{1, 1, 1}}));

    MESH_SMOOTHING_SET groups(nullptr);
    // Masks 3 and 2 have bit 2 in common, so the faces smooth into each other. Values are now per
    // corner, six in all. At positions 0 and 1 the sum (0, 1, 1) is normalised to (0, h, h);
    // positions 2 and 3 belong to one face each and keep its normal.
    groups.masks = {3, 2};
    MESH_NORMAL_SET smooth(nullptr);
    smooth.Generation(&vertices, &groups);
    ASSERT_EQ(smooth.GetCount(), 6);
    const float h = std::sqrt(0.5f);
    const CPointVector3 shared(0, h, h);
    ExpectNear(smooth.GetValues()[0], shared);
    ExpectNear(smooth.GetValues()[1], shared);
    ExpectNear(smooth.GetValues()[2], {0, 0, 1});
    ExpectNear(smooth.GetValues()[4], {0, 1, 0});
    ExpectNear(smooth.GetValues()[5], shared);
    EXPECT_EQ(smooth.GetFaces()[1], (MESH_FACE{{3, 4, 5}}));

    groups.masks = {1, 2};  // no group in common: the faces stay flat
    MESH_NORMAL_SET apart(nullptr);
    apart.Generation(&vertices, &groups);
    // Values 0 and 3 are both corners at position 0, one from each face.
    ExpectNear(apart.GetValues()[0], {0, 0, 1});
    ExpectNear(apart.GetValues()[3], {0, 1, 0});
}

TEST(AttributeSetGeneration, TangentsFollowTextureUAndCarryHandedness) {
    MESH_VERTEX_SET vertices(nullptr);
    vertices.SetValues({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    vertices.SetFaces({{{0, 1, 2}}});
    MESH_NORMAL_SET normals(nullptr);
    normals.SetValues({{0, 0, 1}});
    normals.SetFaces({{{0, 0, 0}}});
    struct Case {
        float u_sign;
        CPointVector4 expected;
    };
    // Mirroring u turns the tangent round and makes the fourth component -1. The cross product of
    // normal and tangent, times that component, is then +y in both cases, the direction in which v
    // grows.
    for (const Case c : {Case{1.0f, {1, 0, 0, 1}}, Case{-1.0f, {-1, 0, 0, -1}}}) {
        MESH_UV_SET uvs(nullptr);
        uvs.SetValues({{0, 0}, {c.u_sign, 0}, {0, 1}});
        uvs.SetFaces({{{0, 1, 2}}});
        MESH_TANGENT_SET tangents(nullptr);
        tangents.Generation(&vertices, &uvs, &normals);
        ASSERT_EQ(tangents.GetCount(), 3);
        for (const CPointVector4& t : tangents.GetValues()) {
            EXPECT_EQ(t, c.expected) << c.u_sign;
        }
        EXPECT_EQ(tangents.GetFaces()[0], (MESH_FACE{{0, 1, 2}}));
    }
}

}  // namespace
}  // namespace Quenvaro
