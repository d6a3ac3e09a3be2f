/*
 * Reads the start of an effect file into section offsets, flags, atlas entries and an ID, and
 * checks the version text against a fixed table. Reading clears the old values first, then stops
 * early when the signature or the version text does not fit. The version text left behind tells
 * the outcomes apart: empty for an unknown signature, filled but not accepted for a refused
 * version. The ID is settled later, on request.
 */
#include "effect/effect_file_header.h"

#include <algorithm>

namespace Quenvaro {

namespace {

// Header versions from which the fields they introduced are stored.
constexpr uint32_t kHeaderWithFlagB = 1;
constexpr uint32_t kHeaderWithFirstIcons = 2;
constexpr uint32_t kHeaderWithCurrentIcons = 3;
constexpr uint32_t kHeaderWithAtlases = 4;
constexpr uint32_t kHeaderWithFlagC = 5;
constexpr uint32_t kHeaderWithFileId = 6;
constexpr uint32_t kHeaderWithSharedSections = 7;
constexpr uint32_t kHeaderWithBackgrounds = 8;
constexpr uint32_t kHeaderWithSecondPictures = 9;

}  // namespace

// With an empty name an entry takes 9 bytes, the figure the count check in PrefixFile::Serialize
// relies on.
void ATLAS_INFO::Serialize(CKyrelStream& stream) {
    stream.Transfer(name, width, height);
}

const std::array<const char*, PrefixFile::kVersionCount>& PrefixFile::VersionTable() {
    static constexpr std::array<const char*, kVersionCount> kTable = {
        "1.1",
        "1.1 (release)",
        "1.12 (release)",
        "1.13 (release)",
        "1.14 (release)",
        "1.15 (release)",
        "1.16 (release)",
        "1.17 (release)",
        "1.18 (release)",
        "1.19 (release)",
        "1.20 (release)",
        "1.21 (release)",
        "1.22 (release)",
        "1.23 (release)",
        "1.24 (release)",
        "1.25 (release)",
        "1.26 (release)",
        "1.27 (release)",
        "1.28 (release)",
        "1.29 (release)",
        "1.30 (release)",
        "1.31 (release)",
        "1.32 (release)",
        "1.33 (release)",
        "1.34 (release)",
        "1.35 (release)",
        "1.36 (release)",
        "1.37 (release)",
        "1.38 (release)",
        "1.39 (release)",
        "1.40 (release)",
        "1.41 (release)",
        "1.42 (release)",
        "1.43 (release)",
        "1.44 (release)",
        "1.45 (release)",
        "2.24",
        "2.25",
        "1.46 (release)",
        "2.295 (release)",
        "2.900 (alpha)",
        "2.906 (alpha)",
        "2.909 (alpha)",
        "2.911 (alpha)",
        "2.923 (alpha)",
        "2.924 (alpha)",
        "2.925 (alpha)",
        "3.0 (release)",
        "3.1 (release)",
        "3.31 (release)",
    };
    return kTable;
}

PrefixFile::PrefixFile() : current_version(VersionTable().back()) {}

bool PrefixFile::IsVersionValid() const {
    const auto& table = VersionTable();
    return std::any_of(table.begin() + kFirstAcceptedVersion, table.end(),
                       [&](const char* entry) { return read_version == entry; });
}

// The sum is kept in file_id, so the four words must be in place before the first call. Offsets
// 100 and 400 with identities 7 and 3 give 510, which then stands until Clear.
unsigned int PrefixFile::GetID() {
    if (file_id == 0) {
        // Files from before the stored ID are known by these words; the sum wraps.
        file_id = index_offset + first_identity + texture_offset + second_identity;
    }
    return file_id;
}

ATLAS_INFO* PrefixFile::GetAtlas(int index) {
    if (index < 0 || index >= GetAtlasCount()) {
        return nullptr;
    }
    return &atlases[static_cast<size_t>(index)];
}

// Leaves flag_c, has_textures_copy and icons_method as they are; Serialize sets these three itself
// right after clearing.
void PrefixFile::Clear() {
    read_version = "";
    header_version = kCurrentHeaderVersion;
    flag_a = true;
    has_textures = true;
    flag_b = false;
    index_offset = 0;
    first_identity = 0;
    texture_offset = 0;
    materials_offset = 0;
    shader_offset = 0;
    meshes_offset = 0;
    background_pictures_offset = 0;
    background_meshes_offset = 0;
    second_pictures_offset = 0;
    second_identity = 0;
    // A header read again must not keep the physics section of the one before.
    physics_offset = 0;
    camera_offset = 0;
    int_after_camera = 0;
    int_after_flags = 0;
    file_id = 0;
    ClearAtlasInfo();
}

void PrefixFile::ClearAtlasInfo() {
    atlases.clear();
    atlas_name = "";
}

void PrefixFile::CreateAtlasInfo(int count, const ATLAS_INFO* entries, const CKyrelString& name) {
    if (count >= 1 && entries != nullptr) {
        atlases.assign(entries, entries + count);
    }
    atlas_name = name;
}

void PrefixFile::Serialize(CKyrelStream& stream) {
    Clear();
    icons_method = kIconsMethodNone;
    flag_c = false;
    has_textures_copy = true;

    // If the stream delivers nothing, the 0 matches neither signature and the offsets stay 0.
    uint32_t signature = 0;
    stream >> signature;
    if (signature == kShortSignature) {
        // A version text and nothing else: every offset stays 0, so the file has no index.
        stream >> read_version;
        header_version = kCurrentHeaderVersion;
        return;
    }
    if (signature != kFullSignature) {
        header_version = kCurrentHeaderVersion;
        return;
    }
    stream >> read_version;
    // The refused text stays in read_version, so IsFileValid still holds while IsVersionValid does
    // not.
    if (!IsVersionValid()) {
        header_version = kCurrentHeaderVersion;
        return;
    }

    uint32_t& version = header_version;
    stream >> version >> flag_a >> has_textures;
    has_textures_copy = has_textures;
    stream >> int_after_flags >> index_offset >> first_identity;

    uint32_t texture_or_marker = 0;
    stream >> texture_or_marker;
    // Without the marker the word itself is the texture offset: 5000 gives texture_offset 5000 and
    // no physics section. With it, two more words follow, physics first.
    if (texture_or_marker == kPhysicsOffsetMarker) {
        stream >> physics_offset >> texture_offset;
    } else {
        texture_offset = texture_or_marker;
        physics_offset = 0;
    }
    if (version >= kHeaderWithSharedSections) {
        stream >> materials_offset >> shader_offset >> meshes_offset;
    }
    if (version >= kHeaderWithBackgrounds) {
        stream >> background_pictures_offset >> background_meshes_offset;
    }
    if (version >= kHeaderWithSecondPictures) {
        stream >> second_pictures_offset;
    }
    stream >> second_identity;

    if (version >= kHeaderWithFlagB) {
        stream >> flag_b;
        if (version >= kHeaderWithAtlases) {
            int count = 0;
            stream >> atlas_name >> count;
            // A negative count means no atlases; only a count the rest of the stream cannot hold is damage.
            if (count > 0 && stream.CanHold(count, ATLAS_INFO::kSmallestRecordSize)) {
                // Sized only after the check, so a damaged count cannot force a huge allocation.
                atlases.resize(static_cast<size_t>(count));
                for (ATLAS_INFO& atlas : atlases) {
                    atlas.Serialize(stream);
                }
            }
            if (version >= kHeaderWithFlagC) {
                stream >> flag_c;
            }
            if (version >= kHeaderWithFileId) {
                stream >> file_id;
                // A stored 0 acts as a switch: the camera offset, one int and then the ID proper
                // follow. If that is 0 as well, GetID falls back to the sum.
                if (file_id == 0) {
                    stream >> camera_offset >> int_after_camera >> file_id;
                }
            }
        }
    }
    // Versions 3 and up give the current method, 2 the first one, 0 and 1 none.
    if (version >= kHeaderWithCurrentIcons) {
        icons_method = kIconsMethodCurrent;
    } else if (version >= kHeaderWithFirstIcons) {
        icons_method = kIconsMethodFirst;
    }
    // `version` refers to header_version itself, so this has to come after the last test on it.
    header_version = kCurrentHeaderVersion;
}

}  // namespace Quenvaro
