// The byte layout of a model and of every record nested in it. Each record starts with its own version, which
// is read but never tested, and held as 0 in memory. Counts, share indices and the indices of faces and render
// parts are checked as they are read: a record that does not fit what it indexes damages the stream, because a
// drawn mesh uses them unchecked.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "foundation/stream.h"
#include "models/compiled_layout.h"
#include "models/model.h"

namespace Quenvaro {

namespace {

constexpr uint64_t kStoredFaceSize = 12;
// Faces are moved as raw blocks, so the structure in memory has to match the stored size exactly,
// with no padding.
static_assert(sizeof(MESH_FACE) == kStoredFaceSize);

/// True when the stream holds `count` elements of `size` bytes that one read can move; otherwise the stream is
/// damaged.
bool CanHoldBlock(CKyrelStream& stream, int count, uint64_t size) {
    if (!stream.CanHold(count, size)) {
        return false;
    }
    // Block lengths are passed as 32-bit numbers. 400,000,000 faces of 12 bytes make
    // 4,800,000,000, above the limit of 4,294,967,295, and the cast would cut the length short.
    // The product is formed in 64 bits so that the test itself cannot wrap.
    if (static_cast<uint64_t>(count) * size > std::numeric_limits<uint32_t>::max()) {
        stream.MarkDamaged();
        return false;
    }
    return true;
}

/// Writes a count and a block of plain values, or reads them after checking that the stream holds them.
/// False when the stream refused the count.
template <class Value>
bool TransferBlock(CKyrelStream& stream, std::vector<Value>& values) {
    // The values are copied as bytes, which is only defined for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<Value>);
    int count = stream.IsStoring() ? static_cast<int>(values.size()) : 0;
    stream.Transfer(count);
    if (stream.IsLoading()) {
        values.clear();
        // On refusal the vector stays empty, as it was cleared just before. A true result says
        // that the count was accepted; damage during the read itself has to be asked of the
        // stream.
        if (!CanHoldBlock(stream, count, sizeof(Value))) {
            return false;
        }
        values.resize(count);
        if (count != 0) {
            stream.Read(values.data(), static_cast<uint32_t>(count * sizeof(Value)));
        }
        return true;
    }
    if (count != 0) {
        stream.Write(values.data(), static_cast<uint32_t>(values.size() * sizeof(Value)));
    }
    return true;
}

/// Writes a count and that many records, or reads a count, checks it and reads as many records made by
/// `make`. Reading stops at the first damage.
template <class Record, class Make, class Each>
bool TransferRecords(CKyrelStream& stream, std::vector<Record>& records, uint64_t smallest_record, Make make,
                     Each each) {
    int count = stream.IsStoring() ? static_cast<int>(records.size()) : 0;
    stream.Transfer(count);
    if (stream.IsStoring()) {
        for (Record& record : records) {
            each(record);
        }
        return true;
    }
    records.clear();
    // `smallest_record` is a lower bound, so passing here does not prove that all the records fit.
    // That is why damage is tested again after each one.
    if (!stream.CanHold(count, smallest_record)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // The record joins the vector before it is read. A set being read is therefore already in
        // its object's list, and a record that fails halfway stays at the back until the caller
        // clears it.
        records.push_back(make());
        each(records.back());
        if (stream.IsDamaged()) {
            return false;
        }
    }
    return true;
}

bool CornersBelow(std::span<const MESH_FACE> faces, int limit) {
    for (const MESH_FACE& face : faces) {
        for (const int corner : face.corners) {
            if (corner < 0 || corner >= limit) {
                return false;
            }
        }
    }
    return true;
}

// `lowest` is inclusive and `limit` exclusive. A lowest value of -1 admits -1 as an entry, as the
// material map needs.
bool EntriesBelow(const std::vector<int>& entries, int lowest, int limit) {
    for (const int entry : entries) {
        if (entry < lowest || entry >= limit) {
            return false;
        }
    }
    return true;
}

// Finds the model array that a borrowing set draws its values from. Three set types share the
// three-component vector, so there the set type decides; for the others the value type is enough.
// Null means that no shared array exists for the type.
template <class Value>
const std::vector<Value>* SharedArrayOf(const MESH_MODEL& model, int type) {
    if constexpr (std::is_same_v<Value, CPointVector3>) {
        switch (type) {
            case kVertexSetType:
                return &model.positions;
            case kNormalSetType:
                return &model.normals;
            case kBinormalSetType:
                return &model.binormals;
            default:
                return nullptr;
        }
    } else if constexpr (std::is_same_v<Value, CPointVector>) {
        return &model.uvs;
    } else if constexpr (std::is_same_v<Value, CPointVector4>) {
        return &model.tangents;
    } else {
        return &model.colours;
    }
}

}  // namespace

void MESH_FACE::Serialize(CKyrelStream& stream) {
    stream.Transfer(corners[0], corners[1], corners[2]);
}

void MTriangle::Serialize(CKyrelStream& stream) {
    for (CPointVector3& corner : corners) {
        stream.Transfer(corner.x, corner.y, corner.z);
    }
}

void MESH_BBOX::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, largest_size, size.x, size.y, size.z, relative_size.x, relative_size.y, relative_size.z);
    box.Serialize(stream);
    version = 0;
}

