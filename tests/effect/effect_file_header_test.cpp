/*
 * Checks how PrefixFile reads an effect file's header, using headers built in memory instead of
 * stored files. HeaderFields holds the values, HeaderBytes lays them out as the chosen header
 * version requires, and ReadHeader runs the bytes through a memory stream and gathers the parsed
 * header, the verdict, the end position and the damage flag. The tests then compare fields and end
 * position, so a field skipped or read twice shows up. Where HeaderBytes cannot give the case, a
 * test writes the bytes by hand or sets the fields of a PrefixFile directly.
 */
#include "effect/effect_file_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/result_codes.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;

constexpr uint32_t kFull = 0x05554942;
constexpr uint32_t kShort = 0x05425071;
constexpr uint32_t kPhysicsMarker = 0x035D4457;

/// The fields of a header, each with a value of its own so that a field read from the wrong place shows.
struct HeaderFields {
    // Two versions are in play: this number decides which fields are stored, while text decides
    // whether the file is accepted.
    uint32_t version = 9;
    std::string text = "3.31 (release)";
    bool flag_a = false;
    bool has_textures = false;
    int int_after_flags = 11;
    uint32_t index = 101;
    uint32_t first_identity = 102;
    bool physics_marker = true;
    uint32_t physics = 103;
    uint32_t textures = 104;
    uint32_t materials = 105;
    uint32_t shaders = 106;
    uint32_t meshes = 107;
    uint32_t background_pictures = 108;
    uint32_t background_meshes = 109;
    uint32_t second_pictures = 110;
    uint32_t second_identity = 111;
    bool flag_b = true;
    std::string atlas_name = "atlases";
    std::vector<std::pair<std::string, std::pair<int, int>>> atlases{{"sheet1.png", {512, 256}}};
    int atlas_count = -99;  // -99: the number of atlases
    bool flag_c = false;
    uint32_t file_id = 4242;
    uint32_t camera = 112;
    int int_after_camera = 13;
};

/// A header as the layout stores it for `h.version`.
std::vector<uint8_t> HeaderBytes(const HeaderFields& h) {
    // A higher version only adds fields to those of the one before, but not at the end: the
    // materials offset comes in with 7 and stands before second_identity, which version 0 already
    // has. With the default values version 0 takes 53 bytes: 15 for the text with its length byte
    // and 38 for the fixed fields, marker and physics offset included.
    ByteWriter out;
    out.U32(kFull).Text(h.text).U32(h.version).Bool(h.flag_a).Bool(h.has_textures).I32(h.int_after_flags);
    out.U32(h.index).U32(h.first_identity);
    if (h.physics_marker) {
        out.U32(kPhysicsMarker).U32(h.physics);
    }
    out.U32(h.textures);
    if (h.version >= 7) {
        out.U32(h.materials).U32(h.shaders).U32(h.meshes);
    }
    if (h.version >= 8) {
        out.U32(h.background_pictures).U32(h.background_meshes);
    }
    if (h.version >= 9) {
        out.U32(h.second_pictures);
    }
    out.U32(h.second_identity);
    if (h.version >= 1) {
        out.Bool(h.flag_b);
    }
    if (h.version >= 4) {
        out.Text(h.atlas_name).I32(h.atlas_count == -99 ? static_cast<int>(h.atlases.size()) : h.atlas_count);
        for (const auto& [name, size] : h.atlases) {
            out.Text(name).I32(size.first).I32(size.second);
        }
    }
    if (h.version >= 5) {
        out.Bool(h.flag_c);
    }
    if (h.version >= 6) {
        out.U32(h.file_id);
        // A stored ID of 0 is a switch, not an ID: the camera offset, a number and then the real
        // ID, 4343, follow it.
        if (h.file_id == 0) {
            out.U32(h.camera).I32(h.int_after_camera).U32(4343);
        }
    }
    return out.Take();
}

