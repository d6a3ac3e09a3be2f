/*
 * Looks up a model's objects, sets and materials by index, derives bounding boxes from face
 * corners up through objects to frames, and copies or empties whole models. Object boxes have to
 * be current before frame boxes are computed, because a frame only joins the boxes its objects
 * already hold. Index lookups answer null when out of range, and the frame code uses that to stop
 * at the end of the object list.
 */
#include "models/model.h"

#include <algorithm>

#include "foundation/stream.h"
#include "models/compiled_layout.h"

namespace Quenvaro {

MESH_OBJECT::MESH_OBJECT(MESH_MODEL* owner) : model_(owner) {}

// Defined here because the header only declares MESH_PART_COMPI, and a vector of an incomplete
// type cannot be destroyed there.
MESH_OBJECT::~MESH_OBJECT() = default;

// The version and name keep their values too.
void MESH_OBJECT::Clear() {
    parts.clear();
    for (auto& sets_of_type : sets) {
        sets_of_type.clear();
    }
    smoothing_sets.clear();
    material_map.clear();
    part_compilations.clear();
    merged_objects.clear();
}

MESH_SET* MESH_OBJECT::GetSet(int index) const {
    if (index < 0) {
        return nullptr;
    }
    for (const auto& sets_of_type : sets) {
        if (index < static_cast<int>(sets_of_type.size())) {
            return sets_of_type[index].get();
        }
        // Makes the index relative to the next type. With 2 sets of type 0 and 3 of type 1, index
        // 3 becomes 1 and finds the second set of type 1.
        index -= static_cast<int>(sets_of_type.size());
    }
    return nullptr;
}

int MESH_OBJECT::GetSetCount() const {
    int count = 0;
    for (const auto& sets_of_type : sets) {
        count += static_cast<int>(sets_of_type.size());
    }
    return count;
}

MESH_SET* MESH_OBJECT::GetSetByType(int type, int index) const {
    if (type < 0 || type >= kValueSetTypeCount || index < 0 || index >= static_cast<int>(sets[type].size())) {
        return nullptr;
    }
    return sets[type][index].get();
}

int MESH_OBJECT::GetSetCountByType(int type) const {
    // Smoothing sets have a list of their own outside `sets`, so their type is answered before the
    // range check.
    if (type == kSmoothingSetType) {
        return static_cast<int>(smoothing_sets.size());
    }
    if (type < 0 || type >= kValueSetTypeCount) {
        return 0;
    }
    return static_cast<int>(sets[type].size());
}

// Sets are made by type (`CreateMeshSet`), so the set at a type's place is of that type's class.
MESH_VERTEX_SET* MESH_OBJECT::GetVertexSet(int index) const {
    return static_cast<MESH_VERTEX_SET*>(GetSetByType(kVertexSetType, index));
}
MESH_UV_SET* MESH_OBJECT::GetUvSet(int index) const {
    return static_cast<MESH_UV_SET*>(GetSetByType(kUvSetType, index));
}
MESH_NORMAL_SET* MESH_OBJECT::GetNormalSet(int index) const {
    return static_cast<MESH_NORMAL_SET*>(GetSetByType(kNormalSetType, index));
}
MESH_TANGENT_SET* MESH_OBJECT::GetTangentSet(int index) const {
    return static_cast<MESH_TANGENT_SET*>(GetSetByType(kTangentSetType, index));
}
MESH_BINORMAL_SET* MESH_OBJECT::GetBinormalSet(int index) const {
    return static_cast<MESH_BINORMAL_SET*>(GetSetByType(kBinormalSetType, index));
}
MESH_COLOR_SET* MESH_OBJECT::GetColorSet(int index) const {
    return static_cast<MESH_COLOR_SET*>(GetSetByType(kColorSetType, index));
}

// Goes through face corners rather than the position array, so positions that no face uses do not
// widen the box. Without a usable corner the extremes keep their previous values.
void MESH_OBJECT::CalculateBBox() {
    bool started = false;
    // References into the box itself, so the loop updates it in place.
    CPointVector3& minimum = box.Minimum();
    CPointVector3& maximum = box.Maximum();
    for (const std::unique_ptr<MESH_SET>& set : sets[kVertexSetType]) {
        const std::span<const CPointVector3> positions = static_cast<const MESH_VERTEX_SET&>(*set).GetValues();
        for (const MESH_FACE& face : set->GetFaces()) {
            for (const int corner : face.corners) {
                if (corner < 0 || corner >= static_cast<int>(positions.size())) {
                    continue;
                }
                const CPointVector3& p = positions[corner];
                // The first usable corner replaces both extremes, which keeps the former box and
                // the origin out of the result.
                if (!started) {
                    minimum = p;
                    maximum = p;
                    started = true;
                    continue;
                }
                minimum = CPointVector3(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
                maximum = CPointVector3(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
            }
        }
    }
    // An object's box is one unit larger on every axis than its corners span; stored effects rely on it.
    constexpr float kObjectPadding = 1.0f;
    // Corners from 2 to 5 on x give a size of 4, not 3.
    box.DeriveFromExtremes(kObjectPadding);
}

// The box stays as it was when the frame has no objects, there is no model or the first object
// does not exist.
void MESH_FRAME::CalculateBBox(MESH_MODEL* model) {
    if (object_count < 1 || model == nullptr) {
        return;
    }
    const MESH_OBJECT* first = model->GetObject(first_object);
    if (first == nullptr) {
        return;
    }
    box = first->box;
    CPointVector3& minimum = box.Minimum();
    CPointVector3& maximum = box.Maximum();
    for (int i = 1; i < object_count; ++i) {
        const MESH_OBJECT* object = model->GetObject(first_object + i);
        if (object == nullptr) {
            // Indices only rise from here, so the later ones would be missing too. A frame of 3
            // objects starting at 4 in a model of 5 covers object 4 alone.
            break;
        }
        const CPointVector3& low = object->box.Minimum();
        const CPointVector3& high = object->box.Maximum();
        minimum = CPointVector3(std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z));
        maximum = CPointVector3(std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z));
    }
    box.DeriveFromExtremes(0.0f);
}

MESH_MODEL& MESH_MODEL::operator=(const MESH_MODEL& source) {
    if (this == &source) {
        return *this;
    }
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    // Writing changes nothing in the source but the version fields, which it sets to the 0 they hold.
    const_cast<MESH_MODEL&>(source).Serialize(stream);
    stream.ChangeMode(kStreamRead);
    // Replaces this model's content. The greatest set counts come from the objects read, so values
    // taken over with CopyMaxSets are not carried along.
    Serialize(stream);
    return *this;
}

MESH_MODEL::~MESH_MODEL() {
    // Members are destroyed in reverse order of declaration, which would free the shared arrays
    // before the objects whose sets may point into them.
    Clear();
}

void MESH_MODEL::Clear() {
    // The objects go first: their sets may point into the shared arrays.
    objects.clear();
    materials.clear();
    faces.clear();
    positions.clear();
    uvs.clear();
    normals.clear();
    tangents.clear();
    binormals.clear();
    colours.clear();
    frames.clear();
    greatest_set_counts.fill(0);
}

// With duplicate names the lowest index wins. The -1 for no match can go straight to GetMaterial,
// which answers null for it.
int MESH_MODEL::FindMaterial(const CKyrelString& material_name) const {
    for (int i = 0; i < static_cast<int>(materials.size()); ++i) {
        if (materials[i]->name == material_name) {
            return i;
        }
    }
    return -1;
}

MESH_MATERIAL* MESH_MODEL::GetMaterial(int index) const {
    if (index < 0 || index >= static_cast<int>(materials.size())) {
        return nullptr;
    }
    return materials[index].get();
}

MESH_OBJECT* MESH_MODEL::GetObject(int index) const {
    if (index < 0 || index >= GetObjectCount()) {
        return nullptr;
    }
    return objects[index].get();
}

void MESH_MODEL::CalculateBBox() {
    for (const std::unique_ptr<MESH_OBJECT>& object : objects) {
        object->CalculateBBox();
    }
    for (MESH_FRAME& frame : frames) {
        frame.CalculateBBox(this);
    }
}

void MESH_MODEL::RefreshMaxSets() {
    // Starting from 0 lets the counts fall as well as rise. Objects with 2 and 3 sets of a type
    // give 3, the maximum and not the sum.
    greatest_set_counts.fill(0);
    for (const std::unique_ptr<MESH_OBJECT>& object : objects) {
        for (int type = 0; type < kSetTypeCount; ++type) {
            greatest_set_counts[type] = std::max(greatest_set_counts[type], object->GetSetCountByType(type));
        }
    }
}

}  // namespace Quenvaro
