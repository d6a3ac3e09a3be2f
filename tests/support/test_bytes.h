#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/stream.h"

// Bytes packed by hand for the tests, and the few ways the tests run a record's reader or writer over them.
// Everything that packs records (the effect builder, the record packers beside the tests) lays its fields down
// through the one writer here.
namespace Quenvaro::test_bytes {

/// Little-endian bytes laid down one field after another, the way effect files store them: bool and char in
/// one byte, short in two, int, unsigned and float in four, double in eight, and a string as its length (one
/// byte below 255, else the byte 255 and a 16-bit length) followed by its bytes. It knows nothing of the
/// library's records.
class ByteWriter {
public:
    ByteWriter& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    ByteWriter& Bool(bool value) { return U8(value ? 1 : 0); }
    ByteWriter& I16(int16_t value) { return Raw(value); }
    ByteWriter& U16(unsigned value) { return Raw(static_cast<uint16_t>(value)); }
    ByteWriter& I32(int32_t value) { return Raw(value); }
    ByteWriter& U32(uint32_t value) { return Raw(value); }
    ByteWriter& F32(float value) { return Raw(value); }
    ByteWriter& F64(double value) { return Raw(value); }
    ByteWriter& Quaternion(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }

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
    /// The characters of `text` alone, without a length.
    ByteWriter& Chars(std::string_view text) { return Bytes(text.data(), text.size()); }

    /// Grows the bytes out of line: inlined into a test, a vector's growth by a few constant bytes sets off
    /// GCC's bounds warnings, which misread it.
    ByteWriter& Bytes(const void* data, size_t size);
    ByteWriter& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
    ByteWriter& Append(const ByteWriter& other) { return Bytes(other.bytes_); }
    ByteWriter& Zeros(size_t count);

    /// Where the next byte goes: the absolute offset of a record when the writer holds a whole file.
    uint32_t Position() const { return static_cast<uint32_t>(bytes_.size()); }

    /// Overwrites four bytes already written, for offsets known only once what they point at is laid down.
    void PatchU32(uint32_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, sizeof value); }

    /// Names the place of the next value, so that a test can spoil exactly one field of a valid record.
    ByteWriter& Mark(const std::string& name) {
        marks_[name] = bytes_.size();
        return *this;
    }
    /// Overwrites the 32-bit value at the mark.
    void Put(const std::string& name, int32_t value) {
        std::memcpy(bytes_.data() + marks_.at(name), &value, sizeof value);
    }
    size_t At(const std::string& name) const { return marks_.at(name); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    uint32_t size() const { return Position(); }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    static constexpr size_t kLongestText = 65535;
    static constexpr uint8_t kLongTextMarker = 255;

    template <class T>
    ByteWriter& Raw(T value) {
        static_assert(std::endian::native == std::endian::little, "effect files are little-endian");
        return Bytes(&value, sizeof(T));
    }

    std::vector<uint8_t> bytes_;
    std::map<std::string, size_t> marks_;
};

/// Where a reader stopped, and whether it found the record damaged.
struct ReadEnd {
    uint32_t position = 0;
    bool damaged = false;
};

/// Opens `stream` to read `size` bytes at `data`, with an end check. A borrowed block of size 0 would be read
/// without one, so an empty record is read from one byte that lies beyond its end instead.
inline void OpenForReading(CKyrelStreamMemory& stream, const char* data, uint32_t size) {
    static const char kNothing = 0;
    if (size == 0) {
        stream.Open(&kNothing, 1, kStreamRead);
        stream.SetPosition(1);
        return;
    }
    stream.Open(data, size, kStreamRead);
}

/// Runs `read` on a stream over the first `length` bytes (all of them by default). The bytes are copied into
/// a block of exactly that size, so that the sanitizers see any read beyond the record; an empty block is
/// opened without data, since a block of size 0 would be read without an end check.
template <class Read>
ReadEnd ReadWith(const std::vector<uint8_t>& bytes, Read&& read, size_t length = SIZE_MAX) {
    const size_t used = length < bytes.size() ? length : bytes.size();
    std::vector<char> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    CKyrelStreamMemory stream;
    stream.Open(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()), kStreamRead);
    read(static_cast<CKyrelStream&>(stream));
    return {stream.GetPosition(), stream.IsDamaged()};
}

/// Reads a record with a plain `Serialize(stream)`.
template <class Record>
ReadEnd Read(const std::vector<uint8_t>& bytes, Record& record, size_t length = SIZE_MAX) {
    return ReadWith(
        bytes, [&record](CKyrelStream& stream) { record.Serialize(stream); }, length);
}

/// Reads an item record with the item flag false.
template <class Item>
ReadEnd ReadItem(const std::vector<uint8_t>& bytes, Item& item, size_t length = SIZE_MAX) {
    return ReadWith(
        bytes, [&item](CKyrelStream& stream) { item.Serialize(stream, false); }, length);
}

/// The bytes a writing memory stream holds.
inline std::vector<uint8_t> Contents(CKyrelStreamMemory& stream) {
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

/// The bytes `write` puts into a fresh writing stream.
template <class Write>
std::vector<uint8_t> WriteWith(Write&& write) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    write(static_cast<CKyrelStream&>(stream));
    return Contents(stream);
}

/// The bytes a record's plain `Serialize(stream)` writes.
template <class Record>
std::vector<uint8_t> Write(Record& record) {
    return WriteWith([&record](CKyrelStream& stream) { record.Serialize(stream); });
}

inline uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

/// The little-endian bytes of a run of floats, as a stream stores them.
inline std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * sizeof(float));
    for (const float value : values) {
        const uint32_t bits = Bits(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

}  // namespace Quenvaro::test_bytes
