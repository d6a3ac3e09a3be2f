#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"
#include "models/mesh_index_list.h"

namespace Quenvaro {

class CKyrelStream;
class CMeshParticle;

/// A list of ints with a count of its own beside it, as the older mesh form stores them.
struct MESH_COUNTED_LIST {
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_COUNTED_LIST&) const = default;

    int count = 0;
    std::vector<int> values;
};

/// One part of the older mesh form: its triangles, the arrays its corners use, and per vertex-buffer kind the
/// part's share of the mesh's merged vertices.
class MESH_PART {
public:
    /// What each counted list holds once the per-part arrays are built.
    enum List : int {
        kPositionList = 0,
        kUVList = 1,
        kNormalList = 2,
        kExtraList = 3,
    };
    static constexpr int kListCount = 4;

    explicit MESH_PART(CMeshParticle* mesh) : mesh_(mesh) {}

    void Clear();
    /// Frees the index lists of every kind.
    void ClearTemp();
    /// The vertices of the mesh's vertex buffer of `kind` (its merged list, built first when needed).
    int GetVertexBufferOptimizedSize(int kind);
    /// The record holds the index list of the mesh's current kind; reading keeps it aside until the mesh
    /// knows that kind.
    void Serialize(CKyrelStream& stream);
    CMeshParticle* GetMesh() const { return mesh_; }

    int version = 0;
    CKyrelString name;
    CKyrelString second_name;
    std::vector<MESH_TRIANGLE> triangles;
    std::array<MESH_COUNTED_LIST, kListCount> lists;
    bool flag = false;
    std::array<std::unique_ptr<MESH_PART_INDEX_LIST>, MESH_INDEX_LIST::kKindCount> index_lists;
    /// An index list read before the mesh's kind was known.
    std::unique_ptr<MESH_PART_INDEX_LIST> loaded_index_list;

private:
    CMeshParticle* mesh_;
};

/// The surfaces of one ribbon segment of a mesh beam, as the older mesh form turns them into triangles: per
/// surface two rows of points and the texture u of each point; v is 0 along the first row and 1 along the
/// second.
struct MESH_BEAM_SURFACE {
    std::array<std::span<const KYREL_POSITION>, 2> rows;
    std::array<std::span<const float>, 2> u;
};

/// The ribbon segments of a particle set's mesh beam. The beam objects of the runtime provide them; a piece's
/// points are valid until it is ended.
class MeshBeamSource {
public:
    virtual int GetPathCount() = 0;
    virtual int GetSegmentCount(int path) = 0;
    /// Builds segment `segment` of path `path` for the overlap width, the ribbon width and the texture length.
    virtual std::span<const MESH_BEAM_SURFACE> BeginSegment(int path, int segment, float overlap_width, float width,
                                                            float uv_length) = 0;
    virtual void EndSegment(int path, int segment) = 0;

protected:
    ~MeshBeamSource() = default;
};

/// The older, self-contained form of one mesh: shared position, normal and UV arrays, corner records that
/// combine indices into them, parts with triangles, and merged vertex lists for vertex buffers. Nothing in
/// the library draws it.
class CMeshParticle {
public:
    CMeshParticle() = default;
    CMeshParticle(const CMeshParticle&) = delete;
    CMeshParticle& operator=(const CMeshParticle&) = delete;
    virtual ~CMeshParticle() = default;

    void AddPart(std::unique_ptr<MESH_PART> part);
    void Clear();
    void Serialize(CKyrelStream& stream);

    /// The extent of the positions per axis, the largest of the three, and each divided by it.
    void CalculateGizmo();
    /// Removes every triangle two of whose corners share a position.
    void ExcludeTriangleWithTheSameVertex();
    /// Removes those triangles and counts the rest.
    void CalculateTriangleCount();
    /// Per part, the positions (UVs, normals) its corners use, in the order first met.
    void CalculatePositionArrayForParts();
    void CalculateUVArrayForParts();
    /// With `with_extras`, the further corner indices are listed as well.
    void CalculateNormalArrayForParts(bool with_extras);
    /// Builds the merged vertex list of `kind`, unless it is already the one held.
    void CreateIndexesForVertexBuffer(int kind);

    /// Per-vertex tangents and binormals of an indexed triangle list: the bases of the faces that use a vertex
    /// summed, then made unit length and orthogonal to the vertex normal.
    static void CalcTB(int face_count, const int* faces, int vertex_count, const CPointVector3* positions,
                       const CPointVector* uvs, const CPointVector3* normals, CPointVector3* tangents,
                       CPointVector3* binormals);
    /// A triangle's tangent and binormal from its edges and texture coordinate differences, each unit length;
    /// zero for a triangle whose coordinates span no area.
    static void CalcTangentBasis(const CPointVector3& p0, const CPointVector3& p1, const CPointVector3& p2,
                                 const CPointVector& uv0, const CPointVector& uv1, const CPointVector& uv2,
                                 CPointVector3* tangent, CPointVector3* binormal);
    /// Builds one part from the segments of at most `path_count` beam paths and answers it.
    MESH_PART* CreateBeam(float overlap_width, float width, float uv_length, MeshBeamSource* source, int path_count);

    int first_value = 0;
    int second_value = 0;
    std::vector<CPointVector3> positions;
    bool first_flag = false;
    bool second_flag = false;
    int position_value = 0;
    std::vector<CPointVector3> normals;
    int normal_value = 0;
    std::vector<CPointVector> uvs;
    std::vector<MESH_VERTEX> corners;
    std::vector<std::unique_ptr<MESH_PART>> parts;
    /// The sum of the parts' triangles, once counted.
    int triangle_count = 0;
    /// The kind of `index_list`; -1 without one.
    int index_kind = -1;
    int third_value = 0;
    int fourth_value = 0;
    bool index_flag = false;
    std::unique_ptr<MESH_INDEX_LIST> index_list;
    // The gizmo.
    float largest_size = 0.0f;
    CPointVector3 size;
    CPointVector3 relative_size;
};

}  // namespace Quenvaro
