/*
 * Merges triangle corners that agree in the components a kind compares, and rewrites the triangles
 * of a mesh in terms of the merged entries. Create sends each corner through AddVertex, which
 * numbers it among entries shared by the whole mesh, and then through AddFace, which renumbers it
 * within its part. Both steps number by first appearance and find earlier values through a hash
 * map that is derived from the stored vector and rebuilt when their sizes differ.
 */
#include "models/mesh_index_list.h"

#include <cstdint>

#include "foundation/stream.h"
#include "models/mesh_particle.h"
#include "models/record_transfer.h"

namespace Quenvaro {

using record_transfer::TransferRecords;
using record_transfer::TransferValues;

namespace {

constexpr int kUnused = -1;
constexpr int kCornersPerTriangle = 3;

/// The six kinds by what they compare.
template <bool kNormal, bool kTexture, bool kExtras>
class IndexListOfKind final : public MESH_INDEX_LIST {
public:
    explicit IndexListOfKind(int kind) : kind_(kind) {}

    bool IsEqual(const MESH_INDEX* index, const MESH_VERTEX* vertex, int texture) const override {
        return index->position == vertex->position && (!kNormal || index->normal == vertex->normal) &&
               (!kTexture || index->texture == texture) &&
               (!kExtras || (index->first_extra == vertex->first_extra && index->second_extra == vertex->second_extra));
    }

    // Components the kind ignores become -1, so corners that differ only there get identical
    // entries. With position and texture compared, corners at position 4 with normals 7 and 9 and
    // texture 2 both give (4, -1, 2, -1, -1).
    void Copy(MESH_INDEX* index, const MESH_VERTEX* vertex, int texture) const override {
        index->position = vertex->position;
        index->normal = kNormal ? vertex->normal : kUnused;
        index->texture = kTexture ? texture : kUnused;
        index->first_extra = kExtras ? vertex->first_extra : kUnused;
        index->second_extra = kExtras ? vertex->second_extra : kUnused;
    }

    int GetType() const override { return kind_; }

private:
    int kind_;
};

}  // namespace

void MESH_VERTEX::Serialize(CKyrelStream& stream) {
    stream.Transfer(position, normal, first_extra, second_extra);
}

void MESH_TRIANGLE::Serialize(CKyrelStream& stream) {
    stream.Transfer(vertices[0], vertices[1], vertices[2], textures[0], textures[1], textures[2]);
}

void MESH_INDEX::Serialize(CKyrelStream& stream) {
    stream.Transfer(position, normal, texture, first_extra, second_extra);
}

void MESH_TRIANGLE_INDEX::Serialize(CKyrelStream& stream) {
    stream.Transfer(corners[0], corners[1], corners[2]);
}

// Returns the place of the value in the part's list, appending it when new. On an empty list the
// calls 7, 9, 7 return 0, 1, 0 and leave indices {7, 9} with index_calls at 3, since repeats count
// too.
int MESH_PART_INDEX_LIST::AddIndex(int index) {
    ++index_calls;
    // The map is not streamed, so after loading it is empty and gets refilled here.
    if (position_of_.size() != indices.size()) {
        position_of_.clear();
        for (size_t i = 0; i < indices.size(); ++i) {
            position_of_.emplace(indices[i], static_cast<int>(i));
        }
    }
    const auto [found, added] = position_of_.emplace(index, static_cast<int>(indices.size()));
    if (added) {
        indices.push_back(index);
    }
    return found->second;
}

// AddFace(5, 8, 5) on an empty list stores indices {5, 8} and the face {0, 1, 0}.
void MESH_PART_INDEX_LIST::AddFace(int a, int b, int c) {
    const int first = AddIndex(a);
    const int second = AddIndex(b);
    const int third = AddIndex(c);
    faces.push_back({{first, second, third}});
    ++face_calls;
}

void MESH_PART_INDEX_LIST::Clear() {
    index_calls = 0;
    face_calls = 0;
    indices.clear();
    faces.clear();
    position_of_.clear();
}

void MESH_PART_INDEX_LIST::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        // The map has to go as well: with 50 old values and 50 loaded ones the size check in
        // AddIndex would pass and return old places.
        Clear();
    }
    stream.Transfer(version, index_calls);
    TransferValues(stream, indices);
    stream.Transfer(face_calls);
    TransferRecords(stream, faces, MESH_TRIANGLE_INDEX::kRecordSize);
}

