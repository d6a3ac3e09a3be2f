// Sets the authoring tool makes when a model brings none of its own.

#include <cmath>
#include <limits>

#include "models/attribute_set.h"

namespace Quenvaro {

namespace {

/// `v` at unit length; a zero vector stays zero.
CPointVector3 Normalised(const CPointVector3& v) {
    const float length = Length(v);
    // Written as a negation so that a NaN length also returns the vector unchanged instead of
    // dividing by it.
    if (!(length > 0.0f)) {
        return v;
    }
    return CPointVector3(v.x / length, v.y / length, v.z / length);
}

bool CornersWithin(const MESH_FACE& face, size_t count) {
    for (const int corner : face.corners) {
        // The sign is tested before the cast, since a negative corner would turn into a huge
        // unsigned number.
        if (corner < 0 || static_cast<size_t>(corner) >= count) {
            return false;
        }
    }
    return true;
}

/// (p0 - p2) x (p2 - p1) of a face of `vertices`; zero for a face outside the positions.
CPointVector3 FaceNormal(const MESH_VERTEX_SET& vertices, const MESH_FACE& face) {
    const std::span<const CPointVector3> positions = vertices.GetValues();
    if (!CornersWithin(face, positions.size())) {
        return CPointVector3();
    }
    const CPointVector3& p0 = positions[face.corners[0]];
    const CPointVector3& p1 = positions[face.corners[1]];
    const CPointVector3& p2 = positions[face.corners[2]];
    // The length is twice the triangle's area, so sums of these normals weigh large faces more.
    // For p0 (0, 0, 0), p1 (1, 0, 0), p2 (0, 1, 0) the result is (0, 0, -1), opposite to (p1 - p0)
    // x (p2 - p0); `MESH_NORMAL_SET::Generation` turns the sign round at its end.
    return Cross(p0 - p2, p2 - p1);
}

/// Faces 3f, 3f + 1, 3f + 2 for `count` faces.
std::vector<MESH_FACE> SequentialFaces(int count) {
    std::vector<MESH_FACE> faces(count);
    for (int f = 0; f < count; ++f) {
        faces[f].corners = {3 * f, 3 * f + 1, 3 * f + 2};
    }
    return faces;
}

}  // namespace

void MESH_UV_SET::Generation(const MESH_VERTEX_SET* vertices) {
    SetValues({CPointVector(0.0f, 1.0f), CPointVector(0.0f, 0.0f), CPointVector(1.0f, 0.0f), CPointVector(1.0f, 1.0f)});
    // Consecutive faces make up the two halves of the unit square.
    std::vector<MESH_FACE> faces(vertices != nullptr ? vertices->GetFaceCount() : 0);
    for (size_t f = 0; f < faces.size(); ++f) {
        // Both halves share the diagonal between values 0 and 2. With an odd face count the last
        // face gets the first half alone.
        faces[f].corners = f % 2 == 0 ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{0, 2, 3};
    }
    SetFaces(std::move(faces));
    generated = true;
}

void MESH_COLOR_SET::Generation(const MESH_VERTEX_SET* vertices) {
    SetValues({kWhite});
    // With a single value, 0 is the only valid corner index, so the faces stay as default
    // construction makes them.
    SetFaces(std::vector<MESH_FACE>(vertices != nullptr ? vertices->GetFaceCount() : 0));
    generated = true;
}

void MESH_SMOOTHING_SET::Generation(const MESH_VERTEX_SET* vertices) {
    // Since all masks share the same bit, normals generated from this set are smoothed over all
    // the faces around a position.
    masks.assign(vertices != nullptr ? vertices->GetFaceCount() : 0, kGeneratedMask);
    generated = true;
}

void MESH_NORMAL_SET::Generation(const MESH_VERTEX_SET* vertices, const MESH_SMOOTHING_SET* smoothing) {
    if (vertices == nullptr) {
        return;
    }
    const std::span<const MESH_FACE> faces = vertices->GetFaces();
    const int face_count = static_cast<int>(faces.size());
    // Kept at full length here; scaling to unit length waits until after the summing, so that the
    // area weighting survives.
    std::vector<CPointVector3> face_normals(face_count);
    for (int f = 0; f < face_count; ++f) {
        face_normals[f] = FaceNormal(*vertices, faces[f]);
    }

    std::vector<CPointVector3> values;
    if (smoothing == nullptr) {
        values = std::move(face_normals);
        std::vector<MESH_FACE> own(face_count);
        for (int f = 0; f < face_count; ++f) {
            // One normal per face, used by its three corners, gives flat shading.
            own[f].corners = {f, f, f};
        }
        SetFaces(std::move(own));
    } else {
        // A face without a mask counts as 0, which shares no group with any other, so it keeps its
        // own normal.
        auto mask_of = [smoothing](int f) { return f < smoothing->GetCount() ? smoothing->masks[f] : 0; };
        // The faces around each position, so that a corner gathers its neighbours without a search.
        const int position_count = vertices->GetCount();
        std::vector<std::vector<int>> faces_at(position_count);
        for (int f = 0; f < face_count; ++f) {
            for (const int corner : faces[f].corners) {
                if (corner >= 0 && corner < position_count &&
                    (faces_at[corner].empty() || faces_at[corner].back() != f)) {
                    faces_at[corner].push_back(f);
                }
            }
        }
        values.resize(static_cast<size_t>(face_count) * 3);
        for (int f = 0; f < face_count; ++f) {
            for (int j = 0; j < 3; ++j) {
                const int corner = faces[f].corners[j];
                // The face's own normal is always in the sum, even with mask 0, and the loop below
                // skips it so it is not added twice.
                CPointVector3 sum = face_normals[f];
                int count = 1;
                if (corner >= 0 && corner < position_count) {
                    for (const int g : faces_at[corner]) {
                        // Groups are compared pair by pair with the current face. With masks 1, 3
                        // and 2 around a position, the second face smooths with both others, while
                        // the first and third do not smooth with each other.
                        if (g != f && (mask_of(g) & mask_of(f)) != 0) {
                            sum += face_normals[g];
                            ++count;
                        }
                    }
                }
                const float n = static_cast<float>(count);
                values[3 * f + j] = CPointVector3(sum.x / n, sum.y / n, sum.z / n);
            }
        }
        // Values were written at 3 * f + j, which is exactly what sequential faces address.
        SetFaces(SequentialFaces(face_count));
    }
    for (CPointVector3& value : values) {
        // Undoes the reversed direction of `FaceNormal`: the triangle in its example ends up with
        // a normal along +z.
        value = -Normalised(value);
    }
    SetValues(std::move(values));
    generated = true;
}

void MESH_TANGENT_SET::Generation(const MESH_VERTEX_SET* vertices, const MESH_UV_SET* uvs,
                                  const MESH_NORMAL_SET* normals) {
    if (vertices == nullptr || uvs == nullptr || normals == nullptr) {
        return;
    }
    const std::span<const MESH_FACE> faces = vertices->GetFaces();
    const std::span<const CPointVector3> positions = vertices->GetValues();
    const std::span<const MESH_FACE> uv_faces = uvs->GetFaces();
    const std::span<const CPointVector> uv_values = uvs->GetValues();
    const std::span<const MESH_FACE> normal_faces = normals->GetFaces();
    const std::span<const CPointVector3> normal_values = normals->GetValues();
    // Face counts are ints throughout; a larger list cannot come from a record.
    if (faces.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 3)) {
        return;
    }
    const int face_count = static_cast<int>(faces.size());

