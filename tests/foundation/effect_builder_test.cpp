// The effect builder that later tests stand on: a few records against bytes worked out by hand, and whole
// files against what their own header and index say.

#include "support/effect_builder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Reads a built file the way the format describes it, independently of the builder's writers.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    template <class T>
    T Get() {
        T value{};
        // A read past the end fails the test but still returns zero and moves on, so the caller
        // gets through the rest of its fields. The bytes are copied out with memcpy because fields
        // can lie at unaligned offsets, and they are taken in the byte order of the machine.
        EXPECT_LE(at + sizeof(T), bytes.size());
        if (at + sizeof(T) <= bytes.size()) {
            std::memcpy(&value, bytes.data() + at, sizeof(T));
        }
        at += sizeof(T);
        return value;
    }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t I32() { return Get<int32_t>(); }
    bool Bool() { return Get<uint8_t>() != 0; }
    std::string Text() {
        // A length byte below 255 is the length itself, and 255 says that a 16-bit length follows.
        // A text of 3 characters takes 1 + 3 bytes, one of 300 takes 1 + 2 + 300, and one of
        // exactly 255 needs the long form too.
        size_t length = Get<uint8_t>();
        if (length == 255) {
            length = Get<uint16_t>();
        }
        std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        return text;
    }
};

// Apart from file_id and end, the fields are offsets from the start of the file to a section,
// where 0 means that the section is absent. The end field is the cursor position after the last
// header field, which is the header's length because reading starts at 0.
struct Header {
    uint32_t index = 0, textures = 0, physics = 0, materials = 0, shaders = 0, meshes = 0;
    uint32_t backgrounds = 0, background_meshes = 0, second_pictures = 0, cameras = 0, file_id = 0;
    size_t end = 0;
};

// The full header, version 9, read field by field.
Header ReadHeader(const std::vector<uint8_t>& bytes) {
    // The order of these reads is the layout: fields whose values don't matter here are still
    // read, as skipping one would shift everything after it.
    Cursor in{bytes};
    Header h;
    EXPECT_EQ(in.U32(), kFullSignature);
    EXPECT_EQ(in.Text(), "3.31 (release)");
    EXPECT_EQ(in.U32(), 9u);
    in.Bool();
    in.Bool();
    in.I32();
    h.index = in.U32();
    in.U32();
    h.textures = in.U32();
    // The word at this place is either the textures offset or a marker. After the marker come the
    // physics offset and then the real textures offset; without it physics stays 0.
    if (h.textures == kPhysicsOffsetMarker) {
        h.physics = in.U32();
        h.textures = in.U32();
    }
    h.materials = in.U32();
    h.shaders = in.U32();
    h.meshes = in.U32();
    h.backgrounds = in.U32();
    h.background_meshes = in.U32();
    h.second_pictures = in.U32();
    in.U32();
    in.Bool();
    in.Text();
    EXPECT_EQ(in.I32(), 0);
    in.Bool();
    h.file_id = in.U32();
    // Zero here announces a longer form: the cameras offset, one more integer and then the real
    // file ID. This holds only while a real ID isn't 0, which the fountain test checks for its
    // file.
    if (h.file_id == 0) {
        h.cameras = in.U32();
        in.I32();
        h.file_id = in.U32();
    }
    h.end = in.at;
    return h;
}

// The item header at an offset: its ID and name.
std::pair<uint32_t, std::string> ItemAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    Cursor in{bytes, offset};
    EXPECT_EQ(in.U32(), kItemHeaderMarker);
    in.U32();
    in.U32();
    const uint32_t id = in.U32();
    in.U32();
    return {id, in.Text()};
}

// One entry of the index tree after flattening. The offset points at the entry's item header,
// where ItemAt can read the ID and name.
struct IndexEntry {
    std::string path;
    int kind = 0;
    uint32_t offset = 0;
};

// Walks an index record, every entry with its path, attached entries joined with '+'.
void ReadEntry(Cursor& in, const std::string& path, std::vector<IndexEntry>& out, bool folder);

// Reads one record and then, by recursion, the records attached to it. The entry goes into the
// list before its attachments, so an attachment far of fountain follows it as //fountain+far. The
// name goes back to the caller, which needs it for the paths of a folder's children.
void ReadEntryRecord(Cursor& in, const std::string& prefix, std::vector<IndexEntry>& out, std::string& name) {
    name = in.Text();
    EXPECT_EQ(in.U32(), kItemHeaderMarker);
    EXPECT_EQ(in.I32(), 2);
    const int kind = in.I32();
    const uint32_t offset = in.U32();
    out.push_back({prefix + name, kind, offset});
    const int attached = in.I32();
    for (int i = 0; i < attached; ++i) {
        std::string attached_name;
        ReadEntryRecord(in, prefix + name + "+", out, attached_name);
    }
}

