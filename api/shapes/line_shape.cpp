#include "shapes/line_shape.h"

namespace Quenvaro {

void CEmiterTypeLineLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    // The first records had no centre: their lines keep the one the shape already has.
    if (stream.IsStoring() || version_ != 0) {
        stream.Transfer(centre_percent_);
    }
    version_ = kCurrentVersion;
}

}  // namespace Quenvaro
