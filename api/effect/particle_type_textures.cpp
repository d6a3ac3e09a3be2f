/*
 * Loads and saves the part of a particle type's record that holds, layer by layer, the pictures of
 * its material. The reader gathers names and geometry into temporaries, turns them or the list's
 * embedded record into fresh `Filer` records, and hands those to `ReplacePictureRecords`, which
 * swaps them in without destroying the old ones. The layer count comes from the resolved material,
 * not from the stream, so version and material must be set before reading. The writer always uses
 * the form with the marker, and its order of fields has to match the reader's step by step.
 */
#include <algorithm>
#include <vector>

#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "effect/retired_pictures.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

/// Stands in place of the first picture count when each picture carries a third name and a path.
constexpr uint32_t kTextureFormMarker = 0x97492116;

// The versions from which the texture block stores its parts.
constexpr uint32_t kVersionTextureFlag = 3;
constexpr uint32_t kVersionFrameSize = 6;
constexpr uint32_t kVersionImagePivot = 13;
constexpr uint32_t kVersionSourceFrame = 16;

/// What the block stores of one picture.
struct StoredPicture {
    CKyrelString name;
    CKyrelString third_name;
    CKyrelString path;
    CKyrelSize source_size{-1, -1};
    CKyrelRect frame{-1, -1, -1, -1};
};

/// The least a picture takes in the block: its texts, its geometry and its frame rectangle.
uint64_t SmallestPictureSize(uint32_t version, bool new_form) {
    // The plain form takes one byte for the name and four 4-byte coordinates, 17 bytes. At version
    // 16 with the marker it grows to 17 + 2 + 24 + 8 = 51.
    uint64_t size = 1 + 4 * 4;
    if (new_form) {
        size += 2;
    }
    if (version >= kVersionSourceFrame) {
        size += uint64_t{6} * 4;
    }
    if (version >= kVersionFrameSize) {
        size += uint64_t{2} * 4;
    }
    return size;
}

/// A picture record made from the names alone: its checksum is taken over the name and the path, which is
/// all that tells such pictures apart.
std::unique_ptr<Filer> MakeRecord(CPictureListLib& list, const StoredPicture& picture) {
    std::unique_ptr<Filer> record = list.CreateFiler(&list);
    record->name = picture.name;
    record->third_name = picture.third_name;
    record->path = picture.path;
    // The two texts are run together without terminators. The third name stays out of the
    // checksum, but `ReplacePictureRecords` still compares it.
    std::vector<unsigned char> bytes(picture.name.c_str(), picture.name.c_str() + picture.name.length());
    bytes.insert(bytes.end(), picture.path.c_str(), picture.path.c_str() + picture.path.length());
    record->checksum.Create(bytes.data(), static_cast<unsigned int>(bytes.size()));
    record->source_size = picture.source_size;
    record->frame = picture.frame;
    return record;
}

std::vector<std::unique_ptr<Filer>> MakeRecords(CPictureListLib& list, const std::vector<StoredPicture>& pictures) {
    std::vector<std::unique_ptr<Filer>> records;
    records.reserve(pictures.size());
    for (const StoredPicture& picture : pictures) {
        records.push_back(MakeRecord(list, picture));
    }
    return records;
}

/// Reads the list's own record into fresh records, leaving the ones the list holds in place.
std::vector<std::unique_ptr<Filer>> ReadOwnRecord(CPictureListLib& list, CKyrelStream& stream) {
    // `Serialize` works on the list itself, so the held records step aside first and return
    // afterwards; `ReplacePictureRecords` needs them there to compare and retire. Other members
    // that `Serialize` sets are not restored.
    std::vector<std::unique_ptr<Filer>> held = std::move(list.records);
    list.records.clear();
    list.Serialize(stream);
    std::vector<std::unique_ptr<Filer>> fresh = std::move(list.records);
    list.records = std::move(held);
    return fresh;
}

