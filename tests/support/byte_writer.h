#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Quenvaro::testing {

/// Little-endian bytes laid down one field after another, the way effect files store them: bool and char in
/// one byte, short in two, int, unsigned and float in four, double in eight, and a string as its length (one
/// byte below 255, else the byte 255 and a 16-bit length) followed by its bytes. The effect builder writes
/// every record through it; it knows nothing of the library.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t value) { return Raw(value); }
    ByteWriter& Bool(bool value) { return U8(value ? 1 : 0); }
    ByteWriter& I16(int16_t value) { return Raw(value); }
    ByteWriter& U16(uint16_t value) { return Raw(value); }
    ByteWriter& I32(int32_t value) { return Raw(value); }
    ByteWriter& U32(uint32_t value) { return Raw(value); }
    ByteWriter& F32(float value) { return Raw(value); }
    ByteWriter& F64(double value) { return Raw(value); }

    /// A text as the stream stores it. Texts of 65536 bytes or more are cut to the 65535 the length holds.
    ByteWriter& Text(std::string_view text) {
        const size_t length = text.size() < kLongestText ? text.size() : kLongestText;
        if (length < kLongTextMarker) {
            U8(static_cast<uint8_t>(length));
        } else {
            U8(kLongTextMarker);
            U16(static_cast<uint16_t>(length));
        }
        return Bytes(text.data(), length);
    }

    ByteWriter& Bytes(const void* data, size_t size) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + size);
        return *this;
    }
    ByteWriter& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
    ByteWriter& Zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    /// Where the next byte goes: the absolute offset of a record when the writer holds a whole file.
    uint32_t Position() const { return static_cast<uint32_t>(bytes_.size()); }

    /// Overwrites four bytes already written, for offsets known only once what they point at is laid down.
    void PatchU32(uint32_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, sizeof value); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    static constexpr size_t kLongestText = 65535;
    static constexpr uint8_t kLongTextMarker = 255;

    template <class T>
    ByteWriter& Raw(T value) {
        static_assert(std::endian::native == std::endian::little, "effect files are little-endian");
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace Quenvaro::testing
