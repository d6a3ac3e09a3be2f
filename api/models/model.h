#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"
#include "models/attribute_set.h"
#include "models/bounding_box.h"
#include "models/model_material.h"
#include "models/triangle.h"

namespace Quenvaro {

class CKyrelStream;
class MESH_MODEL;
// The compiled vertex layouts of one object part and the colour blends they use; they live with the vertex
// layouts, above the model data, which only owns, clears and stores them.
class MESH_PART_COMPI;
class MESH_FORMAT_COLOR;

/// One animation frame of a model: a run of consecutive objects with a box of its own.
struct MESH_FRAME {
    /// A stored frame: version, first object, object count and a box.
    static constexpr uint64_t kRecordSize = 80;

    /// The box around the boxes of the frame's objects, without the padding an object's box has.
    void CalculateBBox(MESH_MODEL* model);
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_FRAME&) const = default;

    int version = 0;
    /// Index of the frame's first object in the model.
    int first_object = -1;
    int object_count = 0;
    MESH_BBOX box;
};

/// The faces of an object that use one material.
struct MESH_PART_FACE {
    /// The least a stored part takes: version, material and face count.
    static constexpr uint64_t kSmallestRecordSize = 12;

    int GetFaceCount() const { return static_cast<int>(faces.size()); }
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_PART_FACE& other) const { return material == other.material && faces == other.faces; }

    int version = 0;
    /// Index into the model's materials; -1 for none.
    int material = -1;
    /// Rows of the vertex set's face list that belong to the part.
    std::vector<int> faces;
};

/// Where the parts of an object merged into this one went.
struct MESH_MERGED_OBJECT {
    static constexpr uint64_t kSmallestRecordSize = 12;

    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_MERGED_OBJECT& other) const {
        return merged_id == other.merged_id && part_targets == other.part_targets;
    }

    int version = 0;
    /// Identifies the merged object.
    int merged_id = 0;
    /// For each part of the merged object, the part of this object that received it.
    std::vector<int> part_targets;
};

/// One object of a model: attribute sets by type, its faces divided into parts by material, and the compiled
/// vertex layouts of each part.
class MESH_OBJECT {
public:
    /// The least a stored object takes: version, empty name, eleven empty lists and a box.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 11 * 4 + 68;

    explicit MESH_OBJECT(MESH_MODEL* owner);
    MESH_OBJECT(const MESH_OBJECT&) = delete;
    MESH_OBJECT& operator=(const MESH_OBJECT&) = delete;
    ~MESH_OBJECT();

    /// Deletes everything the object holds; the box stays.
    void Clear();
    /// Reading checks the object as a whole: every set has one render part per part with the part's face
    /// count, and the material map names parts that exist. Anything else damages the stream.
    void Serialize(CKyrelStream& stream);

    /// Set `index` when the sets of types 0 to 5 stand end to end in type order; null past the last.
    MESH_SET* GetSet(int index) const;
    /// The number of sets of types 0 to 5.
    int GetSetCount() const;
    /// The `index`-th set of `type` (0 to 5), or null.
    MESH_SET* GetSetByType(int type, int index) const;
    int GetSetCountByType(int type) const;
    MESH_VERTEX_SET* GetVertexSet(int index) const;
    MESH_UV_SET* GetUvSet(int index) const;
    MESH_NORMAL_SET* GetNormalSet(int index) const;
    MESH_TANGENT_SET* GetTangentSet(int index) const;
    MESH_BINORMAL_SET* GetBinormalSet(int index) const;
    MESH_COLOR_SET* GetColorSet(int index) const;
    int GetPartCount() const { return static_cast<int>(parts.size()); }
    MESH_MODEL* GetModel() const { return model_; }

    /// The box around every corner of every vertex set's faces, each size padded by 1.
    void CalculateBBox();

    /// The index of the colour compilation of part `part` that blends as `colour`, compiled on first request.
    /// Defined with the colour compilations.
    int FindCompiFormat(int part, const MESH_FORMAT_COLOR* colour);

    // Authoring operations: the library itself reads finished models and never calls them.

