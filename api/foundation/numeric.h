#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Quenvaro {

// The one way this library turns a floating-point value into an integer. A C cast of NaN or of a value outside
// the target range is undefined, and the hardware answers differ between compilers and instruction sets; effects
// must replay bit for bit everywhere, so every such conversion goes through these helpers instead.
//
// All of them truncate toward zero, like a C cast, for every value the target can hold. NaN gives 0, and values
// beyond the range saturate to the nearest end of it (infinities included).

namespace numeric_detail {

// The bounds are compared as doubles. Both are exact: the lowest value is 0 or -2^(N-1), and the first value past
// the highest is 2^(N-1) or 2^N. Anything strictly between them truncates to a value the type holds (for an
// unsigned type, values in (-1, 0) are caught by the lower bound and give 0, as truncation would).
template <class Int>
constexpr Int TruncateSaturating(double value) {
    constexpr double kLowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kPastHighest = static_cast<double>(Int{1} << (std::numeric_limits<Int>::digits - 1)) * 2.0;
    if (!(value == value)) {
        return 0;
    }
    if (value <= kLowest) {
        return std::numeric_limits<Int>::min();
    }
    if (value >= kPastHighest) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(value);
}

}  // namespace numeric_detail

/// `value` truncated toward zero to an int; NaN gives 0, values beyond the int range give INT_MIN or INT_MAX.
constexpr int TruncateToInt(double value) {
    return numeric_detail::TruncateSaturating<int>(value);
}

/// `value` truncated toward zero to an unsigned int; NaN and values at or below -1 give 0 (values in (-1, 0)
/// truncate to 0 as a cast would), values beyond the range give UINT_MAX.
constexpr unsigned int TruncateToUnsigned(double value) {
    return numeric_detail::TruncateSaturating<unsigned int>(value);
}

/// `value` truncated toward zero to a 64-bit integer; NaN gives 0, values beyond the range saturate.
constexpr int64_t TruncateToInt64(double value) {
    return numeric_detail::TruncateSaturating<int64_t>(value);
}

/// `value` rounded to the nearest int, halves away from zero (like `std::lround`), with the same NaN and
/// saturation rules as `TruncateToInt`.
inline int RoundToInt(double value) {
    return TruncateToInt(std::round(value));
}

/// `value` rounded down to an int, with the same NaN and saturation rules as `TruncateToInt`.
inline int FloorToInt(double value) {
    return TruncateToInt(std::floor(value));
}

}  // namespace Quenvaro
