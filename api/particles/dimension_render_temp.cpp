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
        const float x = q->x;
        const float y = q->y;
        const float z = q->z;
        const float w = q->w;
        float* m = rotation.m;
        m[0] = 1.0f - 2.0f * (y * y + z * z);
        m[1] = 2.0f * (x * y - z * w);
        m[2] = 2.0f * (x * z + y * w);
        m[3] = 0.0f;
        m[4] = 2.0f * (x * y + z * w);
        m[5] = 1.0f - 2.0f * (x * x + z * z);
        m[6] = 2.0f * (y * z - x * w);
        m[7] = 0.0f;
        m[8] = 2.0f * (x * z - y * w);
        m[9] = 2.0f * (y * z + x * w);
        m[10] = 1.0f - 2.0f * (x * x + y * y);
        m[11] = 0.0f;
        m[12] = 0.0f;
        m[13] = 0.0f;
        m[14] = 0.0f;
        m[15] = 1.0f;
    }
    product = *q;
    return &rotation;
}

}  // namespace Quenvaro
