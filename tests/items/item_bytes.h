#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animation/track_bytes.h"
#include "animation/track_kinds.h"
#include "foundation/stream.h"
#include "items/common_block.h"
#include "resources/file_record.h"

namespace Quenvaro::item_bytes {

using track_bytes::Bytes;

using test_bytes::Read;
using test_bytes::ReadEnd;
using test_bytes::ReadItem;
using test_bytes::ReadWith;
using test_bytes::Write;
using test_bytes::WriteWith;

// ---------------------------------------------------------------------------------------------------------
// Parts of item records. Records of the lower layers (file records, tracks) come from their own writers or
// packers; the item fields around them are packed here by hand.

/// A picture list of its own: state, ID, record count and the records.
inline Bytes OwnPictureList(int id = CListLib::kOwnList) {
    return std::move(Bytes().I32(0).I32(id).I32(0));
}

/// A file record carrying `data` bytes (none for the empty record the second block starts with).
inline Bytes FileRecord(const std::string& data = "") {
    Filer record;
    if (!data.empty()) {
        record.SetData(static_cast<int>(data.size()), data.data());
    }
    Bytes b;
    for (unsigned char byte : WriteWith([&record](CKyrelStream& stream) { record.Serialize(stream); })) {
        b.U8(byte);
    }
    return b;
}

/// A list of one picture whose bytes travel with it.
inline Bytes PictureListWithData() {
    return std::move(Bytes().I32(0).I32(CListLib::kOwnList).I32(1).Append(FileRecord("picture bytes")));
}

/// A cleared video clip: two empty texts, the size, a word, two reserved words, a word, -1, an empty text.
inline Bytes VideoClip(const std::string& first_text = "", uint32_t first_word = 0) {
    return std::move(
        Bytes().Text(first_text).Text("").I32(0).I32(0).U32(first_word).U32(0).U32(0).U32(0).I32(-1).Text(""));
}

/// An empty track of an item, its name telling which it is.
inline Bytes ItemTrack(const std::string& name, bool is_3d, int kind = kTrackEmpty, bool with_keys = false) {
    return track_bytes::TrackRecord({kind, 1, name, 0, 0, is_3d, with_keys});
}

inline Bytes ItemHeader(uint32_t id, uint32_t block_version, const std::string& name) {
    return std::move(Bytes().U32(CItem::kHeaderMarker).U32(77).U32(2).U32(id).U32(block_version).Text(name).Bool(true));
}

/// The values an item block is packed with; each differs from its default.
struct BlockValues {
    int version = CItem2::kItemBlockVersion;
    bool sorted_flag = true;
    bool track_keys = false;
    int track_kind = kTrackEmpty;
    bool background_marker = true;
};

/// An item block of `v.version` with fixed, recognisable values, and the list and clip given.
inline Bytes ItemBlock(const BlockValues& v, const Bytes& pictures = OwnPictureList(),
                       const Bytes& clip = VideoClip()) {
    Bytes b;
    b.I32(v.version).I32(11).I32(12).I32(-5).I32(-6).I32(7).I32(8).F32(2.5f).F32(0.75f).Bool(true).I32(4).U32(99);
    b.I32(64).I32(32).I32(3).I32(4);
    if (v.version >= 1) {
        b.F32(-500.0f).F32(0.25f).F32(0.5f).F32(1.0f).F32(2.0f).F32(3.0f);
    }
    if (v.version >= 2) {
        b.F32(45.0f).Quaternion(0.0f, 0.6f, 0.0f, 0.8f).F64(4.0).I32(24).F64(0.5).F32(2.0f).F32(0.25f).F32(0.125f);
        b.Append(ItemTrack("flat", false, v.track_kind, v.track_keys));
        b.Append(ItemTrack("deep", true, v.track_kind, v.track_keys));
    }
    if (v.version == 3) {
        b.Bool(v.sorted_flag);
    } else if (v.version >= 4) {
        b.I32(2);
    }
    if (v.version >= 5) {
        b.I32(9).Bool(false).F32(6.0f).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).Bool(false);
    }
    if (v.version >= 7) {
        b.Bool(true);
    }
    if (v.background_marker) {
        b.Bool(true).I32(CBackgroundRectangle::kRecordMarker).U32(0x11223344).Bool(false).I32(30);
    } else {
        b.Bool(true).I32(30);
    }
    b.I32(40).U32(0xFF010203).U32(0xFF040506);
    return std::move(b.Append(pictures).Append(clip));
}

/// An empty level table: version, count, current, the trailing bool and int.
inline Bytes EmptyLevels() {
    return std::move(Bytes().I32(0).I32(0).I32(-1).Bool(false).I32(0));
}

/// A largest box as stored: seven measuring values, the six bounds and the margin.
inline Bytes LargestBox(float min_x, float max_x, float min_y, float max_y, float min_z, float max_z, float margin) {
    Bytes b;
    b.I32(1).I32(2).F64(3.0).Bool(true).Bool(false).I32(4).I32(5);
    return std::move(b.F32(min_x).F32(max_x).F32(min_y).F32(max_y).F32(min_z).F32(max_z).F32(margin));
}

struct SecondValues {
    int version = CItem2::kSecondBlockVersion;
    bool marker = true;
    bool model = false;
    /// The model record, when `model`.
    Bytes model_record = Bytes().I32(0).Bool(false).Bool(false).Bool(false);
    Bytes levels = EmptyLevels();
    /// Left out when the item's bodies are skipped.
    bool file_record = true;
};

/// A second block of `v.version`: one variable named "speed", view settings {0, 200, 3}, a box, the given
/// model and levels, and the pass-order flag set.
inline Bytes SecondBlock(const SecondValues& v) {
    Bytes b = v.file_record ? FileRecord() : Bytes();
    b.I32(v.version);
    if (v.marker) {
        b.I32(CItem2::kSecondBlockMarker).U32(6).Bool(false);
    }
    b.I32(21).I32(22).I32(23);
    if (v.version >= 1) {
        b.I32(1).I32(0).I32(1);
        b.I32(1).Text("speed").I32(2).Bool(false).I32(0).F32(1.5f).Text("").Bool(false).Bool(false).Bool(false);
    }
    if (v.version >= 2) {
        b.I32(0).I32(200).I32(3);
    }
    if (v.version >= 3) {
        b.Append(LargestBox(-1.0f, 1.0f, -2.0f, 2.0f, -3.0f, 3.0f, 0.0f)).Bool(v.model);
        if (v.model) {
            b.Append(v.model_record);
        }
        b.Append(v.levels);
    }
    if (v.version >= 4) {
        b.Bool(true);
    }
    return b;
}

}  // namespace Quenvaro::item_bytes
