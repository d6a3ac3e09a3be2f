#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::testing {

/// Bytes packed by hand, little-endian, to hold a stream's output against or to feed its readers.
class Packed {
public:
    Packed& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    Packed& U16(unsigned value) { return Raw(static_cast<uint16_t>(value)); }
    Packed& U32(uint32_t value) { return Raw(value); }
    Packed& I32(int32_t value) { return Raw(value); }
    Packed& F64(double value) { return Raw(value); }
    Packed& Zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    /// A short string as the stream stores it: one length byte, then the text.
    Packed& Text(const std::string& text) {
        U8(static_cast<unsigned>(text.size()));
        return Chars(text);
    }
    Packed& Chars(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    template <class T>
    Packed& Raw(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }

    std::vector<unsigned char> bytes_;
};

/// The bytes a writing memory stream holds.
inline std::vector<unsigned char> Contents(CKyrelStreamMemory& stream) {
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

}  // namespace Quenvaro::testing