    /// Appends `count` empty sets of `type` (0 to 6).
    void AddSet(int type, int count);
    /// Appends the sets and parts of `other` to this object's and records where its parts went.
    void MergeObject(MESH_OBJECT* other);
    /// Drops binormals, and smoothing groups once there are normals, and removes repeated values of every set.
    void Optimization();
    bool IsTempFaceUsed(const MESH_FACE* faces) const;
    void ChangeTempFace(const MESH_FACE* old_faces, const MESH_FACE* new_faces);
    void DetachFrom(const MESH_FACE* faces);
    void ClearRedirectData(bool clear_material_map, bool);
    void PrepareRedirect(int, int) {}

    int version = 0;
    CKyrelString name;
    std::vector<MESH_PART_FACE> parts;
    /// Sets of types 0 to 5, by type.
    std::array<std::vector<std::unique_ptr<MESH_SET>>, kValueSetTypeCount> sets;
    std::vector<std::unique_ptr<MESH_SMOOTHING_SET>> smoothing_sets;
    /// For each material of the owning mesh list's material table, the part that uses it, or -1.
    std::vector<int> material_map;
    /// One per part, in part order.
    std::vector<MESH_PART_COMPI> part_compilations;
    std::vector<MESH_MERGED_OBJECT> merged_objects;
    MESH_BBOX box;

private:
    bool CheckParts() const;

    MESH_MODEL* model_;
};

/// A 3D model: its objects, their materials, the arrays their sets may share, and its animation frames. A model
/// is filled by reading and read-only afterwards, except that its objects compile vertex layouts on request.
class MESH_MODEL {
public:
    MESH_MODEL() = default;
    MESH_MODEL(const MESH_MODEL& source) : MESH_MODEL() { *this = source; }
    /// A deep copy through a memory stream; nothing is shared with the source.
    MESH_MODEL& operator=(const MESH_MODEL& source);
    virtual ~MESH_MODEL();

    void Clear();
    /// Reading checks every record against what it indexes and damages the stream when one does not fit; a
    /// model read from a damaged stream is left empty. The greatest set counts are those of the objects read.
    void Serialize(CKyrelStream& stream);

    /// Index of the first material called `material_name`, or -1.
    int FindMaterial(const CKyrelString& material_name) const;
    /// Material `index`, or null.
    MESH_MATERIAL* GetMaterial(int index) const;
    int GetObjectCount() const { return static_cast<int>(objects.size()); }
    /// Object `index`, or null.
    MESH_OBJECT* GetObject(int index) const;
    /// The boxes of every object and then of every frame.
    void CalculateBBox();
    /// This model's greatest set counts become those of `source`.
    void CopyMaxSets(const MESH_MODEL& source) { greatest_set_counts = source.greatest_set_counts; }
    /// Sets the greatest set counts to what the objects hold.
    void RefreshMaxSets();

    // Authoring operations: the library itself reads finished models and never calls them.

    /// Appends `object` and answers the object count.
    int AddObject(std::unique_ptr<MESH_OBJECT> object);
    void DeleteObject(int index);
    /// Appends `material` and answers its index.
    int AddMaterial(std::unique_ptr<MESH_MATERIAL> material);
    MESH_FRAME* AddFrame();
    /// Merges the objects of every frame into its first.
    void MergeObjects();
    /// Makes the sequential face list at least `count` faces long, pointing every set that used the old list at
    /// the new one, and answers it.
    const MESH_FACE* GetTempFace(int count);
    /// Gives every set that uses `faces` a copy of its own.
    void DetachFrom(const MESH_FACE* faces);
    void PrepareRedirect(int) {}

    int version = 0;
    std::vector<std::unique_ptr<MESH_OBJECT>> objects;
    std::vector<std::unique_ptr<MESH_MATERIAL>> materials;
    // The shared arrays. Sets point into them, so they keep their size while the model has objects.
    /// Face i is (3i, 3i + 1, 3i + 2).
    std::vector<MESH_FACE> faces;
    std::vector<CPointVector3> positions;
    std::vector<CPointVector> uvs;
    std::vector<CPointVector3> normals;
    /// w is the handedness, +1 or -1.
    std::vector<CPointVector4> tangents;
    std::vector<CPointVector3> binormals;
    /// Byte 0 red, 1 green, 2 blue, 3 alpha.
    std::vector<uint32_t> colours;
    std::vector<MESH_FRAME> frames;
    /// For set types 0 to 6, the most sets of that type in any object.
    std::array<int, kSetTypeCount> greatest_set_counts{};

private:
    bool CheckFrames() const;
};

}  // namespace Quenvaro
