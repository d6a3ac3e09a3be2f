#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

/// One static texture atlas a file was built for: the atlas picture's name and its size in pixels.
struct ATLAS_INFO {
    /// The least a stored entry takes: an empty name and two ints.
    static constexpr uint64_t kSmallestRecordSize = 1 + 4 + 4;

    CKyrelString name;
    int width = 0;
    int height = 0;

    void Serialize(CKyrelStream& stream);
};

/// The header an effect file begins with: whether the stream is an effect file at all, which editor version
/// wrote it, where each section begins, the static atlases it was built for, and the ID under which an open
/// file and its shared sections are known. The library only reads headers.
class PrefixFile {
public:
    /// The first word of a file that carries only a version text, and of one with the full header.
    static constexpr uint32_t kShortSignature = 0x05425071;
    static constexpr uint32_t kFullSignature = 0x05554942;
    /// Stands in the texture offset's place when a physics offset comes first.
    static constexpr uint32_t kPhysicsOffsetMarker = 0x035D4457;
    /// The layout version of the header itself; decides which fields are stored.
    static constexpr uint32_t kCurrentHeaderVersion = 9;
    static constexpr int kVersionCount = 50;
    /// Table entries before this one name editor versions whose files are no longer accepted.
    static constexpr int kFirstAcceptedVersion = 8;
    /// The icon serialization methods the header versions imply; the highest is the current one.
    static constexpr int kIconsMethodNone = 0;
    static constexpr int kIconsMethodFirst = 1;
    static constexpr int kIconsMethodCurrent = 2;

    PrefixFile();

    /// Reads a header from the stream's current position. A stream that is not reading moves nothing and
    /// leaves the header cleared.
    void Serialize(CKyrelStream& stream);

    /// The stream began with a known signature and a version text.
    bool IsFileValid() const { return !read_version.empty(); }
    /// The version text is one of the accepted table entries, byte for byte.
    bool IsVersionValid() const;
    /// The stored file ID or, for a file that stores none, the sum of four header words, fixed at the first
    /// call.
    unsigned int GetID();
    /// Atlas entry `index`, or null outside the list.
    ATLAS_INFO* GetAtlas(int index);
    int GetAtlasCount() const { return static_cast<int>(atlases.size()); }

    void Clear();
    void ClearAtlasInfo();
    /// Replaces the atlas list by copies of `count` entries and sets the atlas name; for a count below 1
    /// only the name is set.
    void CreateAtlasInfo(int count, const ATLAS_INFO* entries, const CKyrelString& name);
    static int GetMaxIconsSerializeMethod() { return kIconsMethodCurrent; }

    /// Every editor version that ever wrote the format, oldest first (by table place, not by number).
    static const std::array<const char*, kVersionCount>& VersionTable();

    /// The version text read from the file; empty when the stream is no effect file.
    CKyrelString read_version;
    /// The format's version as the library knows it: the last table entry.
    CKyrelString current_version;
    uint32_t header_version = kCurrentHeaderVersion;

    // Section offsets: absolute byte positions in the stream, 0 for a section the file lacks.
    uint32_t index_offset = 0;
    uint32_t texture_offset = 0;
    uint32_t materials_offset = 0;
    uint32_t shader_offset = 0;
    uint32_t meshes_offset = 0;
    uint32_t background_pictures_offset = 0;
    uint32_t background_meshes_offset = 0;
    uint32_t second_pictures_offset = 0;
    uint32_t physics_offset = 0;
    uint32_t camera_offset = 0;

    /// Two words that only serve to form the ID of a file that stores none.
    uint32_t first_identity = 0;
    uint32_t second_identity = 0;

    // Stored and kept, but not used.
    int int_after_camera = 0;
    bool flag_b = false;
    bool flag_a = true;
    int int_after_flags = 0;
    bool flag_c = true;

    /// The file carries its textures.
    bool has_textures = true;
    bool has_textures_copy = false;
    int icons_method = kIconsMethodNone;

    std::vector<ATLAS_INFO> atlases;
    /// Belongs to the atlas list as a whole; handed to the host with each entry.
    CKyrelString atlas_name;

    uint32_t file_id = 0;
};

}  // namespace Quenvaro
