#include "shapes/model_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/random.h"
#include "models/model.h"
#include "shapes/shape_bytes.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

MTriangle Triangle(CPointVector3 a, CPointVector3 b, CPointVector3 c) {
    MTriangle triangle;
    triangle.corners = {a, b, c};
    return triangle;
}

/// How far p lies outside the triangle, measured in its plane; 0 inside.
double Outside(const MTriangle& triangle, const CPointVector3& p) {
    const auto& [a, b, c] = triangle.corners;
    const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double d[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double d11 = dot(e1, e1);
    const double d12 = dot(e1, e2);
    const double d22 = dot(e2, e2);
    const double determinant = d11 * d22 - d12 * d12;
    const double s = (d22 * dot(d, e1) - d12 * dot(d, e2)) / determinant;
    const double t = (d11 * dot(d, e2) - d12 * dot(d, e1)) / determinant;
    if (s >= 0.0 && t >= 0.0 && s + t <= 1.0) {
        return 0.0;
    }
    // Outside: the distance to the nearest edge.
    auto to_segment = [&](const CPointVector3& from, const CPointVector3& to) {
        const double u[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
        const double w[3] = {p.x - from.x, p.y - from.y, p.z - from.z};
        const double along = std::clamp(dot(w, u) / dot(u, u), 0.0, 1.0);
        const double r[3] = {w[0] - along * u[0], w[1] - along * u[1], w[2] - along * u[2]};
        return std::sqrt(dot(r, r));
    };
    return std::min({to_segment(a, b), to_segment(b, c), to_segment(c, a)});
}

double LongestEdge(const MTriangle& triangle) {
    const auto& [a, b, c] = triangle.corners;
    return std::max({Length(b - a), Length(c - b), Length(a - c)});
}

/// The distance of p from the triangle's plane.
double OffPlane(const MTriangle& triangle, const CPointVector3& p) {
    const auto& [a, b, c] = triangle.corners;
    const CPointVector3 normal = Cross(b - a, c - a);
    return std::fabs(Dot(normal, p - a)) / Length(normal);
}

TEST(ModelSampler, TrianglesAreLaidFlatAlongTheirLongestEdge) {
    struct Case {
        const char* what;
        MTriangle triangle;
        int dropped_axis;
    };
    const Case cases[] = {
        {"flat in z", Triangle({0, 0, 2}, {4, 0, 2}, {1, 3, 2}), TRIANGLE_RND::kDropZ},
        {"flat in x", Triangle({5, 0, 0}, {5, 4, 0}, {5, 1, 3}), TRIANGLE_RND::kDropX},
        {"flat in y", Triangle({0, -1, 0}, {4, -1, 0}, {1, -1, 3}), TRIANGLE_RND::kDropY},
        {"obtuse and tilted", Triangle({0, 0, 0}, {10, 1, 2}, {1, 1, 0.5f}), TRIANGLE_RND::kDropY},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TRIANGLE_RND prepared;
        prepared.Create(test.triangle);
        EXPECT_EQ(prepared.dropped_axis, test.dropped_axis);
        EXPECT_GE(prepared.apex_height, 0.0f);
        EXPECT_GE(prepared.apex_offset, -1e-4f);
        EXPECT_LE(prepared.apex_offset, prepared.base_length + 1e-4f);

        // The frame turns back through the fast sine and cosine, good to about 0.0011, and the left-out
        // coordinate follows the plane's slope, so points may stray by a few thousandths of the size.
        const double slack = 0.005 * LongestEdge(test.triangle);
        SetRndIndex(99);
        for (int i = 0; i < 2000; ++i) {
            const CPointVector3 point = prepared.GetPosition();
            ASSERT_LE(Outside(test.triangle, point), slack) << i;
            ASSERT_LT(OffPlane(test.triangle, point), 1e-4 * LongestEdge(test.triangle)) << i;
        }
    }
}

TEST(ModelSampler, PointsFallEvenlyPerUnitOfArea) {
    // The second triangle has three times the area of the first.
    const std::vector<MTriangle> triangles{Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                           Triangle({10, 0, 0}, {13, 0, 0}, {10, 1, 0})};
    EmiterModelSupportLib sampler;
    sampler.CreateSort(triangles);
    SetRndIndex(4321);
    int on_large = 0;
    constexpr int kDraws = 8000;
    for (int i = 0; i < kDraws; ++i) {
        on_large += sampler.SelectPosition().x >= 10.0f ? 1 : 0;
    }
    EXPECT_NEAR(on_large, kDraws * 3.0 / 4.0, 250);
}

/// The triangles below a node, and a check that every node's area is the sum of its children's.
template <class Node>
int CheckTree(const Node& node) {
    if constexpr (std::is_same_v<Node, TRIANGLE_SORT4>) {
        return node.GetCount();
    } else {
        double sum = 0.0;
        int triangles = 0;
        for (const auto& child : node.children) {
            EXPECT_GT(child.area, 0.0);
            sum += child.area;
            triangles += CheckTree(child);
        }
        EXPECT_NEAR(sum, node.area, 1e-9 * node.area);
        return triangles;
    }
}

TEST(ModelSampler, EveryTriangleWithAreaSitsInOneLeaf) {
    std::vector<MTriangle> triangles;
    for (int i = 0; i < 60; ++i) {
        const int row = i / 13;
        const float size = 1.0f + static_cast<float>(i % 13) * 0.7f + static_cast<float>(row) * 3.1f;
        triangles.push_back(Triangle({0, 0, 0}, {size, 0, 0}, {0, 0, size}));
    }
    // Triangles without area share the smallest triangles' leaf.
    triangles.push_back(Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    triangles.push_back(Triangle({3, 3, 3}, {3, 3, 3}, {3, 3, 3}));
    EmiterModelSupportLib sampler;
    sampler.CreateSort(triangles);
    EXPECT_EQ(CheckTree(sampler.GetRoot()), 62);

    // One alone in its leaf falls out with the leaf.
    EmiterModelSupportLib pruned;
    pruned.CreateSort(
        std::vector<MTriangle>{Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2})});
    EXPECT_EQ(CheckTree(pruned.GetRoot()), 1);
    EXPECT_EQ(pruned.GetRoot().children.size(), 1u);

    // Only a triangle without area leaves nothing to draw from.
    EmiterModelSupportLib flat;
    flat.CreateSort(std::vector<MTriangle>{Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2})});
    EXPECT_TRUE(flat.GetRoot().children.empty());
    EXPECT_EQ(flat.SelectPosition(), CPointVector3());
    EXPECT_EQ(EmiterModelSupportLib().SelectPosition(), CPointVector3());
}

