#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "animation/key_array.h"
#include "animation/property_tree.h"
#include "animation/track.h"
#include "foundation/stream.h"

namespace Quenvaro::track_bytes {

/// Records of keys, trees, tracks and timelines packed by hand, little-endian, field after field.
class Bytes {
public:
    Bytes& U8(unsigned value) { return Raw(static_cast<uint8_t>(value)); }
    Bytes& Bool(bool value) { return U8(value ? 1 : 0); }
    Bytes& I32(int32_t value) { return Raw(value); }
    Bytes& U32(uint32_t value) { return Raw(value); }
    Bytes& F32(float value) { return Raw(value); }
    Bytes& F64(double value) { return Raw(value); }
    /// A short string: its length byte, then its bytes.
    Bytes& Str(const std::string& text) {
        U8(static_cast<unsigned>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Quaternion(float x, float y, float z, float w) { return F32(x).F32(y).F32(z).F32(w); }
    Bytes& Append(const Bytes& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    template <class T>
    Bytes& Raw(T value) {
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

/// Reads `record` from the first `length` bytes of `bytes` (all of them by default), from a block of exactly
/// that size so that the sanitizers see any read past the record.
template <class Record>
ReadEnd Read(const std::vector<unsigned char>& bytes, Record& record, size_t length = SIZE_MAX) {
    const size_t used = length < bytes.size() ? length : bytes.size();
    std::vector<char> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    CKyrelStreamMemory stream;
    // An empty block is opened without data: a block of size 0 would be read without an end check.
    stream.Open(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()), kStreamRead);
    record.Serialize(stream);
    return {stream.GetPosition(), stream.IsDamaged()};
}

template <class Record>
std::vector<unsigned char> Write(Record& record) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    record.Serialize(stream);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

// The parts of track records, with the values the tests look for.

inline Bytes& ArrayHead(Bytes& b, double x, double y, double z, int count, int type, double period = 0.0) {
    return b.U32(1).F64(x).F64(y).F64(z).Bool(false).I32(count).I32(type).F64(period).I32(0).Bool(false);
}

inline Bytes& KeyHead(Bytes& b, int frame, uint32_t flags = 0, double offset = 0.0, bool selected = false) {
    return b.U32(flags).I32(frame).F64(offset).Bool(selected);
}

// A transform property; with keys, its position, rotation and opacity channels have some.
inline Bytes TransformProperty(bool with_keys) {
    Bytes b;
    b.I32(-1).Str("").Bool(false).I32(5);
    ArrayHead(b, 1, 2, 3, 0, kKeyAnchor).Str("KAnchor");
    ArrayHead(b, 0, 0, 0, with_keys ? 2 : 0, kKeyPosition);
    if (with_keys) {
        KeyHead(b, 0).F64(10).F64(20).F64(0).F64(30).F64(30).F64(0).F64(-30).F64(-30).F64(0).Bool(false);
        KeyHead(b, 50).F64(110).F64(-20).F64(0).F64(5).F64(6).F64(0).F64(-7).F64(-8).F64(0).Bool(true);
    }
    b.Str("KPosition").Bool(true);
    ArrayHead(b, 100, 100, 100, 0, kKeyScale).Str("KScale");
    b.F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0).F64(1).Bool(true).Bool(true);
    ArrayHead(b, 45, 0, 0, with_keys ? 1 : 0, kKeyRotation);
    if (with_keys) {
        KeyHead(b, 5).F64(370).Quaternion(0, 0, 0, 1);
    }
    b.Str("KRotation").Quaternion(0, 0, 0, 1).Quaternion(0, 0, 0, 1);
    ArrayHead(b, 100, 16777215, 0, with_keys ? 1 : 0, kKeyOpacity);
    if (with_keys) {
        KeyHead(b, 2).F64(50).I32(0x00FF00);
    }
    return b.Str("KOpacity");
}

inline Bytes TransformGroup(bool with_keys) {
    return std::move(Bytes().I32(kNodeGroup).I32(kGroupTransform).I32(1).Append(TransformProperty(with_keys)));
}

inline Bytes MaskGroup() {
    Bytes b;
    b.I32(kNodeGroup).I32(kGroupMask).I32(1).I32(-1).Str("Property").Bool(false).I32(4);
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskShape).Str("KMaskShape");
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskFeather).Str("KMaskFeather");
    b.F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0.5).F64(1).Bool(true).Bool(false);
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskOpacity).Str("KMaskOpacity");
    return std::move(ArrayHead(b, 0, 0, 0, 0, kKeyMaskExpansion).Str("KMaskExpansion"));
}

inline Bytes WindGroup() {
    Bytes b;
    b.I32(kNodeGroup).I32(kGroupWind).I32(1).I32(-1).Str("").Bool(false).I32(2);
    ArrayHead(b, 3, 0, 0, 0, kKeyWindStrength).Str("KWindStrength");
    return std::move(ArrayHead(b, 90, 0, 0, 0, kKeyWindDirection).Str("KWindDirection"));
}

struct TrackFields {
    int kind;
    uint32_t id;
    std::string name;
    uint32_t parent = 0;
    int content = 0;
    bool is_3d = false;
    bool with_keys = false;
    bool with_mask = false;
};

// The base record of a track: its fields, its tree, its evaluated keys.
inline Bytes TrackRecord(const TrackFields& t) {
    Bytes b;
    b.U32(1).U32(t.id).U32(CTrack::kNoResource).I32(-1).U32(t.parent);
    b.Bool(true).Bool(false).Bool(t.kind == kTrackMaterial).Bool(false).Bool(t.kind == kTrackText);
    b.I32(t.content).Str(t.name).Str(t.kind == kTrackText ? "note" : "");
    b.F64(0.5).F64(12.0).Bool(false).Bool(t.is_3d).I32(7).F32(1.0f).F64(0.25).F64(1).F64(2).F64(100);
    const bool wind = t.kind == kTrackWind;
    b.I32(t.with_mask || wind ? 2 : 1).Append(TransformGroup(t.with_keys));
    if (t.with_mask) {
        b.Append(MaskGroup());
    }
    if (wind) {
        b.Append(WindGroup());
    }
    return std::move(b.F64(1).F64(2).F64(3).F64(4).F64(100).F64(100).F64(30).F64(75).I32(0x102030));
}

}  // namespace Quenvaro::track_bytes
