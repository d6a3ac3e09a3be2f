/*
 * Feeds hand-built byte records to the image and text shapes and checks what Serialize leaves in
 * them: flags, placement, picture, density map and colours. The helpers at the top pack cells and
 * channels into records, and the tests read those through a Reader, whose AtEnd shows that a
 * layout was consumed to its last byte. One test writes a shape to a memory stream and reads it
 * back, with and without the item flag. Maps are judged by their weights, since reading also sorts
 * them and drops their lines.
 */
#include "shapes/image_shape.h"

#include <gtest/gtest.h>

#include "shapes/shape_bytes.h"
#include "shapes/text_shape.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

/// A 2 x 2 map: line 0 holds 0 and 255, line 1 holds 100 and 200.
const std::vector<unsigned char> kCells{0, 255, 100, 200};  // NOLINT(cert-err58-cpp): a fixture
/// Red, green and blue of the four cells, line after line.
const std::vector<unsigned char> kChannels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // NOLINT(cert-err58-cpp): a fixture

// Appends the size of the deflated bytes and then those bytes. The result is the caller's own
// object, so a caller returning it by value copies it before its local goes away.
ShapeBytes& PackedBlock(ShapeBytes& bytes, const std::vector<unsigned char>& unpacked) {
    const auto packed = testing::Deflate(unpacked);
    return bytes.U32(static_cast<uint32_t>(packed.size())).Bytes(packed);
}

// The width and height are written as given and not checked against the cells, which lets a test
// announce a size the packed bytes do not yield.
ShapeBytes MapRecord(int32_t width = 2, int32_t height = 2, const std::vector<unsigned char>& cells = kCells) {
    ShapeBytes bytes;
    bytes.I32(-2).I32(0).I32(width).I32(height);
    return PackedBlock(bytes, cells);
}

void ExpectSortedMap(const CEmiterTypeImageLib& shape) {
    // A fatal assertion in a helper leaves only the helper, so the calling test carries on after a
    // null map.
    ASSERT_NE(shape.GetMap(), nullptr);
    EXPECT_FALSE(shape.GetMap()->HasLines());
    // Each cell weighs 255 minus its value: 0, 100 and 200 give 255, 155 and 55, while the cell of
    // 255 adds nothing.
    EXPECT_EQ(shape.GetMap()->GetTotal(), 255u + 155u + 55u);
}

