/*
 * Reads, writes and copies the fields common to the birth shapes, and turns angles into directions
 * and circle points. The model and point shapes call Serialize here first, then branch on the
 * version_ it leaves. The size curve closes the base record in both layouts.
 */
#include "shapes/shape_base.h"

#include <cmath>

#include "foundation/random.h"

namespace Quenvaro {

CEmiterTypeLib::CEmiterTypeLib(CEmiterLib* owner, uint32_t version) : version_(version), owner_(owner) {}

CEmiterTypeLib::CEmiterTypeLib(const CEmiterTypeLib& other)
    : stored_word_(other.stored_word_),
      version_(other.version_),
      owner_(other.owner_),
      is_3d_(other.is_3d_),
      depth_(other.depth_),
      spare_flag_(other.spare_flag_) {
    size_curve_ = other.size_curve_;
}

void CEmiterTypeLib::Serialize(CKyrelStream& stream, bool /*keep*/) {
    if (stream.IsStoring()) {
        uint32_t marker = kRecordMarker;
        stream.Transfer(marker, version_, stored_word_, is_3d_, depth_, spare_flag_);
    } else {
        // The oldest records begin with the version itself and hold no flags or depth.
        stream >> version_;
        if (version_ == kRecordMarker) {
            stream.Transfer(version_, stored_word_, is_3d_, depth_, spare_flag_);
        }
    }
    size_curve_.Serialize(stream);
    // Cleared after storing as well, so the next store writes 0.
    stored_word_ = 0;
}

CPointVector CEmiterTypeLib::GetXY(float /*angle*/, float /*a*/, float /*b*/) const {
    return {};
}

void CEmiterTypeLib::Rotate2dTo3d(float& a, float& b) {
    // Both inputs are taken before b is overwritten, since the new a needs the old b too.
    const float first = a * M_PI_180f;
    const float second = b * M_PI_180f;
    const double sin_first = std::sin(static_cast<double>(first));
    const double cos_first = std::cos(static_cast<double>(first));
    b = static_cast<float>(std::asin(std::sin(static_cast<double>(second)) * sin_first));
    // atan covers half a turn; the sign of the cosine says which half.
    double turned = std::atan(std::cos(static_cast<double>(second)) * sin_first / cos_first);
    // With a = 135 and b = 0 the quotient is -1 and atan gives -45 degrees; the half turn brings
    // back 135.
    if (cos_first < 0.0) {
        turned += kPi;
    }
    a = static_cast<float>(turned);
}

CPointVector CirclePoint(float angle, float radius) {
    const double t = static_cast<double>(angle) * kPi / 180.0;
    return {static_cast<float>(std::sin(t) * radius), static_cast<float>(std::cos(t) * radius)};
}

}  // namespace Quenvaro