struct Read {
    PrefixFile header;
    int result = 0;
    uint32_t position = 0;
    bool damaged = false;
};

Read ReadHeader(const std::vector<uint8_t>& bytes) {
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kStreamRead);
    Read read;
    read.header.Serialize(stream);
    read.position = stream.GetPosition();
    read.damaged = stream.IsDamaged();
    // The file check comes first, so a wrong signature gives an error even with an accepted
    // version text. Only a valid file can be unsupported.
    read.result = !read.header.IsFileValid()      ? kResultError
                  : !read.header.IsVersionValid() ? kResultUnsupported
                                                  : kResultSuccess;
    return read;
}

TEST(PrefixFile, EveryHeaderVersionIsReadToItsLastByte) {
    for (uint32_t version = 0; version <= 9; ++version) {
        SCOPED_TRACE(version);
        HeaderFields fields;
        fields.version = version;
        const std::vector<uint8_t> bytes = HeaderBytes(fields);
        Read read = ReadHeader(bytes);
        PrefixFile& h = read.header;
        ASSERT_EQ(read.result, kResultSuccess);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, bytes.size());
        // The version is set back to the current one after reading.
        EXPECT_EQ(h.header_version, 9u);
        EXPECT_FALSE(h.flag_a);
        EXPECT_FALSE(h.has_textures);
        EXPECT_FALSE(h.has_textures_copy);
        EXPECT_EQ(h.int_after_flags, 11);
        EXPECT_EQ(h.index_offset, 101u);
        EXPECT_EQ(h.first_identity, 102u);
        EXPECT_EQ(h.physics_offset, 103u);
        EXPECT_EQ(h.texture_offset, 104u);
        EXPECT_EQ(h.materials_offset, version >= 7 ? 105u : 0u);
        EXPECT_EQ(h.shader_offset, version >= 7 ? 106u : 0u);
        EXPECT_EQ(h.meshes_offset, version >= 7 ? 107u : 0u);
        EXPECT_EQ(h.background_pictures_offset, version >= 8 ? 108u : 0u);
        EXPECT_EQ(h.background_meshes_offset, version >= 8 ? 109u : 0u);
        EXPECT_EQ(h.second_pictures_offset, version >= 9 ? 110u : 0u);
        EXPECT_EQ(h.second_identity, 111u);
        EXPECT_EQ(h.flag_b, version >= 1);
        EXPECT_EQ(h.GetAtlasCount(), version >= 4 ? 1 : 0);
        EXPECT_EQ(h.atlas_name, version >= 4 ? "atlases" : "");
        // Reading starts with flag C false; it is stored from version 5 on.
        EXPECT_FALSE(h.flag_c);
        // HeaderBytes stores no such field. The value follows from the header version: 0 for
        // versions 0 and 1, 1 for version 2, and 2 from version 3 on.
        EXPECT_EQ(h.icons_method, version >= 3 ? 2 : version == 2 ? 1 : 0);
        EXPECT_EQ(h.camera_offset, 0u);
        // Without a stored ID the file is known by the wrapping sum of four words.
        EXPECT_EQ(h.GetID(), version >= 6 ? 4242u : 101u + 102u + 104u + 111u);
    }
}

