#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "models/mesh_file_record.h"
#include "models/mesh_list.h"
#include "models/model.h"

namespace Quenvaro::testing {

/// A small deterministic generator for test geometry.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int limit) { return static_cast<int>(Next() % static_cast<uint32_t>(limit)); }
    /// A float in [-1, 1) with few bits, so that sums of products stay easy to read in a failure.
    float Unit() { return static_cast<float>(Below(256) - 128) / 128.0f; }

private:
    uint32_t state_;
};

/// Builds model objects in memory: parts first, then sets whose render parts follow the parts.
class ObjectBuilder {
public:
    explicit ObjectBuilder(MESH_OBJECT& object) : object_(object) {}

    /// A part that holds the listed rows of the vertex set's faces.
    ObjectBuilder& Part(std::vector<int> faces, int material = 0) {
        MESH_PART_FACE part;
        part.material = material;
        part.faces = std::move(faces);
        object_.parts.push_back(std::move(part));
        return *this;
    }

    /// Appends a set of `type` with its values and faces and one render part per part.
    template <class Value>
    MESH_SET* Set(int type, std::vector<Value> values, std::vector<MESH_FACE> faces) {
        std::unique_ptr<MESH_SET> set = CreateMeshSet(type, &object_);
        auto* typed = static_cast<MeshValueSet<Value>*>(set.get());
        typed->SetValues(std::move(values));
        typed->SetFaces(std::move(faces));
        typed->CreateParts(object_.parts);
        object_.sets[static_cast<size_t>(type)].push_back(std::move(set));
        return object_.sets[static_cast<size_t>(type)].back().get();
    }

private:
    MESH_OBJECT& object_;
};

/// A model of one object in one frame.
inline std::unique_ptr<MESH_MODEL> ModelWithOneObject(MESH_OBJECT** object) {
    auto model = std::make_unique<MESH_MODEL>();
    model->objects.push_back(std::make_unique<MESH_OBJECT>(model.get()));
    MESH_FRAME frame;
    frame.first_object = 0;
    frame.object_count = 1;
    model->frames.push_back(frame);
    *object = model->objects.back().get();
    return model;
}

/// Faces from a flat list of corners.
inline std::vector<MESH_FACE> Faces(std::initializer_list<int> corners) {
    std::vector<MESH_FACE> faces;
    std::vector<int> flat(corners);
    for (size_t i = 0; i + 2 < flat.size(); i += 3) {
        faces.push_back({{flat[i], flat[i + 1], flat[i + 2]}});
    }
    return faces;
}

/// The unit cube: eight corners and twelve triangles, two per side, side s holding faces 2s and 2s + 1.
inline std::vector<CPointVector3> CubeCorners() {
    std::vector<CPointVector3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back({static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)});
    }
    return corners;
}

inline std::vector<MESH_FACE> CubeFaces() {
    return Faces(
        {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
}

/// A cube model with one part; its normals are per corner (smooth) or per side.
inline std::unique_ptr<MESH_MODEL> CubeModel(bool side_normals) {
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    build.Set<CPointVector3>(kVertexSetType, CubeCorners(), CubeFaces());
    if (side_normals) {
        std::vector<CPointVector3> normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        std::vector<MESH_FACE> faces;
        for (int face = 0; face < 12; ++face) {
            faces.push_back({{face / 2, face / 2, face / 2}});
        }
        build.Set<CPointVector3>(kNormalSetType, normals, faces);
    } else {
        build.Set<CPointVector3>(kNormalSetType, CubeCorners(), CubeFaces());
    }
    return model;
}

/// Appends an entry that owns `model` and shows `frame`.
inline FilerMesh* AddOwningEntry(CMeshListLib& list, std::unique_ptr<MESH_MODEL> model, int frame = 0) {
    list.records.push_back(list.CreateFiler(&list));
    auto* entry = static_cast<FilerMesh*>(list.records.back().get());
    entry->SetModel(std::move(model));
    entry->frame_index = frame;
    return entry;
}

/// Appends an entry that borrows the model of `lender`.
inline FilerMesh* AddLinkedEntry(CMeshListLib& list, FilerMesh* lender, int frame = 0) {
    list.records.push_back(list.CreateFiler(&list));
    auto* entry = static_cast<FilerMesh*>(list.records.back().get());
    entry->SetLink(lender, frame);
    return entry;
}

}  // namespace Quenvaro::testing
