#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::testing {

/// Shape records packed by hand, little-endian, in the layouts the effect files use.
class ShapeBytes {
public:
    ShapeBytes& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    ShapeBytes& U32(uint32_t value) { return Raw(value); }
    ShapeBytes& I32(int32_t value) { return Raw(value); }
    ShapeBytes& F32(float value) { return Raw(value); }
    ShapeBytes& F64(double value) { return Raw(value); }
    ShapeBytes& Bytes(const std::vector<unsigned char>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ShapeBytes& Append(const ShapeBytes& other) { return Bytes(other.bytes_); }
    ShapeBytes& Text(const std::string& text) {
        U8(static_cast<unsigned>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    /// The oldest range curve: no marker, each point as x, y and a selection byte.
    ShapeBytes& OldCurve(const std::vector<float>& value_ys, const std::vector<float>& interval_ys, int activity = 3) {
        for (const auto* line : {&value_ys, &interval_ys}) {
            I32(static_cast<int32_t>(line->size()));
            float x = 0.0f;
            for (float y : *line) {
                F32(x).F32(y).U8(0);
                x += 100.0f;
            }
        }
        return I32(activity);
    }
    /// A range curve of the present layout with one linear point on each line.
    ShapeBytes& CurrentCurve(float value_y, float interval_y) {
        I32(0x6289FE31).U32(10).I32(100000).U8(1).F32(1.0f).U8(1);
        I32(1).PointSet(0.0f, value_y);
        I32(1).I32(-1).I32(-1).I32(-1).Zeros(24).Zeros(24).Zeros(16);
        I32(0).I32(0).U8(1).U8(0).F32(0.5f).F32(0.5f).F32(1.0f).U8(0).F32(1.0f).I32(0);
        I32(1).PointSet(0.0f, interval_y);
        return I32(3);
    }
    ShapeBytes& PointSet(float x, float y) {
        F32(x).F32(y).F32(-10.0f).F32(0.0f).F32(10.0f).F32(0.0f);
        return U8(127).U32(0).F32(1.0f).U8(1).U8(1).U8(0);
    }
    /// The base record in the layout with the marker.
    ShapeBytes& Base(uint32_t version, bool is_3d = false, float depth = 100.0f, uint32_t stored_word = 0) {
        return U32(0x961453).U32(version).U32(stored_word).U8(is_3d).F32(depth).U8(0);
    }
    /// A file record of the present layout, without data.
    ShapeBytes& FileRecord(const std::string& name) {
        Text("file.png").Text("").U32(0x95746712).U32(5).Text(name).Text("").Text("").U32(0);
        I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).U32(0xFFFFFFFF).I32(2).I32(2);
        return Checksum();
    }
    /// The oldest file record: two names and the data size, no version.
    ShapeBytes& OldFileRecord() { return Text("").Text("").U32(0).Checksum(); }
    ShapeBytes& Checksum() {
        I32(9);
        return Zeros(40);
    }
    ShapeBytes& Zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    const char* data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    template <class T>
    ShapeBytes& Raw(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }

    std::vector<unsigned char> bytes_;
};

/// zlib's own packing, as the authoring tool stores maps and colours.
inline std::vector<unsigned char> Deflate(const std::vector<unsigned char>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> packed(size);
    compress(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    packed.resize(size);
    return packed;
}

inline std::vector<unsigned char> Inflate(const std::vector<unsigned char>& packed, size_t size) {
    std::vector<unsigned char> bytes(size);
    uLongf got = static_cast<uLongf>(size);
    if (uncompress(bytes.data(), &got, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) {
        return {};
    }
    bytes.resize(got);
    return bytes;
}

/// A stream reading `bytes`.
class Reader {
public:
    explicit Reader(const ShapeBytes& bytes) : bytes_(bytes.bytes()) {
        stream_.Open(reinterpret_cast<const char*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()), kStreamRead);
    }
    CKyrelStreamMemory& operator*() { return stream_; }
    CKyrelStreamMemory* operator->() { return &stream_; }
    /// The whole record was read and nothing more: the reader stands at the end, undamaged.
    bool AtEnd() { return !stream_.IsDamaged() && stream_.GetPosition() == bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
    CKyrelStreamMemory stream_;
};

/// What a writing stream holds.
inline std::vector<unsigned char> Written(CKyrelStreamMemory& stream) {
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

}  // namespace Quenvaro::testing
