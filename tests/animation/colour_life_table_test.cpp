/*
 * Checks how a curve of HSV words is compiled into a table of packed colours and read back at a
 * percentage of life. The curve stores each word as the bits of a float, Compilation samples it
 * into the table, and GetYColor picks an entry, then mixes in a particle colour and after that a
 * user tint. GetPlainRead with ReadPlain is the shorter way for reads without either mix. Expected
 * colours are worked out by hand for single cases, and a slow step-by-step reference is compared
 * with both ways over a wide grid of inputs.
 */
#include "animation/colour_life_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <vector>

#include "foundation/numeric.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::Bits;

// HSV words: hue in bits 16-24, value in 8-15, saturation in 0-7.
constexpr uint32_t Hsv(uint32_t hue, uint32_t saturation, uint32_t value) {
    return hue << 16 | value << 8 | saturation;
}
constexpr uint32_t kRed = Hsv(0, 255, 255);
constexpr uint32_t kGreen = Hsv(120, 255, 255);
constexpr uint32_t kBlue = Hsv(240, 255, 255);

// Packed colours as the tables hold them: red in the low byte, blue in bits 16-23.
constexpr uint32_t kPackedRed = 0xFF0000FF;
constexpr uint32_t kPackedGreen = 0xFF00FF00;
constexpr uint32_t kPackedBlue = 0xFFFF0000;

void AddColour(CParamLib& curve, float x, uint32_t hsv) {
    // The word goes in by its bits. Converting its numeric value to float would give another bit
    // pattern, and the hue, saturation and value could not be unpacked from it.
    curve.AddPoint(x, std::bit_cast<float>(hsv), -1)->linear = true;
}

// Builds a curve and its compiled table in one step. The table is handed the addresses of the
// curve and source beside it, so an instance should stay where it was built; the array of tables
// further down constructs its elements in place.
struct Compiled {
    CParamLib curve;
    LifeTableSource source;
    CCompilatorArrayColor table;

    Compiled(const std::vector<std::pair<float, uint32_t>>& points, int n) : source{n} {
        for (const auto& [x, hsv] : points) {
            AddColour(curve, x, hsv);
        }
        // Order matters here: the curve's segments are built first, then the table learns its
        // curve and its sample count, and only then can it compile.
        curve.CreateBeziers();
        table.SetOwner(&curve);
        table.SetParticles(&source);
        table.Compilation();
    }
};

TEST(ColourLifeTableTest, RedToBlueBlendsThroughItsMidpoint) {
    // The mix is made on packed channels, not on hue: halfway between hues 0 and 240 lies 120,
    // which is green, while the expected middle is 127.5 cut to 0x7F in both red and blue. Three
    // samples give four entries, the last one repeated.
    Compiled c({{0, kRed}, {100, kBlue}}, 3);
    EXPECT_FALSE(c.table.IsConstant());
    EXPECT_TRUE(c.table.IsEnabled());
    const std::span<const uint32_t> colours = c.table.GetColorTable();
    EXPECT_EQ(std::vector<uint32_t>(colours.begin(), colours.end()),
              (std::vector<uint32_t>{kPackedRed, 0xFF7F007F, kPackedBlue, kPackedBlue}));
    const UserTint none;
    // The last index is 3, so 50 per cent reads entry 1, as 3 * 0.5 = 1.5 is cut to 1.
    EXPECT_EQ(c.table.GetYColor(50, 0, &c.source, none), 0xFF7F007Fu);
    EXPECT_EQ(c.table.GetYColor(0, 0, &c.source, none), kPackedRed);
    EXPECT_EQ(c.table.GetYColor(100, 0, &c.source, none), kPackedRed);  // the life wraps at 100 per cent

    Compiled fine({{0, kRed}, {100, kBlue}}, 101);
    EXPECT_EQ(fine.table.GetColorTable()[50], 0xFF7F007Fu);
    EXPECT_EQ(fine.table.GetYColor(50, 0, &fine.source, none), 0xFF7F007Fu);
}