// Keeps a null pointer from reaching the string assignments in `WriteTextureBlock`.
const char* TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

// Before version 3 the block is a single list record for layer 0. Later blocks hold a flag and a
// count, then for each layer its names, rectangles, size, pivot (from version 13) and, with the
// flag set, the list's own record.
void CParticlesLib::ReadTextureBlock(CKyrelStream& stream) {
    const uint32_t v = version;
    CMaterial* resolved = material.GetMaterial();
    const int layer_count = resolved != nullptr ? resolved->GetLayerCount() : 0;
    if (v < kVersionTextureFlag) {
        CPictureListLib* pictures = layer_count > 0 ? resolved->GetPictureList(0) : nullptr;
        if (pictures == nullptr) {
            // With no list to fill, the record is still read into a throwaway one, so that the
            // stream moves past it.
            CPictureListLib dropped;
            dropped.Serialize(stream);
            return;
        }
        ReplacePictureRecords(*pictures, ReadOwnRecord(*pictures, stream));
        return;
    }

    const bool static_atlas = CurrentRecordLoadContext().static_atlas;
    bool own_record = false;
    int32_t count = 0;
    stream >> own_record >> count;
    // Read as a signed number the marker is negative, so it cannot be mistaken for a real picture
    // count; the actual count follows it.
    const bool new_form = static_cast<uint32_t>(count) == kTextureFormMarker;
    if (new_form) {
        stream >> count;
    }
    for (int layer = 0; layer < layer_count && !stream.IsDamaged(); ++layer) {
        // Layer 0 uses the count read above, where the marker test needed it; later layers bring
        // their own. The form found there holds for all of them.
        if (layer > 0) {
            stream >> count;
        }
        // An empty layer stores nothing after its count, just as `WriteTextureBlock` leaves it,
        // and its list stays as it was.
        if (count == 0) {
            continue;
        }
        // The count comes from the file, so it is checked before anything is gathered: 1000
        // pictures at version 16 in the marker form need at least 51,000 bytes. A refusal ends the
        // whole block, while layers already read keep their new records.
        if (!stream.CanHold(count, SmallestPictureSize(v, new_form))) {
            return;
        }
        std::vector<StoredPicture> pictures;
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            StoredPicture picture;
            stream >> picture.name;
            if (new_form) {
                stream >> picture.third_name >> picture.path;
            }
            if (v >= kVersionSourceFrame) {
                stream >> picture.source_size >> picture.frame;
            }
            pictures.push_back(std::move(picture));
        }
        // The rectangles follow as a second run after all the names, not interleaved with them,
        // hence the separate loop.
        std::vector<CTextureFloat> coordinates;
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            CTextureFloat frame;
            stream >> frame.coordinates.left >> frame.coordinates.top >> frame.coordinates.right >>
                frame.coordinates.bottom;
            if (v >= kVersionFrameSize) {
                stream >> frame.width >> frame.height;
            }
            coordinates.push_back(frame);
        }
        int width = 0;
        int height = 0;
        stream >> width >> height;
        if (v >= kVersionImagePivot) {
            // The particle type has one `image_pivot` though the layers store it separately: the
            // last layer read that is not empty decides.
            stream >> image_pivot.x >> image_pivot.y;
        } else {
            image_pivot = {static_cast<float>(texture_pivot.x), static_cast<float>(texture_pivot.y)};
        }

        CPictureListLib* list = resolved->GetPictureList(layer);
        if (list == nullptr) {
            continue;
        }
        if (own_record) {
            // Read even for a static atlas, which then replaces the result: the record's bytes
            // must be consumed for the next layer to start in the right place.
            std::vector<std::unique_ptr<Filer>> fresh = ReadOwnRecord(*list, stream);
            if (static_atlas) {
                // The atlas stands in for the pictures: the list keeps only their names, as a list of its own.
                fresh = MakeRecords(*list, pictures);
                // Set after `ReadOwnRecord`, so that values which came with the record do not
                // override them.
                list->id = CListLib::kOwnList;
                list->state = 0;
                list->current = -1;
            }
            ReplacePictureRecords(*list, std::move(fresh));
        } else {
            ReplacePictureRecords(*list, MakeRecords(*list, pictures));
        }
        // Applied even when `ReplacePictureRecords` kept the old records, because the list's size
        // and rectangles are not part of its comparison.
        list->width = width;
        list->height = height;
        list->frame_coordinates = std::move(coordinates);
    }
}