TEST(ImageShape, RecordsOfEveryVersionReadToTheirLastByte) {
    // Present layout: placement in the picture, the picture, the map and packed colours.
    {
        CEmiterTypeImageLib shape(nullptr);
        ShapeBytes bytes;
        bytes.Base(3).CurrentCurve(100.0f, 0.0f).U8(1).U8(1).I32(64).I32(32).I32(5).I32(6);
        bytes.FileRecord("flame").U8(1).Append(MapRecord());
        PackedBlock(bytes, kChannels);
        Reader reader(bytes);
        shape.Serialize(*reader, false);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(shape.GetVersion(), 3u);
        EXPECT_TRUE(shape.inverted_intensity);
        EXPECT_TRUE(shape.use_colours);
        EXPECT_EQ(shape.picture_width, 64);
        EXPECT_EQ(shape.picture_height, 32);
        EXPECT_EQ(shape.x_offset, 5);
        EXPECT_EQ(shape.y_offset, 6);
        EXPECT_EQ(shape.picture.name, "flame");
        ExpectSortedMap(shape);
        ASSERT_TRUE(shape.HasColours());
        // Red sits in the lowest byte, so channels 1, 2, 3 become 0x030201. Cell (1, 1) is the
        // fourth, at 1 * 2 + 1 = 3, and takes channels 10, 11, 12.
        EXPECT_EQ(shape.GetColour(0, 0), 0x030201u);
        EXPECT_EQ(shape.GetColour(0, 1), 0x060504u);
        EXPECT_EQ(shape.GetColour(1, 1), 0x0C0B0Au);
        // Cells beyond the colours have none, rather than another line's.
        EXPECT_EQ(shape.GetColour(0, 2), 0u);
        // A bare x * 2 + y would turn (0, 2) into 2, the colour of cell (1, 0), while (2, 0) gives
        // 4 and (-1, 1) gives -1, both outside the four colours. Each coordinate therefore needs
        // its own range check.
        EXPECT_EQ(shape.GetColour(2, 0), 0u);
        EXPECT_EQ(shape.GetColour(-1, 1), 0u);
    }
    // Version 1: no placement, colours stored raw.
    {
        CEmiterTypeImageLib shape(nullptr);
        ShapeBytes bytes;
        bytes.U32(1).OldCurve({100.0f}, {0.0f}).U8(0).U8(1).OldFileRecord().U8(1).Append(MapRecord());
        bytes.U32(0x010203).U32(0x040506).U32(0x070809).U32(0x0A0B0C);
        Reader reader(bytes);
        shape.Serialize(*reader, false);
        EXPECT_TRUE(reader.AtEnd());
        // The version reported after reading is the present one, not the 1 stored in the record.
        EXPECT_EQ(shape.GetVersion(), 3u);
        EXPECT_EQ(shape.picture_width, 0);
        ExpectSortedMap(shape);
        ASSERT_TRUE(shape.HasColours());
        EXPECT_EQ(shape.GetColour(1, 0), 0x070809u);
    }
    // Version 0 has no map; with the item flag the picture is not in the record either.
    {
        CEmiterTypeImageLib shape(nullptr);
        Reader reader(ShapeBytes().U32(0).OldCurve({}, {}).U8(0).U8(0));
        shape.Serialize(*reader, true);
        EXPECT_TRUE(reader.AtEnd());
        // An image without a stored map still has an empty one here, whereas a text of version 0
        // has a null map.
        ASSERT_NE(shape.GetMap(), nullptr);
        EXPECT_EQ(shape.GetMap()->GetTotal(), 0u);
    }
    // A record whose map is absent drops the map the shape had.
    {
        CEmiterTypeImageLib shape(nullptr);
        // The colour flag is 1, yet no colour block follows the absent map, and the read must
        // still end exactly here.
        Reader reader(ShapeBytes().Base(2).OldCurve({}, {}).U8(0).U8(1).OldFileRecord().U8(0));
        shape.Serialize(*reader, false);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(shape.GetMap(), nullptr);
        EXPECT_FALSE(shape.HasColours());
    }
}

