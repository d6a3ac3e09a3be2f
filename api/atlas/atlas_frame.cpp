#include "atlas/atlas_frame.h"

#include "atlas/atlas_arithmetic.h"
#include "foundation/numeric.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

/// The whole part of a pixel distance times the frame's scale, worked out in float as the packed size was.
int64_t Scaled(int64_t pixels, float scale) {
    return TruncateToInt64(static_cast<float>(pixels) * scale);
}

}  // namespace

void ATLAS_FRAME::CorrectRect(CKyrelRect* old) {
    *old = rectangle;
    if (frame_type != kFrameOwnPage && frame_type != kFrameOpaque) {
        return;
    }
    // The packed rectangle covers the whole source; the picture's own pixels start at its offsets, scaled as
    // the frame was.
    const int64_t left = rectangle.left;
    const int64_t top = rectangle.top;
    rectangle.left = ClampToInt(left + Scaled(offset_x, scale));
    rectangle.top = ClampToInt(top + Scaled(offset_y, scale));
    rectangle.right = ClampToInt(left + Scaled(int64_t{offset_x} + frame_width - 1, scale));
    rectangle.bottom = ClampToInt(top + Scaled(int64_t{offset_y} + frame_height - 1, scale));
}

}  // namespace Quenvaro