bool MESH_PART_INDEX_LIST::operator==(const MESH_PART_INDEX_LIST& other) const {
    return index_calls == other.index_calls && indices == other.indices && face_calls == other.face_calls &&
           faces == other.faces;
}

size_t MESH_INDEX_LIST::IndexHash::operator()(const MESH_INDEX& index) const {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (int value : {index.position, index.normal, index.texture, index.first_extra, index.second_extra}) {
        // The cast keeps an unused -1 at 32 bits instead of extending its sign over the upper
        // half. The hash only picks buckets; entry numbers come from insertion order.
        hash = (hash ^ static_cast<uint32_t>(value)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    }
    return static_cast<size_t>(hash);
}

// The flags stand for normal, texture and extras, in that order. They must match the kind, which
// the object merely reports back; an unknown kind gives null.
std::unique_ptr<MESH_INDEX_LIST> MESH_INDEX_LIST::CreateObject(int kind) {
    switch (kind) {
        case kPosition:
            return std::make_unique<IndexListOfKind<false, false, false>>(kind);
        case kPositionNormal:
            return std::make_unique<IndexListOfKind<true, false, false>>(kind);
        case kPositionTexture:
            return std::make_unique<IndexListOfKind<false, true, false>>(kind);
        case kPositionNormalTexture:
            return std::make_unique<IndexListOfKind<true, true, false>>(kind);
        case kPositionNormalBinormal:
            return std::make_unique<IndexListOfKind<true, false, true>>(kind);
        case kPositionNormalBinormalTexture:
            return std::make_unique<IndexListOfKind<true, true, true>>(kind);
        default:
            return nullptr;
    }
}

// The vertex must not be null, as Copy reads it directly.
int MESH_INDEX_LIST::AddVertex(const MESH_VERTEX* vertex, int texture) {
    // Entries compare by the components the kind copies, so equal corners have equal copies and a hash of the
    // copy finds the entry at once.
    if (number_of_.size() != entries.size()) {
        number_of_.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            const MESH_INDEX& entry = entries[i];
            const MESH_VERTEX as_corner{entry.position, entry.normal, entry.first_extra, entry.second_extra};
            MESH_INDEX key;
            // Stored entries go through Copy again, so their keys have the same form as those of
            // new corners even if a loaded entry fills a component this kind ignores.
            Copy(&key, &as_corner, entry.texture);
            number_of_.emplace(key, static_cast<int>(i));
        }
    }
    MESH_INDEX key;
    Copy(&key, vertex, texture);
    const auto [found, added] = number_of_.emplace(key, static_cast<int>(entries.size()));
    if (added) {
        entries.push_back(key);
    }
    return found->second;
}

void MESH_INDEX_LIST::Create(CMeshParticle* mesh) {
    // Comes before the null check, so a null mesh leaves the list empty.
    Clear();
    if (mesh == nullptr) {
        return;
    }
    const int corner_count = static_cast<int>(mesh->corners.size());
    for (const std::unique_ptr<MESH_PART>& part : mesh->parts) {
        auto faces = std::make_unique<MESH_PART_INDEX_LIST>();
        for (const MESH_TRIANGLE& triangle : part->triangles) {
            std::array<int, kCornersPerTriangle> merged{};
            for (int corner = 0; corner < kCornersPerTriangle; ++corner) {
                const int vertex = triangle.vertices[static_cast<size_t>(corner)];
                // A corner index past the corner records names no corner: it merges as an empty one.
                const MESH_VERTEX missing;
                const MESH_VERTEX* source =
                    vertex >= 0 && vertex < corner_count ? &mesh->corners[static_cast<size_t>(vertex)] : &missing;
                // The texture index comes from the triangle even for a missing corner, so kinds
                // that compare textures keep such corners apart when their textures differ.
                merged[static_cast<size_t>(corner)] = AddVertex(source, triangle.textures[static_cast<size_t>(corner)]);
            }
            // Merged numbers 10, 11, 12 in a fresh part become indices {10, 11, 12} and the face
            // {0, 1, 2}.
            faces->AddFace(merged[0], merged[1], merged[2]);
        }
        // Replaces the part's list of this kind, whose numbers referred to the entries cleared
        // above; lists of other kinds stay.
        part->index_lists[static_cast<size_t>(GetType())] = std::move(faces);
    }
}

void MESH_INDEX_LIST::Clear() {
    entries.clear();
    number_of_.clear();
}

void MESH_INDEX_LIST::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    stream.Transfer(version);
    TransferRecords(stream, entries, MESH_INDEX::kRecordSize);
}

}  // namespace Quenvaro
