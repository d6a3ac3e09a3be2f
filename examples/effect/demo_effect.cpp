// Writes the effect the example host plays by default: a fire of glowing embers rising from a bed of coals, with
// bright sparks flying up and out, over a soft glow at its foot. It is made with the effect builder of the tests, as
// any effect file could be; the host itself knows nothing of it.
//
//     kyrel_demo_effect OUTPUT.kyr
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/effect_builder.h"

namespace {

using namespace Quenvaro::testing;

constexpr uint32_t kGlowList = 0;
constexpr uint32_t kSparkList = 1;
constexpr int kBlendAdd = 1;
constexpr float kBedWidth = 50.0f;
constexpr int kPictureSize = 32;
// Enough weight to bend the sparks' paths without pulling them back down within their lives.
constexpr float kSparkWeight = 100.0f;
// The template's creation ticks per second: a particle type's number curve counts births per tick.
constexpr float kTicksPerSecond = 30.0f;

// Rates and lives as the number and life curves hold them: births per creation tick, and seconds.
CurveRecord PerSecond(float low, float high) {
    return CurveRecord::MinMax(low / kTicksPerSecond, high / kTicksPerSecond, 0.0f, 100.0f);
}
CurveRecord Range(float low, float high) {
    return CurveRecord::MinMax(low, high, 0.0f, 100.0f);
}

// A colour curve keeps its colours as packed HSV words in the bits of its points' y: hue in degrees from
// bit 16, value from bit 8, saturation in the low byte.
CurvePoint Colour(float percent, uint32_t hue, uint32_t saturation, uint32_t value) {
    return CurvePoint{percent, std::bit_cast<float>(hue << 16 | value << 8 | saturation)};
}

// White pictures, so that the particles take their colour from their colour curves.
std::vector<uint8_t> WhitePicture(double (*alpha)(double x, double y)) {
    std::vector<uint8_t> rgba;
    for (int row = 0; row < kPictureSize; ++row) {
        for (int column = 0; column < kPictureSize; ++column) {
            const double x = (column + 0.5) / kPictureSize * 2.0 - 1.0;
            const double y = (row + 0.5) / kPictureSize * 2.0 - 1.0;
            const double a = std::clamp(alpha(x, y), 0.0, 1.0);
            rgba.insert(rgba.end(), {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0))});
        }
    }
    return EncodePng(kPictureSize, kPictureSize, rgba);
}

// A round glow that fades smoothly to nothing at its edge.
double GlowAlpha(double x, double y) {
    const double d = std::min(1.0, std::hypot(x, y));
    return (1.0 - d) * (1.0 - d);
}

// A four-pointed star: a bright core and two thin rays.
double StarAlpha(double x, double y) {
    const double core = std::exp(-12.0 * (x * x + y * y));
    const double rays = std::exp(-80.0 * x * x) * (1.0 - std::fabs(y)) + std::exp(-80.0 * y * y) * (1.0 - std::fabs(x));
    return core + 0.8 * rays;
}

PictureListRecord Pictures(uint32_t list_id, const char* name, std::vector<uint8_t> png) {
    PictureListRecord list;
    list.id = list_id;
    list.state = 1;
    list.width = kPictureSize;
    list.height = kPictureSize;
    list.pictures = {FilerRecord::Picture(name, std::move(png), kPictureSize, kPictureSize)};
    return list;
}

MaterialRecord Additive(uint32_t material_id, const char* name, uint32_t list_id) {
    MaterialRecord material = MaterialRecord::WithLayer(material_id, name, PictureListRecord::Referring(list_id));
    material.layers.front().data.blending = kBlendAdd;
    return material;
}

void Embers(ParticleTypeRecord& type) {
    type.curves[kNumber] = PerSecond(180, 180);
    type.curves[kLife] = Range(0.9f, 1.5f);
    type.curves[kSize] = Range(20, 32);
    type.curves[kVelocity] = Range(80, 130);
    type.curves[kWeight] = Range(0, 0);
    type.SharedMaterial(kGlowList);
    type.curves[kColourOverLife] = CurveRecord::Plain(
        {Colour(0, 50, 60, 255), Colour(30, 35, 255, 255), Colour(70, 12, 255, 230), Colour(100, 0, 255, 120)});
    type.curves[kVisibilityOverLife] = CurveRecord::Plain({{0, 0}, {10, 70}, {60, 55}, {100, 0}});
}

void Sparks(ParticleTypeRecord& type) {
    type.curves[kNumber] = PerSecond(60, 60);
    type.curves[kLife] = Range(1.3f, 2.0f);
    type.curves[kSize] = Range(9, 13);
    type.curves[kVelocity] = Range(190, 260);
    type.curves[kWeight] = Range(kSparkWeight, kSparkWeight);
    type.SharedMaterial(kSparkList);
    type.curves[kColourOverLife] =
        CurveRecord::Plain({Colour(0, 50, 0, 255), Colour(40, 45, 180, 255), Colour(100, 25, 255, 255)});
    type.curves[kVisibilityOverLife] = CurveRecord::Plain({{0, 100}, {80, 100}, {100, 0}});
}

void Glow(ParticleTypeRecord& type) {
    type.curves[kNumber] = PerSecond(6, 6);
    type.curves[kLife] = Range(1.5f, 1.5f);
    type.curves[kSize] = Range(140, 160);
    type.curves[kVelocity] = Range(0, 0);
    type.curves[kWeight] = Range(0, 0);
    type.SharedMaterial(kGlowList);
    type.curves[kColourOverLife] = CurveRecord::Plain({Colour(0, 28, 230, 255), Colour(100, 20, 255, 255)});
    type.curves[kVisibilityOverLife] = CurveRecord::Plain({{0, 0}, {50, 35}, {100, 0}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kyrel_demo_effect OUTPUT\n");
        return 2;
    }
    EffectBuilder builder;
    builder.Textures() = {Pictures(kGlowList, "glow.png", WhitePicture(GlowAlpha)),
                          Pictures(kSparkList, "spark.png", WhitePicture(StarAlpha))};
    builder.Materials() = {Additive(kGlowList, "glow", kGlowList), Additive(kSparkList, "spark", kSparkList)};

    // Drawn in this order: the glow at the back, the sparks in front.
    TemplateRecord& fire = builder.Template(0).Name("fire").Duration(10000);
    fire.creation_rate = static_cast<uint32_t>(kTicksPerSecond);
    // Born along a short horizontal line: a bed of coals rather than a jet.
    fire.Shape(kLine).CurrentShape().Size(kBedWidth, 0.0f);
    fire.types.clear();
    Glow(fire.AddParticleType("glow"));
    Embers(fire.AddParticleType("embers"));
    Sparks(fire.AddParticleType("sparks"));

    if (!builder.SaveTo(argv[1])) {
        std::fprintf(stderr, "kyrel_demo_effect: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
