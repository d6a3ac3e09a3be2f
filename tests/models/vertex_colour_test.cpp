/*
 * Checks how colour layers are blended into the packed vertex colours that get drawn. A slow blend
 * in plain floats serves as the reference: random formats are compiled and compared with it corner
 * by corner, both in value and in the numbering of distinct colours. Fixed cases with known words
 * then cover the switches, grey, and sets that do not exist. The remaining tests follow a blend
 * format through correction, reading and writing, and the reuse of a compiled result. Stored
 * colours have red in the lowest byte and compiled ones have blue there, so expected words look
 * swapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "models/colour_compilation.h"
#include "models/colour_format.h"
#include "models/compiled_layout.h"
#include "models/mesh_builder.h"
#include "models/model.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;
using testing::Faces;
using testing::ModelWithOneObject;
using testing::ObjectBuilder;
using testing::TestRandom;

/// A colour in the plain model: four floats, red first.
struct Rgba {
    float c[4];
};

float Parameter(float value, int parameter) {
    switch (parameter) {
        case 0:
            return value;
        case 1:
            return 1.0f - value;
        case 2:
            return 0.0f;
        default:
            return 1.0f;
    }
}

// Operation 0 ignores what lower layers left; the others build on it. Sum and difference are
// clamped, so 0.75 + 0.5 gives 1 and 0.25 - 0.5 gives 0.
float Combine(float target, float source, int operation) {
    switch (operation) {
        case 0:
            return source;
        case 1:
            return target * source;
        case 2:
            return std::min(1.0f, target + source);
        default:
            return std::max(0.0f, target - source);
    }
}

/// The blend of one corner in plain floats.
Rgba PlainBlend(const MESH_FORMAT_COLOR& format, const std::vector<uint32_t>& corner_sources) {
    // Starting from zero means that a first layer which multiplies or subtracts yields zero,
    // whatever its source.
    Rgba result{{0.0f, 0.0f, 0.0f, 0.0f}};
    for (size_t l = 0; l < format.layers.size(); ++l) {
        const MESH_COLOR_BLEND& layer = format.layers[l];
        const uint32_t stored = corner_sources[l];
        for (int channel = 0; channel < 4; ++channel) {
            // Channel 0 is the lowest byte, so 0x800000FF reads as red 1, green and blue 0, and
            // alpha 128 / 255.
            const float source = static_cast<float>((stored >> (8 * channel)) & 0xFFu) / 255.0f;
            const bool alpha = channel == 3;
            const float turned = Parameter(source, alpha ? layer.alpha_parameter : layer.rgb_parameter);
            result.c[channel] = Combine(result.c[channel], turned, alpha ? layer.alpha_operation : layer.rgb_operation);
        }
    }
    // The switches act on the finished blend, not on single layers. A colour channel that is off
    // becomes 0, but alpha becomes 1, so switching it off makes the vertex opaque.
    const bool on[4] = {format.red_on, format.green_on, format.blue_on, format.alpha_on};
    for (int channel = 0; channel < 4; ++channel) {
        if (!on[channel]) {
            result.c[channel] = channel == 3 ? 1.0f : 0.0f;
        }
    }
    // Grey takes the brightest channel, not an average, and comes after the switches, so a channel
    // that is off cannot brighten it. Alpha is left as it is.
    if (format.maximum_grey) {
        const float grey = std::max({result.c[0], result.c[1], result.c[2]});
        result.c[0] = result.c[1] = result.c[2] = grey;
    }
    return result;
}

/// Packed for the host: blue in the lowest byte, then green, red and alpha.
uint32_t Pack(const Rgba& colour) {
    // The cast truncates instead of rounding: 0.5 * 255 = 127.5 becomes 127. The expected words
    // depend on this.
    const auto byte = [](float value) { return static_cast<uint32_t>(static_cast<int>(value * 255.0f)); };
    return byte(colour.c[2]) | byte(colour.c[1]) << 8 | byte(colour.c[0]) << 16 | byte(colour.c[3]) << 24;
}

// Compares the unpacked floats exactly. Two blends that truncate to the same packed word can still
// count as different colours, and the numbering checked below follows that rule.
bool SameColour(const Rgba& a, const Rgba& b) {
    return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
}

/// An object of one triangle per colour value, and the compilation of `format` for it.
struct ColouredTriangle {
    explicit ColouredTriangle(std::initializer_list<std::vector<uint32_t>> sets) {
        // Assigned in the body because the call writes the object member. In an initialiser list
        // the later default of that member would reset the pointer to null.
        model = ModelWithOneObject(&object);
        ObjectBuilder build(*object);
        build.Part({0});
        build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Faces({0, 1, 2}));
        for (const std::vector<uint32_t>& values : sets) {
            const int count = static_cast<int>(values.size());
            // Spreads the corners over the values given: one value yields corners 0,0,0, two yield
            // 0,1,1 and three yield 0,1,2. A set must hold at least one value, or the indices turn
            // negative.
            build.Set<uint32_t>(kColorSetType, values, Faces({0, std::min(1, count - 1), count - 1}));
        }
    }
    // Compiles into a fresh part on each call, so results do not depend on earlier formats. The
    // colour is reached through the corner's index on face 0, as the compiled colours are stored
    // without repeats.
    uint32_t Compile(const MESH_FORMAT_COLOR& format, int corner = 0) {
        MESH_COLOR_PART part;
        part.Compilation(object, 0, &format);
        return part.colours[static_cast<size_t>(part.corner_colours[0].corners[static_cast<size_t>(corner)])];
    }

    std::unique_ptr<MESH_MODEL> model;
    MESH_OBJECT* object = nullptr;
};

TEST(VertexColour, BlendsEqualThePlainFloatModel) {
    // A fixed seed makes a failing trial repeatable. Adding or removing a draw shifts the data of
    // everything that follows.
    TestRandom random(5);
    const int kFaces = 60;
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    std::vector<int> all(kFaces);
    for (int f = 0; f < kFaces; ++f) {
        all[static_cast<size_t>(f)] = f;
    }
    build.Part(all);
    // The positions carry no meaning here; the set supplies the part with its 60 faces.
    build.Set<CPointVector3>(kVertexSetType, std::vector<CPointVector3>(3), std::vector<MESH_FACE>(kFaces));
    const auto random_set = [&] {
        std::vector<uint32_t> values(6);
        for (uint32_t& value : values) {
            // Few distinct bytes, so that corners meet equal colours and the numbering is exercised.
            value = 0;
            for (int b = 0; b < 4; ++b) {
                // Yields the bytes 0, 1, 127, 128, 254 and 255: both ends, the middle, and
                // neighbours one step apart.
                value |= static_cast<uint32_t>(random.Below(3) * 127 + random.Below(2)) << (8 * b);
            }
        }
        std::vector<MESH_FACE> set_faces(kFaces);
        for (MESH_FACE& face : set_faces) {
            for (int& corner : face.corners) {
                corner = random.Below(6);
            }
        }
        build.Set<uint32_t>(kColorSetType, values, set_faces);
    };
    random_set();
    random_set();

    for (int trial = 0; trial < 40; ++trial) {
        MESH_FORMAT_COLOR format;
        const int layer_count = 1 + random.Below(3);
        for (int l = 0; l < layer_count; ++l) {
            MESH_COLOR_BLEND* layer = format.Add();
            layer->colour_set = random.Below(3);  // 2 stands for set 0
            layer->rgb_operation = random.Below(4);
            layer->rgb_parameter = random.Below(4);
            layer->alpha_operation = random.Below(4);
            layer->alpha_parameter = random.Below(4);
        }
        format.red_on = random.Below(4) != 0;
        format.green_on = random.Below(4) != 0;
        format.blue_on = random.Below(4) != 0;
        format.alpha_on = random.Below(4) != 0;
        format.maximum_grey = random.Below(3) == 0;

        MESH_COLOR_PART part;
        part.Compilation(object, 0, &format);
        ASSERT_EQ(part.GetFaceCount(), kFaces);
        // Collects expected colours in the order in which faces and corners first meet them. The
        // position in this list is the index the compilation must hand out.
        std::vector<Rgba> distinct;
        for (int f = 0; f < kFaces; ++f) {
            for (int j = 0; j < 3; ++j) {
                std::vector<uint32_t> sources;
                for (const MESH_COLOR_BLEND& layer : format.layers) {
                    // Mirrors the fallback being tested: a set number the object does not have
                    // reads set 0.
                    const int set = layer.colour_set < 2 ? layer.colour_set : 0;
                    const auto* colours = object->GetColorSet(set);
                    const MESH_RENDER_PART& render_part = *colours->GetRenderPart(0);
                    // The corner holds a number local to the part, and the part's map turns it
                    // into an index into the values of the set.
                    const int local = render_part.faces[static_cast<size_t>(f)].corners[static_cast<size_t>(j)];
                    sources.push_back(
                        colours->GetValues()[static_cast<size_t>(render_part.map[static_cast<size_t>(local)])]);
                }
                const Rgba expected = PlainBlend(format, sources);
                // Finds the first equal colour, or stops at the end of the list, which is then the
                // number of a new colour.
                size_t number = 0;
                while (number < distinct.size() && !SameColour(distinct[number], expected)) {
                    ++number;
                }
                if (number == distinct.size()) {
                    distinct.push_back(expected);
                }
                const int index = part.corner_colours[static_cast<size_t>(f)].corners[static_cast<size_t>(j)];
                // Asserted before the lookup below, so that a wrong index stops the test and is
                // not used on the colours.
                ASSERT_EQ(index, static_cast<int>(number)) << "trial " << trial;
                ASSERT_EQ(part.colours.at(static_cast<size_t>(index)), Pack(expected)) << "trial " << trial;
            }
        }
        // Rules out extra colours that no corner refers to.
        EXPECT_EQ(part.GetColourCount(), static_cast<int>(distinct.size())) << "trial " << trial;
    }
}

TEST(VertexColour, LayersSwitchesAndGreyOnKnownColours) {
    // The same red is 0xFF0000FF as stored and 0xFFFF0000 as compiled: red moves from byte 0 to
    // byte 2, while green and alpha keep their places.
    const uint32_t kRed = 0xFF0000FFu;  // byte 0 red, byte 3 alpha
    const uint32_t kWhite = 0xFFFFFFFFu;
    const uint32_t kHalfAlphaRed = 0x800000FFu;
    struct Case {
        const char* name;
        std::vector<uint32_t> set;
        std::vector<MESH_COLOR_BLEND> extra_layers;
        bool red_on, green_on, blue_on, alpha_on, grey;
        uint32_t expected;  // byte 0 blue, 1 green, 2 red, 3 alpha
    };
    // The arguments follow the order colour operation, colour parameter, alpha operation, alpha
    // parameter. In the table, (3, 0, 0, 0) subtracts the colour but replaces alpha, so white less
    // white stays opaque black.
    const auto layer = [](int rgb_operation, int rgb_parameter, int alpha_operation, int alpha_parameter) {
        MESH_COLOR_BLEND blend;
        blend.rgb_operation = rgb_operation;
        blend.rgb_parameter = rgb_parameter;
        blend.alpha_operation = alpha_operation;
        blend.alpha_parameter = alpha_parameter;
        return blend;
    };
    const Case cases[] = {
        {"opaque red", {kRed}, {}, true, true, true, true, false, 0xFFFF0000u},
        {"grey at the brightest", {kRed}, {}, true, true, true, true, true, 0xFFFFFFFFu},
        {"green and blue off", {kRed}, {}, true, false, false, true, false, 0xFFFF0000u},
        {"alpha off", {kHalfAlphaRed}, {}, true, true, true, false, false, 0xFFFF0000u},
        {"white less white", {kWhite}, {layer(3, 0, 0, 0)}, true, true, true, true, false, 0xFF000000u},
        {"red plus one", {kRed}, {layer(2, 3, 0, 0)}, true, true, true, true, false, 0xFFFFFFFFu},
        {"alpha times one", {kHalfAlphaRed}, {layer(1, 0, 1, 3)}, true, true, true, true, false, 0x80FF0000u},
    };
    for (const Case& c : cases) {
        ColouredTriangle triangle{c.set};
        MESH_FORMAT_COLOR format;
        // The plain layer at the bottom brings in the stored colour that the extra layers then
        // work on.
        format.Add();
        for (const MESH_COLOR_BLEND& extra : c.extra_layers) {
            format.layers.push_back(extra);
        }
        format.red_on = c.red_on;
        format.green_on = c.green_on;
        format.blue_on = c.blue_on;
        format.alpha_on = c.alpha_on;
        format.maximum_grey = c.grey;
        MESH_COLOR_PART part;
        part.Compilation(triangle.object, 0, &format);
        // All three corners read the single value of the set, so they must share one compiled
        // colour.
        EXPECT_EQ(part.GetColourCount(), 1) << c.name;
        EXPECT_EQ(part.colours.at(0), c.expected) << c.name;
    }
}

TEST(VertexColour, SetsPastTheObjectReadSetZeroAndNoSetReadsWhite) {
    ColouredTriangle two{std::vector<uint32_t>{0xFF0000FFu}, std::vector<uint32_t>{0xFF00FF00u}};
    MESH_FORMAT_COLOR format;
    format.Add()->colour_set = 1;
    EXPECT_EQ(two.Compile(format), 0xFF00FF00u);
    // The object has sets 0 and 1, so both 5 and -3 fall back to the red of set 0. Starting from
    // green in set 1 shows that the fallback really changes the result.
    format.layers[0].colour_set = 5;
    EXPECT_EQ(two.Compile(format), 0xFFFF0000u);
    format.layers[0].colour_set = -3;
    EXPECT_EQ(two.Compile(format), 0xFFFF0000u);

    // A lit material on a model without colours draws opaque white.
    ColouredTriangle none{};
    format.layers[0].colour_set = 0;
    EXPECT_EQ(none.Compile(format, 2), 0xFFFFFFFFu);
}

TEST(VertexColour, CorrectionKeepsTheLayersThatAreOnAndTheFirstReplaces) {
    MESH_FORMAT_COLOR source;
    // With the bottom layer off, the multiplying layer becomes the first one left. Multiplying the
    // initial zero would give black, so its colour and alpha operations must both turn into 0,
    // which replaces.
    source.Add()->on = false;
    MESH_COLOR_BLEND* multiply = source.Add();
    multiply->rgb_operation = 1;
    multiply->alpha_operation = 2;
    multiply->colour_set = 1;
    source.maximum_grey = true;
    source.particle_tint = false;
    MESH_FORMAT_COLOR corrected;
    corrected.Correction(&source);
    ASSERT_EQ(corrected.GetLayerCount(), 1);
    EXPECT_EQ(corrected.layers[0].rgb_operation, 0);
    EXPECT_EQ(corrected.layers[0].alpha_operation, 0);
    EXPECT_EQ(corrected.layers[0].colour_set, 1);
    EXPECT_TRUE(corrected.maximum_grey);
    EXPECT_FALSE(corrected.particle_tint);

    // Nothing on: no layers, and the switches as made.
    source.layers[1].on = false;
    // The target still holds the layer and grey from the first call. Both must go, even though the
    // source has grey switched on.
    corrected.Correction(&source);
    EXPECT_EQ(corrected, MESH_FORMAT_COLOR());

    MESH_FORMAT_COLOR_LIST list;
    // Asking for place 3 grows the list to four default blends, while a negative place returns
    // null.
    ASSERT_NE(list.GetPart(3), nullptr);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(*list.GetPart(2), MESH_FORMAT_COLOR());
    EXPECT_EQ(list.GetPart(-1), nullptr);
    *list.GetPart(1) = source;
    MESH_FORMAT_COLOR_LIST corrected_list;
    corrected_list.Correction(&list);
    // The list keeps its four places even where a blend ends up empty, so an index means the same
    // in both lists.
    EXPECT_EQ(corrected_list.GetCount(), 4);
    EXPECT_EQ(*corrected_list.GetPart(1), MESH_FORMAT_COLOR());
}

TEST(VertexColourRecord, BlendReadsAsPackedAndAlwaysKeepsAlpha) {
    ByteWriter bytes;
    bytes.I32(3).Mark("count").I32(1);
    // The leading 9 of the layer is consumed but not kept: its version comes out as 0.
    bytes.I32(9).Bool(false).I32(1).I32(2).I32(3).I32(1).I32(0);
    // Five switches are stored for six flags. Alpha has none of its own and must come out on,
    // which is why it is set to off before reading.
    bytes.Bool(false).Bool(true).Bool(false).Bool(true).Bool(false);
    CKyrelStreamMemory stream;
    test_bytes::OpenForReading(stream, bytes.data(), bytes.size());
    MESH_FORMAT_COLOR format;
    format.alpha_on = false;
    format.Serialize(stream);
    EXPECT_EQ(stream.GetPosition(), bytes.size());
    ASSERT_EQ(format.GetLayerCount(), 1);
    const MESH_COLOR_BLEND& layer = format.layers[0];
    EXPECT_EQ(layer.version, 0);
    EXPECT_FALSE(layer.on);
    EXPECT_EQ(layer.colour_set, 1);
    EXPECT_EQ(layer.rgb_operation, 2);
    EXPECT_EQ(layer.rgb_parameter, 3);
    EXPECT_EQ(layer.alpha_operation, 1);
    EXPECT_EQ(layer.alpha_parameter, 0);
    EXPECT_FALSE(format.red_on);
    EXPECT_TRUE(format.green_on);
    EXPECT_FALSE(format.blue_on);
    EXPECT_TRUE(format.alpha_on);
    EXPECT_TRUE(format.maximum_grey);
    EXPECT_FALSE(format.particle_tint);

    // The list of blends, written and read back.
    MESH_FORMAT_COLOR_LIST list;
    *list.GetPart(1) = format;
    CKyrelStreamMemory written;
    written.Open(nullptr, 0, kStreamWrite);
    list.Serialize(written);
    written.ChangeMode(kStreamRead);
    MESH_FORMAT_COLOR_LIST read;
    read.Serialize(written);
    EXPECT_EQ(read, list);

    // A negative count and one of 16777216 layers, far more than these few bytes can hold. Both
    // must mark the stream as damaged and leave no layers behind.
    for (const int count : {-1, 1 << 24}) {
        ByteWriter spoiled = bytes;
        spoiled.Put("count", count);
        CKyrelStreamMemory bad;
        test_bytes::OpenForReading(bad, spoiled.data(), spoiled.size());
        MESH_FORMAT_COLOR damaged;
        damaged.Serialize(bad);
        EXPECT_TRUE(bad.IsDamaged()) << count;
        EXPECT_FALSE(damaged.HasLayers());
    }
}

TEST(VertexColour, ColourCompilationIsFoundAgainForAnEqualBlend) {
    ColouredTriangle triangle{std::vector<uint32_t>{0xFF0000FFu}};
    // Provides the entry for part 0, where the compiled colours are collected.
    triangle.object->part_compilations.resize(1);
    MESH_FORMAT_COLOR format;
    format.Add();
    EXPECT_EQ(triangle.object->FindCompiFormat(0, &format), 0);
    EXPECT_EQ(triangle.object->FindCompiFormat(0, &format), 0);
    format.maximum_grey = true;
    // One changed switch makes the blend a different one. It gets a new index, and the earlier
    // result stays beside it.
    EXPECT_EQ(triangle.object->FindCompiFormat(0, &format), 1);
    EXPECT_EQ(triangle.object->part_compilations[0].colour_parts.size(), 2u);
}

}  // namespace
}  // namespace Quenvaro
