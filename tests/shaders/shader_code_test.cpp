/*
 * Checks the program text that CShader generates around a shader's body, in an HLSL and a GLSL
 * form. GetShaderCode puts declarations, input and output structures and the entry line before the
 * body, and closes it with the texts of the functions it uses. Uniforms and functions are named by
 * ID and looked up in the two folders of the fixture, while the technique decides which
 * coordinates, colours and varyings are declared. The expected texts are exact, down to line ends
 * and semantic numbers. Where the glslang validator is available, the generated code is also
 * compiled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"
#include "shaders/variable_types.h"
#include "support/glslang_check.h"

namespace Quenvaro {
namespace {

using testing::CheckWithGlslang;
using testing::GlslangAvailable;
using testing::GlslangStage;

// Set as a shader's current profile, this selects the GLSL form; shaders left at their default
// give HLSL.
constexpr uint32_t kGlslProfile = 2;

// Takes the length from the string object, so a zero byte inside the text would not cut the
// comparison short.
std::string Str(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

// Compiles a GLSL form as a stand-alone GLSL 1.10 unit (the generated form has no version line of its own,
// and a unit on its own needs no main). Any warning counts as a failure, as for the HLSL form.
testing::GlslangResult CheckGlsl(const std::string& text, GlslangStage stage) {
    testing::GlslangResult result;
#ifdef KYREL_GLSLANG_VALIDATOR
    // The process ID and the address of the text go into the name, so test processes running side
    // by side do not share a directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("kyrel_glsl_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(&text)));
    std::filesystem::create_directories(dir);
    // The validator tells the stage from the file extension, so the name has to match the stage.
    const std::filesystem::path source = dir / (stage == GlslangStage::kPixel ? "unit.frag" : "unit.vert");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // validator opens it. The version line must come first in a GLSL unit. Binary mode keeps the
    // generated line ends as they are.
    std::ofstream(source, std::ios::binary) << "#version 110\n" << text;
    // Error output is joined to the pipe so that it appears in the failure message; the quotes
    // keep a path with spaces in one piece.
    const std::string command = std::string(KYREL_GLSLANG_VALIDATOR) + " '" + source.string() + "' 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got = 0;
        // Reads to the end before pclose waits for the process, which could otherwise block on a
        // full pipe.
        while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            result.output.append(buffer, got);
        }
        // Warnings alone do not change the exit status, so the output is searched for them as
        // well.
        result.ok = ::pclose(pipe) == 0 && result.output.find("WARNING") == std::string::npos &&
                    result.output.find("ERROR") == std::string::npos;
    }
    std::filesystem::remove_all(dir);
#else
    (void)text;
    (void)stage;
#endif
    return result;
}

// A small library: a tint value, a sampler value, a function, and the shaders each test makes.
class ShaderCode : public ::testing::Test {
protected:
    // Fills the library that the tests refer to by number: values 20 (tint), 21 (noise) and 22
    // (world), and function 30.
    ShaderCode() {
        auto tint = std::make_unique<CValue>();
        tint->SetID(20);
        tint->type = kTypeFloat4;
        tint->code_name = "tint";
        values.AddItem(std::move(tint), -1);
        auto noise = std::make_unique<CValue>();
        noise->SetID(21);
        noise->type = kTypeSampler2D;
        noise->ClearData();
        noise->code_name = "noise";
        values.AddItem(std::move(noise), -1);
        auto hidden = std::make_unique<CValue>();
        hidden->SetID(22);
        hidden->type = kTypeMatrix;
        hidden->code_name = "world";
        // A predeclared value gets no live declaration; the GLSL form mentions it in a comment
        // line.
        hidden->predeclared = true;
        values.AddItem(std::move(hidden), -1);

        auto brighten = std::make_unique<CShader>();
        brighten->SetID(30);
        brighten->name = "Brighten";
        brighten->function = true;
        brighten->SetShaderText("float Brighten(float x)\r\n{\r\n\treturn x * 2.0;\r\n}");
        // Taken before the pointer is moved into the folder, which owns the function from then on.
        function = brighten.get();
        shaders.AddItem(std::move(brighten), -1);

        // Two coordinate sets, a colour and one varying. Normals and tangents are left to the
        // tests that need them.
        technique.texture_coord_count = 2;
        technique.colour = true;
        technique.AddVarying()->name = "fade";
    }

    // Adds a shader to the library and returns a reference for further setup. The ID starts from
    // 40 plus the folder's count, which keeps it clear of function 30. The folder owns the shader,
    // so the reference is good as long as the shader stays there.
    CShader& AddShader(int kind, const char* body) {
        auto shader = std::make_unique<CShader>();
        shader->SetID(static_cast<uint32_t>(40 + shaders.GetCount()));
        shader->shader_kind = kind;
        shader->SetShaderText(body);
        CShader& added = *shader;
        shaders.AddItem(std::move(shader), -1);
        return added;
    }

    // AddParam returns the index of the new entry, which is then filled in place. The text names a
    // user parameter, as with my_input; built-in ones such as kParamLife are called without it and
    // get a fixed name, here p_life.
    static void AddParameter(CShader& shader, int index, const char* text = "") {
        SHADER_PARAMETER& parameter = shader.parameters[static_cast<size_t>(shader.AddParam())];
        parameter.parameter = index;
        parameter.text = text;
    }

    // Stores just the ID; whether a value with that ID exists matters only when the text is
    // generated.
    static void AddUniform(CShader& shader, uint32_t id) { shader.AddVariable()->id = id; }

    CShaderFolder shaders;
    CShaderFolder values;
    CShader* function = nullptr;
    CTechnique technique;
};

// Uses a uniform, a library function, a built-in and a user parameter, a constant and a varying,
// so the compile check fails if one of their declarations is missing.
constexpr const char* kVertexBody =
    "\tOUT.pos = IN.pos;\r\n\tOUT.color = IN.color * tint;\r\n\tOUT.uv0 = IN.uv0;\r\n"
    "\tOUT.uv1 = IN.uv1 * Brighten(IN.p_life + IN.my_input);\r\n\tOUT.fade = gain.x;\r\n";

TEST_F(ShaderCode, VertexShaderInHlslForm) {
    CShader& shader = AddShader(kVertexShader, kVertexBody);
    AddUniform(shader, 20);
    shader.AddFunction()->id = 30;
    AddParameter(shader, kParamLife);
    AddParameter(shader, kParamUser, "my_input");
    SHADER_CONST& gain = *shader.AddConst();
    // Type 3 makes a float3, so the fourth value, 7.0, must not appear; the others are printed
    // with two decimals.
    gain.type = 3;
    gain.name = "gain";
    gain.values = {1.0f, 0.5f, 0.25f, 7.0f};
    technique.normal = true;
    technique.tangent_binormal = true;

    // Brighten is declared at the top because its text follows Main, which calls it. The
    // parameters take NORMAL1 and NORMAL2, after the vertex normal's NORMAL. In the output, the
    // two coordinate sets use TEXCOORD0 and TEXCOORD1, so the varying gets TEXCOORD2.
    const std::string expected =
        std::string("// Functions declarations\r\nfloat Brighten(float x);\r\n\r\n") +
        "// Configuration constants\r\nstatic const float3 gain=float3(1.00, 0.50, 0.25);\r\n\r\n"
        "// Uniform\r\nfloat4 tint;\r\n\r\n"
        "// Input struct\r\nstruct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n"
        "\tfloat4 normal : NORMAL;\r\n\tfloat4 tangent : TANGENT;\r\n"
        "\tfloat4 binormal : BINORMAL;\r\n\tfloat4 color : COLOR0;\r\n"
        "\tfloat2 uv0 : TEXCOORD0;\r\n\tfloat2 uv1 : TEXCOORD1;\r\n"
        "\t// Parameters\r\n\tfloat p_life : NORMAL1;\r\n\tfloat my_input : NORMAL2;\r\n"
        "};\r\n\r\n// Output struct\r\nstruct VS_OUTPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n"
        "\tfloat4 color : COLOR0;\r\n\tfloat2 uv0 : TEXCOORD0;\r\n\tfloat2 uv1 : TEXCOORD1;\r\n"
        "\t// Varying\r\n\tfloat fade : TEXCOORD2;\r\n"
        "};\r\n\r\n\r\n// Entry\r\nvoid Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n{\r\n" +
        kVertexBody +
        "}\r\n\r\n\r\n// Function: 'Brighten'\r\nfloat Brighten(float x)\r\n{\r\n\treturn x * "
        "2.0;\r\n}";
    const std::string code = Str(shader.GetShaderCode(&technique, &shaders, &values));
    EXPECT_EQ(code, expected);
    if (GlslangAvailable()) {
        const auto result = CheckWithGlslang(code, GlslangStage::kVertex);
        EXPECT_TRUE(result.ok) << result.output;
    }
}

TEST_F(ShaderCode, PixelShaderInHlslForm) {
    const char* body =
        "\tOUT.color = tex2D(tex0, IN.uv0) * tex2D(tex1, IN.uv1) * tex2D(noise, IN.uv0) * IN.fade * "
        "IN.p_life * level;\r\n";
    CShader& shader = AddShader(kPixelShader, body);
    AddUniform(shader, 21);
    AddUniform(shader, 99);  // a value the library does not hold: no line
    AddParameter(shader, kParamLife);
    SHADER_CONST& level = *shader.AddConst();
    // A bindable constant is declared as a single float, so just the first value is printed.
    level.type = SHADER_CONST::kBindable;
    level.name = "level";
    // As a float, 0.755 is stored slightly below that value, so two decimals give 0.75 and not
    // 0.76.
    level.values = {0.755f, 0.0f, 0.0f, 0.0f};

    // There is one sampler, tex0 and tex1, per coordinate set. Texture coordinates are numbered in
    // one run: sets 0 and 1, the varying at 2, the parameter at 3. With no functions listed, the
    // code ends right at the closing brace.
    const std::string expected =
        std::string("// Configuration constants\r\nstatic const float level=0.75;\r\n\r\n") +
        "// Textures\r\nsampler2D tex0;\r\nsampler2D tex1;\r\n\r\n// Uniform\r\nsampler2D noise;\r\n\r\n"
        "// Input struct\r\nstruct PS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n\tfloat4 color : COLOR0;\r\n"
        "\tfloat2 uv0 : TEXCOORD0;\r\n\tfloat2 uv1 : TEXCOORD1;\r\n\t// Varying\r\n\tfloat fade : TEXCOORD2;\r\n"
        "\t// Parameters\r\n\tfloat p_life : TEXCOORD3;\r\n"
        "};\r\n\r\n// Output struct\r\nstruct PS_OUTPUT\r\n{\r\n\tfloat4 color : COLOR0;\r\n};\r\n\r\n\r\n"
        "// Entry\r\nvoid Main(in PS_INPUT IN, out PS_OUTPUT OUT)\r\n{\r\n" +
        body + "}";
    const std::string code = Str(shader.GetShaderCode(&technique, &shaders, &values));
    EXPECT_EQ(code, expected);
    if (GlslangAvailable()) {
        const auto result = CheckWithGlslang(code, GlslangStage::kPixel);
        EXPECT_TRUE(result.ok) << result.output;
    }
}

TEST_F(ShaderCode, APixelShaderOfTheBackBufferReadsItsCoordinatesAfterTheSets) {
    const char* body = "\tOUT.color = tex2D(tex1, IN.uv_backbuffer) * IN.fade * IN.p_life;\r\n";
    CShader& shader = AddShader(kPixelShader, body);
    // The back buffer is known by its value's ID alone: the library need not hold the value.
    AddUniform(shader, static_cast<uint32_t>(CVariableType::GetInstance().back_buffer_value_id));
    AddParameter(shader, kParamLife);
    const std::string code = Str(shader.GetShaderCode(&technique, &shaders, &values));
    // The back buffer coordinates take TEXCOORD2, after the two sets, which pushes the varying to
    // 3 and the parameter to 4. The Uniform heading stays although no line follows it, since the
    // value is not in the library.
    EXPECT_NE(code.find("// Uniform\r\n\r\n// Input struct\r\nstruct PS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n"
                        "\tfloat4 color : COLOR0;\r\n\tfloat2 uv0 : TEXCOORD0;\r\n\tfloat2 uv1 : TEXCOORD1;\r\n"
                        "\tfloat2 uv_backbuffer : TEXCOORD2;\r\n\t// Varying\r\n\tfloat fade : TEXCOORD3;\r\n"
                        "\t// Parameters\r\n\tfloat p_life : TEXCOORD4;\r\n};"),
              std::string::npos)
        << code;
    if (GlslangAvailable()) {
        const auto result = CheckWithGlslang(code, GlslangStage::kPixel);
        EXPECT_TRUE(result.ok) << result.output;
    }
    // Without a technique nothing but the parameters follows the position.
    EXPECT_EQ(Str(shader.GetShaderTextBeginning(nullptr, &shaders, &values)).find("uv_backbuffer"), std::string::npos);
}

TEST_F(ShaderCode, WithoutATechniqueNothingButThePositionIsDeclared) {
    CShader& pixel = AddShader(kPixelShader, "\tOUT.color = float4(IN.p_life, IN.p_rnd, 0.0, 1.0);\r\n");
    AddParameter(pixel, kParamLife);
    AddParameter(pixel, kParamRandom);
    const std::string code = Str(pixel.GetShaderCode(nullptr, &shaders, &values));
    // With no sets or varyings ahead of them, the parameters are numbered from TEXCOORD0. A
    // comment line stands where the technique's fields would be.
    EXPECT_EQ(Str(pixel.GetShaderTextBeginning(nullptr, &shaders, &values)),
              "// Input struct\r\nstruct PS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n"
              "\t// There is not TECHNIQUE\r\n\t// Parameters\r\n\tfloat p_life : TEXCOORD0;\r\n"
              "\tfloat p_rnd : TEXCOORD1;\r\n};\r\n\r\n// Output struct\r\nstruct PS_OUTPUT\r\n{\r\n"
              "\tfloat4 color : COLOR0;\r\n};\r\n\r\n\r\n// Entry\r\nvoid Main(in PS_INPUT IN, out PS_OUTPUT OUT)\r\n"
              "{\r\n");
    // The output structure still declares the position, which is what lets this body compile
    // without a technique.
    CShader& vertex = AddShader(kVertexShader, "\tOUT.pos = IN.pos;\r\n");
    EXPECT_EQ(Str(vertex.GetShaderTextBeginning(nullptr, &shaders, &values)),
              "// Input struct\r\nstruct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n"
              "\t// There is not TECHNIQUE\r\n};\r\n\r\n// Output struct\r\nstruct VS_OUTPUT\r\n{\r\n"
              "\tfloat4 pos : POSITION;\r\n\t// There is not TECHNIQUE\r\n};\r\n\r\n\r\n// Entry\r\n"
              "void Main(in VS_INPUT IN, out VS_OUTPUT OUT)\r\n{\r\n");
    if (GlslangAvailable()) {
        auto result = CheckWithGlslang(code, GlslangStage::kPixel);
        EXPECT_TRUE(result.ok) << result.output;
        result = CheckWithGlslang(Str(vertex.GetShaderCode(nullptr, &shaders, &values)), GlslangStage::kVertex);
        EXPECT_TRUE(result.ok) << result.output;
    }
}

TEST_F(ShaderCode, AFunctionHasNoProgramAndADeclarationOnOneLine) {
    // A function is a fragment for other shaders to include, so asking it for a program gives an
    // empty text.
    EXPECT_EQ(Str(function->GetShaderCode(&technique, &shaders, &values)), "");

    struct Case {
        std::string text;
        std::string declaration;
    };
    // The declaration runs from the first word to the closing parenthesis, with a semicolon added.
    // Leading blanks, bytes above 0x7F and a comment are skipped. A parameter list that breaks
    // across lines, or is never closed, gives no declaration at all.
    const std::vector<Case> cases = {
        {"float Brighten(float x)\r\n{\r\n}", "float Brighten(float x);\r\n"},
        {" \t\r\n\x80\xff/* made by hand */ float3 Tone(float3 c, float k) { return c * k; }",
         "float3 Tone(float3 c, float k);\r\n"},
        {"float Spread(float a,\r\n             float b)\r\n{\r\n}", ""},
        {"float Broken(", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        function->SetShaderText(c.text.c_str());
        EXPECT_EQ(Str(function->GetFunctionDeclarationText()), c.declaration) << c.text;
    }
    // A function the library does not hold is left out of both ends.
    CShader& shader = AddShader(kVertexShader, "");
    shader.AddFunction()->id = 77;
    // The missing function leaves no heading or text, just the closing brace and a line end.
    EXPECT_EQ(Str(shader.GetShaderTextEnd(&shaders)), "}\r\n");
}

