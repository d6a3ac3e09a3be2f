/*
 * Holds an older mesh form, whose positions, normals, UVs and corner records are shared by its
 * parts, and turns it into the merged vertices a vertex buffer needs. Parts own triangles, which
 * name corners and UVs by index into the mesh's arrays. The Calculate methods derive counts,
 * per-part value lists and extents, and must be run again after the triangles or arrays change.
 * One merged list is kept at a time, with its kind in index_kind, and storing depends on that
 * pair. The tangent calculation works on plain arrays and touches no mesh.
 */
#include "models/mesh_particle.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/stream.h"
#include "models/record_transfer.h"

namespace Quenvaro {

using record_transfer::TransferRecords;
using record_transfer::TransferValues;

namespace {

constexpr int kCornersPerTriangle = 3;
/// The least a stored part takes: version, two empty names, no triangles, four empty lists and two flags.
constexpr uint64_t kSmallestPartRecord = 4 + 1 + 1 + 4 + 4 * 8 + 1 + 1;

// Without a usable length, which includes NaN because the comparison is negated, the result is the
// default vector; CalcTB takes that as the sign to choose another direction.
CPointVector3 Normalised(const CPointVector3& v) {
    const float length = Length(v);
    if (!(length > 0.0f)) {
        return {};
    }
    return {v.x / length, v.y / length, v.z / length};
}

bool IsZero(const CPointVector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

/// The values of `pick` over the corners of `part`'s triangles, each once, in the order first met.
template <class Pick>
std::vector<int> DistinctOverCorners(const MESH_PART& part, Pick pick) {
    std::vector<int> values;
    std::unordered_set<int> seen;
    for (const MESH_TRIANGLE& triangle : part.triangles) {
        for (int corner = 0; corner < kCornersPerTriangle; ++corner) {
            const int value = pick(triangle, corner);
            if (seen.insert(value).second) {
                values.push_back(value);
            }
        }
    }
    return values;
}

}  // namespace

void MESH_COUNTED_LIST::Serialize(CKyrelStream& stream) {
    stream.Transfer(count);
    TransferValues(stream, values);
}

void MESH_PART::Clear() {
    name = "";
    second_name = "";
    triangles.clear();
    for (MESH_COUNTED_LIST& list : lists) {
        list = MESH_COUNTED_LIST();
    }
    flag = false;
    ClearTemp();
}

void MESH_PART::ClearTemp() {
    for (auto& list : index_lists) {
        list.reset();
    }
    loaded_index_list.reset();
}

// The answer is for the whole mesh, the same for each of its parts, and asking for it may replace
// the mesh's merged list with one of the requested kind.
int MESH_PART::GetVertexBufferOptimizedSize(int kind) {
    if (mesh_ == nullptr || kind < 0 || kind >= MESH_INDEX_LIST::kKindCount) {
        return 0;
    }
    mesh_->CreateIndexesForVertexBuffer(kind);
    // The vertex buffer holds the merged vertices of the whole mesh; the parts index into it.
    const MESH_INDEX_LIST* list = mesh_->index_list.get();
    return list != nullptr && list->GetType() == kind ? list->GetCount() : 0;
}

void MESH_PART::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version, name, second_name);
    TransferRecords(stream, triangles, MESH_TRIANGLE::kRecordSize);
    for (MESH_COUNTED_LIST& list : lists) {
        list.Serialize(stream);
    }
    stream.Transfer(flag);
    if (stream.IsStoring()) {
        // Only the list of the mesh's current kind is stored; lists built for other kinds are left
        // out, and the flag says whether one follows.
        const int kind = mesh_ != nullptr ? mesh_->index_kind : -1;
        MESH_PART_INDEX_LIST* list =
            kind >= 0 && kind < MESH_INDEX_LIST::kKindCount ? index_lists[static_cast<size_t>(kind)].get() : nullptr;
        bool present = list != nullptr;
        stream.Transfer(present);
        if (present) {
            list->Serialize(stream);
        }
        return;
    }
    bool present = false;
    stream.Transfer(present);
    if (present && !stream.IsDamaged()) {
        // Parked apart from index_lists because the mesh reads its kind after its parts;
        // CMeshParticle::Serialize then moves it into place.
        loaded_index_list = std::make_unique<MESH_PART_INDEX_LIST>();
        loaded_index_list->Serialize(stream);
    }
}

void CMeshParticle::AddPart(std::unique_ptr<MESH_PART> part) {
    if (part != nullptr) {
        parts.push_back(std::move(part));
    }
}

void CMeshParticle::Clear() {
    positions.clear();
    normals.clear();
    uvs.clear();
    corners.clear();
    parts.clear();
    index_list.reset();
    index_kind = -1;
    triangle_count = 0;
}

