/*
 * Turns a birth angle in degrees into a point on an ellipse or rectangle outline, leaving circles
 * to `CirclePoint`, and transfers the shapes' settings. Each `Serialize` runs its base's first, so
 * the call order fixes the record layout.
 */
#include "shapes/circle_shapes.h"

#include <cmath>

#include "foundation/random.h"

namespace Quenvaro {

namespace {

/// The outline angle of the ellipse and the rectangles: counter to the birth angle, from a full turn.
double OutlineAngle(float angle) {
    // 90 degrees becomes three quarters of a turn, where the sine is negative, so y comes out
    // negative. Rounding to float shifts the later tangent slightly.
    return static_cast<double>(static_cast<float>(2.0 * kPi - static_cast<double>(angle) * kPi / 180.0));
}

}  // namespace

void CEmiterTypeCircleLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeLib::Serialize(stream, keep);
    stream.Transfer(inside_, outside_);
}

CPointVector CEmiterTypeCircleLib::GetXY(float angle, float a, float /*b*/) const {
    return CirclePoint(angle, a);
}

void CEmiterTypeElipseLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeCircleLib::Serialize(stream, keep);
    stream.Transfer(perimeter_);
}

CPointVector CEmiterTypeElipseLib::GetXY(float angle, float a, float b) const {
    const double t = OutlineAngle(angle);
    const double tangent = std::tan(t);
    const double a2 = static_cast<double>(a) * a;
    const double b2 = static_cast<double>(b) * b;
    double x = std::sqrt(a2 * b2 / (tangent * tangent * a2 + b2));
    // The root is never negative, so the cosine's sign selects the left half; y then follows from
    // the signed x.
    if (std::cos(t) < 0.0) {
        x = -x;
    }
    return {static_cast<float>(x), static_cast<float>(tangent * x)};
}

CPointVector CEmiterTypeSquareLib::GetXY(float angle, float a, float b) const {
    return RectangleOutlinePoint(angle, a, b);
}

void CEmiterTypeRectangleLib::Serialize(CKyrelStream& stream, bool keep) {
    CEmiterTypeElipseLib::Serialize(stream, keep);
    stream.Transfer(columns, rows);
    // Grids had no layers before the records were versioned.
    if (stream.IsStoring() || version_ != 0) {
        stream.Transfer(layers);
    }
    // Raised only after the test above, which needs the version as read.
    version_ = kCurrentVersion;
}

CPointVector CEmiterTypeRectangleLib::GetXY(float angle, float a, float b) const {
    return RectangleOutlinePoint(angle, a, b);
}

CPointVector RectangleOutlinePoint(float angle, float a, float b) {
    const double t = OutlineAngle(angle);
    const double tangent = std::tan(t);
    double y = tangent * a;
    double x = a;
    if (-b <= y && y <= b) {
        if (std::cos(t) < 0.0) {
            x = -x;
            y = -y;
        }
    } else {
        // The ray leaves through a horizontal side. With a = 2, b = 1 at 45 degrees, the tangent
        // is -1 and y = -2 misses the side; (-1, 1) is then mirrored to (1, -1).
        x = b / tangent;
        y = b;
        if (std::sin(t) < 0.0) {
            x = -x;
            y = -y;
        }
    }
    return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace Quenvaro
