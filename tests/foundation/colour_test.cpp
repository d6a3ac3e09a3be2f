/*
 * Pins the conversions between packed RGB and HSV words, and the accessors of their fields, to
 * tables of expected words. Red sits in the low byte of an RGB word and blue in the third, while
 * an HSV word holds saturation, value and hue from the low end up. The single-argument conversions
 * to RGB also leave their result in the shared variable rgb, so it must be checked before the next
 * such call.
 */
#include "foundation/colour.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quenvaro {
namespace {

constexpr unsigned int Hsv(unsigned int hue, unsigned int saturation, unsigned int value) {
    return (hue << 16) | (value << 8) | saturation;
}

constexpr unsigned int SwapRedAndBlue(unsigned int word) {
    return ((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF);
}

// Words worked out independently from the conversion's integer and double steps.
TEST(ColourTest, HsvToRgb) {
    struct Case {
        unsigned int hsv;
        unsigned int rgb;
    };
    // Hue 480 gives the same green as 120, one turn of 360 lower.
    const Case cases[] = {
        {Hsv(0, 0, 200), 0x00C8C8C8},     {Hsv(0, 255, 255), 0x000000FF},   {Hsv(120, 255, 255), 0x0000FF00},
        {Hsv(240, 255, 255), 0x00FF0000}, {Hsv(480, 255, 255), 0x0000FF00}, {0x001EB4C8, 0x00266DB4},
        {0x004BFF80, 0x007FFFDF},         {0x00C85A32, 0x005A5448},         {0x012C80FF, 0x00800080},
        {0x0167FFFF, 0x000400FF},         {0x0167FF01, 0x00FEFEFF},         {0xFE00FF00, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HSVtoRGB(c.hsv), c.rgb) << std::hex << c.hsv;
        EXPECT_EQ(rgb, c.rgb);
        EXPECT_EQ(HSVtoRGB3D(c.hsv), SwapRedAndBlue(c.rgb)) << std::hex << c.hsv;
        EXPECT_EQ(rgb, SwapRedAndBlue(c.rgb));

        // A marker value shows that the overload with three outputs leaves rgb alone. For
        // 0x001EB4C8 it gives 0x26, 0x6D and 0xB4, and returns 0xB4.
        rgb = 0x12345678;
        unsigned int first = 0, second = 0, third = 0;
        const unsigned int red = HSVtoRGB3D(c.hsv, first, second, third);
        EXPECT_EQ(red, c.rgb & 0xFF);
        EXPECT_EQ(first, (c.rgb >> 16) & 0xFF);  // blue first
        EXPECT_EQ(second, (c.rgb >> 8) & 0xFF);
        EXPECT_EQ(third, red);
        EXPECT_EQ(rgb, 0x12345678u);
    }
}

TEST(ColourTest, RgbToHsv) {
    struct Case {
        unsigned int rgb;
        unsigned int hsv;
    };
    // For 0x00204080 red is 128, green 64 and blue 32: hue is 60 * (64 - 32) / 96 = 20, value 128
    // and saturation 255 * 96 / 128 = 191.25, cut to 191 (0xBF).
    const Case cases[] = {
        {0x000000FF, 0x0000FFFF}, {0x00000000, 0x00000000}, {0x0000FF00, 0x0078FFFF}, {0x00FF0000, 0x00F0FFFF},
        {0x00204080, 0x001480BF}, {0x00808080, 0x00008000}, {0x0010E0F0, 0x0037F0EE}, {0x007F007F, 0x012C7FFF},
        {0x0001FF02, 0x0077FFFE}, {0x00FEFF00, 0x00B3FFFF}, {0xFF000000, 0x00000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RGBtoHSV(c.rgb), c.hsv) << std::hex << c.rgb;
    }
}

// Every colour of a coarse cube survives the way to HSV and back to within the rounding of the two.
TEST(ColourTest, RoundTripStaysClose) {
    for (unsigned int r = 0; r < 256; r += 15) {
        for (unsigned int g = 0; g < 256; g += 15) {
            for (unsigned int b = 0; b < 256; b += 15) {
                const unsigned int colour = r | (g << 8) | (b << 16);
                const unsigned int back = HSVtoRGB(RGBtoHSV(colour));
                for (int shift = 0; shift < 24; shift += 8) {
                    // Signed, since an unsigned difference would wrap to a huge number whenever
                    // the second channel is the larger one.
                    const int difference =
                        static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((back >> shift) & 0xFF);
                    ASSERT_LE(std::abs(difference), 6) << std::hex << colour << " " << back;
                }
                ASSERT_EQ(back >> 24, 0u);
            }
        }
    }
}

TEST(ColourTest, FieldsAndTheirUnmaskedSetters) {
    const unsigned int word = Hsv(0x1AB, 0xCD, 0xEF) | 0xFE000000;
    EXPECT_EQ(GetHValue(word), 0x1ABu);
    EXPECT_EQ(GetVValue(word), 0xEFu);
    EXPECT_EQ(GetSValue(word), 0xCDu);

    struct Case {
        void (*set)(unsigned int&, unsigned int);
        unsigned int before;
        unsigned int argument;
        unsigned int after;
    };
    // A red argument wider than a byte spills into green: SetRValue with 0x1FF turns the 0x34
    // above it into 0x35. SetVValue and SetSValue keep the top byte, while the other setters drop
    // its old bits.
    const Case cases[] = {
        {SetRValue, 0xFF123456, 0x78, 0x00123478},  {SetRValue, 0x00123456, 0x1FF, 0x001235FF},
        {SetGValue, 0xFF123456, 0x78, 0x00127856},  {SetGValue, 0x00123456, 0x1AB, 0x0013AB56},
        {SetBValue, 0xFF123456, 0x78, 0x00783456},  {SetBValue, 0x00123456, 0x1ABCD, 0xABCD3456},
        {SetHValue, 0xFF123456, 0x1FF, 0x01FF3456}, {SetVValue, 0xFF123456, 0x78, 0xFF127856},
        {SetVValue, 0xFF123456, 0x1AB, 0xFF13AB56}, {SetSValue, 0xFF123456, 0x78, 0xFF123478},
        {SetSValue, 0xFF123456, 0x1AB, 0xFF1235AB},
    };
    for (const Case& c : cases) {
        unsigned int w = c.before;
        c.set(w, c.argument);
        EXPECT_EQ(w, c.after) << std::hex << c.before << " " << c.argument;
    }
}

}  // namespace
}  // namespace Quenvaro
