/*
 * Runs whole merges through MergeGroup and checks what they leave behind: the generated vertex and
 * pixel programs, the packed layout in records and passes, and the registered programs. A test
 * adds techniques, layers, parameters and values, then calls Merge, and reads texts and records
 * afterwards, since the merge fills them. One pair of programs is fixed byte for byte; larger
 * groups are checked by rule, with ExpectStagesAgree matching pixel reads to vertex writes and
 * ExpectCompiles handing both texts to glslang. Other tests cover sharing, constants, refusals at
 * the limits and the varying that post effects add for a while.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "effect/emitter_template.h"
#include "emitter/kyrel_emitter.h"
#include "render/shader_merge.h"
#include "render/shader_merge_fixture.h"
#include "shaders/shader_parameters.h"
#include "shaders/variable_types.h"
#include "support/glslang_check.h"

namespace Quenvaro {
namespace {

using testing::CheckWithGlslang;
using testing::GlslangAvailable;
using testing::GlslangStage;
using testing::MergeGroup;

// Two techniques drawn from one opaque atlas page. The first reads its coordinates per vertex, adds a float2
// constant to them, and hands p_life to both of its shaders; the second computes its coordinates from its
// frame rectangle and passes one varying. Every line of the two programs below is worked out by hand.
void MakeHandWorkedPair(MergeGroup& group) {
    // Layer(0) leads to a coordinate record here and Layer(1) to a frame rectangle, which is what
    // makes the two halves of the pair differ. Both still end up on one sampler.
    CTrackMaterial* read = group.Layer(0);
    CTrackMaterial* computed = group.Layer(1);
    group.Add("OUT.pos=IN.pos+IN.p_life;\r\nOUT.uv0=IN.uv0+tint;\r\n", "OUT.color=tex2D(tex0,IN.uv0)+IN.p_life;\r\n",
              {read});
    MergeGroup::AddParameter(group.VertexShader(0), kParamLife);
    MergeGroup::AddParameter(group.PixelShader(0), kParamLife);
    SHADER_CONST* tint = group.VertexShader(0).AddConst();
    tint->id = 5;
    // A type of 2 means two floats, so the last two values do not reach the text and the constant
    // prints as float2(1.00, 0.50).
    tint->type = 2;
    tint->name = "tint";
    tint->values = {1.0f, 0.5f, 1.0f, 1.0f};
    CTechnique& second = group.Add("OUT.pos=IN.pos;\r\nOUT.uv0=IN.uv0;\r\nOUT.fade=IN.pos.x;\r\n",
                                   "OUT.color=tex2D(tex0,IN.uv0)+IN.fade;\r\n", {computed});
    SHADER_VARYING* fade = second.AddVarying();
    fade->name = "fade";
}

// The input holds five floats: technique number, u, v, and p_life twice, once per shader, so it
// needs a float4 and a float. The output needs four, because float 3 is reused: technique 0 sends
// p_life through it and technique 1 sends fade, and just one branch runs per vertex. The test
// against 0.5 lies halfway between the numbers 0 and 1.
const char* const kHandWorkedVertex =
    "// Configuration constants\r\n"
    "static const float2 _sm_const0=float2(1.00, 0.50);\r\n"
    "\r\n"
    "// Textural coordinates\r\n"
    "float4 _sm_uuv0;\r\n"
    "\r\n"
    "// Input struct\r\n"
    "struct VS_INPUT\r\n"
    "{\r\n"
    "\tfloat4 pos : POSITION;\r\n"
    "\t// ShaderMerge Data\r\n"
    "\tfloat4 _sm_0 : TEXCOORD0;\r\n"
    "\tfloat _sm_1 : TEXCOORD1;\r\n"
    "};\r\n"
    "\r\n"
    "// Output struct\r\n"
    "struct VS_OUTPUT\r\n"
    "{\r\n"
    "\tfloat4 pos : POSITION;\r\n"
    "\t// ShaderMerge Data\r\n"
    "\tfloat4 _sm_0 : TEXCOORD0;\r\n"
    "};\r\n"
    "\r\n"
    "static float4 _sm_pos;\r\n"
    "static float2 _sm_uv0;\r\n"
    "static float2 _sm_ouv0;\r\n"
    "\r\n"
    "// Parameters copies\r\n"
    "static float _sm_p_life;\r\n"
    "static float _sm_varying1_0;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "// Entry\r\n"
    "void Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n"
    "{\r\n"
    "float _sm_id=IN._sm_0.x;\r\n"
    "OUT._sm_0.x=_sm_id;\r\n"
    "if (_sm_id<0.500000)\r\n"
    "{\r\n"
    "// id=0\r\n"
    // Technique 0: title, rewritten body, end.
    "// Textural coordinates\r\n"
    "_sm_uv0=IN._sm_0.yz;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "OUT.pos=IN.pos+IN._sm_0.w;\r\n"
    "_sm_ouv0=_sm_uv0+_sm_const0;\r\n"
    "\r\n"
    "\r\n"
    "// Textural coordinates\r\n"
    "OUT._sm_0.yz=_sm_ouv0;\r\n"
    "\r\n"
    "// Parameters\r\n"
    "OUT._sm_0.w=IN._sm_1.x;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    // Technique 1: its coordinates come from the frame rectangle and the corner marker.
    "// Textural coordinates\r\n"
    "_sm_pos.zw=IN.pos.zw;\r\n"
    "if (IN.pos.x>1000000)\r\n"
    "{\r\n"
    "\t_sm_pos.x=IN.pos.x-2000000;\r\n"
    "\t_sm_uv0.x=_sm_uuv0.z;\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    "\t_sm_pos.x=IN.pos.x;\r\n"
    "\t_sm_uv0.x=_sm_uuv0.x;\r\n"
    "}\r\n"
    "\r\n"
    "if (IN.pos.y>1000000)\r\n"
    "{\r\n"
    "\t_sm_pos.y=IN.pos.y-2000000;\r\n"
    "\t_sm_uv0.y=_sm_uuv0.w;\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    "\t_sm_pos.y=IN.pos.y;\r\n"
    "\t_sm_uv0.y=_sm_uuv0.y;\r\n"
    "}\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "OUT.pos=_sm_pos;\r\n"
    "_sm_ouv0=_sm_uv0;\r\n"
    "_sm_varying1_0=_sm_pos.x;\r\n"
    "\r\n"
    "\r\n"
    "// Textural coordinates\r\n"
    "OUT._sm_0.yz=_sm_ouv0;\r\n"
    "\r\n"
    "// Varying\r\n"
    "OUT._sm_0.w=_sm_varying1_0;\r\n"
    "\r\n"
    "}\r\n"
    "}";

// The pixel program declares neither a rectangle uniform nor output coordinates, since the vertex
// stage has already settled the coordinates for both techniques. Its input struct must repeat the
// vertex output float for float, or values would arrive in the wrong places.
const char* const kHandWorkedPixel =
    "sampler2D _sm_tex0 : register(s0);\r\n"
    "// Input struct\r\n"
    "struct PS_INPUT\r\n"
    "{\r\n"
    "\tfloat4 pos : POSITION;\r\n"
    "\t// ShaderMerge Data\r\n"
    "\tfloat4 _sm_0 : TEXCOORD0;\r\n"
    "};\r\n"
    "\r\n"
    "// Output struct\r\n"
    "struct PS_OUTPUT\r\n"
    "{\r\n"
    "\tfloat4 color : COLOR0;\r\n"
    "};\r\n"
    "\r\n"
    "static float2 _sm_uv0;\r\n"
    "\r\n"
    "// Parameters copies\r\n"
    "static float _sm_p_life;\r\n"
    "static float _sm_varying1_0;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "// Entry\r\n"
    "void Main(in PS_INPUT IN, out PS_OUTPUT OUT)\r\n"
    "{\r\n"
    "float _sm_id=IN._sm_0.x;\r\n"
    "if (_sm_id<0.500000)\r\n"
    "{\r\n"
    "// id=0\r\n"
    "// Textural coordinates\r\n"
    "_sm_uv0=IN._sm_0.yz;\r\n"
    "\r\n"
    "\r\n"
    "OUT.color=tex2D(_sm_tex0,_sm_uv0)+IN._sm_0.w;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    "// Textural coordinates\r\n"
    "_sm_uv0=IN._sm_0.yz;\r\n"
    "// Varying\r\n"
    "_sm_varying1_0=IN._sm_0.w;\r\n"
    "\r\n"
    "\r\n"
    "OUT.color=tex2D(_sm_tex0,_sm_uv0)+_sm_varying1_0;\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "}\r\n"
    "}";

TEST(ShaderMerge, HandWorkedPairIsGeneratedByteForByte) {
    MergeGroup group;
    MakeHandWorkedPair(group);
    ASSERT_TRUE(group.Merge());
    EXPECT_EQ(group.VertexText(), kHandWorkedVertex);
    EXPECT_EQ(group.PixelText(), kHandWorkedPixel);
    // The expected strings are compiled, not the generated ones, so a slip in the hand-written
    // text is reported apart from a difference in the merge.
    if (GlslangAvailable()) {
        const auto vertex = CheckWithGlslang(kHandWorkedVertex, GlslangStage::kVertex);
        EXPECT_TRUE(vertex.ok) << vertex.output;
        const auto pixel = CheckWithGlslang(kHandWorkedPixel, GlslangStage::kPixel);
        EXPECT_TRUE(pixel.ok) << pixel.output;
    }
}

TEST(ShaderMerge, HandWorkedPairGivesEachPassItsLayout) {
    MergeGroup group;
    MakeHandWorkedPair(group);
    ASSERT_TRUE(group.Merge());

    // Both passes share the programs, one sampler, and read the technique number from value slot 0.
    for (int i = 0; i < 2; ++i) {
        // The checks in this loop hold for both passes because the layout belongs to the group:
        // the second pass also reports five input floats in the low twelve bits of its format,
        // although its technique has no parameters.
        const RENDER_PASS& pass = group.Pass(i);
        // The vertex program is registered before the pixel program, which gives them numbers 0
        // and 1 in an empty registry; GetProgram takes the same numbers below.
        EXPECT_EQ(pass.vertex_program, 0);
        EXPECT_EQ(pass.pixel_program, 1);
        EXPECT_EQ(pass.technique, group.Record(i).technique);
        ASSERT_EQ(pass.GetStageCount(), 1);
        EXPECT_EQ(pass.stages[0].layer, pass.material_pass->layers[0].layer);
        EXPECT_EQ(pass.stages[0].variable_id, -1);
        EXPECT_EQ(pass.first_layer, pass.material_pass->layers[0].layer);
        // Mode 2 goes with a group that has a technique number. A lone technique gets mode 1 when
        // it has values to copy and mode 0 when it has none, and its merged_shader_value is -1 in
        // place of a number.
        EXPECT_EQ(pass.shader_copy_mode, 2);
        EXPECT_EQ(pass.merged_shader_value, static_cast<float>(i));
        ASSERT_FALSE(pass.shader_values.empty());
        EXPECT_EQ(pass.shader_values[0].value_slot, 0);
        EXPECT_EQ(pass.shader_values[0].target, 0);
        // Five packed input floats: technique number, u, v and the two copies of p_life.
        EXPECT_EQ(pass.vertex_format & 0xFFFu, 5u);
        EXPECT_EQ(pass.vertex_format >> 16, 0u);
    }
    const RENDER_PASS& first = group.Pass(0);
    ASSERT_EQ(first.coordinates.size(), 1u);
    EXPECT_EQ(first.coordinates[0].packed_position, 1);
    EXPECT_EQ(first.coordinates[0].texture_slot, 0);
    // The vertex shader's p_life at float 3, the pixel shader's at float 4; both evaluate the life getter.
    ASSERT_EQ(first.shader_values.size(), 3u);
    EXPECT_EQ(first.shader_values[1].target, 3);
    EXPECT_EQ(first.shader_values[2].target, 4);
    // One value slot with two targets means that a single getter entry serves both floats. Entry 0
    // of shader_params stays with the technique number, so the getter for p_life is entry 1.
    EXPECT_EQ(first.shader_values[1].value_slot, first.shader_values[2].value_slot);
    const std::vector<RENDER_SHADER_PARAM>& params = group.Record(0).particles->shader_params;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].getter, 17);
    EXPECT_EQ(params[1].getter, kParamLife);
    EXPECT_EQ(params[1].argument, -1);
    // The second technique computes its coordinates from a rectangle uniform, so its pass has no
    // coordinate record to write into floats 1 and 2.
    EXPECT_TRUE(group.Pass(1).coordinates.empty());
    EXPECT_EQ(group.context.GetFrameRectangleCount(), 1);

    // The registry names the shaders of each stage, one line per technique.
    const SHADER_API* vertex = group.registry.GetProgram(0);
    const SHADER_API* pixel = group.registry.GetProgram(1);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(pixel, nullptr);
    EXPECT_STREQ(vertex->names.c_str(), "1. vs0\r\n2. vs1");
    EXPECT_STREQ(pixel->names.c_str(), "1. ps0\r\n2. ps1");
    EXPECT_EQ(vertex->stage, kShaderStageVertex);
    EXPECT_EQ(pixel->stage, kShaderStagePixel);
}

// A single technique has no technique number: its values start at float 0, and without parameters nothing
// is copied.
TEST(ShaderMerge, OneTechniqueWithoutValuesHasOnlyPositionsAndItsCode) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    ASSERT_TRUE(group.Merge());
    const std::string vertex = group.VertexText();
    EXPECT_EQ(vertex,
              "// Input struct\r\nstruct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n};\r\n\r\n"
              "// Output struct\r\nstruct VS_OUTPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n};\r\n\r\n"
              "\r\n\r\n\r\n// Entry\r\nvoid Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n{\r\n"
              "\r\n\r\nOUT.pos=IN.pos;\r\n\r\n\r\n}");
    EXPECT_EQ(group.Pass(0).shader_copy_mode, 0);
    EXPECT_EQ(group.Pass(0).merged_shader_value, -1.0f);
    EXPECT_TRUE(group.Pass(0).shader_values.empty());

    MergeGroup with_parameter;
    with_parameter.Add("OUT.pos=IN.pos+IN.p_rnd;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    MergeGroup::AddParameter(with_parameter.VertexShader(0), kParamRandom);
    ASSERT_TRUE(with_parameter.Merge());
    EXPECT_EQ(with_parameter.Pass(0).shader_copy_mode, 1);
    ASSERT_EQ(with_parameter.Pass(0).shader_values.size(), 1u);
    // With no technique number in front, the parameter starts at float 0, hence _sm_0.x; in a
    // group of two or more that float is taken by the number.
    EXPECT_EQ(with_parameter.Pass(0).shader_values[0].target, 0);
    EXPECT_NE(with_parameter.VertexText().find("IN.pos+IN._sm_0.x;"), std::string::npos);
}

// The three-technique fork of the text: the middle test splits 0 and 1 from 2.
TEST(ShaderMerge, ForkOfThreeTechniquesBranchesOnTheTechniqueNumber) {
    MergeGroup group;
    for (int i = 0; i < 3; ++i) {
        group.Add("OUT.pos=IN.pos*" + std::to_string(i + 1) + ";\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    }
    ASSERT_TRUE(group.Merge());
    const std::string vertex = group.VertexText();
    // With numbers 0, 1 and 2 the outer test uses 1.5, and its first branch holds a second test at
    // 0.5. Number 1 passes the first, fails the second and reaches IN.pos*2. The id comment names
    // the highest number in the branch it opens. Thresholds at half steps keep the comparison
    // clear of the exact values.
    const std::string fork =
        "if (_sm_id<1.500000)\r\n{\r\n// id=1\r\nif (_sm_id<0.500000)\r\n{\r\n// id=0\r\n"
        "\r\n\r\nOUT.pos=IN.pos*1;\r\n\r\n\r\n\r\n}\r\nelse\r\n{\r\n"
        "\r\n\r\nOUT.pos=IN.pos*2;\r\n\r\n\r\n\r\n}\r\n\r\n}\r\nelse\r\n{\r\n"
        "\r\n\r\nOUT.pos=IN.pos*3;\r\n\r\n\r\n\r\n}\r\n}";
    // The size check has to come first: the subtraction below is unsigned and would wrap round for
    // a shorter text.
    ASSERT_GE(vertex.size(), fork.size());
    EXPECT_EQ(vertex.substr(vertex.size() - fork.size()), fork);
}

// Every float a technique's pixel code reads from the interpolators is one its vertex code writes, and both
// programs declare the same interpolator slots: glslang compiles the stages apart, so the tests check that
// they fit together.
void ExpectStagesAgree(MergeGroup& group) {
    // Needs a merged group, as the program texts and the packed places in the records both come
    // from the merge. The check works on text alone: it shows that a float is written somewhere in
    // the technique's leaf, not that the value is right.
    const std::string vertex = group.VertexText();
    const std::string pixel = group.PixelText();
    // A missing struct yields an empty string, so a struct that one program lacks shows up as a
    // mismatch. The comparison starts at the brace because the two structs have different names.
    auto output_struct = [](const std::string& text, const char* name) {
        const size_t start = text.find(name);
        if (start == std::string::npos) {
            return std::string();
        }
        const size_t open = text.find('{', start);
        return text.substr(open, text.find("};", open) - open);
    };
    EXPECT_EQ(output_struct(vertex, "struct VS_OUTPUT"), output_struct(pixel, "struct PS_INPUT"));

    const int n = group.Count();
    for (int t = 0; t < n; ++t) {
        CKyrelString vertex_leaf;
        CKyrelString pixel_leaf;
        // Each leaf is generated on its own, because in the whole program a write made in another
        // technique's branch would hide a missing one.
        group.Record(t).GetTechniqueCode(false, false, &group.shaders, vertex_leaf, pixel_leaf);
        std::set<std::string> written;
        const std::string v = vertex_leaf.c_str();
        // The equals sign right after the mask picks out assignments. OUT._sm_0.yz= adds 0y and 0z
        // to the set, and a pixel read of IN._sm_0.z is looked up as 0z, so the two stages may
        // group the floats differently.
        const std::regex write(R"(OUT\._sm_(\d+)\.([xyzw]+)=)");
        for (auto it = std::sregex_iterator(v.begin(), v.end(), write); it != std::sregex_iterator(); ++it) {
            for (char c : (*it)[2].str()) {
                written.insert((*it)[1].str() + c);
            }
        }
        // Main copies the technique number ahead of the branches, so no leaf contains that write.
        // A lone technique has no number, and there 0x must come from its own code.
        if (n > 1) {
            written.insert("0x");
        }
        const std::string p = pixel_leaf.c_str();
        const std::regex read(R"(IN\._sm_(\d+)\.([xyzw]+))");
        for (auto it = std::sregex_iterator(p.begin(), p.end(), read); it != std::sregex_iterator(); ++it) {
            for (char c : (*it)[2].str()) {
                EXPECT_TRUE(written.count((*it)[1].str() + c)) << "technique " << t << " reads " << (*it)[0];
            }
        }
    }
}

void ExpectCompiles(MergeGroup& group) {
    // GTEST_SKIP returns from this helper and not from the calling test, so checks after the call
    // still run, though the test is reported as skipped.
    if (!GlslangAvailable()) {
        GTEST_SKIP() << "glslangValidator not found";
    }
    const auto vertex = CheckWithGlslang(group.VertexText(), GlslangStage::kVertex);
    EXPECT_TRUE(vertex.ok) << vertex.output;
    const auto pixel = CheckWithGlslang(group.PixelText(), GlslangStage::kPixel);
    EXPECT_TRUE(pixel.ok) << pixel.output;
}

// One technique of every sort the merge handles: parameters (built-in and the user's), varyings of every
// width, constants fixed and bound, functions, textures of the material's own and uniform textures.
void AddRichTechnique(MergeGroup& group, int i) {
    // i has to be the index the next Add will get, so callers count up from 0. The variant repeats
    // after four: 0 adds a library function and a uniform, 1 and 3 add varyings and a bindable
    // constant, and 2 adds a second layer with a fixed constant.
    const int variant = i % 4;
    std::vector<CTrackMaterial*> layers{group.Layer(variant == 1 ? 1 : 0)};
    if (variant == 2) {
        layers.push_back(group.Layer(1));
    }
    std::string vertex = "OUT.pos=IN.pos+IN.p_life+IN.p_x;\r\nOUT.uv0=IN.uv0;\r\n";
    std::string pixel = "OUT.color=tex2D(tex0,IN.uv0)+IN.p_life;\r\n";
    if (variant == 2) {
        vertex += "OUT.uv1=IN.uv1+scale;\r\n";
        pixel += "OUT.color=OUT.color+tex2D(tex1,IN.uv1);\r\n";
    }
    CTechnique& technique = group.Add(vertex, pixel, layers);
    technique.colour = variant == 3;
    technique.normal = variant == 0;
    MergeGroup::AddParameter(group.VertexShader(i), kParamLife);
    MergeGroup::AddParameter(group.VertexShader(i), kParamX);
    MergeGroup::AddParameter(group.PixelShader(i), kParamLife);
    if (variant == 2) {
        SHADER_CONST* scale = group.VertexShader(i).AddConst();
        scale->id = 1;
        scale->type = 2;
        scale->name = "scale";
        scale->values = {0.25f, -2.0f, 0.0f, 0.0f};
    }
    if (variant == 1 || variant == 3) {
        const std::string name = "wave" + std::to_string(i);
        // A varying's type is its width less one, so types 0 to 3 give one to four floats, ten in
        // all, which do not divide evenly into four-float slots.
        for (int width = 0; width < 4; ++width) {
            SHADER_VARYING* varying = technique.AddVarying();
            varying->type = width;
            varying->name = (name + "_" + std::to_string(width)).c_str();
        }
        // Replaces the text passed to Add, since the new assignments need the names built above.
        // The pixel text reads each varying that is written here, which gives ExpectStagesAgree
        // something to match at each width.
        group.VertexShader(i).SetShaderText((vertex + "OUT." + name + "_0=IN.pos.x;\r\nOUT." + name +
                                             "_1=IN.pos.xy;\r\nOUT." + name + "_2=IN.pos.xyz;\r\nOUT." + name +
                                             "_3=IN.pos;\r\n")
                                                .c_str());
        group.PixelShader(i).SetShaderText((pixel + "OUT.color.x=OUT.color.x+IN." + name + "_0+IN." + name +
                                            "_1.y+IN." + name + "_2.z+IN." + name + "_3.w;\r\n")
                                               .c_str());
        SHADER_CONST* bound = group.PixelShader(i).AddConst();
        bound->id = 2;
        bound->type = SHADER_CONST::kBindable;
        bound->name = "strength";
        group.PixelShader(i).SetShaderText(
            (std::string(group.PixelShader(i).GetShaderText()) + "OUT.color.y=OUT.color.y+strength;\r\n").c_str());
    }
    if (variant == 0) {
        // Ids 100 and 200 are shared by the group, and this variant comes round again at i = 4, so
        // the library entries are made once and later techniques just refer to them. Both shaders
        // list the function because each stage is a program of its own.
        if (group.shaders.FindShader(100) == nullptr) {
            group.Function(100, "float4 Brighten(float4 c)\r\n{\r\nreturn c+c;\r\n}\r\n");
        }
        group.VertexShader(i).AddFunction()->id = 100;
        group.PixelShader(i).AddFunction()->id = 100;
        group.PixelShader(i).SetShaderText(
            (std::string(group.PixelShader(i).GetShaderText()) + "OUT.color=Brighten(OUT.color)+noise_sample;\r\n")
                .c_str());
        if (group.values.FindValue(200) == nullptr) {
            group.Value(200, kTypeFloat4, "noise_sample");
        }
        group.PixelShader(i).AddVariable()->id = 200;
    }
}

TEST(ShaderMerge, MergesOfOneToManyTechniquesCompileAndAgree) {
    // One technique has no number and no fork, two to four bring in the variants one at a time,
    // and five and seven repeat some, so functions and uniforms used by several techniques must be
    // declared without a clash.
    for (int n : {1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE("techniques: " + std::to_string(n));
        MergeGroup group;
        for (int i = 0; i < n; ++i) {
            AddRichTechnique(group, i);
        }
        ASSERT_TRUE(group.Merge());
        ExpectStagesAgree(group);
        ExpectCompiles(group);
    }
}

// Two shaders that read p_life each get their own packed copy, but the program declares the name once.
TEST(ShaderMerge, SharedParameterNameIsDeclaredOnce) {
    // Three kinds of repetition meet here: p_life twice in one shader, again in the other stage,
    // and once more as a user parameter with the same spelling.
    MergeGroup group;
    for (int i = 0; i < 2; ++i) {
        group.Add("OUT.pos=IN.pos+IN.p_life;\r\n", "OUT.color=float4(1,1,1,1)+IN.p_life;\r\n");
        MergeGroup::AddParameter(group.VertexShader(i), kParamLife);
        MergeGroup::AddParameter(group.VertexShader(i), kParamLife);
        MergeGroup::AddParameter(group.PixelShader(i), kParamLife);
    }
    // A user parameter spelled like the built-in one is the same name too.
    MergeGroup::AddParameter(group.VertexShader(1), kParamUser, "p_life");
    ASSERT_TRUE(group.Merge());
    for (const std::string& text : {group.VertexText(), group.PixelText()}) {
        size_t count = 0;
        for (size_t at = text.find("static float _sm_p_life;"); at != std::string::npos;
             at = text.find("static float _sm_p_life;", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 1u);
    }
    // The packed layout still gives every shader parameter its own float.
    EXPECT_EQ(group.context.packed_input_count, 1 + 4);
    // Technique 0 needs three floats, two for its vertex shader and one for its pixel shader;
    // technique 1 needs four with the user parameter. The group packs for the larger of them
    // behind the technique number, so the count is 1 + 4 and not 1 + 7.
    EXPECT_EQ(group.Pass(1).shader_values.size(), 1u + 4u);
    ExpectStagesAgree(group);
    ExpectCompiles(group);
}

// The attribute and varying declarations of a GLSL program: every input name once, and as many varyings of
// each width as one technique has.
TEST(ShaderMerge, AttributeAndVaryingDeclarations) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    MergeGroup::AddParameter(group.VertexShader(0), kParamLife);
    MergeGroup::AddParameter(group.PixelShader(0), kParamX);
    MergeGroup::AddParameter(group.PixelShader(1), kParamLife);
    // Technique 0 has one float, two float2 and one float4; technique 1 has three float2. The
    // larger count is taken for each width, so the declarations number one, three and one, five in
    // all, ordered by width whatever order the techniques list them in.
    for (auto [t, types] : {std::pair{0, std::vector<int>{1, 0, 1, 3}}, std::pair{1, std::vector<int>{1, 1, 1}}}) {
        for (int type : types) {
            group.Record(t).technique->AddVarying()->type = type;
        }
    }
    ASSERT_TRUE(group.Merge());
    // GetTextParams appends to the string it is given, so the heading stays. p_life is used by
    // both techniques and counted once, which makes the result 2.
    CKyrelString attributes("// inputs\r\n");
    EXPECT_EQ(group.context.GetTextParams(true, attributes), 2);
    EXPECT_STREQ(attributes.c_str(), "// inputs\r\nattribute float _sm_p_life;\r\nattribute float _sm_p_x;\r\n");

    SHADER_MERGE_TECHNIQUE* techniques[] = {&group.Record(0), &group.Record(1)};
    CKyrelString varyings;
    EXPECT_EQ(group.context.GetTextVarying(true, 2, techniques, varyings), 5);
    EXPECT_STREQ(varyings.c_str(),
                 "varying float _sm_varying1_0;\r\nvarying vec2 _sm_varying2_0;\r\nvarying vec2 _sm_varying2_1;\r\n"
                 "varying vec2 _sm_varying2_2;\r\nvarying vec4 _sm_varying4_0;\r\n");
    CKyrelString hlsl;
    // The first argument selects the spelling of the types, vec2 when true and float2 when false;
    // the names stay the same.
    group.context.GetTextVarying(false, 2, techniques, hlsl);
    EXPECT_NE(std::string(hlsl.c_str()).find("varying float2 _sm_varying2_2;\r\n"), std::string::npos);
}

// Textures: layers of one atlas page type share a sampler, own-page layers only when they show the same
// pictures; the material's texture uniforms take the samplers after the merged textures.
TEST(ShaderMerge, TexturesShareSamplersByPageAndPictures) {
    MergeGroup group;
    CTrackMaterial* opaque_a = group.Layer(0);
    CTrackMaterial* opaque_b = group.Layer(0);
    CTrackMaterial* own_a = group.Layer(2);
    CTrackMaterial* own_b = group.Layer(3);
    // Setting a coordinate step, even an empty one, takes a layer off the shared atlas page. The
    // two then need a sampler each because Layer(2) and Layer(3) show different pictures.
    for (CTrackMaterial* layer : {own_a, own_b}) {
        layer->uv_steps[0] = [](TRANSFORM_UV*) {};
    }
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n", {opaque_a});
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n", {opaque_b});
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=tex2D(tex0,IN.uv0)+tex2D(tex1,IN.uv1);\r\n", {own_a, own_b});
    CValue& noise = group.Value(7, kTypeSampler2D, "noise");
    noise.texture.picture_list_id = 3;
    CValue& host = group.Value(8, kTypeSampler2D, "host_map");
    host.external_texture = true;
    CValue& glow = group.Value(10, kTypeSampler2D, "host_glow");
    glow.external_texture = true;
    group.PixelShader(2).AddVariable()->id = 7;
    group.PixelShader(2).AddVariable()->id = 8;
    group.PixelShader(2).AddVariable()->id = 10;
    ASSERT_TRUE(group.Merge());
    // Slot 0 serves both opaque layers, and the third technique's layers take 1 and 2. The
    // registers follow from that count: noise gets s3, and the two host textures get s4 and s5.
    EXPECT_EQ(group.context.GetTextureCount(), 3);
    EXPECT_EQ(group.Record(0).set_texture_slot, std::vector<int>{0});
    EXPECT_EQ(group.Record(1).set_texture_slot, std::vector<int>{0});
    EXPECT_EQ(group.Record(2).set_texture_slot, (std::vector<int>{1, 2}));
    const std::string pixel = group.PixelText();
    EXPECT_NE(pixel.find("sampler2D noise : register(s3);\r\n"), std::string::npos);
    // The host's textures take the samplers after those, each its own.
    EXPECT_NE(pixel.find("sampler2D host_map : register(s4);\r\n"), std::string::npos);
    EXPECT_NE(pixel.find("sampler2D host_glow : register(s5);\r\n"), std::string::npos);
    // The texture number is the merged slot, but the coordinate number is still the technique's
    // own set, so tex0 with uv0 becomes _sm_tex1 with _sm_uv0.
    EXPECT_NE(pixel.find("tex2D(_sm_tex1,_sm_uv0)+tex2D(_sm_tex2,_sm_uv1)"), std::string::npos);
    // Every pass binds its own layer at its slot and the uniform texture after the merged ones; the host's
    // texture is the host's to bind.
    const RENDER_PASS& pass = group.Pass(1);
    // Three merged textures and noise make four stages; the host's two samplers get none. Slots
    // that a pass's own technique does not use are filled from a technique that does, as stage 1
    // shows with own_a in the second pass.
    ASSERT_EQ(pass.GetStageCount(), 4);
    EXPECT_EQ(pass.stages[0].layer, opaque_b);
    EXPECT_EQ(pass.stages[1].layer, own_a);
    EXPECT_EQ(pass.stages[3].layer, nullptr);
    EXPECT_EQ(pass.stages[3].variable_id, 7);
    ExpectStagesAgree(group);
    ExpectCompiles(group);
}

// Layers without a coordinate animation share one coordinate source; on meshes each set reads its own.
TEST(ShaderMerge, CoordinateRecordsAreSharedUnlessDrawnOnMeshes) {
    MergeGroup group;
    CTrackMaterial* a = group.Layer(0);
    CTrackMaterial* b = group.Layer(0);
    group.Add("OUT.pos=IN.pos;\r\nOUT.uv0=IN.uv0;\r\nOUT.uv1=IN.uv1;\r\n",
              "OUT.color=tex2D(tex0,IN.uv0)+tex2D(tex1,IN.uv1);\r\n", {a, b});
    ASSERT_TRUE(group.Merge());
    // Both sets refer to record 0, so the two layers cost two packed floats and not four.
    EXPECT_EQ(group.Record(0).coordinates.size(), 1u);
    EXPECT_EQ(group.Record(0).set_coordinate_reference, (std::vector<int>{0, 0}));
    ExpectCompiles(group);

    // The same group is merged a second time, so the merge has to rebuild its records instead of
    // adding to them; the exact sizes below check that.
    group.Record(0).particle_type->mesh_count = 1;
    ASSERT_TRUE(group.Merge());
    EXPECT_EQ(group.Record(0).coordinates.size(), 2u);
    EXPECT_EQ(group.Record(0).set_coordinate_reference, (std::vector<int>{0, 1}));
    EXPECT_EQ(group.context.GetCoordinateCount(), 2);
    ASSERT_EQ(group.Pass(0).coordinates.size(), 2u);
    // With no technique number the first record starts at float 0 and the second two floats later.
    // Separate coordinates do not split the texture: both sets stay on sampler 0.
    EXPECT_EQ(group.Pass(0).coordinates[1].packed_position, 2);
    EXPECT_EQ(group.Pass(0).coordinates[1].texture_slot, 0);
    ExpectStagesAgree(group);
    ExpectCompiles(group);
}

// The constants of a stage are numbered across the merge; a bound constant follows the leaf's variable.
TEST(ShaderMerge, ConstantsTakeTechniqueValuesAndKeepTwoDecimals) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos*a;\r\n", "OUT.color=float4(1,1,1,1)+b;\r\n");
    group.Add("OUT.pos=IN.pos+a;\r\n", "OUT.color=float4(1,1,1,1)+b;\r\n");
    for (int i = 0; i < 2; ++i) {
        SHADER_CONST* a = group.VertexShader(i).AddConst();
        a->id = 1;
        a->type = 4;
        a->name = "a";
        // Two decimals are printed: 1234.567 becomes 1234.57, and 0.125, which a float holds
        // exactly, becomes 0.12 because the tie goes to the even digit.
        a->values = {1.0f, 0.125f, -3.5f, 1234.567f};
        SHADER_CONST* b = group.PixelShader(i).AddConst();
        b->id = 2;
        b->type = 1;
        b->name = "b";
    }
    // The entry is matched by id, so it replaces the shader's values of a for the second technique
    // alone.
    SHADER_CONST_TECH& own = group.Record(1).technique->vertex_constants.emplace_back();
    own.id = 1;
    own.values = {2.0f, 2.0f, 2.0f, 2.0f};
    ASSERT_TRUE(group.Merge());
    const std::string vertex = group.VertexText();
    EXPECT_NE(vertex.find("static const float4 _sm_const0=float4(1.00, 0.12, -3.50, 1234.57);\r\n"
                          "static const float4 _sm_const1=float4(2.00, 2.00, 2.00, 2.00);\r\n\r\n"),
              std::string::npos);
    // "*" is no boundary, so the first technique's constant stays as the author wrote it.
    EXPECT_NE(vertex.find("OUT.pos=IN.pos*a;"), std::string::npos);
    EXPECT_NE(vertex.find("OUT.pos=IN.pos+_sm_const1;"), std::string::npos);
    const std::string pixel = group.PixelText();
    EXPECT_NE(pixel.find("static const float _sm_const0=1.00;\r\nstatic const float _sm_const1=1.00;\r\n"),
              std::string::npos);
    // Numbers run on across the techniques, separately for each stage: the first technique holds
    // pixel constant 0, so the second starts at 1.
    EXPECT_EQ(group.Record(1).first_pixel_constant, 1);
}

// A bindable constant follows the leaf's user variable the technique names: a diagram through the host, a
// float by its value; without one it keeps its own value.
TEST(ShaderMerge, BindableConstantsFollowTheLeafsVariables) {
    CParticleSystemLib system;
    CKyrelEmitter leaf;
    leaf.particle_system = &system;
    // The list puts an integer named power before the diagram of that name. The search has to
    // match the kind as well as the name, which is why the constant ends up with variable_index 1
    // and not 0.
    for (auto [name, kind] : {std::pair{"power", KYREL_VARIABLE_INT}, std::pair{"power", KYREL_VARIABLE_DIAGRAM},
                              std::pair{"gain", KYREL_VARIABLE_FLOAT}}) {
        CMeta* variable = leaf.variables.Add();
        variable->name = name;
        variable->kind = kind;
        variable->float_value = 0.75f;
    }
    MergeGroup group;
    group.emitter = &leaf;
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1)+power+gain+none;\r\n");
    const char* names[] = {"power", "gain", "none"};
    // Each id goes to both the shader's constant and the technique's entry, since the id joins
    // them. The technique's 3.0 differs from the constant's 1.0 and the variable's 0.75, so each
    // expected value shows where it came from.
    for (uint32_t id = 1; id <= 3; ++id) {
        SHADER_CONST* constant = group.PixelShader(0).AddConst();
        constant->id = id;
        constant->type = SHADER_CONST::kBindable;
        constant->name = names[id - 1];
        SHADER_CONST_TECH& own = group.Record(0).technique->pixel_constants.emplace_back();
        own.id = id;
        own.name = names[id - 1];
        own.values = {3.0f, 3.0f, 3.0f, 3.0f};
    }
    // The result is kept and checked after the pointer is cleared, because a failed ASSERT_TRUE
    // returns at once and would leave the leaf bound to system.
    const bool merged = group.Merge();
    // The leaf only stands for a bound emitter while the merge reads its variables.
    leaf.particle_system = nullptr;
    ASSERT_TRUE(merged);
    const std::vector<SHADER_MERGE_CONSTANT>& constants = group.context.pixel_constants;
    ASSERT_EQ(constants.size(), 3u);
    // A constant that follows a diagram is declared as a plain uniform, not a static const, so
    // that it can be set from outside; the technique's 3.0 is kept as its stored value.
    EXPECT_EQ(constants[0].type, SHADER_MERGE_CONSTANT::kDiagram);
    EXPECT_EQ(constants[0].variable_index, 1);
    EXPECT_EQ(constants[0].values[0], 3.0f);
    // gain is settled during the merge: the variable's 0.75 goes into the text as a static const,
    // so no variable index is kept. No variable is called none, and there the constant's 1.0 is
    // used, not the technique's 3.0.
    EXPECT_EQ(constants[1].type, 1);
    EXPECT_EQ(constants[1].variable_index, -1);
    EXPECT_EQ(constants[1].values[0], 0.75f);
    EXPECT_EQ(constants[2].values[0], 1.0f);
    EXPECT_NE(group.PixelText().find("// Configuration constants\r\nfloat _sm_const0;\r\n"
                                     "static const float _sm_const1=0.75;\r\n"
                                     "static const float _sm_const2=1.00;\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(group.PixelText().find("+_sm_const0+_sm_const1+_sm_const2;"), std::string::npos);
    ExpectCompiles(group);
}

// What the merge refuses: more than the limits, and stored values it cannot use. A refused merge registers
// nothing, changes no pass and leaves the techniques as they were.
TEST(ShaderMerge, LimitsAndBadStoredValuesRefuseTheMerge) {
    // Captureless lambdas convert to plain function pointers, so a case is just a name and a
    // builder, and the loop below gives each builder a fresh group.
    struct Case {
        const char* what;
        void (*make)(MergeGroup&);
    };
    const Case cases[] = {
        {"nine textures",
         [](MergeGroup& g) {
             // Each layer index shows different pictures, so no two of the nine can share a
             // sampler; eight such layers are accepted by the next test.
             for (int i = 0; i < 9; ++i) {
                 CTrackMaterial* layer = g.Layer(2 + i);
                 layer->uv_steps[0] = [](TRANSFORM_UV*) {};
                 g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n", {layer});
             }
         }},
        {"eight textures and a texture uniform",
         [](MergeGroup& g) {
             for (int i = 0; i < 8; ++i) {
                 CTrackMaterial* layer = g.Layer(2 + i);
                 layer->uv_steps[0] = [](TRANSFORM_UV*) {};
                 g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n", {layer});
             }
             // A texture uniform takes a sampler after the merged ones, so this is the ninth
             // although the layers alone would fit.
             g.Value(9, kTypeSampler2D, "extra").texture.picture_list_id = 1;
             g.PixelShader(0).AddVariable()->id = 9;
         }},
        {"more interpolator slots than there are",
         [](MergeGroup& g) {
             CTechnique& t = g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
             for (int i = 0; i < 9; ++i) {
                 t.AddVarying()->type = 3;
             }
         }},
        {"parameters beyond the interpolators",
         [](MergeGroup& g) {
             g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
             // A parameter read by the pixel shader takes a float of the interpolators as well as
             // one of the input, so 28 of them can overrun the room without any varying.
             for (int i = 0; i < 28; ++i) {
                 MergeGroup::AddParameter(g.PixelShader(0), kParamUser, ("u" + std::to_string(i)).c_str());
             }
         }},
        {"33 frame rectangles",
         [](MergeGroup& g) {
             for (int i = 0; i < 33; ++i) {
                 g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n", {g.Layer(1)});
             }
         }},
        {"33 constants of one stage",
         [](MergeGroup& g) {
             g.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
             for (int i = 0; i < 33; ++i) {
                 g.PixelShader(0).AddConst()->type = 1;
             }
         }},
        {"a missing shader",
         [](MergeGroup& g) {
             g.Add("", "");
             g.Record(0).pixel_shader = nullptr;
         }},
        {"a negative set count", [](MergeGroup& g) { g.Add("", "").texture_coord_count = -1; }},
        {"more sets than layers", [](MergeGroup& g) { g.Add("", "", {g.Layer()}).texture_coord_count = 2; }},
        {"a varying of five floats", [](MergeGroup& g) { g.Add("", "").AddVarying()->type = 4; }},
        {"a varying of no floats", [](MergeGroup& g) { g.Add("", "").AddVarying()->type = -1; }},
        {"a constant of five floats",
         [](MergeGroup& g) {
             g.Add("", "");
             g.VertexShader(0).AddConst()->type = 5;
         }},
        {"a constant of a negative type",
         [](MergeGroup& g) {
             g.Add("", "");
             g.PixelShader(0).AddConst()->type = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeGroup group;
        c.make(group);
        std::vector<size_t> varyings;
        for (int i = 0; i < group.Count(); ++i) {
            // A 7 is none of the modes the other tests find after a merge, so seeing it again
            // shows that the pass was not written.
            group.Pass(i).shader_copy_mode = 7;
            varyings.push_back(group.Record(i).technique->varyings.size());
        }
        // Merging as a post effect involves the back-buffer varying that the merge adds to
        // techniques, so the sizes compared below also show that none is left behind by a refusal.
        EXPECT_FALSE(group.Merge(true));
        EXPECT_EQ(group.registry.GetCount(), 0);
        for (int i = 0; i < group.Count(); ++i) {
            EXPECT_EQ(group.Pass(i).shader_copy_mode, 7);
            EXPECT_EQ(group.Pass(i).vertex_program, -1);
            EXPECT_TRUE(group.Pass(i).stages.empty());
            EXPECT_EQ(group.Record(i).technique->varyings.size(), varyings[static_cast<size_t>(i)]);
        }
    }
}

// The largest groups the limits allow still merge: eight textures, 32 frame rectangles, 32 constants.
TEST(ShaderMerge, GroupsAtTheLimitsMerge) {
    MergeGroup textures;
    for (int i = 0; i < 8; ++i) {
        CTrackMaterial* layer = textures.Layer(2 + i);
        layer->uv_steps[0] = [](TRANSFORM_UV*) {};
        textures.Add("OUT.pos=IN.pos;\r\nOUT.uv0=IN.uv0;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n", {layer});
    }
    ASSERT_TRUE(textures.Merge());
    EXPECT_EQ(textures.context.GetTextureCount(), 8);
    ExpectCompiles(textures);

    MergeGroup rectangles;
    // Thirty-two layers on one atlas page need a rectangle each, numbered _sm_uuv0 to _sm_uuv31;
    // the previous test shows that one more is refused.
    for (int i = 0; i < 32; ++i) {
        rectangles.Add("OUT.pos=IN.pos;\r\nOUT.uv0=IN.uv0;\r\n", "OUT.color=tex2D(tex0,IN.uv0);\r\n",
                       {rectangles.Layer(1)});
    }
    ASSERT_TRUE(rectangles.Merge());
    EXPECT_NE(rectangles.VertexText().find("float4 _sm_uuv31;\r\n"), std::string::npos);
    ExpectStagesAgree(rectangles);
    ExpectCompiles(rectangles);
}

// A parameter index outside the table is left out: the shader keeps its other inputs.
TEST(ShaderMerge, ParametersOutsideTheTableAreLeftOut) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos+IN.p_x;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    // Zero and 17 are left out like -1 and 1000, so the range has a lower and an upper bound, and
    // a check for negative numbers alone would not do.
    for (int index : {-1, 0, 17, 1000}) {
        MergeGroup::AddParameter(group.VertexShader(0), index, "bad");
    }
    MergeGroup::AddParameter(group.VertexShader(0), kParamX);
    ASSERT_TRUE(group.Merge());
    // The four dropped parameters take no packed float either, so p_x comes first and is read from
    // _sm_0.x.
    ASSERT_EQ(group.Record(0).parameters.size(), 1u);
    EXPECT_EQ(group.Record(0).parameters[0].parameter->parameter, kParamX);
    EXPECT_NE(group.VertexText().find("IN.pos+IN._sm_0.x;"), std::string::npos);
    ExpectCompiles(group);
}

// A user parameter reads the particle type's diagram variable of its name; without one it reads nothing.
TEST(ShaderMerge, UserParameterFindsTheTypesDiagramVariable) {
    MergeGroup group;
    group.Add("OUT.pos=IN.pos+IN.heat+IN.cold;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    MergeGroup::AddParameter(group.VertexShader(0), kParamUser, "heat");
    MergeGroup::AddParameter(group.VertexShader(0), kParamUser, "cold");
    CMetaList& variables = group.Record(0).particle_type->variables;
    // These variables separate the two conditions: the first heat has the right name but is no
    // diagram, and other is a diagram with the wrong name.
    for (auto [name, kind] : {std::pair{"heat", KYREL_VARIABLE_FLOAT}, std::pair{"other", KYREL_VARIABLE_DIAGRAM},
                              std::pair{"heat", KYREL_VARIABLE_DIAGRAM}}) {
        CMeta* variable = variables.Add();
        variable->name = name;
        variable->kind = kind;
    }
    ASSERT_TRUE(group.Merge());
    const std::vector<RENDER_SHADER_PARAM>& params = group.Record(0).particles->shader_params;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].getter, kParamUser);
    // The argument counts diagrams alone: other is 0 and heat is 1, although that heat is third in
    // the list. The variable_index of a bindable constant, by contrast, is a place in the full
    // list.
    EXPECT_EQ(params[0].argument, 1);
    // cold keeps an entry of its own even without a diagram, so IN.cold still has a packed float
    // to be rewritten to and the program compiles.
    EXPECT_EQ(params[1].getter, 17);
    ExpectCompiles(group);
}

// In post-effect mode every technique passes back-buffer coordinates; the varying is the merge's own.
TEST(ShaderMerge, PostEffectVaryingIsRemovedAgain) {
    MergeGroup group;
    CTechnique& technique = group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    group.Add("OUT.pos=IN.pos;\r\n", "OUT.color=float4(1,1,1,1);\r\n");
    // Both passes draw the same technique: it gains the varying once.
    group.Record(1).technique = &technique;
    group.Record(1).pass->technique = nullptr;
    // The library's scene-size value; the back-buffer size comes with the shader's own uniforms.
    group.Value(0, kTypeFloat2, "SceneSize");
    group.Value(1, kTypeFloat2, "BackbufferSize");
    group.VertexShader(0).AddVariable()->id = 1;
    ASSERT_TRUE(group.Merge(true));
    // The varying goes after the texts and records are finished, so the generated code still uses
    // it while the technique is left as it was found.
    EXPECT_TRUE(technique.varyings.empty());
    // One entry, not two: a varying added once per record would show up twice here, since both
    // records point at the same technique.
    EXPECT_EQ(group.Record(0).interpolated.size(), 1u);
    EXPECT_EQ(group.Record(0).interpolated[0].component_count, 2);
    const std::string vertex = group.VertexText();
    // No shader lists SceneSize, yet it must be declared because the added position lines read it;
    // BackbufferSize comes in through the vertex shader's variable list.
    EXPECT_NE(vertex.find("float2 SceneSize;\r\n"), std::string::npos);
    EXPECT_NE(vertex.find("float2 BackbufferSize;\r\n"), std::string::npos);
    EXPECT_NE(vertex.find("OUT.pos=_sm_posteffect_pos;"), std::string::npos);
    ExpectCompiles(group);
}

}  // namespace
}  // namespace Quenvaro
