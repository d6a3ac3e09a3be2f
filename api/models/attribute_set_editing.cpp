// How the authoring tool builds and tidies attribute sets. A finished model is only read by the library, so
// nothing here is on a path of the library; the operations stay safe on any input all the same.

#include <algorithm>
#include <numeric>

#include "models/attribute_set.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

// Null both for a set without an object and for an object without a model, so callers test the
// result before using it.
MESH_MODEL* ModelOf(const MESH_OBJECT* object) {
    return object != nullptr ? object->GetModel() : nullptr;
}

}  // namespace

void MESH_SET::CreateIndexes(int value_count, int corner_count, const int* indices, MESH_OBJECT* owner) {
    // Leftover corners that do not fill a triangle are dropped: 7 corners give 2 faces. A negative
    // count reaches this branch too and leaves the set with an empty list of its own.
    if (corner_count != 0) {
        std::vector<MESH_FACE> faces(corner_count > 0 ? corner_count / 3 : 0);
        for (size_t f = 0; f < faces.size(); ++f) {
            faces[f].corners = {indices[3 * f], indices[3 * f + 1], indices[3 * f + 2]};
        }
        SetFaces(std::move(faces));
        return;
    }
    const int vertex_set_count = owner != nullptr ? owner->GetSetCountByType(kVertexSetType) : 0;
    const MESH_SET* vertices = vertex_set_count > 0 ? owner->GetVertexSet(vertex_set_count - 1) : nullptr;
    // The object's last vertex set may be this very set, which cannot borrow its own list.
    if (vertices == nullptr || vertices == this) {
        return;
    }
    const int face_count = vertices->GetFaceCount();
    // Values that match neither the vertex set's nor one per corner leave the faces alone, rather than a face
    // count with no faces behind it.
    if (value_count == vertices->GetCount()) {
        // With a vertex set of 4 values and 2 faces, 4 values share its list, 6 values take the
        // model's sequential faces and 5 change nothing. When both counts match, the vertex set's
        // list wins.
        ShareFaces(vertices->GetFaces().data(), face_count);
    } else if (value_count == 3 * face_count && ModelOf(owner) != nullptr) {
        ShareFaces(ModelOf(owner)->GetTempFace(face_count), face_count);
    }
}

void MESH_SET::Optimization(MESH_MODEL*) {
    const int old_count = GetCount();
    std::vector<int> remap(old_count);
    OptimizationArray(remap);
    // Values A B A C give the remap 0, 1, 0, 2, so a face (2, 3, 1) becomes (0, 2, 1). When
    // nothing was dropped the numbering still holds, and a borrowed face list can stay borrowed.
    if (GetCount() < old_count) {
        CorrectFaces(remap);
    }
    // The table restarts as the identity over the kept values. `CreateParts` reads it, so parts
    // meant to use the new numbering are created after this call.
    index_table.resize(GetCount());
    std::iota(index_table.begin(), index_table.end(), 0);
}

void MESH_SET::CorrectFaces(std::span<const int> remap) {
    if (owns_faces_) {
        // Sets that borrow this list keep the numbering of their own values.
        MESH_MODEL* model = ModelOf(object_);
        if (model != nullptr && faces_ != nullptr) {
            model->DetachFrom(faces_);
        }
    } else {
        // A borrowed list may serve other sets as well, so the renumbering below works on a copy.
        SetFaces(std::vector<MESH_FACE>(faces_, faces_ + face_count_));
    }
    for (MESH_FACE& face : own_faces_) {
        for (int& corner : face.corners) {
            // Corners outside the remap have no new index and keep their old one.
            if (corner >= 0 && corner < static_cast<int>(remap.size())) {
                corner = remap[corner];
            }
        }
    }
}

void MESH_SET::Merge(MESH_SET* other) {
    if (other == nullptr || other == this || other->GetType() != GetType()) {
        return;
    }
    const int mine = GetCount();
    const int theirs = other->GetCount();
    std::unique_ptr<std::byte[]> values = CreateAnalogueArray(mine + theirs);
    CopyAllDataToAnalogueArray(values.get());
    // The other set's values land directly behind this set's, which is why its corners are raised
    // by `mine` below: with 4 values here, its face (0, 1, 2) becomes (4, 5, 6).
    other->CopyAllDataToAnalogueArray(GetAnalogueDataPtr(values.get(), mine));
    SetOwnedValues(mine + theirs, values.get());

    // The faces are copied out first because `SetFaces` replaces the list that `faces_` points at.
    std::vector<MESH_FACE> faces(faces_, faces_ + face_count_);
    for (MESH_FACE face : other->GetFaces()) {
        for (int& corner : face.corners) {
            corner += mine;
        }
        faces.push_back(face);
    }
    MESH_MODEL* model = ModelOf(object_);
    // Sets borrowing this list must get their own copy before it is replaced, or they would keep a
    // pointer to faces that are gone.
    if (owns_faces_ && model != nullptr && faces_ != nullptr) {
        model->DetachFrom(faces_);
    }
    SetFaces(std::move(faces));
    generated = generated && other->generated;
}

void MESH_SET::CreateParts(std::span<const MESH_PART_FACE> parts) {
    const int value_count = GetCount();
    std::vector<MESH_RENDER_PART> created(parts.size());
    // One scratch table serves every part, with -1 meaning not yet seen in the current part.
    std::vector<int> local(value_count, -1);
    for (size_t p = 0; p < parts.size(); ++p) {
        std::vector<MESH_FACE> faces;
        for (const int row : parts[p].faces) {
            if (row < 0 || row >= face_count_) {
                continue;
            }
            const MESH_FACE& face = faces_[row];
            if (std::all_of(face.corners.begin(), face.corners.end(),
                            [value_count](int corner) { return corner >= 0 && corner < value_count; })) {
                faces.push_back(face);
            }
        }
        // Local numbers follow the order of the value indices, not of first use.
        std::vector<int> used;
        for (const MESH_FACE& face : faces) {
            for (const int corner : face.corners) {
                if (local[corner] < 0) {
                    // Zero only marks the value as seen; its real local number is known after the
                    // sort.
                    local[corner] = 0;
                    used.push_back(corner);
                }
            }
        }
        // Faces (7, 2, 5) and (5, 2, 9) use the values 2, 5, 7, 9, so they become (2, 0, 1) and
        // (1, 0, 3).
        std::sort(used.begin(), used.end());
        MESH_RENDER_PART& part = created[p];
        for (int i = 0; i < static_cast<int>(used.size()); ++i) {
            local[used[i]] = i;
            // A value beyond the index table, or any value when the table is empty, maps to its
            // own index.
            const bool listed = used[i] < static_cast<int>(index_table.size());
            part.map.push_back(listed ? index_table[used[i]] : used[i]);
        }
        for (MESH_FACE& face : faces) {
            for (int& corner : face.corners) {
                corner = local[corner];
            }
        }
        part.faces = std::move(faces);
        // Only the entries this part touched are reset, so the cost follows the part's size and
        // not the number of values.
        for (const int value : used) {
            local[value] = -1;
        }
    }
    render_parts_ = std::move(created);
}

}  // namespace Quenvaro