TEST(ColourLifeTableTest, ConstantAndEmptyCurves) {
    Compiled one({{30, kRed}}, 500);
    EXPECT_TRUE(one.table.IsConstant());
    EXPECT_EQ(one.table.GetConstantColor(), kPackedRed);
    EXPECT_EQ(one.table.GetYColor(40, 0, &one.source, {}), kPackedRed);
    // The constant is kept in two forms: the packed colour for drawing and the original HSV word,
    // still as float bits.
    EXPECT_EQ(Bits(one.table.GetConstantValue()), kRed);

    Compiled none({}, 500);
    // A curve without points reads as opaque white.
    EXPECT_EQ(none.table.GetYColor(40, 0, &none.source, {}), 0xFFFFFFFFu);
}

TEST(ColourLifeTableTest, NoStepOrRateDividesByZero) {
    // One sample leaves no interval to spread over the life. The table still has its extra entry,
    // and both hold the colour at birth.
    Compiled single({{0, kRed}, {100, kBlue}}, 1);
    ASSERT_EQ(single.table.GetColorTable().size(), 2u);
    EXPECT_EQ(single.table.GetColorTable()[0], kPackedRed);
    EXPECT_EQ(single.table.GetColorTable()[1], kPackedRed);

    // Samples fall at 0, 25, 50, 75 and 100. Two points share x = 50, a segment of no width and so
    // without a slope; the sample right on it takes the first point's green, the next one is blue.
    Compiled step({{0, kRed}, {50, kGreen}, {50, kBlue}, {100, kBlue}}, 5);
    EXPECT_EQ(step.table.GetColorTable()[2], kPackedGreen);
    EXPECT_EQ(step.table.GetColorTable()[3], kPackedBlue);
}

TEST(ColourLifeTableTest, ChannelsNeverPassTheNextPoint) {
    // Before a late first point a channel runs on backwards and wraps as a byte; the next point's value
    // bounds it.
    struct Case {
        uint32_t from;
        uint32_t to;
        uint32_t at_birth;
    };
    // With samples at 0, 50 and 100, entry 0 lies 50 before the first point. From 250 to 240 the
    // slope is -1, so the channel runs back to 300, wraps to 44 and is held at 240. From 10 to 20
    // it runs to -40, wraps to 216 and is held at 20.
    for (const Case& c : std::vector<Case>{{250, 240, 0xFFF0F0F0}, {10, 20, 0xFF141414}}) {
        Compiled grey({{50, Hsv(0, 0, c.from)}, {60, Hsv(0, 0, c.to)}}, 3);
        EXPECT_EQ(grey.table.GetColorTable()[0], c.at_birth) << c.from;
        EXPECT_EQ(grey.table.GetColorTable()[1], 0xFF000000 | c.from << 16 | c.from << 8 | c.from);
    }
}