void MESH_FRAME::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, first_object, object_count);
    box.Serialize(stream);
    version = 0;
}

void MESH_PART_FACE::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, material);
    TransferBlock(stream, faces);
    version = 0;
}

void MESH_MERGED_OBJECT::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, merged_id);
    TransferBlock(stream, part_targets);
    version = 0;
}

void MESH_RENDER_PART::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version);
    version = 0;
    // The map is skipped when the face count was refused, because the stream then no longer stands
    // where the map begins.
    if (TransferBlock(stream, faces)) {
        TransferBlock(stream, map);
    }
}

void MESH_SMOOTHING_SET::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version, name);
    version = 0;
    if (TransferBlock(stream, masks)) {
        stream.Transfer(generated);
    }
}

// Writes or reads a share kind, a share index and a face count. The faces themselves follow only
// for `kOwnFaces`; the other two kinds are restored by pointing the set at a list that is already
// loaded.
void MESH_SET::SerializeFaces(CKyrelStream& stream) {
    int share_kind = kOwnFaces;
    int share_index = -1;
    int count = face_count_;
    if (stream.IsStoring()) {
        const MESH_MODEL* model = object_ != nullptr ? object_->GetModel() : nullptr;
        if (!owns_faces_ && faces_ != nullptr) {
            // The model's list is tried first. Sharing is recognised by comparing addresses, so an
            // equal copy of a list does not count as shared.
            if (model != nullptr && faces_ == model->faces.data()) {
                share_kind = kModelFaces;
            } else if (object_ != nullptr) {
                // A vertex set can only borrow from a vertex set stored before it.
                const auto& vertex_sets = object_->sets[kVertexSetType];
                // For a vertex set at position 2 the search ends up with 2 lenders and tries set
                // 1, then set 0. Sets of other types may borrow from any vertex set of the object.
                int lenders = static_cast<int>(vertex_sets.size());
                if (GetType() == kVertexSetType) {
                    lenders = static_cast<int>(
                        std::find_if(vertex_sets.begin(), vertex_sets.end(),
                                     [this](const std::unique_ptr<MESH_SET>& set) { return set.get() == this; }) -
                        vertex_sets.begin());
                }
                for (int i = lenders - 1; i >= 0; --i) {
                    if (vertex_sets[i].get() != this && vertex_sets[i]->faces_ == faces_) {
                        share_kind = kVertexSetFaces;
                        share_index = i;
                        break;
                    }
                }
            }
            // Faces borrowed from anywhere else are written as the set's own, so that the record reads back.
        }
        stream.Transfer(share_kind, share_index, count);
        if (share_kind == kOwnFaces && count != 0) {
            stream.Write(faces_, static_cast<uint32_t>(count * sizeof(MESH_FACE)));
        }
        return;
    }

    count = 0;
    stream.Transfer(share_kind, share_index, count);
    switch (share_kind) {
        case kOwnFaces: {
            if (!CanHoldBlock(stream, count, kStoredFaceSize)) {
                return;
            }
            std::vector<MESH_FACE> faces(count);
            if (count != 0) {
                stream.Read(faces.data(), static_cast<uint32_t>(count * sizeof(MESH_FACE)));
            }
            SetFaces(std::move(faces));
            return;
        }
        case kVertexSetFaces: {
            // Only a vertex set read before this set can lend its faces.
            const MESH_SET* lender = object_ != nullptr ? object_->GetVertexSet(share_index) : nullptr;
            // While a vertex set is being read it is already in the object's list, so an index
            // naming the set itself does find a lender and has to be ruled out here.
            if (lender == nullptr || lender == this || count < 0) {
                stream.MarkDamaged();
                return;
            }
            // A lender whose list went with its render parts leaves nothing to share.
            if (lender->face_count_ == 0) {
                ShareFaces(nullptr, 0);
                return;
            }
            // A borrower may use fewer faces than its lender but not more: with 50 lent faces a
            // count of 30 is fine and 51 is damage.
            if (count > lender->face_count_) {
                stream.MarkDamaged();
                return;
            }
            ShareFaces(lender->faces_, count);
            return;
        }
        case kModelFaces: {
            const MESH_MODEL* model = object_ != nullptr ? object_->GetModel() : nullptr;
            // The model's face list is read ahead of its objects, so its size is final by the time
            // a set is checked against it.
            if (model == nullptr || count < 0 || count > static_cast<int>(model->faces.size())) {
                stream.MarkDamaged();
                return;
            }
            ShareFaces(model->faces.data(), count);
            return;
        }
        default:
            stream.MarkDamaged();
            return;
    }
}

