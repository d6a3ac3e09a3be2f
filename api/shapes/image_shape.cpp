/*
 * Keeps an image shape's density map and cell colours and moves them to and from a stream.
 * Serialize writes or reads the base record, the flags, the placement and the picture, then hands
 * over to SerializeMap, which treats the colours as a tail of the map through WriteColours and
 * ReadColours. The record's version and the colour flag decide what is read, so both must be known
 * before the map is reached. Colours read from a record enter the shape through SetColours.
 */
#include "shapes/image_shape.h"

#include <cstdint>

#include "shapes/packed_block.h"

namespace Quenvaro {

namespace {

/// Packed colours hold red, green and blue, a byte each.
constexpr uint64_t kPackedColourBytes = 3;
constexpr int kGreenShift = 8;
constexpr int kBlueShift = 16;
constexpr uint32_t kChannelMask = 0xFF;

}  // namespace

CEmiterTypeImageLib::CEmiterTypeImageLib(CEmiterLib* owner) : CEmiterTypeImageLib(owner, kCurrentVersion, true) {}

// Without `with_map` the map stays null until a read or SetMap supplies one.
CEmiterTypeImageLib::CEmiterTypeImageLib(CEmiterLib* owner, uint32_t version, bool with_map)
    : CEmiterTypeLib(owner, version) {
    if (with_map) {
        map_ = std::make_unique<EmiterImageSupportLib>();
    }
}

// The map has a single owner, so the copy gets its own duplicate, or null when the other shape has
// none.
CEmiterTypeImageLib::CEmiterTypeImageLib(const CEmiterTypeImageLib& other)
    : CEmiterTypeLib(other),
      inverted_intensity(other.inverted_intensity),
      use_colours(other.use_colours),
      picture(other.picture),
      picture_width(other.picture_width),
      picture_height(other.picture_height),
      x_offset(other.x_offset),
      y_offset(other.y_offset),
      map_(other.map_ ? std::make_unique<EmiterImageSupportLib>(*other.map_) : nullptr),
      colours_(other.colours_),
      colour_height_(other.colour_height_) {}

void CEmiterTypeImageLib::ClearArrays() {
    colours_.clear();
    colours_.shrink_to_fit();
    colour_height_ = 0;
    map_.reset();
}

// The height is not checked against the list's length; GetColour answers 0 past the end. With 6
// colours and a height of 3, cell (1, 2) is index 1 * 3 + 2 = 5. The map is left alone.
void CEmiterTypeImageLib::SetColours(int height, std::vector<uint32_t> colours) {
    if (height < 1 || colours.empty()) {
        colours_.clear();
        colour_height_ = 0;
        return;
    }
    colours_ = std::move(colours);
    colour_height_ = height;
}

void CEmiterTypeImageLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    stream.Transfer(inverted_intensity, use_colours);
    // Reading an older record leaves these four fields as they were.
    if (stream.IsStoring() || version_ >= kVersionWithPicturePlacement) {
        stream.Transfer(picture_width, picture_height, x_offset, y_offset);
    }
    // The picture travels as the item flag says, in both directions, so that a written record reads back.
    if (!keep) {
        picture.Serialize(stream);
    }
    if (stream.IsStoring() || version_ >= kVersionWithMap) {
        SerializeMap(stream, true);
    }
    // Comes last because the tests above and ReadColours still need the version of the record
    // being read.
    version_ = kCurrentVersion;
}

