#pragma once

#include <cstdint>

namespace Quenvaro::walk_constants {

// What the particle walks share in building a particle's public record: the colour word's parts, the turn of
// its angle and the jumping colour.

constexpr uint32_t kColourChannels = 0x00FFFFFF;
constexpr uint32_t kWhiteChannels = 0x00FFFFFF;
constexpr int kAlphaShift = 24;
constexpr int kMaxAlpha = 255;
constexpr float kPercentToByte = 2.55f;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;
// Stands in for a zero step length when the blend fraction is worked out.
constexpr double kTinyStep = 1e-8;

// The constants of the jumping colour: each particle and each moment of the emitter picks its own place on
// the colour curve.
constexpr uint32_t kJumpFrameFactor = 657341;
constexpr uint32_t kJumpSlotFactor = 456;
constexpr double kJumpPositionFactor = 123.0;
constexpr uint32_t kJumpUsedFactor = 789;
constexpr int kJumpPlaces = 101;

}  // namespace Quenvaro::walk_constants
