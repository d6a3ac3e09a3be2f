#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"
#include "models/triangle.h"

namespace Quenvaro {

class CKyrelStream;
class MESH_OBJECT;
class MESH_MODEL;
struct MESH_PART_FACE;
class MESH_VERTEX_SET;
class MESH_UV_SET;
class MESH_NORMAL_SET;
class MESH_SMOOTHING_SET;

/// The kinds of attribute set an object holds, as `GetType()` answers them and records store them. Types 0 to
/// 5 are `MESH_SET`s; the smoothing set stands apart.
enum MeshSetType : int {
    kVertexSetType = 0,
    kUvSetType = 1,
    kNormalSetType = 2,
    kTangentSetType = 3,
    kBinormalSetType = 4,
    kColorSetType = 5,
    kSmoothingSetType = 6,
};
inline constexpr int kValueSetTypeCount = 6;
inline constexpr int kSetTypeCount = 7;

/// Where a set's faces live, as a record stores it.
enum FaceShareKind : int {
    kOwnFaces = 0,
    /// The face list of one of the object's vertex sets.
    kVertexSetFaces = 1,
    /// The model's sequential face list.
    kModelFaces = 2,
};

/// The triangles of one set that belong to one material part of the object, over local indices.
struct MESH_RENDER_PART {
    /// The least a stored record takes: version and two counts.
    static constexpr uint64_t kSmallestRecordSize = 12;

    int GetFaceCount() const { return static_cast<int>(faces.size()); }
    int GetMapCount() const { return static_cast<int>(map.size()); }
    void Clear();
    void Serialize(CKyrelStream& stream);
    bool operator==(const MESH_RENDER_PART& other) const { return faces == other.faces && map == other.map; }

    int version = 0;
    /// Corners as local indices, 0 to the map count - 1.
    std::vector<MESH_FACE> faces;
    /// For each local index, the index into the set's values.
    std::vector<int> map;
};

/// An array of values of one kind with its own triangle list indexing it, divided into render parts that follow
/// the object's material parts: render part i of every set of an object covers the faces of part i in the same
/// order, so that corner j of face f means the same corner in every set.
///
/// Faces are owned, or the face list of one of the object's vertex sets, or the model's sequential face list;
/// values are owned or the model's shared array of the set's type. A set never frees what it does not own.
class MESH_SET {
public:
    /// The least a stored set takes: no faces, no render parts and no values.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4 + 4 + 4 + 1 + 4 + 1 + 4;

    explicit MESH_SET(MESH_OBJECT* owner) : object_(owner) {}
    MESH_SET(const MESH_SET&) = delete;
    MESH_SET& operator=(const MESH_SET&) = delete;
    virtual ~MESH_SET() = default;

    /// Drops the faces, values, render parts and index table (freeing only what the set owns); the ownership
    /// flags keep their values.
    virtual void Clear();
    virtual int GetType() const = 0;
    /// The number of values.
    virtual int GetCount() const = 0;
    /// Reading checks the record against the object: a share index naming no earlier vertex set, a face or
    /// render part outside the values, or a shared value count beyond the model's array damages the stream.
    virtual void Serialize(CKyrelStream& stream);

    // The values seen as raw elements of the set's value type, for the operations that work on any set.
    // An analogue array is an array of such elements.

    /// Removes repeated values, keeping the first of each in order; `remap` (one entry per old value) receives
    /// the new index of every old value. A NaN component never equals anything.
    virtual void OptimizationArray(std::span<int> remap) = 0;
    virtual std::unique_ptr<std::byte[]> CreateAnalogueArray(int count) const = 0;
    virtual void* GetAnalogueDataPtr(void* array, int index) const = 0;
    virtual const void* GetDataPtr(int index) const = 0;
    virtual bool IsEqual(const void* value, int index) const = 0;
    virtual bool IsEqualPtr(const void* first, const void* second) const = 0;
    virtual void CopyPtrToAnalogueArray(void* array, int index, const void* value) const = 0;
    virtual void CopyAllDataToAnalogueArray(void* array) const = 0;
    virtual void CopyDataFromAnalogueArrayToAnalogueArray(const void* source, void* target, int count) const = 0;
    /// Frees owned values, then takes `count` values at `values` without owning them; they must outlive the set.
    virtual void ConnectExternalData(int count, const void* values) = 0;