void CEmiterTypeImageLib::SerializeMap(CKyrelStream& stream, bool with_colours) {
    if (stream.IsStoring()) {
        bool present = map_ != nullptr;
        stream << present;
        if (present) {
            map_->Serialize(stream);
            const int width = map_->GetWidth();
            const int height = map_->GetHeight();
            // The reader repeats this test to learn whether colours follow, so the two conditions
            // must stay alike.
            if (with_colours && use_colours && width >= 1 && height >= 1) {
                WriteColours(stream, width, height);
            }
        }
        return;
    }

    // Cleared before the flag is read, so a record without a map also removes the old one.
    ClearArrays();
    bool present = false;
    stream >> present;
    if (!present) {
        return;
    }
    auto map = std::make_unique<EmiterImageSupportLib>();
    map->Serialize(stream);
    const int width = map->GetWidth();
    const int height = map->GetHeight();
    // The colours follow the map whether or not it unpacked, and are read so that the record stays in step.
    if (with_colours && use_colours && width >= 1 && height >= 1) {
        ReadColours(stream, width, height, !map->IsIncomplete());
    }
    if (map->IsIncomplete()) {
        ClearArrays();
        return;
    }
    map->CreateArrays();
    // Births favour bright cells unless the intensity is inverted, hence the negation; the flag
    // must hold its final value by now.
    map->CreateSort(!inverted_intensity);
    map_ = std::move(map);
}

void CEmiterTypeImageLib::ReadColours(CKyrelStream& stream, int width, int height, bool wanted) {
    // Widened before multiplying: 65536 x 65536 cells would overflow an int.
    const uint64_t cell_count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    std::vector<uint32_t> colours;
    if (version_ < kVersionWithPackedColours) {
        const uint64_t byte_count = cell_count * sizeof(uint32_t);
        // The read below takes a 32-bit byte count. 32768 x 32768 cells need 4294967296 bytes, one
        // more than fits.
        if (byte_count > UINT32_MAX) {
            stream.MarkDamaged();
            return;
        }
        if (!stream.CanHold(static_cast<int64_t>(cell_count), sizeof(uint32_t))) {
            return;
        }
        if (!wanted) {
            SkipBytes(stream, byte_count);
            return;
        }
        colours.resize(cell_count);
        stream.Read(colours.data(), static_cast<uint32_t>(byte_count));
    } else {
        std::vector<unsigned char> packed;
        // The block is read before `wanted` is tested, so an unwanted one is still consumed. The
        // size test precedes the allocation because the dimensions come from the record.
        if (!ReadPackedBlock(stream, packed) || !wanted ||
            !CanUnpackTo(packed.size(), cell_count * kPackedColourBytes)) {
            return;
        }
        std::vector<unsigned char> channels(cell_count * kPackedColourBytes);
        if (!UnpackExactly(packed, channels)) {
            return;
        }
        colours.resize(cell_count);
        for (uint64_t cell = 0; cell < cell_count; ++cell) {
            const unsigned char* rgb = &channels[cell * kPackedColourBytes];
            // Bytes 0x10, 0x20, 0x30 become 0x302010; the top byte stays 0.
            colours[cell] = uint32_t{rgb[0]} | uint32_t{rgb[1]} << kGreenShift | uint32_t{rgb[2]} << kBlueShift;
        }
    }
    SetColours(height, std::move(colours));
}

void CEmiterTypeImageLib::WriteColours(CKyrelStream& stream, int width, int height) const {
    const uint64_t cell_count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Colours that do not cover the map are written as a block that unpacks to nothing, so none read back.
    if (colours_.size() != cell_count || colour_height_ != height) {
        // A block is still due here, since the reader expects one whenever the colour flag is set.
        // The height is compared too, as 2 x 3 and 3 x 2 cells have equal counts but different
        // lines.
        WritePackedBlock(stream, {});
        return;
    }
    std::vector<unsigned char> channels(cell_count * kPackedColourBytes);
    for (uint64_t cell = 0; cell < cell_count; ++cell) {
        const uint32_t colour = colours_[cell];
        // Bits 24-31 are not stored, so 0xFF302010 reads back as 0x302010.
        channels[cell * kPackedColourBytes] = static_cast<unsigned char>(colour & kChannelMask);
        channels[cell * kPackedColourBytes + 1] = static_cast<unsigned char>(colour >> kGreenShift & kChannelMask);
        channels[cell * kPackedColourBytes + 2] = static_cast<unsigned char>(colour >> kBlueShift & kChannelMask);
    }
    WritePackedBlock(stream, channels);
}

}  // namespace Quenvaro
