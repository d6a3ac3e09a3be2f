// How the authoring tool assembles and tidies models. The library only reads finished models and never calls
// these; they keep the sharing between sets and the model's arrays sound all the same.

#include <algorithm>

#include "models/compiled_layout.h"
#include "models/model.h"

namespace Quenvaro {

// A type that is neither the smoothing type nor a value set type ends the call with nothing added,
// as does a count of zero or less.
void MESH_OBJECT::AddSet(int type, int count) {
    for (int i = 0; i < count; ++i) {
        if (type == kSmoothingSetType) {
            smoothing_sets.push_back(std::make_unique<MESH_SMOOTHING_SET>(this));
        } else if (type >= 0 && type < kValueSetTypeCount) {
            sets[type].push_back(CreateMeshSet(type, this));
        } else {
            return;
        }
    }
}

// Folds `other` in by type and position: its second normal set goes into the second one here,
// which is created if this object lacks it. Null and the object itself are ignored.
void MESH_OBJECT::MergeObject(MESH_OBJECT* other) {
    if (other == nullptr || other == this) {
        return;
    }
    // The offset has to be taken before the vertex sets merge below, while the count still covers
    // this object's faces alone. With 100 faces here, face 3 of `other` is entered in the parts as
    // 103.
    const MESH_SET* first_vertices = GetVertexSet(0);
    const int face_offset = first_vertices != nullptr ? first_vertices->GetFaceCount() : 0;

    for (int type = 0; type < kValueSetTypeCount; ++type) {
        for (int i = 0; i < static_cast<int>(other->sets[type].size()); ++i) {
            while (static_cast<int>(sets[type].size()) <= i) {
                AddSet(type, 1);
            }
            sets[type][i]->Merge(other->sets[type][i].get());
        }
    }
    for (int i = 0; i < static_cast<int>(other->smoothing_sets.size()); ++i) {
        while (static_cast<int>(smoothing_sets.size()) <= i) {
            AddSet(kSmoothingSetType, 1);
        }
        smoothing_sets[i]->Merge(other->smoothing_sets[i].get());
    }

    MESH_MERGED_OBJECT record;
    record.merged_id = other->merged_objects.empty() ? 0 : other->merged_objects.front().merged_id;
    for (const MESH_PART_FACE& part : other->parts) {
        // Parts are paired by material, not by position; a material not found here gets a new part
        // at the end.
        auto target = std::find_if(parts.begin(), parts.end(),
                                   [&part](const MESH_PART_FACE& mine) { return mine.material == part.material; });
        if (target == parts.end()) {
            MESH_PART_FACE added;
            added.material = part.material;
            parts.push_back(std::move(added));
            // `push_back` may reallocate the vector and invalidate the old iterator, so it is
            // taken afresh.
            target = parts.end() - 1;
        }
        for (const int face : part.faces) {
            target->faces.push_back(face + face_offset);
        }
        // Entry n names the part that took the faces of part n of `other`. If this object has only
        // material B and `other` has A, then B, A is appended at 1 and B is found at 0, giving 1,
        // 0.
        record.part_targets.push_back(static_cast<int>(target - parts.begin()));
    }
    merged_objects.push_back(std::move(record));
}

// Binormal sets are dropped in every case, smoothing sets only when normal sets exist. The loop
// then visits just the value sets that stay.
void MESH_OBJECT::Optimization() {
    sets[kBinormalSetType].clear();
    if (!sets[kNormalSetType].empty()) {
        smoothing_sets.clear();
    }
    for (auto& sets_of_type : sets) {
        for (std::unique_ptr<MESH_SET>& set : sets_of_type) {
            set->Optimization(model_);
        }
    }
}

bool MESH_OBJECT::IsTempFaceUsed(const MESH_FACE* faces) const {
    for (const auto& sets_of_type : sets) {
        for (const std::unique_ptr<MESH_SET>& set : sets_of_type) {
            if (set->IsTempFaceUsed(faces)) {
                return true;
            }
        }
    }
    return false;
}

void MESH_OBJECT::ChangeTempFace(const MESH_FACE* old_faces, const MESH_FACE* new_faces) {
    for (auto& sets_of_type : sets) {
        for (std::unique_ptr<MESH_SET>& set : sets_of_type) {
            set->ChangeTempFace(old_faces, new_faces);
        }
    }
}

void MESH_OBJECT::DetachFrom(const MESH_FACE* faces) {
    for (auto& sets_of_type : sets) {
        for (std::unique_ptr<MESH_SET>& set : sets_of_type) {
            set->DetachFrom(faces);
        }
    }
}

void MESH_OBJECT::ClearRedirectData(bool clear_material_map, bool) {
    if (clear_material_map) {
        material_map.clear();
    }
}

// Gives back the new number of objects, not an index: the first object returns 1, while the first
// material added through `AddMaterial` returns 0.
int MESH_MODEL::AddObject(std::unique_ptr<MESH_OBJECT> object) {
    objects.push_back(std::move(object));
    return GetObjectCount();
}

void MESH_MODEL::DeleteObject(int index) {
    if (index >= 0 && index < GetObjectCount()) {
        objects.erase(objects.begin() + index);
    }
}

int MESH_MODEL::AddMaterial(std::unique_ptr<MESH_MATERIAL> material) {
    materials.push_back(std::move(material));
    return static_cast<int>(materials.size()) - 1;
}

// The pointer leads into the vector, so a later `AddFrame` can invalidate it.
MESH_FRAME* MESH_MODEL::AddFrame() {
    frames.emplace_back();
    return &frames.back();
}

void MESH_MODEL::MergeObjects() {
    for (size_t f = 0; f < frames.size(); ++f) {
        MESH_FRAME& frame = frames[f];
        if (frame.object_count <= 1) {
            continue;
        }
        MESH_OBJECT* first = GetObject(frame.first_object);
        if (first == nullptr) {
            continue;
        }
        // A frame's range is cut at the end of the object list. With first object 2 and 3 objects
        // out of 10, `last` is 5, so objects 3 and 4 merge into object 2 and are then erased.
        const int last = std::min(frame.first_object + frame.object_count, GetObjectCount());
        for (int i = frame.first_object + 1; i < last; ++i) {
            first->MergeObject(objects[i].get());
        }
        const int deleted = last - frame.first_object - 1;
        objects.erase(objects.begin() + frame.first_object + 1, objects.begin() + last);
        // In that example two objects are gone, so a later frame that began at 5 now begins at 3.
        // This relies on later frames starting behind the merged objects.
        for (size_t later = f + 1; later < frames.size(); ++later) {
            frames[later].first_object -= deleted;
        }
        frame.object_count = 1;
        first->Optimization();
    }
}

// Rebuilds the model's face list only when it is shorter than `count`. A rebuilt list shares no
// corners: face 0 uses 0, 1, 2 and face 1 uses 3, 4, 5. Null comes back only when the list is
// empty.
const MESH_FACE* MESH_MODEL::GetTempFace(int count) {
    if (static_cast<int>(faces.size()) < count) {
        std::vector<MESH_FACE> longer(count);
        for (int f = 0; f < count; ++f) {
            longer[f].corners = {3 * f, 3 * f + 1, 3 * f + 2};
        }
        // A moved vector keeps its elements where they are, so the sets can be pointed at them first.
        const MESH_FACE* old_faces = faces.empty() ? nullptr : faces.data();
        if (old_faces != nullptr) {
            for (const std::unique_ptr<MESH_OBJECT>& object : objects) {
                object->ChangeTempFace(old_faces, longer.data());
            }
        }
        faces = std::move(longer);
    }
    return faces.empty() ? nullptr : faces.data();
}

void MESH_MODEL::DetachFrom(const MESH_FACE* shared_faces) {
    if (shared_faces == nullptr) {
        return;
    }
    for (const std::unique_ptr<MESH_OBJECT>& object : objects) {
        object->DetachFrom(shared_faces);
    }
}

}  // namespace Quenvaro