    MESH_OBJECT* GetObject() const { return object_; }
    int GetFaceCount() const { return face_count_; }
    std::span<const MESH_FACE> GetFaces() const { return {faces_, static_cast<size_t>(face_count_)}; }
    bool OwnsFaces() const { return owns_faces_; }
    bool OwnsValues() const { return owns_values_; }
    /// The set takes `faces` as its own.
    void SetFaces(std::vector<MESH_FACE> faces);
    /// The set uses `count` faces at `faces` without owning them; they must outlive the set.
    void ShareFaces(const MESH_FACE* faces, int count);

    int GetRenderPartCount() const { return static_cast<int>(render_parts_.size()); }
    const std::vector<MESH_RENDER_PART>& GetRenderParts() const { return render_parts_; }
    /// Render part `index`, or null when there is none.
    const MESH_RENDER_PART* GetRenderPart(int index) const;
    void SetRenderParts(std::vector<MESH_RENDER_PART> parts) { render_parts_ = std::move(parts); }

    /// True when the set's faces are `faces`.
    bool IsTempFaceUsed(const MESH_FACE* faces) const { return faces != nullptr && faces_ == faces; }
    /// Points the set at `new_faces` when its faces were `old_faces`.
    void ChangeTempFace(const MESH_FACE* old_faces, const MESH_FACE* new_faces);
    /// Gives the set an owned copy of its faces when they are `faces`.
    void DetachFrom(const MESH_FACE* faces);

    // Authoring operations: the library itself reads finished models and never calls them.

    /// Sets up the faces: with corners, `corner_count` / 3 owned faces copied from `indices`; without, the
    /// faces of the object's last vertex set when `value_count` matches its values, or the model's sequential
    /// faces when it is three per face.
    void CreateIndexes(int value_count, int corner_count, const int* indices, MESH_OBJECT* object);
    /// Removes repeated values and renumbers the faces; the index table then counts the values kept.
    void Optimization(MESH_MODEL* model);
    /// Every corner index i becomes remap[i], in a face list of the set's own.
    void CorrectFaces(std::span<const int> remap);
    /// Appends the values and faces of `other` (a set of the same type), its faces renumbered past this set's
    /// values.
    void Merge(MESH_SET* other);
    /// Replaces the render parts by one per part: the faces the part lists, their values numbered locally in
    /// increasing order of value index, and a map from local index to index-table entry.
    void CreateParts(std::span<const MESH_PART_FACE> parts);

    int version = 0;
    CKyrelString name;
    /// True when the values were generated rather than read.
    bool generated = false;
    /// Translates value indices into the entries `CreateParts` writes into render-part maps; not stored.
    std::vector<int> index_table;

protected:
    /// Writes or reads the value count and, when owned, the values; a reader of shared values points at the
    /// model's array of the set's type.
    virtual void SerializeValues(CKyrelStream& stream) = 0;
    virtual void ClearValues() = 0;
    /// Copies `count` values at `values` into an array of the set's own.
    virtual void SetOwnedValues(int count, const void* values) = 0;
    void SetOwnsValues(bool owns) { owns_values_ = owns; }

private:
    void SerializeFaces(CKyrelStream& stream);
    bool ValuesCoverFaces() const;

    MESH_OBJECT* object_;
    std::vector<MESH_FACE> own_faces_;
    // `own_faces_` when owned; otherwise another set's list or the model's.
    const MESH_FACE* faces_ = nullptr;
    int face_count_ = 0;
    bool owns_faces_ = true;
    bool owns_values_ = true;
    std::vector<MESH_RENDER_PART> render_parts_;
};

/// A set of values of one type: the value operations of every concrete set.
template <class Value>
class MeshValueSet : public MESH_SET {
public:
    using ValueType = Value;

    using MESH_SET::MESH_SET;

    int GetCount() const override { return value_count_; }
    std::span<const Value> GetValues() const { return {values_, static_cast<size_t>(value_count_)}; }
    /// The set takes `values` as its own.
    void SetValues(std::vector<Value> values);

