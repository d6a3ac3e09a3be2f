#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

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

// Four floats worked on at once. Every operation on them is the scalar one in each lane, so that work done by
// lanes keeps the bits of the same work done float by float. Compilers with vector extensions keep them in one
// register; elsewhere, or where KYREL_PLAIN_LANES is defined, they are a plain struct whose operations are
// written lane by lane in the same order, and give the same bits. Each form lives in a namespace of its own,
// so that both may be built into one program and compared.
#if !defined(KYREL_PLAIN_LANES) && !defined(__GNUC__)
#define KYREL_PLAIN_LANES 1
#endif

#ifdef KYREL_PLAIN_LANES
inline namespace plain_lanes {

// What a lane comparison leaves: every bit set where it holds, none where it does not.
struct alignas(16) LaneBits {
    int32_t lane[4];

    int32_t& operator[](size_t i) { return lane[i]; }
    int32_t operator[](size_t i) const { return lane[i]; }
};

struct alignas(16) Lanes {
    float lane[4];

    float& operator[](size_t i) { return lane[i]; }
    float operator[](size_t i) const { return lane[i]; }
};

template <typename T, typename Op>
[[gnu::always_inline]] inline T EachLane(const T& a, const T& b, Op op) {
    return T{op(a[0], b[0]), op(a[1], b[1]), op(a[2], b[2]), op(a[3], b[3])};
}

template <typename Op>
[[gnu::always_inline]] inline LaneBits CompareLanes(const Lanes& a, const Lanes& b, Op op) {
    return LaneBits{op(a[0], b[0]) ? -1 : 0, op(a[1], b[1]) ? -1 : 0, op(a[2], b[2]) ? -1 : 0, op(a[3], b[3]) ? -1 : 0};
}

[[gnu::always_inline]] inline Lanes operator+(Lanes a, Lanes b) {
    return EachLane(a, b, [](float x, float y) { return x + y; });
}
[[gnu::always_inline]] inline Lanes operator-(Lanes a, Lanes b) {
    return EachLane(a, b, [](float x, float y) { return x - y; });
}
[[gnu::always_inline]] inline Lanes operator*(Lanes a, Lanes b) {
    return EachLane(a, b, [](float x, float y) { return x * y; });
}
[[gnu::always_inline]] inline Lanes operator/(Lanes a, Lanes b) {
    return EachLane(a, b, [](float x, float y) { return x / y; });
}
[[gnu::always_inline]] inline Lanes operator-(Lanes a) {
    return Lanes{-a[0], -a[1], -a[2], -a[3]};
}
[[gnu::always_inline]] inline LaneBits operator<(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x < y; });
}
[[gnu::always_inline]] inline LaneBits operator>(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x > y; });
}
[[gnu::always_inline]] inline LaneBits operator<=(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x <= y; });
}
[[gnu::always_inline]] inline LaneBits operator>=(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x >= y; });
}
[[gnu::always_inline]] inline LaneBits operator==(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x == y; });
}
[[gnu::always_inline]] inline LaneBits operator!=(Lanes a, Lanes b) {
    return CompareLanes(a, b, [](float x, float y) { return x != y; });
}
[[gnu::always_inline]] inline LaneBits operator&(LaneBits a, LaneBits b) {
    return EachLane(a, b, [](int32_t x, int32_t y) { return x & y; });
}
[[gnu::always_inline]] inline LaneBits operator|(LaneBits a, LaneBits b) {
    return EachLane(a, b, [](int32_t x, int32_t y) { return x | y; });
}
[[gnu::always_inline]] inline LaneBits operator~(LaneBits a) {
    return LaneBits{~a[0], ~a[1], ~a[2], ~a[3]};
}

// Every lane converted to a float.
[[gnu::always_inline]] inline Lanes ToLanes(LaneBits v) {
    return Lanes{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                 static_cast<float>(v[3])};
}

// Every lane truncated to a whole number; a lane out of range, or no number, gives INT32_MIN, as the vector
// conversion of the processors the library runs on does.
[[gnu::always_inline]] inline int32_t TruncateLane(float v) {
    constexpr float kBeyond = 0x1.0p31f;
    return v > -kBeyond && v < kBeyond ? static_cast<int32_t>(v) : INT32_MIN;
}
[[gnu::always_inline]] inline LaneBits TruncateLanes(Lanes v) {
    return LaneBits{TruncateLane(v[0]), TruncateLane(v[1]), TruncateLane(v[2]), TruncateLane(v[3])};
}

// Lane k of the result is lane Ik of `a` followed by `b` (0 to 3 from `a`, 4 to 7 from `b`).
template <int I0, int I1, int I2, int I3>
[[gnu::always_inline]] inline Lanes Shuffle(Lanes a, Lanes b) {
    const auto pick = [&](int i) { return i < 4 ? a[static_cast<size_t>(i)] : b[static_cast<size_t>(i - 4)]; };
    return Lanes{pick(I0), pick(I1), pick(I2), pick(I3)};
}