void CMeshParticle::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(first_value, second_value);
    TransferValues(stream, positions);
    stream.Transfer(first_flag, second_flag, position_value);
    TransferValues(stream, normals);
    stream.Transfer(normal_value);
    TransferValues(stream, uvs);
    TransferRecords(stream, corners, 4 * sizeof(int));

    int part_count = static_cast<int>(parts.size());
    stream.Transfer(part_count);
    if (stream.IsStoring()) {
        for (const auto& part : parts) {
            part->Serialize(stream);
        }
    } else if (stream.CanHold(part_count, kSmallestPartRecord)) {
        // The count has been held against the smallest part record, 44 bytes, and the loop still
        // stops at the first damage.
        for (int i = 0; i < part_count && !stream.IsDamaged(); ++i) {
            parts.push_back(std::make_unique<MESH_PART>(this));
            parts.back()->Serialize(stream);
        }
    }

    stream.Transfer(triangle_count, index_kind, third_value, fourth_value, index_flag);
    bool has_index_list = index_list != nullptr;
    stream.Transfer(has_index_list);
    if (has_index_list) {
        if (stream.IsLoading()) {
            // The object is made from index_kind, which therefore has to be read before the list.
            // MESH_INDEX_LIST::Serialize is not virtual, so the kinds share one record form, which
            // lets a position list read past an unknown one.
            index_list = MESH_INDEX_LIST::CreateObject(index_kind);
            if (index_list == nullptr) {
                // A list of no known kind is read past and dropped.
                MESH_INDEX_LIST::CreateObject(MESH_INDEX_LIST::kPosition)->Serialize(stream);
            }
        }
        if (index_list != nullptr) {
            index_list->Serialize(stream);
        }
    }
    stream.Transfer(largest_size, size.x, size.y, size.z, relative_size.x, relative_size.y, relative_size.z);

    if (stream.IsLoading()) {
        // The parts' lists were stored for the kind the mesh names only now.
        for (const auto& part : parts) {
            if (part->loaded_index_list != nullptr && index_kind >= 0 && index_kind < MESH_INDEX_LIST::kKindCount) {
                part->index_lists[static_cast<size_t>(index_kind)] = std::move(part->loaded_index_list);
            }
            part->loaded_index_list.reset();
        }
        // Kind and list go together, so without a list the kind returns to -1, but only after the
        // loop above has used the kind as read.
        if (index_list == nullptr) {
            index_kind = -1;
        }
    }
}

