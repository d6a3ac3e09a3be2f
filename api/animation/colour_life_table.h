#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "animation/life_table.h"
#include "foundation/numeric.h"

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

    /// What a colour read needs of the table and the particle type, taken once for many particles whose colour
    /// blends with neither a colour of their own nor a tint.
    struct PLAIN_READ {
        /// The packed colours; null for a constant colour.
        const uint32_t* colours = nullptr;
        /// The index of the last entry.
        int last = 0;
        float repeat = 1.0f;
        uint32_t constant = kOpaque;
    };
    PLAIN_READ GetPlainRead(const LifeTableSource* type) const;
    /// `GetYColor(percent, 0, type, {})` of the table and type `read` was taken from.
    static uint32_t ReadPlain(const PLAIN_READ& read, float percent) {
        return read.colours != nullptr ? read.colours[EntryAt(percent, read.repeat, read.last)] : read.constant;
    }

    unsigned int GetConstantColor() const { return constant_colour_; }
    /// The packed colours, N + 1 of them; empty for a constant colour.
    std::span<const uint32_t> GetColorTable() const { return colours_; }

private:
    /// The entry of life `percent`, repeated `repeat` times over the life, in a table whose last entry is
    /// `last`: the scaled life wraps at 100 per cent and the entry is held to the table.
    static int EntryAt(float percent, float repeat, int last) {
        const float scaled = percent * repeat;
        const double turns = scaled * 0.01;
        // Inside the int range the conversion is the checked one's; outside it the checked one decides.
        const int whole = turns > kIntLow && turns < kIntPast ? static_cast<int>(turns) : TruncateToInt(turns);
        const float wrapped = scaled - 100.0f * static_cast<float>(whole);
        const double place = last * wrapped * 0.01;
        // Truncating and holding to 0..last in one go; NaN lands on entry 0 as its truncation to 0 would.
        if (!(place > 0.0)) {
            return 0;
        }
        return place < static_cast<double>(last) ? static_cast<int>(place) : last;
    }
    static constexpr double kIntLow = -2147483649.0;
    static constexpr double kIntPast = 2147483648.0;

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
