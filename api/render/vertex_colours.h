#pragma once

#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "foundation/numeric.h"

namespace Quenvaro {

// A particle colour holds alpha in its most significant byte and red in its least significant one; the host
// chooses the byte order its vertices take (KYREL_COLOUR_*).

/// Alpha, blue, green, red from the top: the particle's own order.
constexpr uint32_t ColorToABGR(uint32_t colour) {
    return colour;
}
/// Red and blue trade places.
constexpr uint32_t ColorToARGB(uint32_t colour) {
    return (colour & 0xFF00FF00u) | std::rotl(colour & 0x00FF00FFu, 16);
}
/// Alpha moves to the bottom.
constexpr uint32_t ColorToBGRA(uint32_t colour) {
    return std::rotl(colour, 8);
}
/// Every byte reversed.
constexpr uint32_t ColorToRGBA(uint32_t colour) {
    return (colour >> 24) | ((colour >> 8) & 0x0000FF00u) | ((colour << 8) & 0x00FF0000u) | (colour << 24);
}

inline constexpr int kColourOrderCount = 4;

using TransformColour = uint32_t (*)(uint32_t);
/// The transforms by colour order.
inline constexpr std::array<TransformColour, kColourOrderCount> function_transform_color = {ColorToABGR, ColorToARGB,
                                                                                            ColorToBGRA, ColorToRGBA};

inline constexpr bool IsColourOrder(int order) {
    return order >= KYREL_COLOUR_ABGR && order <= KYREL_COLOUR_RGBA;
}

/// The transform of `Order`, for loops compiled per order.
template <int Order>
constexpr uint32_t TransformColourTo(uint32_t colour) {
    if constexpr (Order == KYREL_COLOUR_ARGB) {
        return ColorToARGB(colour);
    } else if constexpr (Order == KYREL_COLOUR_BGRA) {
        return ColorToBGRA(colour);
    } else if constexpr (Order == KYREL_COLOUR_RGBA) {
        return ColorToRGBA(colour);
    } else {
        return ColorToABGR(colour);
    }
}

/// The most an alpha byte holds.
inline constexpr int kMostAlpha = 255;

/// An alpha byte `alpha` times `factor` (an opacity or a fading leaf's weight), truncated and held to 0..255.
inline uint32_t ScaledAlpha(uint32_t alpha, float factor) {
    const float scaled = static_cast<float>(alpha) * factor;
    return static_cast<uint32_t>(std::clamp(TruncateToInt(scaled), 0, kMostAlpha));
}

}  // namespace Quenvaro