    // Tangent and bitangent directions summed per position over the faces around it.
    std::vector<CPointVector3> tangent_sums(positions.size());
    std::vector<CPointVector3> bitangent_sums(positions.size());
    for (int f = 0; f < face_count; ++f) {
        // A face without usable positions or texture coordinates adds nothing to the sums, but its
        // corners still get values in the second pass.
        if (!CornersWithin(faces[f], positions.size()) || f >= static_cast<int>(uv_faces.size()) ||
            !CornersWithin(uv_faces[f], uv_values.size())) {
            continue;
        }
        const CPointVector3& p0 = positions[faces[f].corners[0]];
        const CPointVector3 e1 = positions[faces[f].corners[1]] - p0;
        const CPointVector3 e2 = positions[faces[f].corners[2]] - p0;
        const CPointVector& w0 = uv_values[uv_faces[f].corners[0]];
        const CPointVector& w1 = uv_values[uv_faces[f].corners[1]];
        const CPointVector& w2 = uv_values[uv_faces[f].corners[2]];
        const float s1 = w1.x - w0.x;
        const float s2 = w2.x - w0.x;
        const float t1 = w1.y - w0.y;
        const float t2 = w2.y - w0.y;
        const float determinant = s1 * t2 - s2 * t1;
        // A face without extent in texture space has no tangent direction to give.
        if (determinant == 0.0f) {
            continue;
        }
        const float r = 1.0f / determinant;
        // Solves e1 = s1 * T + t1 * B and e2 = s2 * T + t2 * B for T and B. With e1 (2, 0, 0), e2
        // (0, 2, 0) and texture corners (0, 0), (1, 0), (0, 1) the determinant is 1, T is (2, 0,
        // 0) and B is (0, 2, 0).
        const CPointVector3 tangent = (e1 * t2 - e2 * t1) * r;
        const CPointVector3 bitangent = (e2 * s1 - e1 * s2) * r;
        for (const int corner : faces[f].corners) {
            tangent_sums[corner] += tangent;
            bitangent_sums[corner] += bitangent;
        }
    }

    std::vector<CPointVector4> values(faces.size() * 3);
    for (int f = 0; f < face_count; ++f) {
        for (int j = 0; j < 3; ++j) {
            const int corner = faces[f].corners[j];
            if (corner < 0 || static_cast<size_t>(corner) >= positions.size()) {
                // The slot stays at its default value, so later corners keep their places.
                continue;
            }
            CPointVector3 n;
            // Without a usable normal n stays zero: the tangent is then only normalised and the
            // handedness comes out as 1.
            if (f < static_cast<int>(normal_faces.size()) && CornersWithin(normal_faces[f], normal_values.size())) {
                n = normal_values[normal_faces[f].corners[j]];
            }
            const CPointVector3& t = tangent_sums[corner];
            const CPointVector3& b = bitangent_sums[corner];
            // Takes away the part of the tangent along the normal, leaving it perpendicular; this
            // relies on n having unit length.
            const CPointVector3 xyz = Normalised(t - n * Dot(n, t));
            // Tells whether n x t points along the summed bitangent. With n (0, 0, 1) the example
            // above gives 1; moving its second texture corner to (-1, 0) flips T to (-2, 0, 0) but
            // leaves B, giving -1.
            const float handedness = Dot(Cross(n, t), b) < 0.0f ? -1.0f : 1.0f;
            values[3 * f + j] = CPointVector4(xyz.x, xyz.y, xyz.z, handedness);
        }
    }
    SetValues(std::move(values));
    SetFaces(SequentialFaces(face_count));
    generated = true;
}

}  // namespace Quenvaro