    void OptimizationArray(std::span<int> remap) override;
    std::unique_ptr<std::byte[]> CreateAnalogueArray(int count) const override;
    void* GetAnalogueDataPtr(void* array, int index) const override;
    const void* GetDataPtr(int index) const override;
    bool IsEqual(const void* value, int index) const override;
    bool IsEqualPtr(const void* first, const void* second) const override;
    void CopyPtrToAnalogueArray(void* array, int index, const void* value) const override;
    void CopyAllDataToAnalogueArray(void* array) const override;
    void CopyDataFromAnalogueArrayToAnalogueArray(const void* source, void* target, int count) const override;
    void ConnectExternalData(int count, const void* values) override;

protected:
    void SerializeValues(CKyrelStream& stream) override;
    void ClearValues() override;
    void SetOwnedValues(int count, const void* values) override;

private:
    std::vector<Value> own_values_;
    // `own_values_` when owned; otherwise the model's shared array.
    const Value* values_ = nullptr;
    int value_count_ = 0;
};

/// Sets of three-float values: positions, normals and binormals.
using MESH_VECTOR_SET = MeshValueSet<CPointVector3>;
/// Sets of four-float values: tangents with their handedness in w.
using MESH_VECTOR4_SET = MeshValueSet<CPointVector4>;

extern template class MeshValueSet<CPointVector3>;
extern template class MeshValueSet<CPointVector4>;
extern template class MeshValueSet<CPointVector>;
extern template class MeshValueSet<uint32_t>;

class MESH_VERTEX_SET final : public MESH_VECTOR_SET {
public:
    using MESH_VECTOR_SET::MESH_VECTOR_SET;
    int GetType() const override { return kVertexSetType; }
};

class MESH_UV_SET final : public MeshValueSet<CPointVector> {
public:
    using MeshValueSet::MeshValueSet;
    int GetType() const override { return kUvSetType; }
    /// The unit square's four corners, two triangles of it per pair of faces of `vertices`.
    void Generation(const MESH_VERTEX_SET* vertices);
};

class MESH_NORMAL_SET final : public MESH_VECTOR_SET {
public:
    using MESH_VECTOR_SET::MESH_VECTOR_SET;
    int GetType() const override { return kNormalSetType; }
    /// Face normals of `vertices`; with a smoothing set, per corner, averaged over the faces that share the
    /// corner's position and a smoothing group.
    void Generation(const MESH_VERTEX_SET* vertices, const MESH_SMOOTHING_SET* smoothing);
};

class MESH_TANGENT_SET final : public MESH_VECTOR4_SET {
public:
    using MESH_VECTOR4_SET::MESH_VECTOR4_SET;
    int GetType() const override { return kTangentSetType; }
    /// Per corner tangents from the positions, texture coordinates and normals, with the handedness in w.
    void Generation(const MESH_VERTEX_SET* vertices, const MESH_UV_SET* uvs, const MESH_NORMAL_SET* normals);
};

class MESH_BINORMAL_SET final : public MESH_VECTOR_SET {
public:
    using MESH_VECTOR_SET::MESH_VECTOR_SET;
    int GetType() const override { return kBinormalSetType; }
};

/// Colours of 32 bits: byte 0 red, 1 green, 2 blue, 3 alpha.
class MESH_COLOR_SET final : public MeshValueSet<uint32_t> {
public:
    /// Opaque white.
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    using MeshValueSet::MeshValueSet;
    int GetType() const override { return kColorSetType; }
    /// One opaque white value that every face of `vertices` uses.
    void Generation(const MESH_VERTEX_SET* vertices);
};

/// The smoothing-group masks of an object's faces, one 32-bit mask per face of its vertex set.
class MESH_SMOOTHING_SET {
public:
    /// The least a stored set takes: version, empty name, count and flag.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4 + 1;
    /// The mask `Generation` gives every face.
    static constexpr int kGeneratedMask = static_cast<int>(0x80000000u);

    explicit MESH_SMOOTHING_SET(MESH_OBJECT* owner) : object_(owner) {}

    void Clear();
    void Serialize(CKyrelStream& stream);
    void Merge(const MESH_SMOOTHING_SET* other);
    /// One mask per face of `vertices`.
    void Generation(const MESH_VERTEX_SET* vertices);
    MESH_OBJECT* GetObject() const { return object_; }
    int GetCount() const { return static_cast<int>(masks.size()); }

    int version = 0;
    CKyrelString name;
    std::vector<int> masks;
    bool generated = false;

private:
    MESH_OBJECT* object_;
};

/// A new empty set of `type` (0 to 5) for `object`; null for any other type.
std::unique_ptr<MESH_SET> CreateMeshSet(int type, MESH_OBJECT* object);

}  // namespace Quenvaro
