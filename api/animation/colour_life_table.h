#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "animation/life_table.h"

namespace Quenvaro {

/// The emitter's user tint as a colour table blends it: the strength (0 = none, 1 = all tint) and the three
/// tint bytes, the colour's low byte first.
struct UserTint {
    float strength = 0.0f;
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t third = 0;
};

/// The colour of a particle over its life. Each point of the curve holds in its y the 32 bits of a packed HSV
/// colour (not a number: the bits are handed on as they are). The table keeps three byte channels and the
/// packed colours, 0xFF000000 + first * 65536 + second * 256 + third, where the channels are the three outputs
/// of the HSV conversion in order: blue first, red last, so that a pure red comes out as 0xFF0000FF.
class CCompilatorArrayColor : public CCompilatorArray {
public:
    static constexpr uint32_t kOpaque = 0xFF000000;

    void Clear() override;
    /// Tabulates the curve point by point (no cursor): every channel moves in a straight line from one point
    /// to the next and never overshoots the next point's value. One point gives a constant colour, none white.
    void Compilation() override;

    /// The bytes and the packed word of the colour whose HSV bits `hsv` carries.
    static void ToColor(float hsv, unsigned char& first, unsigned char& second, unsigned char& third,
                        unsigned int& colour);
    /// The packed colour of a particle at `percent` of its life (repeated `type->colour_repeat` times over the
    /// life; once without a type), blended towards bytes 1 to 3 of `particleColour` by its low byte / 255 and
    /// then towards the emitter's tint.
    unsigned int GetYColor(float percent, unsigned int particleColour, const LifeTableSource* type,
                           const UserTint& tint) const;

    unsigned int GetConstantColor() const { return constant_colour_; }
    /// The packed colours, N + 1 of them; empty for a constant colour.
    std::span<const uint32_t> GetColorTable() const { return colours_; }

private:
    unsigned char constant_first_ = 0;
    unsigned char constant_second_ = 0;
    unsigned char constant_third_ = 0;
    unsigned int constant_colour_ = 0;
    std::vector<uint8_t> first_;
    std::vector<uint8_t> second_;
    std::vector<uint8_t> third_;
    std::vector<uint32_t> colours_;
};

}  // namespace Quenvaro