#else
inline namespace vector_lanes {

using Lanes = float __attribute__((vector_size(16)));
using LaneBits = int32_t __attribute__((vector_size(16)));

// Every lane converted to a float.
[[gnu::always_inline]] inline Lanes ToLanes(LaneBits v) {
    return __builtin_convertvector(v, Lanes);
}

// Every lane truncated to a whole number, for lanes that hold one in range.
[[gnu::always_inline]] inline LaneBits TruncateLanes(Lanes v) {
    return __builtin_convertvector(v, LaneBits);
}

// Lane k of the result is lane Ik of `a` followed by `b` (0 to 3 from `a`, 4 to 7 from `b`).
template <int I0, int I1, int I2, int I3>
[[gnu::always_inline]] inline Lanes Shuffle(Lanes a, Lanes b) {
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
}

#endif

[[gnu::always_inline]] inline Lanes Splat(float v) {
    return Lanes{v, v, v, v};
}

[[gnu::always_inline]] inline Lanes Abs(Lanes v) {
    return std::bit_cast<Lanes>(std::bit_cast<LaneBits>(v) & LaneBits{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
}

// Whether any lane of `mask` is set, read as two halves rather than lane by lane.
[[gnu::always_inline]] inline bool AnyLane(LaneBits mask) {
    const auto halves = std::bit_cast<std::array<uint64_t, 2>>(mask);
    return (halves[0] | halves[1]) != 0;
}

[[gnu::always_inline]] inline Lanes Select(LaneBits mask, Lanes yes, Lanes no) {
    return std::bit_cast<Lanes>((mask & std::bit_cast<LaneBits>(yes)) | (~mask & std::bit_cast<LaneBits>(no)));
}

// `std::floor` of every lane, bit for bit: below 2^23 in magnitude truncate and step down where that rose,
// keeping the sign so that -0 stays -0; larger values, and what is no number, are whole already.
[[gnu::always_inline]] inline Lanes Floor(Lanes v) {
    constexpr float kAllWhole = 0x1.0p23f;
    constexpr int32_t kSignBit = INT32_MIN;
    const LaneBits small = Abs(v) < Splat(kAllWhole);
    const Lanes bounded = Select(small, v, Splat(0.0f));
    const Lanes truncated = ToLanes(TruncateLanes(bounded));
    const Lanes stepped = truncated - Select(truncated > bounded, Splat(1.0f), Splat(0.0f));
    const LaneBits sign = std::bit_cast<LaneBits>(v) & LaneBits{kSignBit, kSignBit, kSignBit, kSignBit};
    return Select(small, std::bit_cast<Lanes>(std::bit_cast<LaneBits>(stepped) | sign), v);
}

}  // namespace plain_lanes or vector_lanes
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

namespace fast_trig_detail {
#ifdef KYREL_PLAIN_LANES
inline namespace plain_lanes {
#else
inline namespace vector_lanes {
#endif

// `sinf_fast` of every lane, where a lane that wants the cosine holds x + pi / 2 already: the same operations,
// turn correction included, so the same bits for every finite angle.
[[gnu::always_inline]] inline Lanes SineOfLanes(Lanes x) {
    Lanes t = x + Splat(kPi);
    const LaneBits below = t < Splat(0.0f);
    if (AnyLane(below)) {
        t = Select(below, t + Floor(t * Splat(kInverseTwoPi)) * Splat(-kTwoPi), t);
    }
    const LaneBits above = t > Splat(kTwoPi);
    if (AnyLane(above)) {
        t = Select(above, t + Floor(t * Splat(kInverseTwoPi)) * Splat(-kTwoPi), t);
    }
    const Lanes u = t - Splat(kPi);
    const Lanes y = Splat(kLinear) * u - Splat(kQuadratic) * u * Abs(u);
    return y + Splat(kRefinement) * (y * Abs(y) - y);
}

}  // namespace plain_lanes or vector_lanes
}  // namespace fast_trig_detail

// The paired forms are built on the lanes, and so belong to the form they were built with.
#ifdef KYREL_PLAIN_LANES
inline namespace plain_lanes {
#else
inline namespace vector_lanes {
#endif

/// `sinf_fast(x)` and `cosf_fast(x)` at once, bit for bit: the same operations side by side in lanes. An
/// angle that is no finite number takes the two scalar functions.
[[gnu::always_inline]] inline void sincosf_fast(float x, float& s, float& c) {
    namespace d = fast_trig_detail;
    if (!std::isfinite(x)) [[unlikely]] {
        s = sinf_fast(x);
        c = cosf_fast(x);
        return;
    }
    const float quarter_on = x + d::kHalfPi;
    const d::Lanes r = d::SineOfLanes(d::Lanes{x, quarter_on, x, quarter_on});
    s = r[0];
    c = r[1];
}

/// `sincosf_fast` of two angles at once, bit for bit.
[[gnu::always_inline]] inline void sincosf_fast(float x0, float x1, float& s0, float& c0, float& s1, float& c1) {
    namespace d = fast_trig_detail;
    if (!std::isfinite(x0) || !std::isfinite(x1)) [[unlikely]] {
        sincosf_fast(x0, s0, c0);
        sincosf_fast(x1, s1, c1);
        return;
    }
    const d::Lanes r = d::SineOfLanes(d::Lanes{x0, x0 + d::kHalfPi, x1, x1 + d::kHalfPi});
    s0 = r[0];
    c0 = r[1];
    s1 = r[2];
    c1 = r[3];
}

}  // namespace plain_lanes or vector_lanes
}  // namespace Quenvaro