TEST(ModelSampler, AModelGivesTheTrianglesOfItsFirstFrame) {
    MESH_MODEL model;
    for (float offset : {0.0f, 100.0f}) {
        auto object = std::make_unique<MESH_OBJECT>(&model);
        object->AddSet(kVertexSetType, 1);
        MESH_VERTEX_SET* set = object->GetVertexSet(0);
        set->SetValues({{offset, 0, 0}, {offset + 1, 0, 0}, {offset, 1, 0}, {offset, 0, 1}});
        set->SetFaces({MESH_FACE{{0, 1, 2}}, MESH_FACE{{0, 2, 3}}, MESH_FACE{{0, 2, 9}}});
        model.AddObject(std::move(object));
    }
    EmiterModelSupportLib sampler;
    sampler.CreateSort(model);
    EXPECT_TRUE(sampler.GetRoot().children.empty());

    for (int first : {0, 1}) {
        MESH_FRAME* frame = model.AddFrame();
        frame->first_object = first;
        frame->object_count = 1;
    }
    sampler.CreateSort(model);
    // Two faces of the first object; the face with a corner outside its positions is passed over.
    EXPECT_EQ(CheckTree(sampler.GetRoot()), 2);
    EXPECT_DOUBLE_EQ(sampler.GetRoot().area, 1.0);
    SetRndIndex(8);
    for (int i = 0; i < 100; ++i) {
        EXPECT_LT(sampler.SelectPosition().x, 50.0f);
    }
}

/// A tree of one path down to one leaf of `triangles` copies of the given triangle record.
ShapeBytes OnePathTree(int leaf_count, double area, const ShapeBytes& triangle) {
    ShapeBytes bytes;
    bytes.I32(1).F64(area).I32(1).F64(area).I32(1).F64(area).I32(leaf_count).F64(area);
    for (int i = 0; i < leaf_count; ++i) {
        bytes.Append(triangle);
    }
    return bytes;
}

/// The triangle (2, 3, 4), (6, 3, 4), (2, 5, 4), laid flat along its base.
ShapeBytes StoredTriangle(int dropped_axis = 0) {
    ShapeBytes bytes;
    bytes.F32(4.0f).F32(2.0f).F32(0.0f).F32(0.0f).I32(dropped_axis);
    return bytes.F32(2).F32(3).F32(4).F32(4).F32(0).F32(0).F32(0).F32(2).F32(0);
}

TEST(ModelSampler, StoredTreesReadToTheirLastByte) {
    EmiterModelSupportLib sampler;
    Reader reader(OnePathTree(2, 4.0, StoredTriangle()));
    sampler.Serialize(*reader);
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_EQ(CheckTree(sampler.GetRoot()), 2);
    const TRIANGLE_RND& stored = sampler.GetRoot().children[0].children[0].children[0].children[1];
    EXPECT_EQ(stored.base_length, 4.0f);
    EXPECT_EQ(stored.origin, CPointVector3(2, 3, 4));
    EXPECT_EQ(stored.apex_edge, CPointVector3(0, 2, 0));
    const MTriangle triangle = Triangle({2, 3, 4}, {6, 3, 4}, {2, 5, 4});
    SetRndIndex(3);
    for (int i = 0; i < 200; ++i) {
        const CPointVector3 point = sampler.SelectPosition();
        ASSERT_LE(Outside(triangle, point), 0.0025 * 4.0);
        ASSERT_EQ(point.z, 4.0f);
    }

    // A node's count of 0 ends it.
    EmiterModelSupportLib empty;
    Reader empty_reader(ShapeBytes().I32(0).F64(0.0));
    empty.Serialize(*empty_reader);
    EXPECT_TRUE(empty_reader.AtEnd());
    EXPECT_EQ(empty.SelectPosition(), CPointVector3());
}

