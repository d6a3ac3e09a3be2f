/*
 * Checks the text a merge record writes for one technique: a title that unpacks values ahead of
 * the body, the body with its names rewritten, and an end that packs values for the pixel stage.
 * The fixtures fill the record by hand, so the expected strings follow from their layout numbers
 * and no merge is run. GetTechniqueCode joins the three parts, and the last test compiles its
 * output inside hand-written programs. Packed float p lies in slot p/4 at component p%4, so float
 * 3 is _sm_0.w.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/track_material.h"
#include "render/shader_merge.h"
#include "shaders/shader.h"
#include "shaders/shader_parameters.h"
#include "shaders/technique.h"
#include "support/glslang_check.h"

namespace Quenvaro {
namespace {

std::string Str(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

// A technique record laid out by hand the way the merge lays it out, with the shaders and the technique it
// points at.
struct Fixture {
    // The record keeps plain pointers to the fixture's own members, so a copied fixture would hold
    // a record that still points into the first one. The varyings are emptied so that a test's
    // first AddVarying gets number 0 of its width, as in _sm_varying1_0.
    Fixture() {
        vertex.shader_kind = kVertexShader;
        pixel.shader_kind = kPixelShader;
        technique.varyings.clear();
        record.technique = &technique;
        record.vertex_shader = &vertex;
        record.pixel_shader = &pixel;
    }

    // The three lists run parallel, one entry per coordinate set, and must be resized together.
    // Zeros put each set on coordinate record 0 and sampler 0 until a test overrides them; another
    // call discards those overrides.
    void Sets(int count) {
        record.set_count = count;
        record.set_texture_slot.assign(static_cast<size_t>(count), 0);
        record.set_coordinate_reference.assign(static_cast<size_t>(count), 0);
        record.set_coordinate_position.assign(static_cast<size_t>(count), 0);
    }

    SHADER_PARAMETER& Parameter(CShader& shader, int index) {
        shader.parameters[static_cast<size_t>(shader.AddParam())].parameter = index;
        return shader.parameters.back();
    }

    // Starts from stale text so that an exact comparison also proves that the call replaces the
    // string instead of appending to it.
    std::string Title(bool pixel) {
        CKyrelString text = "stale";
        record.GetShaderTextTitle(false, pixel, text);
        return Str(text);
    }
    std::string End() {
        CKyrelString text = "stale";
        record.GetShaderTextEnd(false, text);
        return Str(text);
    }
    std::string Correct(bool pixel, const char* body) {
        CKyrelString text = body;
        record.CorrectShaderText(false, pixel, text);
        return Str(text);
    }

    CShader vertex;
    CShader pixel;
    CTechnique technique;
    SHADER_MERGE_TECHNIQUE record;
};

TEST(ShaderMergeTechnique, ATechniqueWithNothingToPackHasAnEmptyTitleAndEnd) {
    Fixture f;
    f.Sets(0);
    EXPECT_EQ(f.Title(false), "\r\n\r\n");
    EXPECT_EQ(f.Title(true), "\r\n\r\n");
    EXPECT_EQ(f.End(), "");
}

// The first of two techniques: the technique number at position 0, its coordinate record at 1 and 2, its one
// parameter (read by both shaders) at 3 of the input; p_life, then a float and a float2 varying, from 3 of
// the output.
struct TwoTechniqueFixture : Fixture {
    TwoTechniqueFixture() {
        Sets(1);
        record.coordinates = {{0, 1, nullptr, 0}};
        SHADER_PARAMETER& life = Parameter(vertex, kParamLife);
        SHADER_PARAMETER& pixel_life = Parameter(pixel, kParamLife);
        // The number beside each shader's parameter is an index into record.parameters. Both are 0
        // because the two shaders share one p_life at input float 3, which the end copies to the
        // output for the pixel code.
        record.vertex_parameters = {{&life, 0}};
        record.pixel_parameters = {{&pixel_life, 0}};
        record.parameters = {{0, 3, &life, true, true, 0}};
        technique.AddVarying()->name = "fade";
        SHADER_VARYING& tone = *technique.AddVarying();
        tone.type = 1;
        tone.name = "tone";
        // An entry starts with slot and component and ends with its number of floats: {0, 3, 0, 1}
        // is _sm_0.w for p_life, {1, 0, 0, 1} is _sm_1.x for fade and {1, 1, 0, 2} is _sm_1.yz for
        // tone. Parameters come first, then the varyings in the technique's order.
        record.interpolated = {{0, 3, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 2}};
        SHADER_CONST& gain = *vertex.AddConst();
        gain.name = "gain";
        // The offset is added to the constant's place in its shader, so gain, at place 0, becomes
        // _sm_const1, while level in the pixel shader becomes _sm_const0.
        record.first_vertex_constant = 1;
        SHADER_CONST& level = *pixel.AddConst();
        level.name = "level";
    }
};

TEST(ShaderMergeTechnique, TitleAndEndMoveEveryValueThroughItsPackedPlace) {
    TwoTechniqueFixture f;
    EXPECT_EQ(f.Title(false), "// Textural coordinates\r\n_sm_uv0=IN._sm_0.yz;\r\n\r\n\r\n\r\n");
    EXPECT_EQ(f.Title(true),
              "// Textural coordinates\r\n_sm_uv0=IN._sm_0.yz;\r\n// Varying\r\n_sm_varying1_0=IN._sm_1.x;\r\n"
              "_sm_varying2_0=IN._sm_1.yz;\r\n\r\n\r\n");
    EXPECT_EQ(f.End(),
              "// Textural coordinates\r\nOUT._sm_0.yz=_sm_ouv0;\r\n\r\n// Parameters\r\nOUT._sm_0.w=IN._sm_0.w;\r\n"
              "\r\n\r\n// Varying\r\nOUT._sm_1.x=_sm_varying1_0;\r\nOUT._sm_1.yz=_sm_varying2_0;\r\n");
}

// A name is replaced where a recognised delimiter stands on both sides. The multiplication sign is
// not one, so x*IN.p_life and level*2 stay as written while IN.p_life+1.0 and the final level
// change. Longer names that merely contain a known one, such as gain2 and mytex1, stay too.
TEST(ShaderMergeTechnique, CorrectShaderTextRewritesOnlyWholeIdentifiers) {
    TwoTechniqueFixture f;
    EXPECT_EQ(f.Correct(false,
                        "OUT.uv0=IN.uv0;\r\nOUT.fade=IN.p_life+1.0;\r\nOUT.tone=x*IN.p_life+gain;\r\n"
                        "OUT.pos=IN.pos;OUT.tones=gain2;\r\n"),
              "_sm_ouv0=_sm_uv0;\r\n_sm_varying1_0=IN._sm_0.w+1.0;\r\n_sm_varying2_0=x*IN.p_life+_sm_const1;\r\n"
              "OUT.pos=IN.pos;OUT.tones=gain2;\r\n");

    f.Sets(2);
    // Set 1 samples slot 2, so tex1 becomes _sm_tex2 but IN.uv1 becomes _sm_uv1: texture names
    // follow the merged slot, coordinate names the set. tex7 belongs to no set and is kept.
    f.record.set_texture_slot = {0, 2};
    EXPECT_EQ(
        f.Correct(true, "OUT.color=tex2D(tex1, IN.uv1)+tex0+mytex1+IN.fade+IN.p_life-level*2+(tex7)+level;"),
        "OUT.color=tex2D(_sm_tex2, _sm_uv1)+_sm_tex0+mytex1+_sm_varying1_0+IN._sm_0.w-level*2+(tex7)+_sm_const0;");
}

// The second technique of a merge, alone in its group: set 0 is drawn from the merge's frame rectangle 1, set 1
// from its coordinate record at position 0.
struct FrameRectangleFixture : Fixture {
    FrameRectangleFixture() {
        Sets(2);
        // A negative reference is the complement of a merge-wide rectangle number: ~1 is -2, and
        // ~(-2) gives 1, hence _sm_uuv1. The technique's rectangles start at 1, so that is entry 0
        // of its own list. A reference of zero or more is an index into coordinates.
        record.set_coordinate_reference = {~1, 0};
        record.set_coordinate_position = {0, 0};
        record.set_texture_slot = {1, 0};
        record.first_frame_rectangle = 1;
        record.frame_rectangles = {&layer};
        record.coordinates = {{0, 0, nullptr, 0}};
        record.interpolated = {{0, 2, 0, 2}};
    }
    CTrackMaterial layer{nullptr};
};

// A marked corner has 2000000 added to its position. An x of 2000100 exceeds 1000000, is restored
// to 100 and takes z of the rectangle; an x of 100 is kept and takes x. The y axis does the same
// with w and y. The body must then read _sm_pos, because IN.pos still holds the marker.
TEST(ShaderMergeTechnique, FrameRectanglesTakeTheEdgeTheCornerMarkerChooses) {
    FrameRectangleFixture f;
    EXPECT_EQ(f.Title(false),
              "// Textural coordinates\r\n_sm_uv1=IN._sm_0.xy;\r\n_sm_pos.zw=IN.pos.zw;\r\n"
              "if (IN.pos.x>1000000)\r\n{\r\n\t_sm_pos.x=IN.pos.x-2000000;\r\n\t_sm_uv0.x=_sm_uuv1.z;\r\n}\r\n"
              "else\r\n{\r\n\t_sm_pos.x=IN.pos.x;\r\n\t_sm_uv0.x=_sm_uuv1.x;\r\n}\r\n\r\n"
              "if (IN.pos.y>1000000)\r\n{\r\n\t_sm_pos.y=IN.pos.y-2000000;\r\n\t_sm_uv0.y=_sm_uuv1.w;\r\n}\r\n"
              "else\r\n{\r\n\t_sm_pos.y=IN.pos.y;\r\n\t_sm_uv0.y=_sm_uuv1.y;\r\n}\r\n\r\n\r\n\r\n");
    EXPECT_EQ(f.End(), "// Textural coordinates\r\nOUT._sm_0.zw=_sm_ouv0;\r\nOUT._sm_0.xy=_sm_ouv1;\r\n\r\n");
    EXPECT_EQ(f.Title(true), "// Textural coordinates\r\n_sm_uv0=IN._sm_0.zw;\r\n_sm_uv1=IN._sm_0.xy;\r\n\r\n\r\n");
    EXPECT_EQ(f.Correct(false, "OUT.pos=mul(IN.pos, m)+IN.position;"), "OUT.pos=mul(_sm_pos, m)+IN.position;");
}

// The position is collected in _sm_posteffect_pos because the added lines read it back after the
// body and before the end packs the varying. A clip x of 0.5 with w 1 and a scene width of 800
// gives 600, and a back buffer 1600 wide turns that into 0.375. The y result is subtracted from
// the scene height because clip space points up.
TEST(ShaderMergeTechnique, PostEffectCodeWorksOutTheBackBufferCoordinates) {
    Fixture f;
    f.Sets(1);
    f.record.coordinates = {{0, 0, nullptr, 0}};
    // The varying the merge adds to every technique of a post-effect program.
    SHADER_VARYING& back = *f.technique.AddVarying();
    back.type = 1;
    back.name = "uv_backbuffer";
    f.record.interpolated = {{0, 2, 0, 2}};
    // The line comment and its line break both vanish from the generated body; joining the lines
    // with the comment kept would swallow the OUT.uv0 statement.
    f.vertex.SetShaderText("OUT.pos=IN.pos; // place\r\nOUT.uv0=IN.uv0;");
    f.pixel.SetShaderText("OUT.color=tex2D(tex0, IN.uv_backbuffer); }\r\nfloat4 Grey() { return 0.5; }");

    CKyrelString vertex_text;
    CKyrelString pixel_text;
    f.record.GetTechniqueCode(true, false, nullptr, vertex_text, pixel_text);
    EXPECT_EQ(
        Str(vertex_text),
        "// Textural coordinates\r\n_sm_uv0=IN._sm_0.xy;\r\n\r\n\r\n\r\n"
        "float4 _sm_posteffect_pos;\r\n\r\n_sm_posteffect_pos=IN.pos; _sm_ouv0=_sm_uv0;\r\n\r\n\r\n"
        "float _sm_posteffect_x=SceneSize.x*(_sm_posteffect_pos.x/_sm_posteffect_pos.w+1)*0.5;\r\n"
        "_sm_varying2_0.x=_sm_posteffect_x/BackbufferSize.x;\r\n"
        "float _sm_posteffect_y=SceneSize.y-SceneSize.y*(_sm_posteffect_pos.y/_sm_posteffect_pos.w+1)*0.5;\r\n"
        "_sm_varying2_0.y=_sm_posteffect_y/BackbufferSize.y;\r\nOUT.pos=_sm_posteffect_pos;\r\n"
        "// Textural coordinates\r\nOUT._sm_0.xy=_sm_ouv0;\r\n\r\n// Varying\r\nOUT._sm_0.zw=_sm_varying2_0;\r\n");
    // The pixel code keeps what follows its body, rewritten only inside the body.
    EXPECT_EQ(Str(pixel_text),
              "// Textural coordinates\r\n_sm_uv0=IN._sm_0.xy;\r\n// Varying\r\n_sm_varying2_0=IN._sm_0.zw;\r\n\r\n\r\n"
              "OUT.color=tex2D(_sm_tex0, _sm_varying2_0); }\r\nfloat4 Grey() { return 0.5; }\r\n\r\n");

    // Without the post effect the vertex code is left as its author wrote it, but for the renamed values.
    f.record.GetTechniqueCode(false, false, nullptr, vertex_text, pixel_text);
    EXPECT_EQ(Str(vertex_text).find("_sm_posteffect"), std::string::npos);
    EXPECT_NE(Str(vertex_text).find("OUT.pos=IN.pos; _sm_ouv0=_sm_uv0;\r\n\r\n"), std::string::npos);
}

// Unusable entries are skipped one by one, so headings remain with no lines under them. The
// varying of type 7 takes no number, which leaves _sm_varying1_0 to kept. IN.p_life is not
// rewritten because its indexes, 4 and 9, lie beyond the empty parameter list.
TEST(ShaderMergeTechnique, DamagedRecordsWriteNothingOutsideTheirLists) {
    Fixture f;
    f.Sets(3);
    f.record.set_coordinate_position = {5, -1, 0};
    f.record.set_coordinate_reference = {0, ~0, 0};
    f.record.set_texture_slot.clear();
    f.technique.AddVarying()->type = 7;
    f.technique.AddVarying()->name = "kept";
    SHADER_PARAMETER& life = f.Parameter(f.vertex, kParamLife);
    f.record.vertex_parameters = {{&life, 4}, {nullptr, 0}};
    f.record.pixel_parameters = {{&life, 9}};
    EXPECT_EQ(f.Title(false), "// Textural coordinates\r\n\r\n\r\n\r\n");
    EXPECT_EQ(f.Title(true), "// Textural coordinates\r\n// Varying\r\n\r\n\r\n");
    EXPECT_EQ(f.End(), "// Textural coordinates\r\n\r\n// Varying\r\n");
    EXPECT_EQ(f.Correct(true, "tex0+tex2+IN.p_life"), "tex0+tex2+IN.p_life");
    EXPECT_EQ(f.Correct(false, "OUT.kept=IN.p_life;"), "_sm_varying1_0=IN.p_life;");
}

// The leaf of a two-technique program inside a beginning written by hand for its layout compiles in both
// stages: the title, the rewritten body and the end make sense to a real compiler.
TEST(ShaderMergeTechnique, LeafCompilesInsideAProgramOfItsLayout) {
    if (!testing::GlslangAvailable()) {
        GTEST_SKIP() << "no glslangValidator";
    }
    TwoTechniqueFixture f;
    f.vertex.SetShaderText("OUT.pos=IN.pos;\r\nOUT.uv0=IN.uv0;\r\nOUT.fade=IN.p_life+gain;\r\nOUT.tone=IN.uv0+IN.uv0;");
    f.pixel.SetShaderText("OUT.color=tex2D(tex0, IN.uv0)*(IN.fade+IN.p_life+level)+float4(IN.tone, 0.0, 1.0);");
    CKyrelString vertex_code;
    CKyrelString pixel_code;
    f.record.GetTechniqueCode(false, false, nullptr, vertex_code, pixel_code);
    // The declarations must match the fixture's numbers: the four input floats are the technique
    // number, u, v and p_life, and output slot 1 has three floats, one for fade and two for tone.
    // OUT._sm_1 is zeroed first so that it has a value before the leaf fills it.
    const std::string vertex =
        "static const float _sm_const1=2.00;\r\n\r\n"
        "struct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n};\r\n\r\n"
        "struct VS_OUTPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n"
        "\tfloat3 _sm_1 : TEXCOORD1;\r\n};\r\n\r\n"
        "static float2 _sm_uv0;\r\nstatic float2 _sm_ouv0;\r\n\r\n// Parameters copies\r\nstatic float _sm_p_life;\r\n"
        "static float _sm_varying1_0;\r\nstatic float2 _sm_varying2_0;\r\n\r\n\r\n\r\n"
        "void Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n{\r\nfloat _sm_id=IN._sm_0.x;\r\nOUT._sm_0.x=_sm_id;\r\n"
        "OUT._sm_1=float3(0.0, 0.0, 0.0);\r\n" +
        Str(vertex_code) + "}";
    const std::string pixel =
        "static const float _sm_const0=0.50;\r\n\r\nsampler2D _sm_tex0 : register(s0);\r\n"
        "struct PS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n"
        "\tfloat3 _sm_1 : TEXCOORD1;\r\n};\r\n\r\n"
        "struct PS_OUTPUT\r\n{\r\n\tfloat4 color : COLOR0;\r\n};\r\n\r\n"
        "static float2 _sm_uv0;\r\n\r\n// Parameters copies\r\n"
        "static float _sm_varying1_0;\r\nstatic float2 _sm_varying2_0;\r\n\r\n\r\n\r\n"
        "void Main(in PS_INPUT IN, out PS_OUTPUT OUT)\r\n{\r\nfloat _sm_id=IN._sm_0.x;\r\n" +
        Str(pixel_code) + "}";
    auto result = testing::CheckWithGlslang(vertex, testing::GlslangStage::kVertex);
    EXPECT_TRUE(result.ok) << result.output;
    result = testing::CheckWithGlslang(pixel, testing::GlslangStage::kPixel);
    EXPECT_TRUE(result.ok) << result.output;

    // A frame-rectangle set and the post effect: the corner branches, the renamed position and the back-buffer
    // lines compile too.
    FrameRectangleFixture frames;
    SHADER_VARYING& back = *frames.technique.AddVarying();
    back.type = 1;
    back.name = "uv_backbuffer";
    // Slot 0 is full with two floats for each of the two sets, so the back-buffer pair opens slot
    // 1. Its entry has to follow the rectangle's in the list.
    frames.record.interpolated.push_back({1, 0, 0, 2});
    frames.vertex.SetShaderText("OUT.pos=IN.pos+IN.pos;\r\nOUT.uv0=IN.uv0;\r\nOUT.uv1=IN.uv1;");
    frames.record.GetTechniqueCode(true, false, nullptr, vertex_code, pixel_code);
    const std::string frame_vertex =
        "float4 SceneSize;\r\nfloat4 BackbufferSize;\r\nfloat4 _sm_uuv0;\r\nfloat4 _sm_uuv1;\r\n"
        "struct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat2 _sm_0 : TEXCOORD0;\r\n};\r\n\r\n"
        "struct VS_OUTPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat4 _sm_0 : TEXCOORD0;\r\n"
        "\tfloat2 _sm_1 : TEXCOORD1;\r\n};\r\n\r\nstatic float4 _sm_pos;\r\n"
        "static float2 _sm_uv0;\r\nstatic float2 _sm_uv1;\r\nstatic float2 _sm_ouv0;\r\nstatic float2 _sm_ouv1;\r\n"
        "static float2 _sm_varying2_0;\r\n\r\n\r\n\r\n"
        "void Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n{\r\n" +
        Str(vertex_code) + "}";
    EXPECT_NE(frame_vertex.find("_sm_posteffect_pos=_sm_pos+_sm_pos;"), std::string::npos) << frame_vertex;
    result = testing::CheckWithGlslang(frame_vertex, testing::GlslangStage::kVertex);
    EXPECT_TRUE(result.ok) << result.output << frame_vertex;
}

}  // namespace
}  // namespace Quenvaro
