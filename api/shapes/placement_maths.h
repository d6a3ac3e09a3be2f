#pragma once

// Arithmetic the placements of the shapes share. Only the shapes' own sources include this.

#include <cmath>

#include "foundation/random.h"
#include "shapes/shape_base.h"

namespace Quenvaro::placement {

/// A quarter turn in double, as the circle and ellipse placements add it.
inline constexpr double kQuarterTurn = 1.5707963267948966;
/// A quarter turn in float, the unit by which the cube walks its elevation.
inline constexpr float kQuarterTurnf = 1.5707964f;

/// A shape of size 0 divides 0 by 0; such a quotient is 0, so that the particle lands on the shape's centre
/// rather than nowhere.
inline float Quotient(float numerator, float denominator) {
    return denominator == 0.0f ? 0.0f : numerator / denominator;
}
inline double Quotient(double numerator, double denominator) {
    return denominator == 0.0 ? 0.0 : numerator / denominator;
}

/// A radius between the two sizes. A spread count favours the outer part: the inner bound moves out by a
/// random share of the outer one.
inline float SpreadRadius(const CORRECT_PARAMS& params) {
    float inner = params.size_a;
    const float outer = params.size_b;
    if (params.spread_count != 0) {
        const float t = GetRndFloat(0.0f, static_cast<float>(params.spread_count));
        const float v = static_cast<float>(static_cast<double>(outer) * t / params.spread_count);
        if (outer - params.size_a > v) {
            inner = outer - v;
        }
    }
    return GetRndFloat(inner, outer);
}

/// The lower bound of a draw towards `extent` that a spread count moves out from 0: extent less a random share
/// of it.
inline float SpreadLowerBound(float extent, int spread_count) {
    if (spread_count == 0) {
        return 0.0f;
    }
    const float share = GetRndFloat(0.0f, static_cast<float>(spread_count));
    return static_cast<float>(extent - static_cast<double>(extent) * share / spread_count);
}

/// The angle of the outline placements: counter to the birth angle, from a full turn.
inline float OutlineAngle(float angle) {
    return static_cast<float>(2.0 * kPi - static_cast<double>(angle));
}

/// The point at angle `t` (tangent `tangent`) of the rectangle of half extents (u, w): on a side x = +-u when
/// the ray meets one, else on a side y = +-w.
inline void OutlinePoint(float u, float w, double t, float tangent, float& x, float& y) {
    y = u * tangent;
    if (-w <= y && y <= w) {
        x = u;
        if (std::cos(t) < 0.0) {
            x = -x;
            y = -y;
        }
    } else {
        x = Quotient(w, tangent);
        y = w;
        if (std::sin(t) < 0.0) {
            x = -x;
            y = -y;
        }
    }
}

}  // namespace Quenvaro::placement
