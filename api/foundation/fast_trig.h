#pragma once

#include <cmath>

namespace Quenvaro {

// A fast sine and cosine for per-particle work. They trade accuracy (an absolute error of up to about 0.0011)
// for speed, and effects replay through them, so the constants and the order of every operation are fixed:
// a more accurate form would move particles of stored effects.

namespace fast_trig_detail {

inline constexpr float kPi = 3.14159274f;             // 0x40490FDB
inline constexpr float kHalfPi = 1.57079637f;         // 0x3FC90FDB
inline constexpr float kTwoPi = 6.28318548f;          // 0x40C90FDB
inline constexpr float kInverseTwoPi = 0.159154937f;  // 0x3E22F983
inline constexpr float kLinear = 1.27323954f;         // 4 / pi, 0x3FA2F983
inline constexpr float kQuadratic = 0.405284733f;     // 4 / pi^2, 0x3ECF817B
inline constexpr float kRefinement = 0.225f;          // 0x3E666666

// Brings t into [0, 2 pi]. The usual arguments lie within a turn of zero and need no correction, so the
// floors stay off the common path.
inline float WrapTurn(float t) {
    if (t < 0.0f) [[unlikely]] {
        t = t + std::floor(t * kInverseTwoPi) * -kTwoPi;
    }
    if (t > kTwoPi) [[unlikely]] {
        t = t + std::floor(t * kInverseTwoPi) * -kTwoPi;
    }
    return t;
}

// The parabola through the sine's zeros and peaks over [-pi, pi], then one refinement step. Writing t * t with
// the sign of t as t * |t| keeps both halves of the parabola in one expression without changing a bit.
inline float SineOfWrapped(float t) {
    const float y = kLinear * t - kQuadratic * t * std::fabs(t);
    return y + kRefinement * (y * std::fabs(y) - y);
}

}  // namespace fast_trig_detail

/// The sine of `x` radians, to about 0.0011.
inline float sinf_fast(float x) {
    namespace d = fast_trig_detail;
    return d::SineOfWrapped(d::WrapTurn(x + d::kPi) - d::kPi);
}

/// The cosine of `x` radians, to about 0.0011: the fast sine a quarter turn on.
inline float cosf_fast(float x) {
    namespace d = fast_trig_detail;
    return d::SineOfWrapped(d::WrapTurn(x + d::kHalfPi + d::kPi) - d::kPi);
}

}  // namespace Quenvaro