// Render parts reach the values in two steps: face corners index the part's map, and map entries
// index the values. With 100 values and the map 7, 8, 99, corners must lie in 0 to 2 and each map
// entry below 100. The set's direct faces index the values without a map.
bool MESH_SET::ValuesCoverFaces() const {
    const int value_count = GetCount();
    if (!CornersBelow(GetFaces(), value_count)) {
        return false;
    }
    for (const MESH_RENDER_PART& part : render_parts_) {
        if (!EntriesBelow(part.map, 0, value_count) || !CornersBelow(part.faces, part.GetMapCount())) {
            return false;
        }
    }
    return true;
}

void MESH_SET::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version, name);
    version = 0;
    SerializeFaces(stream);
    if (stream.IsDamaged()) {
        return;
    }
    // The ownership flag has to be transferred before `SerializeValues`, which uses it to decide
    // whether values follow in the stream or come from the model.
    stream.Transfer(owns_values_);
    const bool read = TransferRecords(
        stream, render_parts_, MESH_RENDER_PART::kSmallestRecordSize, [] { return MESH_RENDER_PART(); },
        [&stream](MESH_RENDER_PART& part) { part.Serialize(stream); });
    if (!read) {
        return;
    }
    if (stream.IsLoading() && !render_parts_.empty()) {
        // From here on the render parts alone describe the set's triangles.
        own_faces_.clear();
        own_faces_.shrink_to_fit();
        // A set read later that borrows from this one finds a face count of 0 and gets an empty
        // share, so it never takes a pointer to the released list.
        faces_ = nullptr;
        face_count_ = 0;
    }
    stream.Transfer(generated);
    SerializeValues(stream);
    // The check waits until the end because it needs the faces, the render parts and the number of
    // values together.
    if (stream.IsLoading() && !stream.IsDamaged() && !ValuesCoverFaces()) {
        stream.MarkDamaged();
    }
}

// Owned values are stored as a count and a block, borrowed ones as the count alone. On loading, a
// borrowing set is connected to the start of the model's matching array, so the count may not
// exceed that array's size. A set without an object or model cannot borrow, and such a record
// damages the stream.
template <class Value>
void MeshValueSet<Value>::SerializeValues(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int count = value_count_;
        stream.Transfer(count);
        if (OwnsValues() && count != 0) {
            stream.Write(values_, static_cast<uint32_t>(count * sizeof(Value)));
        }
        return;
    }
    int count = 0;
    stream.Transfer(count);
    if (OwnsValues()) {
        if (!CanHoldBlock(stream, count, sizeof(Value))) {
            return;
        }
        std::vector<Value> values(count);
        if (count != 0) {
            stream.Read(values.data(), static_cast<uint32_t>(count * sizeof(Value)));
        }
        SetValues(std::move(values));
        return;
    }
    const MESH_MODEL* model = GetObject() != nullptr ? GetObject()->GetModel() : nullptr;
    const std::vector<Value>* shared = model != nullptr ? SharedArrayOf<Value>(*model, GetType()) : nullptr;
    if (shared == nullptr || count < 0 || count > static_cast<int>(shared->size())) {
        stream.MarkDamaged();
        return;
    }
    ConnectExternalData(count, shared->data());
}

// The template's body is in this source file, so each value type in use has to be instantiated
// here for other sources to link against it.
template void MeshValueSet<CPointVector3>::SerializeValues(CKyrelStream&);
template void MeshValueSet<CPointVector4>::SerializeValues(CKyrelStream&);
template void MeshValueSet<CPointVector>::SerializeValues(CKyrelStream&);
template void MeshValueSet<uint32_t>::SerializeValues(CKyrelStream&);

// Each value set must have one render part for each part of the object, with the same number of
// faces in it. With 3 parts, a set with 2 render parts fails, and material map entries may run
// from -1 to 2.
bool MESH_OBJECT::CheckParts() const {
    const int part_count = GetPartCount();
    for (const auto& sets_of_type : sets) {
        for (const std::unique_ptr<MESH_SET>& set : sets_of_type) {
            if (set->GetRenderPartCount() != part_count) {
                return false;
            }
            for (int i = 0; i < part_count; ++i) {
                if (set->GetRenderParts()[i].GetFaceCount() != parts[i].GetFaceCount()) {
                    return false;
                }
            }
        }
    }
    return EntriesBelow(material_map, -1, part_count);
}

