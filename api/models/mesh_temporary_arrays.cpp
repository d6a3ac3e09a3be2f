#include <algorithm>

#include "models/mesh_copy.h"

namespace Quenvaro {

namespace {

constexpr int kCornersPerFace = 3;

template <class T>
void Reallocate(std::vector<T>& array, int count) {
    // A fresh vector, so that the old storage goes even when the new one is smaller.
    std::vector<T>(static_cast<size_t>(count)).swap(array);
}

}  // namespace

void MESH_TEMPORARY_ARRAYS::Clear() {
    Reallocate(positions, 0);
    Reallocate(normals, 0);
    Reallocate(tangents, 0);
    Reallocate(binormals, 0);
    Reallocate(corner_values, 0);
    Reallocate(sort_keys, 0);
    Reallocate(uvs, 0);
    vertex_capacity = 0;
    uv_capacity = 0;
    face_capacity = 0;
    uv_content = {};
}

void MESH_TEMPORARY_ARRAYS::Recreate(int vertices, int uv_values, int faces) {
    vertices = std::max(vertices, 0);
    uv_values = std::max(uv_values, 0);
    faces = std::max(faces, 0);
    if (vertex_capacity >= vertices && uv_capacity >= uv_values && face_capacity >= faces) {
        return;
    }
    Clear();
    Reallocate(positions, vertices);
    Reallocate(normals, vertices);
    Reallocate(tangents, vertices);
    Reallocate(binormals, vertices);
    Reallocate(corner_values, faces * kCornersPerFace);
    Reallocate(sort_keys, vertices);
    Reallocate(uvs, uv_values);
    // Only once every array has its size: arrays that failed to grow keep capacities of 0 and are made again.
    vertex_capacity = vertices;
    uv_capacity = uv_values;
    face_capacity = faces;
}

void MESH_TEMPORARY_ARRAYS::Reserve(int vertices, int uv_values, int faces) {
    if (vertex_capacity >= vertices && uv_capacity >= uv_values && face_capacity >= faces) {
        return;
    }
    Recreate(std::max(vertices, vertex_capacity), std::max(uv_values, uv_capacity), std::max(faces, face_capacity));
}

}  // namespace Quenvaro