// A folder is an entry record with a block after it: the marker, a word, two flags, the count and
// the children. A plain entry ends with its record, so the caller must know beforehand which of
// the two comes next.
void ReadEntry(Cursor& in, const std::string& prefix, std::vector<IndexEntry>& out, bool folder) {
    std::string name;
    ReadEntryRecord(in, prefix, out, name);
    if (!folder) {
        return;
    }
    EXPECT_EQ(in.I32(), kFolderMarker);
    EXPECT_EQ(in.U32(), 1u);
    in.Bool();
    in.Bool();
    const int children = in.I32();
    // The root is read with no prefix and gives its children //, whatever its own name. Below it
    // the names add up: outer under // gives //outer/, and inner under that gives //outer/inner/.
    const std::string inner = prefix.empty() ? "//" : prefix + name + "/";
    for (int i = 0; i < children; ++i) {
        // The flag before a child is true for a plain entry and false for a folder, hence the
        // negation.
        const bool entry = in.Bool();
        ReadEntry(in, inner, out, !entry);
    }
    // The block's closing word has to be read, or the next sibling would start four bytes early.
    in.U32();
}

TEST(EffectBuilderTest, CurveRecordIsLaidOutAsTheFormatSays) {
    const CurveRecord curve = CurveRecord::Plain({{0.0f, 100.0f}});
    ByteWriter expected;
    expected.I32(kCurveMarker).U32(10).I32(100000).U8(1);
    expected.F32(1.0f).U8(1).I32(1);
    // The first two values are the point as given to Plain; the other four are what the record
    // fills in for a point made from these two alone.
    for (float value : {0.0f, 100.0f, -10.0f, 0.0f, 10.0f, 0.0f}) {
        expected.F32(value);
    }
    expected.U8(127).U32(0);
    expected.F32(1.0f).U8(1).U8(1).U8(0);
    expected.I32(1).I32(-1).I32(-1).I32(-1).Zeros(6 * 4 + 6 * 4 + 4 * 4).I32(0).I32(0).U8(1).U8(0);
    expected.F32(0.5f).F32(0.5f).F32(1.0f).U8(0);
    expected.F32(1.0f).I32(0);
    const auto bytes = Written([&](ByteWriter& out) { WriteCurve(out, curve); });
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected.bytes());
    EXPECT_EQ(bytes.size(), 133u + 36u);

    // The oldest interval record: counts and 9-byte points, no marker, nothing after the activity.
    CurveRecord oldest = CurveRecord::Interval(5.0f, 7.0f).Version(0);
    oldest.marker = false;
    ByteWriter old;
    // Each half is a count of 4 bytes and one point of 4 + 4 + 1, so 13 bytes; with the closing 3
    // the record is 30 bytes long.
    old.I32(1).F32(0.0f).F32(5.0f).U8(0);
    old.I32(1).F32(0.0f).F32(7.0f).U8(0).I32(3);
    const auto old_bytes = Written([&](ByteWriter& out) { WriteCurve(out, oldest); });
    EXPECT_EQ(Bytes(old_bytes.begin(), old_bytes.end()), old.bytes());
}

TEST(EffectBuilderTest, OlderCurveVersionsDropTheirLaterFields) {
    // Record lengths of a one-point curve by version, from the field table.
    const std::pair<uint32_t, size_t> lengths[] = {{0, 22},  {1, 49},  {2, 53},  {3, 58},  {4, 62},  {5, 74},
                                                   {6, 148}, {7, 156}, {8, 160}, {9, 165}, {10, 169}};
    // The lengths rise with each version, so a field written one version too early or too late
    // changes a size. Sizes say nothing of the order of fields, which the byte comparisons in the
    // test above pin for a plain version 10 curve and a version 0 interval.
    for (const auto& [version, length] : lengths) {
        CurveRecord curve = CurveRecord::Plain({{0.0f, 1.0f}}).Version(version);
        EXPECT_EQ(Written([&](ByteWriter& out) { WriteCurve(out, curve); }).size(), length) << "version " << version;
    }
}