// `names_only` drops just the list's own record. Names, paths and geometry are written either way,
// and the reader then builds its records from them.
void CParticlesLib::WriteTextureBlock(CKyrelStream& stream, bool names_only) {
    const bool own_record = !names_only;
    const uint32_t marker = kTextureFormMarker;
    stream << own_record << marker;
    CMaterial* resolved = material.GetMaterial();
    const int layer_count = resolved != nullptr ? resolved->GetLayerCount() : 0;
    if (layer_count == 0) {
        // A material of no layers still has the first count.
        const int32_t none = 0;
        stream << none;
        return;
    }
    // With texture groups present, names, paths, rectangles and sizes come from the texture
    // records, otherwise from the list. The third name, source size and frame come from the list's
    // picture in both cases.
    const bool with_records = material.GetGroupCount() > 0;
    for (int layer = 0; layer < layer_count; ++layer) {
        CTrackMaterial* track = resolved->GetLayer(layer);
        CPictureListLib& list = track->GetPictureList();
        const int32_t count = list.GetCount();
        stream << count;
        if (count == 0) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const Filer* picture = list.GetFiler(i);
            CKyrelString picture_name;
            CKyrelString path;
            if (with_records) {
                const KYREL_TEXTURE* texture = GetTextureForSave(track, i);
                picture_name = TextOrEmpty(texture->file_name);
                path = TextOrEmpty(texture->path);
            } else if (picture != nullptr) {
                // A record without a name is saved under its file name, and comes back with that
                // as its name.
                picture_name = picture->name.empty() ? picture->file_name : picture->name;
                path = picture->path;
            }
            CKyrelString third_name = picture != nullptr ? picture->third_name : CKyrelString();
            CKyrelSize source_size = picture != nullptr ? picture->source_size : CKyrelSize{-1, -1};
            CKyrelRect frame = picture != nullptr ? picture->frame : CKyrelRect{-1, -1, -1, -1};
            stream << picture_name << third_name << path << source_size << frame;
        }
        const std::vector<CTextureFloat>& held = list.GetCoords();
        for (int i = 0; i < count; ++i) {
            // A picture without a rectangle is written as the whole texture, its size to be worked out.
            CTextureFloat coordinates{{0.0f, 0.0f, 1.0f, 1.0f}, -1, -1};
            if (with_records) {
                const KYREL_TEXTURE* texture = GetTextureForSave(track, i);
                // A mirrored rectangle is put in order: left 1 and right 0 are stored as 0 and 1.
                coordinates.coordinates = {
                    std::min(texture->left, texture->right), std::min(texture->top, texture->bottom),
                    std::max(texture->left, texture->right), std::max(texture->top, texture->bottom)};
                coordinates.width = texture->frame_width;
                coordinates.height = texture->frame_height;
            } else if (static_cast<size_t>(i) < held.size()) {
                coordinates = held[static_cast<size_t>(i)];
            }
            coordinates.Serialize(stream);
        }
        int width = 0;
        int height = 0;
        if (with_records) {
            const KYREL_TEXTURE* first = GetTextureForSave(track, 0);
            width = first->texture_width;
            height = first->texture_height;
        } else {
            list.GetSize(width, height);
        }
        const CPointVector pivot{static_cast<float>(texture_pivot.x), static_cast<float>(texture_pivot.y)};
        stream << width << height << pivot.x << pivot.y;
        if (own_record) {
            list.Serialize(stream);
        }
    }
}

}  // namespace Quenvaro