TEST_F(ShaderCode, GlslFormsOfBothStages) {
    CShader& vertex = AddShader(kVertexShader, "");
    vertex.current_profile_id = kGlslProfile;
    // The body is given once the GLSL profile is current; the empty text from AddShader was set
    // under the default profile.
    vertex.SetShaderText("\tgl_Position = gl_Vertex * tint.x;\r\n\tfade = p_life;\r\n");
    AddUniform(vertex, 20);
    // World is predeclared, so its uniform line is expected to be commented out, while tint is
    // declared as a vec4.
    AddUniform(vertex, 22);
    AddParameter(vertex, kParamLife);
    technique.normal = true;
    const std::string vertex_code = Str(vertex.GetShaderCode(&technique, &shaders, &values));
    // GLSL supplies the position, normal, colour and coordinates as built-in variables, so these
    // are just noted in comments. Parameters become attributes, and the varying is declared under
    // the same name in both stages, which is how GLSL matches them.
    EXPECT_EQ(vertex_code,
              "// Uniform\r\nuniform vec4 tint;\r\n// uniform mat4 world;\r\n\r\n// Input data:\r\n"
              "// gl_Vertex is used\r\n// gl_Normal is used\r\n// gl_Color is used\r\n"
              "// gl_MultiTexCoord0...1 are used\r\n// Parameters\r\nattribute float p_life;\r\n"
              "// Varying\r\nvarying float fade;\r\n\r\n\r\n\r\n// Entry\r\nvoid Main(void)\r\n{\r\n"
              "\tgl_Position = gl_Vertex * tint.x;\r\n\tfade = p_life;\r\n}");

    CShader& pixel = AddShader(kPixelShader, "");
    pixel.current_profile_id = kGlslProfile;
    pixel.SetShaderText("\tgl_FragColor = texture2D(tex1, gl_TexCoord[1].xy) * fade;\r\n");
    // A single set changes the wording from a range to "gl_TexCoord[0] is used" and leaves tex0 as
    // the one sampler. Just the beginning is compared here, because the body samples tex1.
    technique.texture_coord_count = 1;
    EXPECT_EQ(Str(pixel.GetShaderTextBeginning(&technique, &shaders, &values)),
              "// Textures\r\nuniform sampler2D tex0;\r\n\r\n// Input data:\r\n// gl_FrontColor is used\r\n"
              "// gl_TexCoord[0] is used\r\n// Varying\r\nvarying float fade;\r\n\r\n\r\n\r\n// Entry\r\n"
              "void Main(void)\r\n{\r\n");
    // Back to two sets before the full code is made, so that tex1 is declared when the pixel
    // shader is compiled.
    technique.texture_coord_count = 2;
    const std::string pixel_code = Str(pixel.GetShaderCode(&technique, &shaders, &values));
    EXPECT_NE(pixel_code.find("// gl_TexCoord[0...1] are used\r\n"), std::string::npos);

    if (GlslangAvailable()) {
        auto result = CheckGlsl(vertex_code, GlslangStage::kVertex);
        EXPECT_TRUE(result.ok) << result.output;
        result = CheckGlsl(pixel_code, GlslangStage::kPixel);
        EXPECT_TRUE(result.ok) << result.output;
    }
}

TEST_F(ShaderCode, DamagedStoredValuesMakeNoLinesOutOfThem) {
    CShader& shader = AddShader(kVertexShader, "");
    SHADER_CONST& wide = *shader.AddConst();
    // No vector has nine components, so the constant must be left out entirely.
    wide.type = 9;
    wide.name = "wide";
    // The number of sets is capped at 16, so the last one is uv15; a huge stored count cannot blow
    // up the text.
    technique.texture_coord_count = 1000000;
    // Spoils the type of the fixture's fade varying. It still takes the number after the capped
    // sets, TEXCOORD16.
    technique.varyings[0].type = 6;
    const std::string beginning = Str(shader.GetShaderTextBeginning(&technique, &shaders, &values));
    EXPECT_EQ(beginning.find("wide"), std::string::npos);
    EXPECT_NE(beginning.find("\tfloat2 uv15 : TEXCOORD15;\r\n"), std::string::npos);
    EXPECT_EQ(beginning.find("uv16"), std::string::npos);
    // A varying of no known width keeps its line, with no type.
    EXPECT_NE(beginning.find("\t fade : TEXCOORD16;\r\n"), std::string::npos);
}

}  // namespace
}  // namespace Quenvaro