TEST(EffectBuilderTest, FileRecordCarriesItsChecksum) {
    // The characters are 97, 98 and 99. The first word is the length 3, the second matches their
    // sum, 294, and the fourth their XOR, 96.
    const auto words = ChecksumOf({'a', 'b', 'c'});
    const std::array<uint32_t, 10> abc{3, 294, 98, 96, 294, 294, 294, 294, 294, 294};
    EXPECT_EQ(words, abc);
    // This equals the first word less the other nine, modulo 2^32: 3 - 2252 = -2249, and
    // 4294967296 - 2249 = 4294965047.
    EXPECT_EQ(ChecksumToInt(words), 4294965047u);
    EXPECT_EQ(ChecksumOf({}), (std::array<uint32_t, 10>{}));

    FilerRecord filer = FilerRecord::Picture("a.png", {'a', 'b', 'c'}, 4, 2);
    // The count is set above the ten computed words. The expected record carries 11 as its count,
    // then the ten words and two zero words.
    filer.checksum_count = 11;
    ByteWriter expected;
    expected.Text("a.png").Text("").U32(kFilerMarker).U32(5).Text("a.png").Text("").Text("").U32(3).Chars("abc");
    expected.I32(4).I32(2).I32(0).I32(0).I32(4).I32(2).U32(18).I32(2).I32(2).I32(11);
    for (uint32_t word : abc) {
        expected.U32(word);
    }
    expected.U32(0).U32(0);
    const auto bytes = Written([&](ByteWriter& out) { WriteFiler(out, filer); });
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected.bytes());
}

TEST(EffectBuilderTest, SmallRecordsMatchTheirLayouts) {
    // A cleared video clip is 31 bytes.
    ByteWriter clip;
    clip.U8(0).U8(0).Zeros(8).Zeros(4).Zeros(8).Zeros(4).U32(0xFFFFFFFF).U8(0);
    const auto clip_bytes = Written([](ByteWriter& out) { WriteVideoClip(out, VideoClipRecord{}); });
    EXPECT_EQ(Bytes(clip_bytes.begin(), clip_bytes.end()), clip.bytes());

    // The background rectangle, with and without its marker.
    ByteWriter rect;
    rect.U8(0).I32(kFolderMarker).U32(0).U8(1).I32(20).I32(20).U32(0xFF666666).U32(0xFF333333);
    const auto rect_bytes = Written([](ByteWriter& out) { WriteBackgroundRectangle(out, {}); });
    EXPECT_EQ(Bytes(rect_bytes.begin(), rect_bytes.end()), rect.bytes());
    // Without the marker, the word and the byte after it go as well: 4 + 4 + 1 = 9 bytes less, 17
    // instead of 26.
    BackgroundRectangleRecord old_rect;
    old_rect.marker = false;
    EXPECT_EQ(Written([&](ByteWriter& out) { WriteBackgroundRectangle(out, old_rect); }).size(), 1u + 4 * 4);

    // A holder with its point shape: a zero word, the current id, the count, then id and record.
    ShapeHolderRecord holder;
    ByteWriter shape;
    shape.U32(0).U32(kPoint).I32(1).U32(kPoint).U32(kShapeMarker).U32(1).U32(0).U8(0);
    shape.F32(100.0f).U8(0);
    const auto holder_bytes = Written([&](ByteWriter& out) { WriteShapeHolder(out, holder); });
    const auto curve_bytes = Written([&](ByteWriter& out) { WriteCurve(out, holder.shapes[0].size); });
    Bytes expected_holder = shape.bytes();
    expected_holder.insert(expected_holder.end(), curve_bytes.begin(), curve_bytes.end());
    EXPECT_EQ(Bytes(holder_bytes.begin(), holder_bytes.end()), expected_holder);

    // Texts of 255 bytes and more take the long length.
    const auto long_text = Written([](ByteWriter& out) { out.Text(std::string(300, 'x')); });
    ASSERT_EQ(long_text.size(), 3u + 300);
    EXPECT_EQ(long_text[0], 255);
    // The length is stored low byte first: 300 is 44 + 1 * 256, so the bytes before the text are
    // 255, 44 and 1.
    EXPECT_EQ(long_text[1] | long_text[2] << 8, 300);
}

