#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::testing {

/// Curve and point records packed by hand, little-endian, after the stored layouts.
class CurveBytes {
public:
    CurveBytes& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    CurveBytes& Bool(bool value) { return U8(value ? 1 : 0); }
    CurveBytes& I32(int32_t value) { return Raw(value); }
    CurveBytes& U32(uint32_t value) { return Raw(value); }
    CurveBytes& F32(float value) { return Raw(value); }
    CurveBytes& Append(const CurveBytes& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }

    /// A point-set record of the current 2D form: six floats, the form byte, the reserved word, the curved
    /// coefficient and three flags.
    CurveBytes& Point(float x, float y, bool linear = false, float in_x = -10, float in_y = 0, float out_x = 10,
                      float out_y = 0, float coef = 1.0f, bool linked = true, bool selected = false) {
        F32(x).F32(y).F32(in_x).F32(in_y).F32(out_x).F32(out_y);
        return U8(127).U32(0).F32(coef).Bool(linear).Bool(linked).Bool(selected);
    }
    /// A point of the oldest curves: x, y, selected.
    CurveBytes& OldPoint(float x, float y, bool selected = false) { return F32(x).F32(y).Bool(selected); }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    template <class T>
    CurveBytes& Raw(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }

    std::vector<unsigned char> bytes_;
};

/// Where a reader stopped, and whether it found the record damaged.
struct ReadEnd {
    uint32_t position = 0;
    bool damaged = false;
};

/// Reads `record` from the first `length` bytes (all of them by default).
template <class Record>
ReadEnd ReadRecord(const std::vector<unsigned char>& bytes, Record& record, size_t length = SIZE_MAX) {
    const size_t used = length < bytes.size() ? length : bytes.size();
    // A copy of exactly `used` bytes, so that the sanitizers see any read beyond the record.
    std::vector<char> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    CKyrelStreamMemory stream;
    stream.Open(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()), kStreamRead);
    record.Serialize(stream);
    return {stream.GetPosition(), stream.IsDamaged()};
}

template <class Record>
std::vector<unsigned char> WriteRecord(Record& record) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    record.Serialize(stream);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

inline uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

}  // namespace Quenvaro::testing
