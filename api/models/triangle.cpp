#include "models/triangle.h"

#include <cmath>

namespace Quenvaro {

namespace {

double EdgeLength(const CPointVector3& from, const CPointVector3& to) {
    // The differences are taken in float, as the corners are, and the rest in double.
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dz = to.z - from.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

double MTriangle::GetSquare() const {
    const double a = EdgeLength(corners[0], corners[1]);
    const double b = EdgeLength(corners[1], corners[2]);
    const double c = EdgeLength(corners[2], corners[0]);
    const double s = (a + b + c) / 2.0;
    const double product = s * (s - a) * (s - b) * (s - c);
    return product > 0.0 ? std::sqrt(product) : 0.0;
}

}  // namespace Quenvaro