TEST(EffectBuilderTest, DensityMapsAndPicturesUnpackWithZlib) {
    DensityMapRecord map;
    map.width = 3;
    map.height = 2;
    map.cells = {0, 1, 2, 253, 254, 255};
    const auto bytes = Written([&](ByteWriter& out) { WriteDensityMap(out, map); });
    Cursor in{bytes};
    EXPECT_EQ(in.I32(), -2);
    EXPECT_EQ(in.I32(), 0);
    EXPECT_EQ(in.I32(), 3);
    EXPECT_EQ(in.I32(), 2);
    const uint32_t packed = in.U32();
    // Fatal on a mismatch, because uncompress is then told to read this many bytes from here. It
    // also shows that the packed cells end the record.
    ASSERT_EQ(in.at + packed, bytes.size());
    std::vector<uint8_t> cells(6);
    uLongf size = cells.size();
    ASSERT_EQ(uncompress(cells.data(), &size, bytes.data() + in.at, packed), Z_OK);
    EXPECT_EQ(cells, map.cells);

    // The fountain's picture is a real PNG: 16 by 16 RGBA, its rows inflating to 16 x (1 + 64) bytes.
    const std::vector<uint8_t> png = DotPng(16);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 33 bytes are the 8-byte signature and the 25-byte IHDR chunk, and 12 an empty closing chunk.
    // The fixed indices below rely on this: width and height end at bytes 19 and 23, the colour
    // type is byte 25, and the next chunk has its length at 33, its name at 37 and its data at 41.
    ASSERT_GT(png.size(), 33u + 12u);
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(png[19], 16);
    EXPECT_EQ(png[23], 16);
    EXPECT_EQ(png[25], 6);
    const uint32_t idat_length = uint32_t{png[33]} << 24 | uint32_t{png[34]} << 16 | uint32_t{png[35]} << 8 | png[36];
    EXPECT_EQ(std::memcmp(png.data() + 37, "IDAT", 4), 0);
    std::vector<uint8_t> rows(size_t{16} * 65);
    uLongf rows_size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &rows_size, png.data() + 41, idat_length), Z_OK);
    EXPECT_EQ(rows_size, rows.size());
    // A row is one filter byte and 16 pixels of 4 bytes, so row 8, pixel 8 has its alpha at 8 * 65
    // + 1 + 8 * 4 + 3 = 556. Reading these bytes directly as alpha holds only if the rows are
    // stored without a filter.
    EXPECT_GT(rows[8 * 65 + 1 + 8 * 4 + 3], 250);  // nearly opaque at the centre
    EXPECT_EQ(rows[1 + 3], 0);                     // clear in the corner
}

TEST(EffectBuilderTest, HeaderLengthFollowsItsVersion) {
    // From the header's field table: 45 bytes at version 0, then the fields each version adds.
    const std::pair<uint32_t, uint32_t> lengths[] = {{0, 45}, {1, 46}, {3, 46}, {4, 51}, {5, 52},
                                                     {6, 56}, {7, 68}, {8, 76}, {9, 80}};
    for (const auto& [version, length] : lengths) {
        EffectBuilder builder;
        builder.HeaderVersion(version);
        const BuiltEffect built = builder.BuildAll();
        EXPECT_EQ(built.layout.header.end, length) << "version " << version;
        // The items begin straight after the header, so a header that grows moves them by the same
        // number of bytes.
        EXPECT_EQ(built.layout.items.start, length);
        Cursor in{built.bytes, 4};
        in.Text();
        EXPECT_EQ(in.U32(), version);
    }
    // Without a stored ID the file is known by the sum of four header words.
    EffectBuilder old;
    old.HeaderVersion(5);
    const BuiltEffect built = old.BuildAll();
    EXPECT_EQ(built.layout.file_id, built.layout.index.start + built.layout.textures.start);
}

