/*
 * Holds the faces and values of a mesh's attribute sets, either in storage of their own or as
 * borrowed pointers to arrays kept elsewhere. Readers go through one pointer and one count in both
 * cases, while an ownership flag records which case applies. Type-erased helpers let callers
 * compare and copy values as raw bytes without knowing the value type, and a factory creates the
 * set that belongs to a type number.
 */
#include "models/attribute_set.h"

#include <cstring>
#include <type_traits>

#include "models/model.h"

namespace Quenvaro {

void MESH_RENDER_PART::Clear() {
    faces.clear();
    map.clear();
}

void MESH_SET::Clear() {
    own_faces_.clear();
    own_faces_.shrink_to_fit();
    faces_ = nullptr;
    face_count_ = 0;
    index_table.clear();
    render_parts_.clear();
    generated = false;
    ClearValues();
}

void MESH_SET::SetFaces(std::vector<MESH_FACE> faces) {
    own_faces_ = std::move(faces);
    faces_ = own_faces_.empty() ? nullptr : own_faces_.data();
    face_count_ = static_cast<int>(own_faces_.size());
    owns_faces_ = true;
}

// Borrows the array without copying it, so it must stay alive until the faces are replaced or
// detached. A count of 0 or less, or a null pointer, leaves the set with no faces.
void MESH_SET::ShareFaces(const MESH_FACE* faces, int count) {
    own_faces_.clear();
    own_faces_.shrink_to_fit();
    faces_ = count > 0 ? faces : nullptr;
    face_count_ = faces_ != nullptr ? count : 0;
    owns_faces_ = false;
}

const MESH_RENDER_PART* MESH_SET::GetRenderPart(int index) const {
    if (index < 0 || index >= GetRenderPartCount()) {
        return nullptr;
    }
    return &render_parts_[index];
}

// Follows a shared array that has moved. The count is kept, so the new array must hold at least as
// many faces; a set with its own faces is unaffected.
void MESH_SET::ChangeTempFace(const MESH_FACE* old_faces, const MESH_FACE* new_faces) {
    if (!owns_faces_ && IsTempFaceUsed(old_faces)) {
        faces_ = new_faces;
    }
}

// Takes a private copy of the shared faces and must therefore run while that array still exists.
// The copy is complete before SetFaces replaces the pointer.
void MESH_SET::DetachFrom(const MESH_FACE* faces) {
    if (!owns_faces_ && IsTempFaceUsed(faces)) {
        SetFaces(std::vector<MESH_FACE>(faces_, faces_ + face_count_));
    }
}

template <class Value>
void MeshValueSet<Value>::ClearValues() {
    own_values_.clear();
    own_values_.shrink_to_fit();
    values_ = nullptr;
    value_count_ = 0;
}

template <class Value>
void MeshValueSet<Value>::SetValues(std::vector<Value> values) {
    own_values_ = std::move(values);
    values_ = own_values_.empty() ? nullptr : own_values_.data();
    value_count_ = static_cast<int>(own_values_.size());
    SetOwnsValues(true);
}

template <class Value>
void MeshValueSet<Value>::SetOwnedValues(int count, const void* values) {
    const Value* first = static_cast<const Value*>(values);
    // The temporary vector is built before SetValues drops the old storage, so the source may even
    // lie within this set's present values.
    SetValues(count > 0 ? std::vector<Value>(first, first + count) : std::vector<Value>());
}

template <class Value>
void MeshValueSet<Value>::ConnectExternalData(int count, const void* values) {
    // The set's own values are discarded first, so the pointer passed in must not refer to them.
    // The external array is borrowed and must outlive its use here.
    own_values_.clear();
    own_values_.shrink_to_fit();
    values_ = static_cast<const Value*>(values);
    value_count_ = values_ != nullptr && count > 0 ? count : 0;
    SetOwnsValues(false);
}

namespace {

// Exact equality, component by component; a NaN equals nothing, itself included.
bool SameValue(const CPointVector& a, const CPointVector& b) {
    return a.x == b.x && a.y == b.y;
}
bool SameValue(const CPointVector3& a, const CPointVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameValue(const CPointVector4& a, const CPointVector4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool SameValue(uint32_t a, uint32_t b) {
    return a == b;
}

}  // namespace

template <class Value>
void MeshValueSet<Value>::OptimizationArray(std::span<int> remap) {
    // Values are few per set and this runs only when a model is authored, so the plain search serves: it
    // keeps NaN values apart, which no ordering or hash of floats would.
    std::vector<Value> kept;
    // Keeps the first occurrence of each value, in order, and records where every old index went:
    // A, B, A, C becomes A, B, C with a remap of 0, 1, 0, 2. Indices into the old values have to
    // be translated through the remap.
    for (int i = 0; i < value_count_; ++i) {
        int found = -1;
        for (int k = 0; k < static_cast<int>(kept.size()); ++k) {
            if (SameValue(kept[k], values_[i])) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            found = static_cast<int>(kept.size());
            kept.push_back(values_[i]);
        }
        // A remap shorter than the value list is allowed; the values beyond it are still merged,
        // but their new indices are not reported.
        if (i < static_cast<int>(remap.size())) {
            remap[i] = found;
        }
    }
    // Without duplicates nothing is replaced, so borrowed values stay borrowed. Otherwise the set
    // changes to its own reduced copy and the external array is left as it was.
    if (static_cast<int>(kept.size()) < value_count_) {
        SetValues(std::move(kept));
    }
}

template <class Value>
std::unique_ptr<std::byte[]> MeshValueSet<Value>::CreateAnalogueArray(int count) const {
    // The bytes start at zero, and a negative count gives an empty array. Size and type are known
    // only to this set, so the array should be accessed through the same value type.
    return std::make_unique<std::byte[]>(static_cast<size_t>(count > 0 ? count : 0) * sizeof(Value));
}

template <class Value>
void* MeshValueSet<Value>::GetAnalogueDataPtr(void* array, int index) const {
    return static_cast<std::byte*>(array) + static_cast<size_t>(index) * sizeof(Value);
}

template <class Value>
const void* MeshValueSet<Value>::GetDataPtr(int index) const {
    return values_ + index;
}

template <class Value>
bool MeshValueSet<Value>::IsEqual(const void* value, int index) const {
    return IsEqualPtr(value, GetDataPtr(index));
}

template <class Value>
bool MeshValueSet<Value>::IsEqualPtr(const void* first, const void* second) const {
    Value a;
    Value b;
    // Copying into locals lets the comparison read raw bytes whatever their alignment.
    std::memcpy(&a, first, sizeof(Value));
    std::memcpy(&b, second, sizeof(Value));
    return SameValue(a, b);
}

template <class Value>
void MeshValueSet<Value>::CopyPtrToAnalogueArray(void* array, int index, const void* value) const {
    std::memcpy(GetAnalogueDataPtr(array, index), value, sizeof(Value));
}

template <class Value>
void MeshValueSet<Value>::CopyAllDataToAnalogueArray(void* array) const {
    CopyDataFromAnalogueArrayToAnalogueArray(values_, array, value_count_);
}

template <class Value>
void MeshValueSet<Value>::CopyDataFromAnalogueArrayToAnalogueArray(const void* source, void* target, int count) const {
    // An empty set has a null value pointer, which must not reach memcpy. Source and target may
    // not overlap.
    if (count > 0) {
        std::memcpy(target, source, static_cast<size_t>(count) * sizeof(Value));
    }
}

// The raw byte copies and the casts of external arrays depend on these layouts; padding or a
// non-trivial member would break both.
static_assert(std::is_trivially_copyable_v<CPointVector> && sizeof(CPointVector) == 8);
static_assert(std::is_trivially_copyable_v<CPointVector3> && sizeof(CPointVector3) == 12);
static_assert(std::is_trivially_copyable_v<CPointVector4> && sizeof(CPointVector4) == 16);

// The template bodies are defined in this source file, so each value type must be instantiated
// here. A further type also needs a SameValue overload.
template class MeshValueSet<CPointVector3>;
template class MeshValueSet<CPointVector4>;
template class MeshValueSet<CPointVector>;
template class MeshValueSet<uint32_t>;

void MESH_SMOOTHING_SET::Clear() {
    masks.clear();
    masks.shrink_to_fit();
    generated = false;
}

void MESH_SMOOTHING_SET::Merge(const MESH_SMOOTHING_SET* other) {
    // Appends without removing duplicates. The other set must not be this one, because insert may
    // not read from the vector it is growing.
    masks.insert(masks.end(), other->masks.begin(), other->masks.end());
}

std::unique_ptr<MESH_SET> CreateMeshSet(int type, MESH_OBJECT* object) {
    switch (type) {
        case kVertexSetType:
            return std::make_unique<MESH_VERTEX_SET>(object);
        case kUvSetType:
            return std::make_unique<MESH_UV_SET>(object);
        case kNormalSetType:
            return std::make_unique<MESH_NORMAL_SET>(object);
        case kTangentSetType:
            return std::make_unique<MESH_TANGENT_SET>(object);
        case kBinormalSetType:
            return std::make_unique<MESH_BINORMAL_SET>(object);
        case kColorSetType:
            return std::make_unique<MESH_COLOR_SET>(object);
        default:
            // An unknown type yields null, which the caller has to check before using the result.
            return nullptr;
    }
}

}  // namespace Quenvaro
