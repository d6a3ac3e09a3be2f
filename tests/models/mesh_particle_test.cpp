/*
 * Builds small meshes by hand and checks how corners merge into vertex buffer entries, how a mesh
 * survives its stream, and how sizes, index arrays, tangent bases and beam strips come out. Three
 * of the five tests start from TwoTriangles, so changing a corner or triangle there shifts
 * expected numbers in each of them. The mesh keeps one index list for its whole vertex buffer
 * while every part keeps a face list per kind, and building the first also fills the second.
 */
#include "models/mesh_particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

/// Four corners over three positions, and two triangles that meet along an edge; the second triangle's
/// first corner repeats the first one's position and normal with another extra index and texture index.
std::unique_ptr<CMeshParticle> TwoTriangles() {
    // The part below is built with the mesh's address. Heap storage keeps that address valid when
    // the pointer is returned.
    auto mesh = std::make_unique<CMeshParticle>();
    mesh->positions = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    mesh->normals = {{0, 0, 1}, {0, 0, -1}};
    mesh->uvs = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}};
    // Corners 0 and 1 differ only in their last number, 5 against 7, so a kind that ignores the
    // extras can tell them apart only by the texture index their triangles use.
    mesh->corners = {{0, 0, 4, 5}, {0, 0, 4, 7}, {1, 0, 4, 6}, {2, 0, 4, 5}};
    auto part = std::make_unique<MESH_PART>(mesh.get());
    part->name = "front";
    // The first triple indexes corners, the second texture coordinates. Position 0 is used with
    // coordinate 0 here and with coordinate 3 in the next triangle, which gives the texture kinds
    // a fourth vertex.
    part->triangles.push_back({{0, 2, 3}, {0, 1, 2}});
    part->triangles.push_back({{1, 2, 3}, {3, 1, 2}});
    mesh->AddPart(std::move(part));
    return mesh;
}

