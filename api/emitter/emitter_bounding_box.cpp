// The emitter's bounding box: its period and the box it keeps between recalculations.

#include <algorithm>

#include "emitter/kyrel_emitter.h"

namespace Quenvaro {

CKyrelEmitter::BoundingBoxHooks CKyrelEmitter::bounding_box_hooks;

void CKyrelEmitter::SetBBoxPeriod(int period) {
    bbox_period = std::max(period, 0);
    bbox_countdown = 0;
    if (bbox_period == 0) {
        // A zeroed box encloses nothing: it is not reported as one.
        bbox.fill(0.0f);
        bbox_valid = false;
    }
}

bool CKyrelEmitter::GetBBox(KYREL_BBOX* out) const {
    if (out != nullptr) {
        *out = KYREL_BBOX{{bbox[0], bbox[1], bbox[2]}, {bbox[3], bbox[4], bbox[5]}};
    }
    return bbox_valid;
}

void CKyrelEmitter::CalculateBBox() {
    bbox_valid = false;
    RefreshCamera();
    KYREL_BBOX measured{};
    if (bounding_box_hooks.measure != nullptr && bounding_box_hooks.measure(*this, measured)) {
        bbox = {measured.minimum.x, measured.minimum.y, measured.minimum.z,
                measured.maximum.x, measured.maximum.y, measured.maximum.z};
        bbox_valid = true;
    } else {
        bbox.fill(0.0f);
    }
}

bool CKyrelEmitter::BBoxPeriod() {
    if (bbox_countdown > 0) {
        --bbox_countdown;
        return false;
    }
    if (bbox_period == 0) {
        return false;
    }
    CalculateBBox();
    bbox_countdown = bbox_period - 1;
    return true;
}

}  // namespace Quenvaro