TEST(ModelSampler, StoredTreesThatMakeNoSense) {
    struct Case {
        const char* what;
        ShapeBytes bytes;
    };
    const Case damaged[] = {
        {"negative count", ShapeBytes().I32(1).F64(1.0).I32(-3).F64(1.0)},
        {"count beyond the stream", ShapeBytes().I32(1).F64(1.0).I32(1).F64(1.0).I32(1).F64(1.0).I32(500).F64(1.0)},
    };
    for (const Case& test : damaged) {
        SCOPED_TRACE(test.what);
        EmiterModelSupportLib sampler;
        Reader reader(test.bytes);
        sampler.Serialize(*reader);
        EXPECT_TRUE(reader->IsDamaged());
    }

    // Areas that lead nowhere, a leaf without triangles and numbers that describe no triangle still draw.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeBytes broken;
    broken.F32(nan).F32(1e30f).F32(1e30f).F32(0.0f).I32(0).Zeros(36);
    const Case drawable[] = {
        {"leaf without triangles", OnePathTree(0, 1.0, StoredTriangle())},
        {"areas that reach no draw", ShapeBytes().I32(1).F64(1.0).I32(1).F64(0.0).I32(1).F64(0.0).I32(0).F64(0.0)},
        {"triangle of no shape", OnePathTree(1, 1.0, broken)},
    };
    for (const Case& test : drawable) {
        SCOPED_TRACE(test.what);
        EmiterModelSupportLib sampler;
        Reader reader(test.bytes);
        sampler.Serialize(*reader);
        EXPECT_FALSE(reader->IsDamaged());
        SetRndIndex(1);
        for (int i = 0; i < 10; ++i) {
            sampler.SelectPosition();
        }
    }

    // A triangle that can give no point, and one that leaves out no axis, answer their origin.
    ShapeBytes unfillable;
    unfillable.F32(nan).F32(1.0f).F32(0.5f).F32(0.0f).I32(0).F32(7).F32(8).F32(9).Zeros(24);
    const Case at_origin[] = {
        {"no point inside", OnePathTree(1, 1.0, unfillable)},
        {"dropped axis of no axis", OnePathTree(1, 1.0, StoredTriangle(7))},
    };
    const CPointVector3 origins[] = {{7, 8, 9}, {2, 3, 4}};
    for (size_t i = 0; i < std::size(at_origin); ++i) {
        SCOPED_TRACE(at_origin[i].what);
        EmiterModelSupportLib sampler;
        Reader reader(at_origin[i].bytes);
        sampler.Serialize(*reader);
        EXPECT_FALSE(reader->IsDamaged());
        EXPECT_EQ(sampler.SelectPosition(), origins[i]);
    }
}

TEST(ModelSampler, TrianglesSeenEdgeOnAlongTheExtentsAxisLeaveOutTheNormalsAxis) {
    // Its extents (10, 10, 3) leave out z, along which it is a line; its normal (30, -30, 0) lies in x and y.
    const MTriangle triangle = Triangle({0, 0, 0}, {10, 10, 0}, {5, 5, 3});
    TRIANGLE_RND prepared;
    prepared.Create(triangle);
    EXPECT_NE(prepared.dropped_axis, TRIANGLE_RND::kDropZ);
    EXPECT_GT(prepared.apex_height, 1.0f);
    // Points cover the triangle: some come close to the apex (5, 5, 3), far from the edge at z = 0.
    SetRndIndex(17);
    float highest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        const CPointVector3 point = prepared.GetPosition();
        ASSERT_LE(Outside(triangle, point), 0.005 * LongestEdge(triangle));
        highest = std::max(highest, point.z);
    }
    EXPECT_GT(highest, 2.5f);
}

TEST(ModelSampler, TrianglesWithoutAWholeAreaGiveAnEmptyTree) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<MTriangle>> cases{
        {Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), Triangle({3, 3, 3}, {3, 3, 3}, {3, 3, 3})},
        {Triangle({-infinity, 0, 0}, {infinity, 0, 0}, {0, 1, 0}), Triangle({nan, 0, 0}, {1, 0, 0}, {0, 1, 0})},
    };
    for (const auto& triangles : cases) {
        EmiterModelSupportLib sampler;
        sampler.CreateSort(triangles);
        EXPECT_TRUE(sampler.GetRoot().children.empty());
        EXPECT_EQ(sampler.SelectPosition(), CPointVector3());
    }
}

}  // namespace
}  // namespace Quenvaro
