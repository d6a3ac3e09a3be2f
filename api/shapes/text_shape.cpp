/*
 * Streams a text shape's record, with one field order for reading and writing.
 */
#include "shapes/text_shape.h"

namespace Quenvaro {

void CEmiterTypeFontLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    stream.Transfer(inverted_intensity, use_colours);
    picture.Serialize(stream);
    stream.Transfer(text_flag, text, font_name, font_size, first_font_flag, second_font_flag);
    if (stream.IsStoring() || version_ >= kVersionWithMap) {
        SerializeMap(stream, false);
    }
    // Set last, because the map test above needs the earlier value.
    version_ = kCurrentVersion;
}

}  // namespace Quenvaro