TEST(PrefixFile, SignatureAndVersionTextDecideTheVerdict) {
    struct Case {
        uint32_t signature;
        std::string text;
        int result;
    };
    // The rows separate two refusals: a wrong signature or an empty text is an error, while a text
    // that is not accepted is unsupported. The match is exact, down to a capital letter or a
    // second space.
    const Case cases[] = {
        {kFull, "3.31 (release)", kResultSuccess},
        {kFull, "1.18 (release)", kResultSuccess},
        {kFull, "2.24", kResultSuccess},
        {kFull, "1.17 (release)", kResultUnsupported},
        {kFull, "1.1", kResultUnsupported},
        {kFull, "3.31 (Release)", kResultUnsupported},
        {kFull, "3.31  (release)", kResultUnsupported},
        {kFull, "3.32 (release)", kResultUnsupported},
        {kFull, "", kResultError},
        {0x12345678, "3.31 (release)", kResultError},
        {kShort, "", kResultError},
        {kShort, "1.1", kResultUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ByteWriter out;
        // The bytes stop after the index offset, so later fields are missing. The verdict must
        // rest on the signature and the text alone.
        out.U32(c.signature).Text(c.text).U32(9).Bool(true).Bool(true).I32(0).U32(50);
        EXPECT_EQ(ReadHeader(out.Take()).result, c.result);
    }
    EXPECT_EQ(ReadHeader({}).result, kResultError);
}

TEST(PrefixFile, VersionsAreAcceptedByTheirPlaceInTheTable) {
    const char* const table[] = {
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
    // The cut is by place, not by number: places 0 to 7 are refused, and "1.18 (release)" at place
    // 8 is the first accepted. The list is not in numeric order, "1.46 (release)" standing at 38
    // behind "2.24" and "2.25". The bound 50 is the table's length, so a new row needs it raised.
    for (int place = 0; place < 50; ++place) {
        SCOPED_TRACE(table[place]);
        HeaderFields fields;
        fields.text = table[place];
        EXPECT_EQ(ReadHeader(HeaderBytes(fields)).result, place < 8 ? kResultUnsupported : kResultSuccess);
    }
    EXPECT_STREQ(PrefixFile().current_version.c_str(), "3.31 (release)");
    EXPECT_EQ(PrefixFile::GetMaxIconsSerializeMethod(), 2);
}

TEST(PrefixFile, ShortHeaderCarriesOnlyItsVersionText) {
    ByteWriter out;
    // The three words after the text are bait: reading stops at 18 bytes, 4 for the signature, 1
    // for the length and 13 for the text, so none of them may turn up as an offset.
    out.U32(kShort).Text("3.0 (release)").U32(9).U32(77).U32(78);
    const Read read = ReadHeader(out.Take());
    EXPECT_EQ(read.result, kResultSuccess);
    EXPECT_EQ(read.position, 4u + 1u + 13u);
    EXPECT_EQ(read.header.index_offset, 0u);
    EXPECT_EQ(read.header.texture_offset, 0u);
    EXPECT_EQ(read.header.physics_offset, 0u);
}

TEST(PrefixFile, PhysicsOffsetComesOnlyBehindItsMarker) {
    HeaderFields fields;
    // Without the marker, the word after first_identity is already the texture offset. The reader
    // must see that 104 is not the marker and use it as the offset; swallowing it would shift the
    // rest by four bytes.
    fields.physics_marker = false;
    const std::vector<uint8_t> bytes = HeaderBytes(fields);
    const Read read = ReadHeader(bytes);
    EXPECT_EQ(read.position, bytes.size());
    EXPECT_EQ(read.header.physics_offset, 0u);
    EXPECT_EQ(read.header.texture_offset, 104u);
}

TEST(PrefixFile, ZeroStoredIdIsFollowedByCameraOffsetAndTheRealId) {
    HeaderFields fields;
    fields.version = 6;
    fields.file_id = 0;
    const std::vector<uint8_t> bytes = HeaderBytes(fields);
    Read read = ReadHeader(bytes);
    EXPECT_EQ(read.position, bytes.size());
    EXPECT_EQ(read.header.camera_offset, 112u);
    EXPECT_EQ(read.header.int_after_camera, 13);
    EXPECT_EQ(read.header.GetID(), 4343u);
}

TEST(PrefixFile, DerivedIdWrapsAndIsFixedAtFirstUse) {
    PrefixFile header;
    header.index_offset = 0xFFFFFFF0u;
    header.first_identity = 0x20;
    header.texture_offset = 1;
    header.second_identity = 2;
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and 1 and 2 more make 0x13. Computed anew with index_offset
    // 5 the sum would be 0x28, so the second 0x13 shows that the first result was kept.
    EXPECT_EQ(header.GetID(), 0x13u);
    header.index_offset = 5;
    EXPECT_EQ(header.GetID(), 0x13u);
}

TEST(PrefixFile, AtlasCountsBeyondTheStreamAreDamageButNegativeOnesMeanNone) {
    HeaderFields fields;
    fields.atlases.clear();
    fields.atlas_count = -4;
    std::vector<uint8_t> bytes = HeaderBytes(fields);
    Read read = ReadHeader(bytes);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.position, bytes.size());
    EXPECT_EQ(read.header.GetAtlasCount(), 0);
    // The file ID stands behind the atlas count, so reading 4242 shows that the negative count
    // took no bytes for entries.
    EXPECT_EQ(read.header.GetID(), 4242u);

    fields.atlas_count = 0x7FFFFFFF;
    read = ReadHeader(HeaderBytes(fields));
    EXPECT_TRUE(read.damaged);
    EXPECT_EQ(read.header.GetAtlasCount(), 0);
}

TEST(PrefixFile, AtlasEntriesAreReachedOnlyWithinTheList) {
    HeaderFields fields;
    fields.atlases = {{"a1.png", {64, 32}}, {"a2.png", {16, 8}}};
    Read read = ReadHeader(HeaderBytes(fields));
    PrefixFile& h = read.header;
    ASSERT_EQ(h.GetAtlasCount(), 2);
    EXPECT_EQ(h.GetAtlas(1)->name, "a2.png");
    EXPECT_EQ(h.GetAtlas(1)->width, 16);
    EXPECT_EQ(h.GetAtlas(1)->height, 8);
    EXPECT_EQ(h.GetAtlas(-1), nullptr);
    EXPECT_EQ(h.GetAtlas(2), nullptr);

    const ATLAS_INFO entries[] = {{"x", 1, 2}};
    h.CreateAtlasInfo(1, entries, "new");
    EXPECT_EQ(h.GetAtlasCount(), 1);
    EXPECT_EQ(h.GetAtlas(0)->name, "x");
    EXPECT_EQ(h.atlas_name, "new");
    // A count of 0 with a null array leaves the list as it was and changes the name alone, whereas
    // the count of 1 before replaced both entries.
    h.CreateAtlasInfo(0, nullptr, "only the name");
    EXPECT_EQ(h.GetAtlasCount(), 1);
    EXPECT_EQ(h.atlas_name, "only the name");
}

TEST(PrefixFile, ReadingAgainForgetsTheHeaderBefore) {
    PrefixFile header;
    const std::vector<uint8_t> first = HeaderBytes(HeaderFields{});
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(first.data()), static_cast<uint32_t>(first.size()), kStreamRead);
    header.Serialize(stream);
    ASSERT_EQ(header.physics_offset, 103u);

    // A header cut short after the index offset keeps nothing of the one read before it.
    const std::vector<uint8_t> cut(first.begin(), first.begin() + 4 + 15 + 4 + 1 + 1 + 4 + 4);
    // The cut header has 33 bytes: 4 for the signature, 15 for the text, 4 for the version, 2 for
    // the flags, 4 for the number after them and 4 for the index offset. It goes through the same
    // PrefixFile, so the physics offset 103 of the full read would still be there if Serialize did
    // not reset it.
    stream.Open(reinterpret_cast<const char*>(cut.data()), static_cast<uint32_t>(cut.size()), kStreamRead);
    header.Serialize(stream);
    EXPECT_EQ(header.index_offset, 101u);
    EXPECT_EQ(header.physics_offset, 0u);
    EXPECT_EQ(header.texture_offset, 0u);
    EXPECT_EQ(header.GetAtlasCount(), 0);
}

}  // namespace
}  // namespace Quenvaro
