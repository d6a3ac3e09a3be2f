/*
 * Packs and unpacks colour words and converts between HSV and RGB. The HSV conversions share
 * `ConvertHSV`, which yields separate bytes, and differ only in the order they give them out. The
 * two that return a packed word also overwrite the global `rgb`, so its content lasts only until
 * the next such call.
 */
#include "foundation/colour.h"

#include "foundation/numeric.h"

namespace Quenvaro {

unsigned int rgb = 0;

namespace {

constexpr unsigned int kByteMask = 0xFFu;
constexpr unsigned int kHueMask = 0x1FFu;
constexpr unsigned int kHueShift = 16;
constexpr unsigned int kValueShift = 8;
constexpr unsigned int kGreenShift = 8;
constexpr unsigned int kFarShift = 16;  // blue in an RGB word, red in a 3D word
constexpr unsigned int kDegreesPerTurn = 360;
constexpr double kDegreesPerSector = 60.0;
constexpr double kFullByte = 255.0;

struct ColourBytes {
    unsigned int red = 0;
    unsigned int green = 0;
    unsigned int blue = 0;
};

// Splits the hue circle into six sectors of 60 degrees; in each, one channel holds `value`, one
// the floor `p`, and one ramps between them. Hue 30, saturation 255, value 200 gives h = 0.5,
// sector 0, p = 0 and t = 127.5 * 200 / 255 = 100, so the bytes are (200, 100, 0).
ColourBytes ConvertHSV(unsigned int hsv) {
    const unsigned int saturation = GetSValue(hsv);
    const unsigned int value = GetVValue(hsv);
    if (saturation == 0) {
        return {value, value, value};
    }
    // The 9-bit field can hold up to 511, so 400 becomes 40; the remainder keeps h below 6 and the
    // sector within 0 to 5.
    const double h = static_cast<double>(GetHValue(hsv) % kDegreesPerTurn) / kDegreesPerSector;
    const int sector = TruncateToInt(h);
    const double f = h - sector;
    const unsigned int p = (255 - saturation) * value / 255;
    // `q` falls from `value` towards `p` across the odd sectors; `t` rises the other way across
    // the even ones, so neighbouring sectors meet without a jump.
    const unsigned int q =
        static_cast<unsigned int>(TruncateToInt((kFullByte - saturation * f) * value / kFullByte)) & kByteMask;
    const unsigned int t =
        static_cast<unsigned int>(TruncateToInt((kFullByte - (1.0 - f) * saturation) * value / kFullByte)) & kByteMask;
    switch (sector) {
        case 0:
            return {value, t, p};
        case 1:
            return {q, value, p};
        case 2:
            return {p, value, t};
        case 3:
            return {p, q, value};
        case 4:
            return {t, p, value};
        default:
            return {value, p, q};
    }
}

}  // namespace

unsigned int GetHValue(unsigned int word) {
    return (word >> kHueShift) & kHueMask;
}

// All 16 upper bits are stored but `GetHValue` reads nine, so a hue of 600 comes back as 88, not
// 240.
void SetHValue(unsigned int& word, unsigned int hue) {
    word = (word & 0x0000FFFFu) | (hue << kHueShift);
}

unsigned int GetVValue(unsigned int word) {
    return (word >> kValueShift) & kByteMask;
}

// A value of 256 sets bit 16, which is ORed into the hue already there.
void SetVValue(unsigned int& word, unsigned int value) {
    word = (word & 0xFFFF00FFu) | (value << kValueShift);
}

unsigned int GetSValue(unsigned int word) {
    return word & kByteMask;
}

void SetSValue(unsigned int& word, unsigned int saturation) {
    word = (word & 0xFFFFFF00u) | saturation;
}

void SetRValue(unsigned int& word, unsigned int red) {
    word = (word & 0x00FFFF00u) | red;
}

void SetGValue(unsigned int& word, unsigned int green) {
    word = (word & 0x00FF00FFu) | (green << kGreenShift);
}

void SetBValue(unsigned int& word, unsigned int blue) {
    word = (word & 0x0000FFFFu) | (blue << kFarShift);
}

unsigned int HSVtoRGB(unsigned int hsv) {
    const ColourBytes c = ConvertHSV(hsv);
    rgb = c.red | (c.green << kGreenShift) | (c.blue << kFarShift);
    return rgb;
}

unsigned int HSVtoRGB3D(unsigned int hsv) {
    const ColourBytes c = ConvertHSV(hsv);
    rgb = c.blue | (c.green << kGreenShift) | (c.red << kFarShift);
    return rgb;
}

unsigned int HSVtoRGB3D(unsigned int hsv, unsigned int& first, unsigned int& second, unsigned int& third) {
    const ColourBytes c = ConvertHSV(hsv);
    first = c.blue;
    second = c.green;
    third = c.red;
    return c.red;
}

// Bits 24-31 of the input are ignored. For (200, 100, 0) the spread is 200, the saturation 255 and
// h = 1 - 0.5, which gives hue 30.
unsigned int RGBtoHSV(unsigned int rgb_word) {
    const unsigned int red = rgb_word & kByteMask;
    const unsigned int green = (rgb_word >> kGreenShift) & kByteMask;
    const unsigned int blue = (rgb_word >> kFarShift) & kByteMask;
    const unsigned int largest = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const unsigned int smallest = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    if (largest == 0) {
        return 0;
    }
    const unsigned int spread = largest - smallest;
    const unsigned int saturation = (spread * 255 / largest) & kByteMask;
    // Since `largest` is at most 255, a spread of 1 already gives a saturation of at least 1; zero
    // here means zero spread, and returning keeps `d` from being a zero divisor.
    if (saturation == 0) {
        return largest << kValueShift;
    }
    const double v = largest;
    const double d = spread;
    double h;
    if (largest == red) {
        h = (v - blue) / d - (v - green) / d;
    } else if (largest == green) {
        h = (v - red) / d + 2.0 - (v - blue) / d;
    } else {
        h = (v - green) / d + 4.0 - (v - red) / d;
    }
    h = h * kDegreesPerSector;
    // Only the red case goes negative, when blue exceeds green: (200, 0, 100) gives -30, stored as
    // 330.
    if (h < 0.0) {
        h = h + kDegreesPerTurn;
    }
    unsigned int hue = static_cast<unsigned int>(TruncateToInt(h));
    if (hue == kDegreesPerTurn) {
        hue = 0;
    }
    return (largest << kValueShift) | saturation | (hue << kHueShift);
}

}  // namespace Quenvaro
