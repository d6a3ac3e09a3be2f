/*
 * Builds stored records byte by byte, so that tests can read known data without going through the
 * program's own writer. Heads for arrays and keys are the bricks; the property and group functions
 * join them, and TrackRecord sets the groups inside a whole track. Nothing here checks the result:
 * a count is written before the items it counts, so field order and counts have to be kept in step
 * by hand.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "animation/key_array.h"
#include "animation/property_tree.h"
#include "animation/track.h"
#include "foundation/stream.h"
#include "support/test_bytes.h"

namespace Quenvaro::track_bytes {

/// Records of keys, trees, tracks and timelines are packed by hand, little-endian, field after field.
using Bytes = test_bytes::ByteWriter;
using test_bytes::Read;
using test_bytes::ReadEnd;
using test_bytes::Write;

// The parts of track records, with the values the tests look for.

inline Bytes& ArrayHead(Bytes& b, double x, double y, double z, int count, int type, double period = 0.0) {
    // The count goes out before any key. The caller must follow the head with exactly that many
    // keys and then the array's name, or a reader would take the name for key data.
    return b.U32(1).F64(x).F64(y).F64(z).Bool(false).I32(count).I32(type).F64(period).I32(0).Bool(false);
}

inline Bytes& KeyHead(Bytes& b, int frame, uint32_t flags = 0, double offset = 0.0, bool selected = false) {
    return b.U32(flags).I32(frame).F64(offset).Bool(selected);
}

// A transform property; with keys, its position, rotation and opacity channels have some.
inline Bytes TransformProperty(bool with_keys) {
    Bytes b;
    // The 5 announces the arrays below: anchor, position, scale, rotation and opacity. An array
    // added or dropped here needs the same change to this number.
    b.I32(-1).Text("").Bool(false).I32(5);
    ArrayHead(b, 1, 2, 3, 0, kKeyAnchor).Text("KAnchor");
    ArrayHead(b, 0, 0, 0, with_keys ? 2 : 0, kKeyPosition);
    if (with_keys) {
        KeyHead(b, 0).F64(10).F64(20).F64(0).F64(30).F64(30).F64(0).F64(-30).F64(-30).F64(0).Bool(false);
        KeyHead(b, 50).F64(110).F64(-20).F64(0).F64(5).F64(6).F64(0).F64(-7).F64(-8).F64(0).Bool(true);
    }
    b.Text("KPosition").Bool(true);
    ArrayHead(b, 100, 100, 100, 0, kKeyScale).Text("KScale");
    b.F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0).F64(1).Bool(true).Bool(true);
    ArrayHead(b, 45, 0, 0, with_keys ? 1 : 0, kKeyRotation);
    if (with_keys) {
        KeyHead(b, 5).F64(370).Quaternion(0, 0, 0, 1);
    }
    b.Text("KRotation").Quaternion(0, 0, 0, 1).Quaternion(0, 0, 0, 1);
    ArrayHead(b, 100, 16777215, 0, with_keys ? 1 : 0, kKeyOpacity);
    if (with_keys) {
        KeyHead(b, 2).F64(50).I32(0x00FF00);
    }
    return b.Text("KOpacity");
}

inline Bytes TransformGroup(bool with_keys) {
    // The chained calls return a reference, so a plain return would copy the buffer; std::move
    // hands it over before the temporary dies at the end of the statement.
    return std::move(Bytes().I32(kNodeGroup).I32(kGroupTransform).I32(1).Append(TransformProperty(with_keys)));
}

inline Bytes MaskGroup() {
    Bytes b;
    b.I32(kNodeGroup).I32(kGroupMask).I32(1).I32(-1).Text("Property").Bool(false).I32(4);
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskShape).Text("KMaskShape");
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskFeather).Text("KMaskFeather");
    b.F64(CKeyArrayMaskFeather::kFeatherMarker).I32(0).F64(0.5).F64(1).Bool(true).Bool(false);
    ArrayHead(b, 0, 0, 0, 0, kKeyMaskOpacity).Text("KMaskOpacity");
    return std::move(ArrayHead(b, 0, 0, 0, 0, kKeyMaskExpansion).Text("KMaskExpansion"));
}

inline Bytes WindGroup() {
    Bytes b;
    b.I32(kNodeGroup).I32(kGroupWind).I32(1).I32(-1).Text("").Bool(false).I32(2);
    ArrayHead(b, 3, 0, 0, 0, kKeyWindStrength).Text("KWindStrength");
    return std::move(ArrayHead(b, 90, 0, 0, 0, kKeyWindDirection).Text("KWindDirection"));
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
    // The kind is not stored as such; it shows in two flags, in the second text and in whether a
    // wind group follows.
    b.U32(1).U32(t.id).U32(CTrack::kNoResource).I32(-1).U32(t.parent);
    b.Bool(true).Bool(false).Bool(t.kind == kTrackMaterial).Bool(false).Bool(t.kind == kTrackText);
    b.I32(t.content).Text(t.name).Text(t.kind == kTrackText ? "note" : "");
    b.F64(0.5).F64(12.0).Bool(false).Bool(t.is_3d).I32(7).F32(1.0f).F64(0.25).F64(1).F64(2).F64(100);
    const bool wind = t.kind == kTrackWind;
    // One group, or two when a mask or wind group follows the transform. A record has at most one
    // of these extras, so with_mask goes with kinds other than wind.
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
