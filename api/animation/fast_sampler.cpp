/*
 * Reads the value and interval lines of one curve through two line samplers that must share an
 * owner, because GetParamPairs takes the activity bits from the value line's owner alone.
 */
#include "animation/fast_sampler.h"

#include "animation/curve_kinds.h"

namespace Quenvaro {

CFastCompilator::~CFastCompilator() = default;

void CFastCompilator::SetPosition(float /*position*/) {
    value_line_.SetPosition();
}

void CFastCompilator2::SetOwner(CParamLib* curve) {
    value_line_.SetOwner(curve);
    interval_line_.SetOwner(curve);
}

void CFastCompilator2::SetPosition(float /*position*/) {
    value_line_.SetPosition();
    interval_line_.SetPosition();
}

bool CFastCompilator2::GetParamPairs(float position, float& min, float& max) {
    CParamLib* curve = GetOwner();
    const int activity = curve == nullptr ? 0 : curve->GetActivity();
    if ((activity & CParamIntervalLib::kValueLineBit) != 0) {
        min = value_line_.GetY(position);
    }
    if ((activity & CParamIntervalLib::kIntervalLineBit) == 0) {
        // A null curve also ends here with activity 0, leaving min as the caller set it.
        max = min;
        return true;
    }
    const float v = interval_line_.GetY(position);
    max = v;
    if ((activity & CParamIntervalLib::kValueLineBit) == 0) {
        min = v;
        return false;
    }
    // A value of 5 with an interval of 2 leaves as min 2, max 5.
    if (v < min) {
        max = min;
        min = v;
        return true;
    }
    return false;
}

}  // namespace Quenvaro
