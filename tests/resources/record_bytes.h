#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::testing {

/// Records packed by hand, little-endian, after their stored layouts. `Mark` names the place of the next
/// value, so that a test can spoil exactly one field of a valid record.
class RecordBytes {
public:
    RecordBytes& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    RecordBytes& Bool(bool value) { return U8(value ? 1 : 0); }
    RecordBytes& I32(int32_t value) { return Raw(value); }
    RecordBytes& U32(uint32_t value) { return Raw(value); }
    RecordBytes& F32(float value) { return Raw(value); }
    /// A short string: one length byte, then the text.
    RecordBytes& Text(const std::string& text) {
        U8(static_cast<unsigned>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    RecordBytes& Bytes(const std::vector<unsigned char>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    RecordBytes& Mark(const std::string& name) {
        marks_[name] = bytes_.size();
        return *this;
    }

    /// Overwrites the 32-bit value at the mark.
    void Put(const std::string& name, int32_t value) {
        std::memcpy(bytes_.data() + marks_.at(name), &value, sizeof(value));
    }
    size_t At(const std::string& name) const { return marks_.at(name); }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    template <class T>
    RecordBytes& Raw(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }

    std::vector<unsigned char> bytes_;
    std::map<std::string, size_t> marks_;
};

/// A stream reading `size` bytes at `data`, with an end check.
inline void OpenForReading(CKyrelStreamMemory& stream, const char* data, uint32_t size) {
    // A borrowed block of size 0 would be read without an end check; an empty record is read from one byte
    // that lies beyond its end instead.
    static const char kNothing = 0;
    if (size == 0) {
        stream.Open(&kNothing, 1, kStreamRead);
        stream.SetPosition(1);
        return;
    }
    stream.Open(data, size, kStreamRead);
}

/// The bytes a writing memory stream holds.
inline std::vector<unsigned char> Contents(CKyrelStreamMemory& stream) {
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

}  // namespace Quenvaro::testing