// `read` carries the first refusal through the whole chain: once it is false, the short-circuits
// skip each later list, so nothing is read from a wrong position. When storing it stays true.
void MESH_OBJECT::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version, name);
    version = 0;
    bool read = TransferRecords(
        stream, parts, MESH_PART_FACE::kSmallestRecordSize, [] { return MESH_PART_FACE(); },
        [&stream](MESH_PART_FACE& part) { part.Serialize(stream); });
    for (int type = 0; type < kValueSetTypeCount && read; ++type) {
        // The sets are created with this object as owner, because reading shared faces or values
        // goes through the object to its vertex sets and its model.
        read = TransferRecords(
            stream, sets[type], MESH_SET::kSmallestRecordSize, [this, type] { return CreateMeshSet(type, this); },
            [&stream](std::unique_ptr<MESH_SET>& set) { set->Serialize(stream); });
    }
    read = read && TransferRecords(
                       stream, smoothing_sets, MESH_SMOOTHING_SET::kSmallestRecordSize,
                       [this] { return std::make_unique<MESH_SMOOTHING_SET>(this); },
                       [&stream](std::unique_ptr<MESH_SMOOTHING_SET>& set) { set->Serialize(stream); });
    read = read && TransferBlock(stream, material_map);
    read =
        read && TransferRecords(
                    stream, part_compilations, MESH_PART_COMPI::kSmallestRecordSize, [] { return MESH_PART_COMPI(); },
                    [&stream, this](MESH_PART_COMPI& compilation) { compilation.Serialize(stream, this); });
    read = read &&
           TransferRecords(
               stream, merged_objects, MESH_MERGED_OBJECT::kSmallestRecordSize, [] { return MESH_MERGED_OBJECT(); },
               [&stream](MESH_MERGED_OBJECT& merged) { merged.Serialize(stream); });
    if (!read) {
        return;
    }
    box.Serialize(stream);
    if (stream.IsLoading() && !stream.IsDamaged() && !CheckParts()) {
        stream.MarkDamaged();
    }
}

bool MESH_MODEL::CheckFrames() const {
    const int64_t object_count = GetObjectCount();
    for (const MESH_FRAME& frame : frames) {
        if (frame.object_count < 0) {
            return false;
        }
        // The sum is formed in 64 bits: a first object of 2,147,483,647 with a count of 1 would
        // overflow an `int` and could slip past the limit. A frame without objects passes whatever
        // its first object says.
        if (frame.object_count > 0 &&
            (frame.first_object < 0 || int64_t{frame.first_object} + frame.object_count > object_count)) {
            return false;
        }
    }
    return true;
}

// The shared arrays come first because sets inside the objects take pointers into them while
// loading. They must not be resized between that point and the end of the read.
void MESH_MODEL::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version);
    version = 0;
    bool read = TransferBlock(stream, faces) && TransferBlock(stream, positions) && TransferBlock(stream, uvs) &&
                TransferBlock(stream, normals) && TransferBlock(stream, tangents) && TransferBlock(stream, binormals) &&
                TransferBlock(stream, colours);
    read = read && TransferRecords(
                       stream, frames, MESH_FRAME::kRecordSize, [] { return MESH_FRAME(); },
                       [&stream](MESH_FRAME& frame) { frame.Serialize(stream); });
    if (read) {
        for (int& count : greatest_set_counts) {
            stream.Transfer(count);
        }
    }
    // The vector holds owning pointers, so its growth moves only those; the objects stay in place
    // and the sets' pointers back to them remain valid.
    read = read && TransferRecords(
                       stream, objects, MESH_OBJECT::kSmallestRecordSize,
                       [this] { return std::make_unique<MESH_OBJECT>(this); },
                       [&stream](std::unique_ptr<MESH_OBJECT>& object) { object->Serialize(stream); });
    read = read &&
           TransferRecords(
               stream, materials, MESH_MATERIAL::kSmallestRecordSize, [] { return std::make_unique<MESH_MATERIAL>(); },
               [&stream](std::unique_ptr<MESH_MATERIAL>& material) { material->Serialize(stream); });
    if (stream.IsStoring()) {
        return;
    }
    // Frames are read before the objects they index, so their ranges can only be checked here.
    if (read && !CheckFrames()) {
        stream.MarkDamaged();
    }
    if (stream.IsDamaged()) {
        // Nothing of a model that did not read whole may reach a draw.
        Clear();
        return;
    }
    // Render preparation sizes its scratch space by these counts, so they are what the objects hold rather
    // than what the record claims.
    RefreshMaxSets();
}

}  // namespace Quenvaro