TEST(EffectBuilderTest, FountainFileMatchesItsHeaderAndIndex) {
    const BuiltEffect built = EffectBuilder().BuildAll();
    const std::vector<uint8_t>& bytes = built.bytes;
    const Header h = ReadHeader(bytes);
    const EffectLayout& layout = built.layout;
    EXPECT_EQ(h.end, layout.header.end);
    EXPECT_EQ(h.file_id, layout.file_id);
    EXPECT_NE(h.file_id, 0u);
    // Sections follow one another without gaps: items, textures, materials, then the index to the end.
    EXPECT_EQ(layout.items.start, h.end);
    EXPECT_EQ(h.textures, layout.items.end);
    EXPECT_EQ(h.materials, layout.textures.end);
    EXPECT_EQ(h.index, layout.materials.end);
    EXPECT_EQ(layout.index.end, bytes.size());
    EXPECT_EQ(h.physics + h.shaders + h.meshes + h.backgrounds + h.background_meshes + h.second_pictures, 0u);

    Cursor index{bytes, h.index};
    std::vector<IndexEntry> entries;
    ReadEntry(index, "", entries, true);
    // Ending exactly at the end of the file shows that the walk took in the whole index, with no
    // bytes left over.
    EXPECT_EQ(index.at, bytes.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].offset, layout.items.start);
    EXPECT_EQ(entries[1].path, "//fountain");
    EXPECT_EQ(entries[1].kind, 1);
    EXPECT_EQ(ItemAt(bytes, entries[1].offset).second, "fountain");
    EXPECT_EQ(entries[1].offset, layout.Find("//fountain")->start);

    // The textures section holds one list of one picture: the PNG, with its checksum.
    Cursor textures{bytes, h.textures};
    EXPECT_EQ(textures.I32(), 1);
    EXPECT_EQ(textures.I32(), 1);
    EXPECT_EQ(textures.U32(), 0u);
    EXPECT_EQ(textures.I32(), 1);
    EXPECT_EQ(textures.Text(), "dot.png");
}

TEST(EffectBuilderTest, IndexAndSectionsPointAtTheirRecords) {
    EffectBuilder builder;
    FolderRecord& outer = builder.AddFolder("outer");
    outer.AddTemplate("first", builder.NextId());
    outer.AddFolder("inner", builder.NextId()).AddTemplate("deep", builder.NextId());
    builder.Template(0).Attach("far", builder.NextId());
    builder.AddGraphics(kGraphicsText, "title");
    builder.AddObstacle("floor");
    builder.AddWind("breeze");
    builder.AddCamera("view");
    const BuiltEffect built = builder.BuildAll();
    const std::vector<uint8_t>& bytes = built.bytes;
    const Header h = ReadHeader(bytes);
    // Both checks are fatal, since an offset of 0 would send the cursors below into the file
    // header.
    ASSERT_NE(h.physics, 0u);
    ASSERT_NE(h.cameras, 0u);
    EXPECT_EQ(h.physics, built.layout.items.end);
    EXPECT_EQ(h.cameras, built.layout.physics.end);
    EXPECT_EQ(h.textures, built.layout.cameras.end);

    Cursor index{bytes, h.index};
    std::vector<IndexEntry> entries;
    ReadEntry(index, "", entries, true);
    EXPECT_EQ(index.at, bytes.size());
    std::vector<std::string> paths;
    for (const IndexEntry& entry : entries) {
        paths.push_back(entry.path);
        const RecordSpan* span = built.layout.Find(entry.path.empty() ? "//" : entry.path);
        ASSERT_NE(span, nullptr) << entry.path;
        EXPECT_EQ(entry.offset, span->start) << entry.path;
        EXPECT_EQ(ItemAt(bytes, entry.offset).first, span->id) << entry.path;
    }
    // Depth first: an entry, then its attachments, then its children, with siblings in the order
    // they were added.
    const std::vector<std::string> expected{
        "",       "//fountain", "//fountain+far", "//outer", "//outer/first", "//outer/inner", "//outer/inner/deep",
        "//title"};
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(entries[7].kind, 3);
    // The attached entry's record follows the tree.
    EXPECT_EQ(built.layout.Find("//fountain+far")->start, built.layout.Find("//")->end);

    // Physics pairs name each obstacle and wind by ID and offset; the camera section lists the camera's offset.
    Cursor physics{bytes, h.physics};
    ASSERT_EQ(physics.I32(), 2);
    for (const char* name : {"floor", "breeze"}) {
        // ID and offset are read in separate statements because their order matters, and function
        // arguments have no fixed order of evaluation.
        const uint32_t id = physics.U32();
        const uint32_t offset = physics.U32();
        EXPECT_EQ(ItemAt(bytes, offset), std::make_pair(id, std::string(name)));
    }
    Cursor cameras{bytes, h.cameras};
    ASSERT_EQ(cameras.I32(), 1);
    EXPECT_EQ(ItemAt(bytes, cameras.U32()).second, "view");
}

