/*
 * Keeps the last sine and cosine pair and the last rotation matrix, so that consecutive particles
 * turned alike reuse them.
 */
#include "particles/dimension_render_temp.h"

#include "foundation/fast_trig.h"
#include "foundation/random.h"

namespace Quenvaro {

void DIMENSION_RENDER_TEMP::GetSinCosFromAngle(float degrees, float& s, float& c) {
    if (degrees != cached_angle) {
        const float radians = -degrees * M_PI_180f;
        cached_angle = degrees;
        cached_sine = sinf_fast(radians);
        cached_cosine = cosf_fast(radians);
    }
    s = cached_sine;
    c = cached_cosine;
}

}  // namespace Quenvaro

namespace Quenvaro {

KYREL_MATRIX* DIMENSION_RENDER_TEMP::MatrixFromQuaternion(const KYREL_QUATERNION* q) {
    if (q->x != product.x || q->y != product.y || q->z != product.z) {
        KyrelMatrixFromQuaternion(&rotation, *q);
    }
    product = *q;
    // Points at the member itself, so a later call with another rotation changes what the caller
    // holds.
    return &rotation;
}

}  // namespace Quenvaro
