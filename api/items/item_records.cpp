/*
 * Resets and streams three small records of the item block. Each record has one field order for
 * both directions, except that the backdrop can be read in two layouts, told apart by a marker.
 */
#include "items/item_records.h"

#include "foundation/stream.h"

namespace Quenvaro {

void CBackgroundRectangle::ClearValues() {
    first_flag = false;
    first_int = kDefaultSide;
    second_int = kDefaultSide;
    second_flag = true;
    second_colour = kDefaultSecondColour;
    third_colour = kDefaultThirdColour;
}

void CBackgroundRectangle::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int32_t marker = kRecordMarker;
        stream.Transfer(first_flag, marker, first_colour, second_flag, first_int);
    } else {
        // The first int read picks the layout: 0x1B4DA8 means the colour, the flag and the real
        // int follow, while 20, say, is already the int, and the two absent fields take defaults.
        stream.Transfer(first_flag, first_int);
        if (first_int == kRecordMarker) {
            stream.Transfer(first_colour, second_flag, first_int);
        } else {
            first_colour = 0;
            second_flag = true;
        }
    }
    stream.Transfer(second_int, second_colour, third_colour);
}

void TailEmitterConfig::Clear() {
    first_flag = true;
    value = 3.0f;
    ints = kDefaultInts;
    last_flag = true;
}

void TailEmitterConfig::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, first_flag, value);
    for (int& entry : ints) {
        stream.Transfer(entry);
    }
    stream.Transfer(last_flag);
    version = 0;
}

void TL_CONF::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, second, third);
    version = 0;
}

}  // namespace Quenvaro
