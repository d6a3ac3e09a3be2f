#include "shapes/point_shape.h"

#include <span>

namespace Quenvaro {

namespace {

void ShiftLine(std::span<CPset> line, float shift) {
    for (CPset& point : line) {
        point.point.y += shift;
    }
}

}  // namespace

void CEmiterTypePointLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    if (stream.IsLoading() && version_ == 0) {
        ShiftLine(size_curve_.GetPoints(), kOldOffsetShift);
        ShiftLine(size_curve_.GetIntervalPoints(), kOldOffsetShift);
        // The segments hang off the points and are clamped to the curve's range, so they follow the move.
        size_curve_.MarkEdited();
        size_curve_.CreateBeziers();
    }
    version_ = kCurrentVersion;
}

void CEmiterTypePointLib::CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle,
                                               float /*angle*/) {
    particle.x = params.size_a - kOffsetBase;
    particle.y = params.size_b - kOffsetBase;
}

void CEmiterTypePointLib::CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float /*angle*/,
                                               float /*elevation*/) {
    // The second offset lies in the ground plane; the height stays where it is.
    particle.x = params.size_a - kOffsetBase;
    particle.z = params.size_b - kOffsetBase;
}

CPointVector CEmiterTypePointLib::GetXY(float angle, float a, float /*b*/) const {
    return CirclePoint(angle, a);
}

}  // namespace Quenvaro