TEST(ColourLifeTableTest, RepeatFactorsWrapTheLife) {
    Compiled c({{0, kRed}, {100, kBlue}}, 3);
    LifeTableSource twice{3, 2.0f};
    // 75 * 2 = 150, which wraps to 50 and so reads the middle entry.
    EXPECT_EQ(c.table.GetYColor(75, 0, &twice, {}), 0xFF7F007Fu);
    const std::span<const uint32_t> colours = c.table.GetColorTable();
    for (float repeat :
         {std::numeric_limits<float>::infinity(), -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        LifeTableSource odd{3, repeat};
        for (float t : {0.0f, 37.0f, 100.0f, -3.0f}) {
            // Infinite, negative, huge and NaN factors have no meaningful position in the life, so
            // the test asks just that the result is some entry of the table.
            const uint32_t colour = c.table.GetYColor(t, 0, &odd, {});
            EXPECT_NE(std::find(colours.begin(), colours.end(), colour), colours.end()) << repeat << " " << t;
        }
    }
}

TEST(ColourLifeTableTest, ParticleColourAndTintBlendIn) {
    Compiled red({{0, kRed}}, 500);
    // A blend word's low byte is its weight; its next byte lands in bits 16-23.
    EXPECT_EQ(red.table.GetYColor(10, 0xAABBCCFF, &red.source, {}), 0xFFCCBBAAu);
    EXPECT_EQ(red.table.GetYColor(10, 0xAABBCC00, &red.source, {}), kPackedRed);
    const uint32_t half = red.table.GetYColor(10, 0x00000080, &red.source, {});
    EXPECT_EQ(half, 0xFF00007Fu);  // 255 * (1 - 128 / 255)

    EXPECT_EQ(red.table.GetYColor(10, 0, &red.source, {1.0f, 0x10, 0x20, 0x30}), 0xFF102030u);
    EXPECT_EQ(red.table.GetYColor(10, 0, &red.source, {0.5f, 0xFF, 0, 0}), 0xFF7F007Fu);
    // A tint stronger than the colour itself stays within the channels.
    EXPECT_EQ(red.table.GetYColor(10, 0, &red.source, {2.0f, 0x10, 0x20, 0x30}), 0xFF204000u);
}

TEST(ColourLifeTableTest, ColourCurvesSurviveCopyingBitForBit) {
    CParamLib source;
    AddColour(source, 0, kRed);
    AddColour(source, 40, Hsv(100, 17, 3));  // a denormal as a float
    AddColour(source, 100, kBlue);
    source.CreateBeziers();
    CParamLib copy;
    copy = source;
    ASSERT_EQ(copy.GetPointCount(), 3);
    // Compares bits because words with a hue below 128 are denormal floats, and a copy that
    // flushed those to zero would lose the colour.
    EXPECT_EQ(Bits(copy.GetPoints()[0].point.y), kRed);
    EXPECT_EQ(Bits(copy.GetPoints()[1].point.y), Hsv(100, 17, 3));
    EXPECT_EQ(Bits(copy.GetPoints()[2].point.y), kBlue);

    LifeTableSource n{50};
    CCompilatorArrayColor from_source;
    from_source.SetOwner(&source);
    from_source.SetParticles(&n);
    from_source.Compilation();
    CCompilatorArrayColor from_copy;
    from_copy.SetOwner(&copy);
    from_copy.SetParticles(&n);
    from_copy.Compilation();
    EXPECT_TRUE(std::equal(from_source.GetColorTable().begin(), from_source.GetColorTable().end(),
                           from_copy.GetColorTable().begin(), from_copy.GetColorTable().end()));
}

// The colour read as it was first written, step for step through the checked conversions, from the packed
// colours (each packs its channels: the first in bits 16-23, the third in the low byte).
uint32_t ReferenceColour(const CCompilatorArrayColor& table, float percent, uint32_t particle_colour,
                         const LifeTableSource* type, const UserTint& tint) {
    const std::span<const uint32_t> colours = table.GetColorTable();
    uint32_t packed = table.GetConstantColor();
    if (!table.IsConstant() && !colours.empty()) {
        const float repeat = type == nullptr ? 1.0f : type->colour_repeat;
        const float scaled = percent * repeat;
        // Removes whole lives by truncation, so 250 becomes 50 and -30 stays -30. Negative results
        // are then caught by the clamp on the index.
        const float wrapped = scaled - 100.0f * static_cast<float>(TruncateToInt(scaled * 0.01));
        const int last = static_cast<int>(colours.size()) - 1;
        const int index = std::clamp(TruncateToInt(last * wrapped * 0.01), 0, last);
        packed = colours[static_cast<size_t>(index)];
    }
    unsigned int first = packed >> 16 & 0xFF;
    unsigned int second = packed >> 8 & 0xFF;
    unsigned int third = packed & 0xFF;
    // Truncates before clamping, so 127.5 becomes 127 and nothing is rounded up.
    auto held = [](double v) { return static_cast<unsigned int>(std::clamp(TruncateToInt(v), 0, 255)); };
    const double w = (particle_colour & 0xFF) / 255.0;
    if (w != 0.0) {
        first = held(((particle_colour >> 8) & 0xFF) * w + first * (1.0 - w));
        second = held(((particle_colour >> 16) & 0xFF) * w + second * (1.0 - w));
        third = held(((particle_colour >> 24) & 0xFF) * w + third * (1.0 - w));
    }
    const float e = tint.strength;
    // Negative zero compares equal to zero and skips the tint, while NaN compares unequal and goes
    // through the blend; the tints in the grid below include both.
    if (e != 0.0f) {
        // The tint is mixed in float and the particle colour above in double. As results are
        // truncated, a change of precision could shift a channel by one and break the bit-for-bit
        // match.
        first = held(static_cast<float>(tint.first) * e + static_cast<float>(first) * (1.0f - e));
        second = held(static_cast<float>(tint.second) * e + static_cast<float>(second) * (1.0f - e));
        third = held(static_cast<float>(tint.third) * e + static_cast<float>(third) * (1.0f - e));
    }
    return 0xFF000000u + first * 65536u + second * 256u + third;
}

TEST(ColourLifeTableTest, EveryReadEqualsTheCheckedReadBitForBit) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> percents = {0.0f,    -0.0f, 100.0f, 99.99999f, 100.00001f, 1e-30f, -1e-30f, 200.0f,
                                   -100.0f, 1e10f, -1e10f, 3e38f,     -3e38f,     kInf,   -kInf,   kNaN};
    float sweep = -250.0f;
    // The odd step takes the sweep through two and a half lives before birth and past three after
    // it, mostly between the round percentages.
    while (sweep < 350.0f) {
        percents.push_back(sweep);
        sweep += 0.173f;
    }
    const float repeats[] = {1.0f, 2.0f, 0.5f, 3.7f, 0.0f, -5.0f, 1e30f, kInf, kNaN};
    const uint32_t blends[] = {0u, 0xAABBCC00u, 0xAABBCCFFu, 0x12345680u, 0xFFFFFF01u};
    const UserTint tints[] = {{}, {-0.0f, 1, 2, 3}, {0.5f, 0xFF, 0, 0x40}, {2.0f, 0x10, 0x20, 0x30}, {kNaN, 9, 9, 9}};
    // Covers an ordinary gradient, a late first point with few samples, a single sample, a
    // constant and an empty curve.
    Compiled tables[] = {Compiled({{0, kRed}, {30, kGreen}, {70, Hsv(300, 90, 200)}, {100, kBlue}}, 500),
                         Compiled({{10, kBlue}, {90, kRed}}, 7), Compiled({{0, kRed}, {100, kBlue}}, 1),
                         Compiled({{30, kGreen}}, 500), Compiled({}, 500)};
    for (Compiled& c : tables) {
        for (float repeat : repeats) {
            LifeTableSource type{c.source.sample_count, repeat};
            // One prepared read serves all percentages for this type, so it must already hold the
            // table and the repeat factor.
            const CCompilatorArrayColor::PLAIN_READ plain = c.table.GetPlainRead(&type);
            for (float t : percents) {
                ASSERT_EQ(CCompilatorArrayColor::ReadPlain(plain, t), ReferenceColour(c.table, t, 0, &type, {}))
                    << t << " " << repeat;
                for (uint32_t blend : blends) {
                    for (const UserTint& tint : tints) {
                        ASSERT_EQ(c.table.GetYColor(t, blend, &type, tint),
                                  ReferenceColour(c.table, t, blend, &type, tint))
                            << t << " " << repeat << " " << blend << " " << tint.strength;
                    }
                }
            }
        }
        // Without a type the life is read once over.
        EXPECT_EQ(c.table.GetYColor(37.5f, 0, nullptr, {}), ReferenceColour(c.table, 37.5f, 0, nullptr, {}));
        EXPECT_EQ(CCompilatorArrayColor::ReadPlain(c.table.GetPlainRead(nullptr), 37.5f),
                  ReferenceColour(c.table, 37.5f, 0, nullptr, {}));
    }
}

}  // namespace
}  // namespace Quenvaro