TEST(ImageShape, MapsAndColoursThatDoNotUnpackAreDropped) {
    struct Case {
        const char* what;
        ShapeBytes map;
        std::vector<unsigned char> channels;
        bool map_kept;
    };
    // The sizes are chosen to miss narrowly or to wrap: 2 * 3 asks for 6 cells where 4 unpack,
    // 0x10000 * 0x10000 is 0 in 32 bits, and 11 channels fall one short of the 12 that four cells
    // need.
    const Case cases[] = {
        {"map short of its size", MapRecord(2, 3), kChannels, false},
        {"width times height overflows", MapRecord(0x10000, 0x10000), kChannels, false},
        {"colours short of their size", MapRecord(), std::vector<unsigned char>(kChannels.begin(), kChannels.end() - 1),
         true},
        {"colours not packed at all", MapRecord(), std::vector<unsigned char>(), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CEmiterTypeImageLib shape(nullptr);
        ShapeBytes bytes;
        bytes.Base(3).OldCurve({}, {}).U8(0).U8(1).I32(0).I32(0).I32(0).I32(0).OldFileRecord().U8(1);
        bytes.Append(test.map);
        if (test.channels.empty()) {
            // An empty channel list selects this block: its size of 3 is right, but its bytes are
            // no deflate stream.
            bytes.U32(3).U8(1).U8(2).U8(3);
        } else {
            PackedBlock(bytes, test.channels);
        }
        // The record stays in step: what follows it is read where it stands.
        bytes.U32(0xC0FFEE);
        Reader reader(bytes);
        shape.Serialize(*reader, false);
        // Starts at 0 so that a read that stores nothing cannot pass for the marker.
        uint32_t next = 0;
        *reader >> next;
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(next, 0xC0FFEEu);
        EXPECT_EQ(shape.GetMap() != nullptr, test.map_kept);
        // Colours go with a dropped map too, though their block was sound; it is still passed over
        // to reach the marker.
        EXPECT_FALSE(shape.HasColours());
    }
}

TEST(ImageShape, AWrittenShapeReadsBackWithItsMapAndColours) {
    CEmiterTypeImageLib shape(nullptr);
    Reader reader(ShapeBytes()
                      .Base(3)
                      .OldCurve({}, {})
                      .U8(0)
                      .U8(1)
                      .I32(8)
                      .I32(9)
                      .I32(1)
                      .I32(2)
                      .FileRecord("flame")
                      .U8(1)
                      .Append(MapRecord())
                      .Append([] {
                          ShapeBytes colours;
                          // The lambda's deduced return type is a value, so the local bytes are
                          // copied out rather than referred to.
                          return PackedBlock(colours, kChannels);
                      }()));
    shape.Serialize(*reader, false);
    ASSERT_TRUE(reader.AtEnd());

    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        CKyrelStreamMemory stream;
        stream.Open(nullptr, 0, kStreamWrite);
        shape.Serialize(stream, keep);
        stream.ChangeMode(kStreamRead);
        CEmiterTypeImageLib back(nullptr);
        // Reading takes the same flag as writing, because with it set the picture is left out of
        // the record; placement, map and colours are stored either way.
        back.Serialize(stream, keep);
        EXPECT_FALSE(stream.IsDamaged());
        EXPECT_EQ(stream.GetPosition(), stream.GetLength());
        EXPECT_EQ(back.picture_height, 9);
        EXPECT_EQ(back.y_offset, 2);
        EXPECT_EQ(back.picture.name, keep ? "" : "flame");
        ExpectSortedMap(back);
        for (int x = 0; x < 2; ++x) {
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(back.GetColour(x, y), shape.GetColour(x, y));
            }
        }
        // An equal total could hide cells that changed value, so the running weight is compared at
        // each value.
        for (int value = 0; value < EmiterImageSupportLib::kBucketCount; ++value) {
            EXPECT_EQ(back.GetMap()->GetWeight(value), shape.GetMap()->GetWeight(value));
        }
    }
}

TEST(TextShape, ReadsItsTextFontAndMap) {
    CEmiterTypeFontLib fresh(nullptr);
    EXPECT_EQ(fresh.GetMap(), nullptr);
    EXPECT_EQ(fresh.font_name, "Arial");
    EXPECT_EQ(fresh.font_size, 50);
    EXPECT_EQ(fresh.GetVersion(), 2u);

    // Colours are never read for a text, even with the flag set.
    CEmiterTypeFontLib shape(nullptr);
    ShapeBytes bytes;
    bytes.Base(1).OldCurve({}, {}).U8(0).U8(1).OldFileRecord().U8(1).Text("Fire").Text("Serif").I32(72);
    bytes.U8(0).U8(1).U8(1).Append(MapRecord());
    Reader reader(bytes);
    // The item flag is set although the record holds a picture: unlike the image, the text reads
    // it regardless.
    shape.Serialize(*reader, true);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(shape.GetVersion(), 2u);
    EXPECT_TRUE(shape.text_flag);
    EXPECT_EQ(shape.text, "Fire");
    EXPECT_EQ(shape.font_name, "Serif");
    EXPECT_EQ(shape.font_size, 72);
    EXPECT_FALSE(shape.first_font_flag);
    EXPECT_TRUE(shape.second_font_flag);
    ExpectSortedMap(shape);
    EXPECT_FALSE(shape.HasColours());

    // The first texts had no map.
    CEmiterTypeFontLib old(nullptr);
    Reader old_reader(
        ShapeBytes().U32(0).OldCurve({}, {}).U8(0).U8(0).OldFileRecord().U8(0).Text("").Text("").I32(9).U8(0).U8(0));
    old.Serialize(*old_reader, false);
    EXPECT_TRUE(old_reader.AtEnd());
    EXPECT_EQ(old.GetMap(), nullptr);
}

}  // namespace
}  // namespace Quenvaro