TEST(OlderMeshForm, EachKindMergesTheCornersItCannotTellApart) {
    struct Case {
        int kind;
        int vertices;
    };
    // Kinds compare: position; + normal; + texture; + normal and texture; + normal and the extras; all.
    const Case cases[] = {{0, 3}, {1, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
    for (const Case& c : cases) {
        auto mesh = TwoTriangles();
        // Asking for the size builds the mesh's index list and the part's face list of this kind,
        // so the call has to precede the checks that read them.
        EXPECT_EQ(mesh->parts[0]->GetVertexBufferOptimizedSize(c.kind), c.vertices) << "kind " << c.kind;
        EXPECT_EQ(mesh->index_list->GetType(), c.kind);
        EXPECT_EQ(mesh->index_list->GetCount(), c.vertices);
        const MESH_PART_INDEX_LIST& faces = *mesh->parts[0]->index_lists[static_cast<size_t>(c.kind)];
        ASSERT_EQ(faces.faces.size(), 2u);
        // Calls are counted before merging: two triangles of three corners give 2 and 6 for every
        // kind.
        EXPECT_EQ(faces.face_calls, 2);
        EXPECT_EQ(faces.index_calls, 6);
    }
    // Kinds run from 0 to 5; the first number past them yields null.
    EXPECT_EQ(MESH_INDEX_LIST::CreateObject(6), nullptr);

    // Position and texture: the second triangle's first corner is new, its others are shared.
    auto mesh = TwoTriangles();
    mesh->CreateIndexesForVertexBuffer(MESH_INDEX_LIST::kPositionTexture);
    const std::vector<MESH_INDEX>& entries = mesh->index_list->entries;
    // Entries stand in order of first use. The first triangle fills 0 to 2, so position 0 with
    // coordinate 3 lands at 3. Fields this kind does not compare hold -1.
    EXPECT_EQ(entries[3], (MESH_INDEX{0, -1, 3, -1, -1}));
    const MESH_PART_INDEX_LIST& faces = *mesh->parts[0]->index_lists[MESH_INDEX_LIST::kPositionTexture];
    EXPECT_EQ(faces.faces[1].corners, (std::array<int, 3>{3, 1, 2}));

    // A part answers for the mesh's whole vertex buffer, of which it uses a share.
    auto two_parts = TwoTriangles();
    auto corner = std::make_unique<MESH_PART>(two_parts.get());
    // Corner 2 lies on position 1, already entered as vertex 1. The buffer therefore stays at 3
    // vertices, and the part lists that index once despite using it three times.
    corner->triangles.push_back({{2, 2, 2}, {1, 1, 1}});
    two_parts->AddPart(std::move(corner));
    EXPECT_EQ(two_parts->parts[1]->GetVertexBufferOptimizedSize(MESH_INDEX_LIST::kPosition), 3);
    EXPECT_EQ(two_parts->parts[1]->index_lists[MESH_INDEX_LIST::kPosition]->indices, (std::vector<int>{1}));
}

TEST(OlderMeshForm, RecordsReadBackWhatTheyWrote) {
    auto mesh = TwoTriangles();
    mesh->first_value = 3;
    mesh->second_flag = true;
    mesh->parts[0]->lists[MESH_PART::kUVList] = {2, {7, 8}};
    mesh->CreateIndexesForVertexBuffer(MESH_INDEX_LIST::kPositionNormalTexture);
    mesh->CalculateGizmo();

    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    mesh->Serialize(stream);
    const std::vector<unsigned char> bytes = test_bytes::Contents(stream);
    stream.ChangeMode(kStreamRead);
    CMeshParticle read;
    read.Serialize(stream);
    EXPECT_FALSE(stream.IsDamaged());
    // Ending exactly at the length shows that the reader consumed everything the writer produced.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_EQ(read.first_value, 3);
    EXPECT_TRUE(read.second_flag);
    EXPECT_EQ(read.corners, mesh->corners);
    ASSERT_EQ(read.parts.size(), 1u);
    EXPECT_EQ(read.parts[0]->name, "front");
    EXPECT_EQ(read.parts[0]->triangles, mesh->parts[0]->triangles);
    EXPECT_EQ(read.parts[0]->lists, mesh->parts[0]->lists);
    ASSERT_NE(read.index_list, nullptr);
    EXPECT_EQ(read.index_list->GetType(), MESH_INDEX_LIST::kPositionNormalTexture);
    EXPECT_EQ(read.index_list->entries, mesh->index_list->entries);
    ASSERT_NE(read.parts[0]->index_lists[MESH_INDEX_LIST::kPositionNormalTexture], nullptr);
    EXPECT_EQ(*read.parts[0]->index_lists[MESH_INDEX_LIST::kPositionNormalTexture],
              *mesh->parts[0]->index_lists[MESH_INDEX_LIST::kPositionNormalTexture]);
    EXPECT_EQ(read.size, mesh->size);

    CKyrelStreamMemory again;
    again.Open(nullptr, 0, kStreamWrite);
    read.Serialize(again);
    EXPECT_EQ(test_bytes::Contents(again), bytes);

    // A count the stream cannot hold damages it.
    std::vector<unsigned char> spoiled = bytes;
    const int32_t huge = 1 << 28;
    // Puts 268,435,456 into the four bytes at offset 8, far more elements than the remaining bytes
    // could supply.
    std::memcpy(spoiled.data() + 8, &huge, sizeof(huge));
    CKyrelStreamMemory bad;
    test_bytes::OpenForReading(bad, reinterpret_cast<const char*>(spoiled.data()),
                               static_cast<uint32_t>(spoiled.size()));
    CMeshParticle damaged;
    damaged.Serialize(bad);
    EXPECT_TRUE(bad.IsDamaged());
    EXPECT_TRUE(damaged.positions.empty());
}

TEST(OlderMeshForm, TrianglesOnOnePositionGoAndTheGizmoSpansThePositions) {
    auto mesh = TwoTriangles();
    mesh->parts[0]->triangles.push_back({{0, 1, 2}, {0, 0, 0}});  // corners 0 and 1 share position 0
    // The count leaves out the triangle just added: the part was given three, and 2 are counted.
    mesh->CalculateTriangleCount();
    EXPECT_EQ(mesh->triangle_count, 2);
    mesh->CalculateGizmo();
    EXPECT_EQ(mesh->size, CPointVector3(2, 1, 0));
    EXPECT_EQ(mesh->largest_size, 2.0f);
    // Each side is divided by the largest: 2/2, 1/2 and 0/2.
    EXPECT_EQ(mesh->relative_size, CPointVector3(1, 0.5f, 0));
    mesh->CalculatePositionArrayForParts();
    EXPECT_EQ(mesh->parts[0]->lists[MESH_PART::kPositionList].values, (std::vector<int>{0, 1, 2}));
    mesh->CalculateUVArrayForParts();
    EXPECT_EQ(mesh->parts[0]->lists[MESH_PART::kUVList].values, (std::vector<int>{0, 1, 2, 3}));
    mesh->CalculateNormalArrayForParts(true);
    // All corners name normal 0 and extra 4, so each list shrinks to one entry and the unused
    // normal 1 stays out.
    EXPECT_EQ(mesh->parts[0]->lists[MESH_PART::kNormalList].values, (std::vector<int>{0}));
    EXPECT_EQ(mesh->parts[0]->lists[MESH_PART::kExtraList].values, (std::vector<int>{4}));
}

TEST(OlderMeshForm, TangentBasesFollowTheTextureAxesAcrossTheNormal) {
    const std::vector<CPointVector3> positions = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const std::vector<CPointVector> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<CPointVector3> normals(4, CPointVector3(0, 0, 1));
    const int faces[] = {0, 1, 2, 0, 2, 3};
    // CalcTB writes one result per vertex through raw pointers, so both arrays must already have
    // four entries.
    std::vector<CPointVector3> tangents(4);
    std::vector<CPointVector3> binormals(4);
    CMeshParticle::CalcTB(2, faces, 4, positions.data(), uvs.data(), normals.data(), tangents.data(), binormals.data());
    for (int v = 0; v < 4; ++v) {
        // Along x the texture coordinate rises by 1 over a length of 2, yet the expected tangent
        // has length 1: the result is normalised.
        EXPECT_EQ(tangents[static_cast<size_t>(v)], CPointVector3(1, 0, 0)) << v;
        EXPECT_EQ(binormals[static_cast<size_t>(v)], CPointVector3(0, 1, 0)) << v;
    }
    // Texture coordinates that span nothing still give a unit basis across the normal.
    const std::vector<CPointVector> flat(4);
    CMeshParticle::CalcTB(2, faces, 4, positions.data(), flat.data(), normals.data(), tangents.data(),
                          binormals.data());
    EXPECT_FLOAT_EQ(Length(tangents[0]), 1.0f);
    EXPECT_EQ(Dot(tangents[0], normals[0]), 0.0f);
    EXPECT_FLOAT_EQ(Length(binormals[0]), 1.0f);
}

/// One segment per path, with one surface of three columns.
class FakeBeam final : public MeshBeamSource {
public:
    int GetPathCount() override { return 3; }
    int GetSegmentCount(int) override { return 1; }
    // The returned spans point into this object's own arrays, which the next call overwrites, so a
    // caller has to copy one segment before it begins another.
    std::span<const MESH_BEAM_SURFACE> BeginSegment(int path, int, float, float width, float) override {
        ++begun;
        rows[0] = {{{0, width, 0}, {1, width, 0}, {2, width, 0}}};
        rows[1] = {{{0, -width, static_cast<float>(path)}, {1, -width, 0}, {2, -width, 0}}};
        surface.rows = {std::span<const KYREL_POSITION>(rows[0]), std::span<const KYREL_POSITION>(rows[1])};
        surface.u = {std::span<const float>(u), std::span<const float>(u)};
        return {&surface, 1};
    }
    void EndSegment(int, int) override { ++ended; }

    int begun = 0;
    int ended = 0;
    std::array<std::array<KYREL_POSITION, 3>, 2> rows;
    std::array<float, 3> u = {0.0f, 0.5f, 1.0f};
    MESH_BEAM_SURFACE surface;
};

TEST(OlderMeshForm, BeamSegmentsBecomeStripsOfTwoTrianglesPerColumn) {
    CMeshParticle mesh;
    FakeBeam beam;
    // The source offers three paths, but the last argument limits the beam to 2, so the third is
    // never begun.
    MESH_PART* part = mesh.CreateBeam(1.0f, 4.0f, 100.0f, &beam, 2);
    EXPECT_EQ(beam.begun, 2);
    EXPECT_EQ(beam.ended, 2);
    // Three columns leave two gaps of two triangles each, and two paths of one segment make 2 x 2
    // x 2 = 8. The points are 2 paths x 2 rows x 3 columns = 12.
    ASSERT_EQ(part->triangles.size(), 8u);
    EXPECT_EQ(mesh.positions.size(), 12u);
    EXPECT_EQ(mesh.positions[3], CPointVector3(0, -4, 0));
    // Index 4 is the second row's middle column: u is 0.5 from the source, and v is 1 on that row.
    EXPECT_EQ(mesh.uvs[4], CPointVector(0.5f, 1.0f));
    // The first column's triangle runs top left, bottom left, top right.
    EXPECT_EQ(part->triangles[0].vertices, (std::array<int, 3>{0, 3, 1}));
    EXPECT_EQ(part->triangles[1].vertices, (std::array<int, 3>{1, 3, 4}));
    // The second path's points start at 6, so 9 opens its lower row. Corners and positions run in
    // step, with no point shared between paths.
    EXPECT_EQ(mesh.corners[9].position, 9);
}

}  // namespace
}  // namespace Quenvaro
