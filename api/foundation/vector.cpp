#include "foundation/vector.h"

#include <cmath>

#include "foundation/random.h"
#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// How far each component of b moves when a x b has no length.
constexpr float kParallelNudge = 0.01f;
// An x of exactly 0 has no angle of its own; this stand-in is kept because stored effects depend on it.
constexpr double kPolarAngleZeroX = 0.01;
// The result for a zero first argument, which has no direction to be across.
constexpr float kFallbackDirection[3] = {0.0f, 0.0f, 1.0f};

// Multiplies v by the power of two that brings its largest component into [1, 2): its direction keeps every
// bit, and its squared length can no longer leave the float range. False for a vector without a direction.
template <class Vector>
bool ScaleIntoRange(Vector& v) {
    const float largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    if (largest == 0.0f || !std::isfinite(largest)) {
        return false;
    }
    const int exponent = -std::ilogb(largest);
    v.x = std::ldexp(v.x, exponent);
    v.y = std::ldexp(v.y, exponent);
    v.z = std::ldexp(v.z, exponent);
    return true;
}

// Scales v to length 1 with one reciprocal and three multiplications; false, leaving v alone, when the
// length comes out as exactly 0, the case the callers answer with a nudge. A vector too long for its
// squared length to be a float is first brought into range.
template <class Vector>
bool NormalizeInPlace(Vector& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return false;
    }
    if (std::isinf(length)) {
        if (!ScaleIntoRange(v)) {
            return false;
        }
        length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    const float reciprocal = 1.0f / length;
    v.x = v.x * reciprocal;
    v.y = v.y * reciprocal;
    v.z = v.z * reciprocal;
    return true;
}

template <class Vector>
Vector CrossOf(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <class Vector>
Vector PerpendicularOf(const Vector& v) {
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    if (ax <= ay && ax <= az) {
        return {0.0f, v.z, -v.y};  // v x (1, 0, 0)
    }
    if (ay <= az) {
        return {-v.z, 0.0f, v.x};  // v x (0, 1, 0)
    }
    return {v.y, -v.x, 0.0f};  // v x (0, 0, 1)
}

// The last resort of both cross products: a stays parallel to the nudged b (a = b = (1, 1, 1) against a
// nudge of equal signs), so any unit vector across a serves.
template <class Vector>
Vector UnitAcross(const Vector& a) {
    Vector across = PerpendicularOf(a);
    if (!ScaleIntoRange(across) || !NormalizeInPlace(across)) {
        return {kFallbackDirection[0], kFallbackDirection[1], kFallbackDirection[2]};
    }
    return across;
}

double DistanceBetween(const CPointVector& p, const CPointVector& q) {
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void CPointVector::Serialize(CKyrelStream& stream) {
    stream.Transfer(x, y);
}

double CPointVector::DistancePiece(const CPointVector& a, const CPointVector& b) const {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double px = static_cast<double>(x) - a.x;
    const double py = static_cast<double>(y) - a.y;
    const double square = dx * dx + dy * dy;
    // Where the foot of the perpendicular lies on the segment, the distance is the one to its line; elsewhere
    // the nearer end is nearest. (A test of the box around the two ends alone would send a point just above a
    // flat segment to one of its ends.)
    const double along = px * dx + py * dy;
    if (square == 0.0 || along < 0.0 || along > square) {
        return std::fmin(DistanceBetween(*this, a), DistanceBetween(*this, b));
    }
    return std::fabs(dy * px - dx * py) / std::sqrt(square);
}

void CPointVector3::Serialize(CKyrelStream& stream) {
    stream.Transfer(x, y, z);
}

void CPointVector3::CrossAndNormalize(const CPointVector3* a, const CPointVector3* b) {
    CPointVector3 product = CrossOf(*a, *b);
    if (!NormalizeInPlace(product)) {
        // One draw, whatever follows: effects replay by their sequence of draws.
        const int signs = GetRndInt(0, 7);
        const CPointVector3 nudged(b->x + ((signs & 1) != 0 ? -kParallelNudge : kParallelNudge),
                                   b->y + ((signs & 2) != 0 ? -kParallelNudge : kParallelNudge),
                                   b->z + ((signs & 4) != 0 ? -kParallelNudge : kParallelNudge));
        product = CrossOf(*a, nudged);
        if (!NormalizeInPlace(product)) {
            product = UnitAcross(*a);
        }
    }
    *this = product;
}

void CPointVector3::CrossAndNormalizeSteady(const CPointVector3* a, const CPointVector3* b) {
    CPointVector3 product = CrossOf(*a, *b);
    if (!NormalizeInPlace(product)) {
        const CPointVector3 nudged(b->x + kParallelNudge, b->y + kParallelNudge, b->z + kParallelNudge);
        product = CrossOf(*a, nudged);
        if (!NormalizeInPlace(product)) {
            product = UnitAcross(*a);
        }
    }
    *this = product;
}

void CPointVector3::Perpendicular(const CPointVector3* v) {
    *this = PerpendicularOf(*v);
}

float Length(const CPointVector3& v) {
    return std::sqrt(Dot(v, v));
}

void CPointVector4::Serialize(CKyrelStream& stream) {
    stream.Transfer(x, y, z, w);
}

void KP_VECTOR3::CrossAndNormalize(const KP_VECTOR3* a, const KP_VECTOR3* b) {
    KP_VECTOR3 product = CrossOf(*a, *b);
    if (!NormalizeInPlace(product)) {
        const KP_VECTOR3 nudged(b->x - kParallelNudge, b->y - kParallelNudge, b->z - kParallelNudge);
        product = CrossOf(*a, nudged);
        if (!NormalizeInPlace(product)) {
            product = UnitAcross(*a);
        }
    }
    *this = product;
}

void CKyrelRectFloat::Serialize(CKyrelStream& stream) {
    stream.Transfer(left, top, right, bottom);
}

double GetPolarAngle(CPointVector v) {
    double ax = std::fabs(static_cast<double>(v.x));
    if (ax == 0.0) {
        ax = kPolarAngleZeroX;
    }
    const double a = std::atan(std::fabs(static_cast<double>(v.y)) / ax);
    if (v.x >= 0.0f) {
        return v.y >= 0.0f ? a : 2.0 * kPi - a;
    }
    return v.y < 0.0f ? a + kPi : kPi - a;
}

double GetPolarRadius(CPointVector v) {
    return std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y));
}

}  // namespace Quenvaro
