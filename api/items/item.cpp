/*
 * Moves the header that begins an item's record, telling the two record layouts apart by their
 * first word.
 */
#include "items/item.h"

#include "foundation/stream.h"

namespace Quenvaro {

void CItem::Serialize(CKyrelStream& stream, bool) {
    if (stream.IsStoring()) {
        uint32_t marker = kHeaderMarker;
        stream.Transfer(marker, header_word, sub_version, id, block_version);
    } else {
        // In an old record this word already is the block version; otherwise it is the marker, and
        // the second transfer overwrites it.
        stream.Transfer(block_version);
        if (block_version == kHeaderMarker) {
            stream.Transfer(header_word, sub_version, id, block_version);
        } else {
            header_word = 0;
            sub_version = 0;
            id = 0;
        }
    }
    stream.Transfer(name, header_flag);
    header_word = 0;
}

}  // namespace Quenvaro