void CMeshParticle::CalculateGizmo() {
    CPointVector3 minimum;
    CPointVector3 maximum;
    // Starting from the first position keeps the origin out of the box when the mesh lies away
    // from it. Positions (1, 0, 0) and (5, 2, 1) give the size (4, 2, 1), largest size 4 and
    // relative size (1, 0.5, 0.25).
    if (!positions.empty()) {
        minimum = positions.front();
        maximum = positions.front();
    }
    for (const CPointVector3& p : positions) {
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    size = maximum - minimum;
    largest_size = std::max(std::max(size.x, size.y), size.z);
    // A mesh without extent has no proportions to give.
    relative_size = largest_size > 0.0f
                        ? CPointVector3(size.x / largest_size, size.y / largest_size, size.z / largest_size)
                        : CPointVector3();
}

// Compares positions rather than corner indices, because two corners may differ in normal yet
// share a position. If corners 0 and 3 both use position 7, triangle 0, 3, 5 has no area and is
// removed.
void CMeshParticle::ExcludeTriangleWithTheSameVertex() {
    const auto position_of = [this](int vertex, int corner) {
        // A corner index that names no corner record stands for no position, unlike any other corner.
        if (vertex < 0 || vertex >= static_cast<int>(corners.size())) {
            return std::pair{false, corner};
        }
        return std::pair{true, corners[static_cast<size_t>(vertex)].position};
    };
    for (const auto& part : parts) {
        std::erase_if(part->triangles, [&position_of](const MESH_TRIANGLE& triangle) {
            const auto a = position_of(triangle.vertices[0], 0);
            const auto b = position_of(triangle.vertices[1], 1);
            const auto c = position_of(triangle.vertices[2], 2);
            return (a.first && b.first && a.second == b.second) || (b.first && c.first && b.second == c.second) ||
                   (a.first && c.first && a.second == c.second);
        });
    }
}

// Removes triangles as a side effect, so run it before the per-part lists and the merged vertices
// are made, or they will still hold values of triangles that are gone.
void CMeshParticle::CalculateTriangleCount() {
    ExcludeTriangleWithTheSameVertex();
    triangle_count = 0;
    for (const auto& part : parts) {
        triangle_count += static_cast<int>(part->triangles.size());
    }
}

// A corner index out of range adds -1 to the list, once, and is counted like any value. Triangles
// over positions 10, 11, 12 and 12, 11, 13 give the values 10, 11, 12, 13 with count 4.
void CMeshParticle::CalculatePositionArrayForParts() {
    const int corner_count = static_cast<int>(corners.size());
    for (const auto& part : parts) {
        std::vector<int> used = DistinctOverCorners(*part, [this, corner_count](const MESH_TRIANGLE& t, int c) {
            const int vertex = t.vertices[static_cast<size_t>(c)];
            return vertex >= 0 && vertex < corner_count ? corners[static_cast<size_t>(vertex)].position : -1;
        });
        MESH_COUNTED_LIST& list = part->lists[MESH_PART::kPositionList];
        list.count = static_cast<int>(used.size());
        list.values = std::move(used);
    }
}

void CMeshParticle::CalculateUVArrayForParts() {
    for (const auto& part : parts) {
        std::vector<int> used = DistinctOverCorners(
            *part, [](const MESH_TRIANGLE& t, int c) { return t.textures[static_cast<size_t>(c)]; });
        MESH_COUNTED_LIST& list = part->lists[MESH_PART::kUVList];
        list.count = static_cast<int>(used.size());
        list.values = std::move(used);
    }
}

void CMeshParticle::CalculateNormalArrayForParts(bool with_extras) {
    const int corner_count = static_cast<int>(corners.size());
    const auto corner_of = [this, corner_count](const MESH_TRIANGLE& t, int c) -> const MESH_VERTEX* {
        const int vertex = t.vertices[static_cast<size_t>(c)];
        return vertex >= 0 && vertex < corner_count ? &corners[static_cast<size_t>(vertex)] : nullptr;
    };
    for (const auto& part : parts) {
        std::vector<int> used = DistinctOverCorners(*part, [&corner_of](const MESH_TRIANGLE& t, int c) {
            const MESH_VERTEX* corner = corner_of(t, c);
            return corner != nullptr ? corner->normal : -1;
        });
        MESH_COUNTED_LIST& list = part->lists[MESH_PART::kNormalList];
        list.count = static_cast<int>(used.size());
        list.values = std::move(used);
        MESH_COUNTED_LIST& extras = part->lists[MESH_PART::kExtraList];
        // Emptied in either case, so that a run without extras does not leave the values of an
        // earlier run behind.
        extras = MESH_COUNTED_LIST();
        if (with_extras) {
            std::vector<int> first = DistinctOverCorners(*part, [&corner_of](const MESH_TRIANGLE& t, int c) {
                const MESH_VERTEX* corner = corner_of(t, c);
                return corner != nullptr ? corner->first_extra : -1;
            });
            extras.count = static_cast<int>(first.size());
            extras.values = std::move(first);
        }
    }
}

// A list of the requested kind is reused as it stands, so after changing corners or triangles a
// caller must reset index_list to have it built anew. The new list is finished before it replaces
// the old, and an unknown kind leaves the old one in place.
void CMeshParticle::CreateIndexesForVertexBuffer(int kind) {
    if (index_list != nullptr && index_list->GetType() == kind) {
        return;
    }
    std::unique_ptr<MESH_INDEX_LIST> list = MESH_INDEX_LIST::CreateObject(kind);
    if (list == nullptr) {
        return;
    }
    list->Create(this);
    index_list = std::move(list);
    index_kind = kind;
}

// Solves for the directions in which U and V grow, from e1 = du1 * T + dv1 * B and e2 = du2 * T +
// dv2 * B. For edges (2, 0, 0) and (0, 3, 0) with UV steps (1, 0) and (0, 1), area is 1 and the
// results are (1, 0, 0) and (0, 1, 0).
void CMeshParticle::CalcTangentBasis(const CPointVector3& p0, const CPointVector3& p1, const CPointVector3& p2,
                                     const CPointVector& uv0, const CPointVector& uv1, const CPointVector& uv2,
                                     CPointVector3* tangent, CPointVector3* binormal) {
    const CPointVector3 e1 = p1 - p0;
    const CPointVector3 e2 = p2 - p0;
    const float du1 = uv1.x - uv0.x;
    const float dv1 = uv1.y - uv0.y;
    const float du2 = uv2.x - uv0.x;
    const float dv2 = uv2.y - uv0.y;
    const float area = du1 * dv2 - du2 * dv1;
    if (area == 0.0f) {
        *tangent = {};
        *binormal = {};
        return;
    }
    const float r = 1.0f / area;
    *tangent = Normalised((e1 * dv2 - e2 * dv1) * r);
    *binormal = Normalised((e2 * du1 - e1 * du2) * r);
}

// Sums the directions of the faces round each vertex in the output arrays, then makes each sum a
// unit direction across the normal. Faces count alike whatever their size, as CalcTangentBasis
// normalises its results. The positions, UVs and normals must cover vertex_count entries, and the
// normals must be of unit length for the projection to hold.
void CMeshParticle::CalcTB(int face_count, const int* faces, int vertex_count, const CPointVector3* positions,
                           const CPointVector* uvs, const CPointVector3* normals, CPointVector3* tangents,
                           CPointVector3* binormals) {
    if (vertex_count <= 0 || tangents == nullptr || binormals == nullptr) {
        return;
    }
    std::fill(tangents, tangents + vertex_count, CPointVector3());
    std::fill(binormals, binormals + vertex_count, CPointVector3());
    for (int f = 0; f < face_count && faces != nullptr; ++f) {
        const int* face = faces + static_cast<ptrdiff_t>(f) * kCornersPerTriangle;
        if (std::any_of(face, face + kCornersPerTriangle,
                        [vertex_count](int v) { return v < 0 || v >= vertex_count; })) {
            continue;
        }
        CPointVector3 tangent;
        CPointVector3 binormal;
        CalcTangentBasis(positions[face[0]], positions[face[1]], positions[face[2]], uvs[face[0]], uvs[face[1]],
                         uvs[face[2]], &tangent, &binormal);
        for (int corner = 0; corner < kCornersPerTriangle; ++corner) {
            tangents[face[corner]] += tangent;
            binormals[face[corner]] += binormal;
        }
    }
    for (int v = 0; v < vertex_count; ++v) {
        const CPointVector3 n = normals[v];
        // Takes out the part along the normal: n (0, 0, 1) and a sum of (1, 0, 1) leave (1, 0, 0).
        // Opposed faces can cancel to zero, hence the test that follows.
        CPointVector3 t = Normalised(tangents[v] - n * Dot(n, tangents[v]));
        if (IsZero(t)) {
            // No basis from the faces: any direction across the normal will do.
            CPointVector3 across;
            across.Perpendicular(&n);
            t = IsZero(across) ? CPointVector3(1.0f, 0.0f, 0.0f) : Normalised(across);
        }
        CPointVector3 b = Normalised(binormals[v] - n * Dot(n, binormals[v]));
        // The binormal keeps the side given by the UVs; the cross product is used only when the
        // faces give none.
        if (IsZero(b)) {
            b = Normalised(Cross(n, t));
        }
        tangents[v] = t;
        binormals[v] = b;
    }
}

// Adds a part even when source is null or yields nothing, so the result is never null. The mesh
// owns it, and since parts holds pointers, it stays put when more parts are added. triangle_count
// and the part's value lists are not updated here.
MESH_PART* CMeshParticle::CreateBeam(float overlap_width, float width, float uv_length, MeshBeamSource* source,
                                     int path_count) {
    auto part = std::make_unique<MESH_PART>(this);
    if (source != nullptr) {
        const int paths = std::min(path_count, source->GetPathCount());
        for (int path = 0; path < paths; ++path) {
            const int segments = source->GetSegmentCount(path);
            for (int segment = 0; segment < segments; ++segment) {
                for (const MESH_BEAM_SURFACE& surface :
                     source->BeginSegment(path, segment, overlap_width, width, uv_length)) {
                    // Two rows of columns, joined column by column into a strip of two triangles each.
                    const size_t columns = std::min(
                        {surface.rows[0].size(), surface.rows[1].size(), surface.u[0].size(), surface.u[1].size()});
                    // Taken before anything is appended, so that the triangles below, which count
                    // from 0 within the surface, land on this surface's corners and UVs.
                    const int first = static_cast<int>(corners.size());
                    const int first_uv = static_cast<int>(uvs.size());
                    for (size_t row = 0; row < 2; ++row) {
                        for (size_t column = 0; column < columns; ++column) {
                            const KYREL_POSITION& p = surface.rows[row][column];
                            const int position = static_cast<int>(positions.size());
                            positions.push_back({p.x, p.y, p.z});
                            uvs.push_back({surface.u[row][column], static_cast<float>(row)});
                            corners.push_back({position, -1, -1, -1});
                        }
                    }
                    const int n = static_cast<int>(columns);
                    // Fewer than two columns give no triangle. With 3 columns, column 1 has a0 =
                    // 1, a1 = 2, b0 = 4, b1 = 5, giving 1, 4, 2 and 2, 4, 5 before the offset;
                    // both run the same way round.
                    for (int column = 0; column + 1 < n; ++column) {
                        const int a0 = column;
                        const int a1 = column + 1;
                        const int b0 = n + column;
                        const int b1 = n + column + 1;
                        part->triangles.push_back(
                            {{first + a0, first + b0, first + a1}, {first_uv + a0, first_uv + b0, first_uv + a1}});
                        part->triangles.push_back(
                            {{first + a1, first + b0, first + b1}, {first_uv + a1, first_uv + b0, first_uv + b1}});
                    }
                }
                source->EndSegment(path, segment);
            }
        }
    }
    parts.push_back(std::move(part));
    return parts.back().get();
}

}  // namespace Quenvaro
