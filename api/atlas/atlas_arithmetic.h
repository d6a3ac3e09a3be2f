#pragma once

#include <cstdint>
#include <limits>

namespace Quenvaro {

// Page sizes, gaps and positions come from the host and from stored files; sums of them are formed in 64 bits
// and brought back into the int range here, so that no combination of sizes can wrap round.

/// `value` limited to the int range.
constexpr int ClampToInt(int64_t value) {
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

/// The largest power of two an int holds.
inline constexpr int kLargestIntPowerOfTwo = 1 << 30;

/// The smallest power of two, from 1, not below `value`; sizes past the largest int power of two stay at it.
constexpr int PowerOfTwoAtLeast(int value) {
    int power = 1;
    while (power < value && power < kLargestIntPowerOfTwo) {
        power *= 2;
    }
    return power;
}

}  // namespace Quenvaro