// Every kind of record at once, old versions among them: the file stays what its header says, and every record
// lies inside the section that holds it.
TEST(EffectBuilderTest, EveryKindOfRecordLandsInsideItsSection) {
    EffectBuilder builder;
    TemplateRecord& fountain = builder.Template(0);
    LodVariantRecord variant;
    variant.own_template = TemplateRecord::Fountain(builder.NextId(), "variant");
    LodLevelRecord level;
    level.variants = {variant};
    fountain.common.lods.levels = {level};
    UserVariableRecord variable;
    variable.kind = kVariableDiagram;
    variable.emitter_diagram = CurveRecord::MinMax(0.0f, 10.0f, 0.0f, 100.0f);
    fountain.common.variables.variables = {variable};
    // This reference stays in use while more particle types and templates are added, up to the
    // mesh sections below, so the builder must not move records it has handed out.
    ParticleTypeRecord& spray = fountain.ParticleType(0);
    spray.events.events = {EventRecord{}};
    spray.path = KeyArrayRecord::Path({KeyRecord{}, KeyRecord{0, 25}});
    spray.OwnMaterial(MaterialRecord::WithLayer(0, "own", PictureListRecord::Referring(0)));
    MeshEntryRecord entry;
    entry.model = MeshModelRecord::Cube(10.0f);
    spray.meshes.entries = {entry};
    spray.colour_formats = {ColourFormatRecord{}};
    fountain.AddParticleType("child").Parent(fountain.ParticleType(0));
    // One template per shape, relying on the shape ids from kPoint to kModel being consecutive.
    // The templates share one name, so their path alone can't tell them apart; the loop over
    // layout.records below checks spans without looking anything up.
    for (uint32_t shape = kPoint; shape <= kModel; ++shape) {
        ShapeRecord& made = builder.AddTemplate("shape").Shape(static_cast<ShapeId>(shape)).CurrentShape();
        DensityMapRecord map;
        map.width = 2;
        map.height = 2;
        map.cells = {0, 1, 2, 3};
        made.map = map;
        made.use_colours = true;
        made.tree = TriangleNodeRecord::SingleLeaf({Triangle{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}});
    }
    builder.AddTemplate("old").Version(9).ParticleType(0).Version(12);
    for (int kind : {kGraphicsPicture, kGraphicsVideo, kGraphicsText, kGraphicsModel}) {
        builder.AddGraphics(kind, "graphics");
    }
    builder.AddObstacle("obstacle");
    builder.AddCamera("camera");
    builder.Meshes() = {spray.meshes};
    builder.BackgroundMeshes() = {spray.meshes};
    builder.BackgroundPictures() = builder.Textures();
    builder.SecondPictures() = builder.Textures();
    ShaderRecord shader;
    shader.texts = {{0, 1, "float4 main() {}"}};
    shader.constants = {ShaderConstRecord{}};
    builder.Shaders().shaders.children = {ShaderChild{shader, {}}, ShaderChild{TechniqueRecord{}, {}}};
    builder.Shaders().values.children = {ShaderChild{ValueRecord::Texture(7, "noise", 0), {}}};

    const BuiltEffect built = builder.BuildAll();
    const Header h = ReadHeader(built.bytes);
    const EffectLayout& layout = built.layout;
    // The rows are in file order, not header order: in the file, meshes come before shaders. The
    // loop below depends on this, as a section must start where the one before it ended.
    const std::pair<uint32_t, Span> sections[] = {{h.physics, layout.physics},
                                                  {h.cameras, layout.cameras},
                                                  {h.textures, layout.textures},
                                                  {h.materials, layout.materials},
                                                  {h.meshes, layout.meshes},
                                                  {h.shaders, layout.shaders},
                                                  {h.backgrounds, layout.background_pictures},
                                                  {h.background_meshes, layout.background_meshes},
                                                  {h.second_pictures, layout.second_pictures},
                                                  {h.index, layout.index}};
    uint32_t previous_end = layout.items.end;
    for (const auto& [offset, span] : sections) {
        EXPECT_EQ(offset, span.start);
        EXPECT_EQ(span.start, previous_end);
        EXPECT_GT(span.end, span.start);
        previous_end = span.end;
    }
    EXPECT_EQ(previous_end, built.bytes.size());
    for (const RecordSpan& span : layout.records) {
        EXPECT_GE(span.start, layout.items.start) << span.path;
        EXPECT_LE(span.end, layout.items.end) << span.path;
        EXPECT_LT(span.start, span.end) << span.path;
    }
    // A particle type is found under its template's path, joined with a colon.
    EXPECT_NE(layout.Find("//fountain:child"), nullptr);
}

}  // namespace
}  // namespace Quenvaro::testing
