#include "shapes/line_shape.h"

#include <algorithm>
#include <cmath>

#include "foundation/fast_trig.h"
#include "foundation/random.h"
#include "shapes/placement_maths.h"

namespace Quenvaro {

namespace {

/// The line's heading in radians: a turn of the size's second value from the line's rest position.
float LineHeading(const CORRECT_PARAMS& params) {
    constexpr float kRestTurn = 90.0f;
    return static_cast<float>((params.size_b + kRestTurn) * kPi) / 180.0f;
}

}  // namespace

void CEmiterTypeLineLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    // The first records had no centre: their lines keep the one the shape already has.
    if (stream.IsStoring() || version_ != 0) {
        stream.Transfer(centre_percent_);
    }
    version_ = kCurrentVersion;
}

void CEmiterTypeLineLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle,
                                              float /*angle*/) {
    const float length = params.size_a;
    const float heading = LineHeading(params);
    const float along = static_cast<float>(centre_percent_) / -100.0f * length + GetRndFloat(0.0f, length);
    particle.x = sinf_fast(heading) * along;
    particle.y = cosf_fast(heading) * along;
}

void CEmiterTypeLineLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float /*angle*/,
                                              float /*elevation*/) {
    // A band of the shape's depth on either side of the line, in the ground plane.
    const float length = params.size_a;
    const float heading = LineHeading(params);
    float along = static_cast<float>(centre_percent_) * -0.01f * length;
    along = GetRndFloat(0.0f, length) + along;
    const float across = GetRndFloat(-params.depth, params.depth);
    const float reach = std::sqrt(across * across + along * along);
    // Rounding can put the cosine a hair past 1, and a line of no length and no depth has none at all.
    const double cosine = std::clamp(static_cast<double>(placement::Quotient(along, reach)), -1.0, 1.0);
    const float turn = static_cast<float>(std::acos(cosine));
    const float turned = across < 0.0f ? heading - turn : heading + turn;
    particle.x = sinf_fast(turned) * reach;
    particle.z = -(cosf_fast(turned) * reach);
}

}  // namespace Quenvaro
