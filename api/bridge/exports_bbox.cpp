// Bounding boxes at the interface: the box an emitter measured, the largest box it was authored with, and
// the period of measuring. Boxes are kept in the library's axes and converted here, once, on the way out.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <utility>

#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "foundation/matrix.h"

using namespace Quenvaro;

namespace {

/// A direction whose w reaches this is no turn at all.
constexpr float kNoTurnW = 0.9999999f;

/// Widens `into` by `box` per coordinate.
void Widen(KYREL_BBOX& into, const KYREL_BBOX& box) {
    into.minimum.x = std::min(into.minimum.x, box.minimum.x);
    into.minimum.y = std::min(into.minimum.y, box.minimum.y);
    into.minimum.z = std::min(into.minimum.z, box.minimum.z);
    into.maximum.x = std::max(into.maximum.x, box.maximum.x);
    into.maximum.y = std::max(into.maximum.y, box.maximum.y);
    into.maximum.z = std::max(into.maximum.z, box.maximum.z);
}

/// Both corners in the host's axes. A convention may swap or negate axes, so each coordinate pair is put
/// back in order afterwards: the first corner keeps the smaller values.
void BoxOut(KYREL_BBOX* box) {
    AxisOut(&box->minimum);
    AxisOut(&box->maximum);
    auto order = [](float& low, float& high) {
        if (high < low) {
            std::swap(low, high);
        }
    };
    order(box->minimum.x, box->maximum.x);
    order(box->minimum.y, box->maximum.y);
    order(box->minimum.z, box->maximum.z);
}

/// The extent of the eight corners of `box` turned by the transpose of `direction`'s rotation matrix: two
/// opposite corners alone would lose the others' reach, and the box of a turned emitter could collapse.
KYREL_BBOX Turned(const KYREL_BBOX& box, const KYREL_QUATERNION& direction) {
    KYREL_MATRIX rotation{};
    KyrelMatrixFromQuaternion(&rotation, direction);
    const float* m = rotation.m;
    KYREL_BBOX turned{};
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) != 0 ? box.maximum.x : box.minimum.x;
        const float y = (corner & 2) != 0 ? box.maximum.y : box.minimum.y;
        const float z = (corner & 4) != 0 ? box.maximum.z : box.minimum.z;
        const KYREL_POSITION p{m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z,
                               m[2] * x + m[6] * y + m[10] * z};
        if (corner == 0) {
            turned.minimum = p;
            turned.maximum = p;
        } else {
            Widen(turned, KYREL_BBOX{p, p});
        }
    }
    return turned;
}

}  // namespace

KYREL_API int Kyrel_GetBBox(int emitter, KYREL_BBOX* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        *out = KYREL_BBOX{};
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return kResultError;
        }
        bool found = false;
        if (own->IsLeaf()) {
            found = own->GetBBox(out);
        } else {
            for (int i = 0; i < own->GetEmitterCount(); ++i) {
                KYREL_BBOX box{};
                if (!own->GetEmitter(i)->GetBBox(&box)) {
                    continue;
                }
                if (found) {
                    Widen(*out, box);
                } else {
                    *out = box;
                    found = true;
                }
            }
        }
        BoxOut(out);
        return found ? kResultSuccess : kResultError;
    });
}

KYREL_API int Kyrel_GetBBoxMax(int emitter, KYREL_BBOX* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            const BBOX_MAX& largest = own.largest_box;
            KYREL_BBOX box{{largest.min_x, largest.min_y, largest.min_z},
                           {largest.max_x, largest.max_y, largest.max_z}};
            if (own.direction.w < kNoTurnW) {
                box = Turned(box, own.direction);
            }
            const float scale = own.GetScale();
            for (KYREL_POSITION* corner : {&box.minimum, &box.maximum}) {
                corner->x = corner->x * scale + own.x;
                corner->y = corner->y * scale + own.y;
                corner->z = corner->z * scale + own.z;
            }
            BoxOut(&box);
            *out = box;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetBBoxPeriod(int emitter, int period) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return kResultError;
        }
        if (!own->IsLeaf()) {
            own->SetBBoxPeriod(period);
        }
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.SetBBoxPeriod(period); });
    });
}

KYREL_API int Kyrel_GetBBoxPeriod(int emitter) {
    return Guarded(0, [&] { return ReadOwn(emitter, 0, [](CKyrelEmitter& own) { return own.GetBBoxPeriod(); }); });
}

KYREL_API int Kyrel_RecalcBBox(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [](CKyrelEmitter& own) {
            own.CalculateBBox();
            return kResultSuccess;
        });
    });
}
