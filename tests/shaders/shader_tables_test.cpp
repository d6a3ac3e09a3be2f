/*
 * Checks the lookup tables behind the shader code: compiler profiles and their byte record,
 * variable types with the labels and grid places of their fields, and the code names of
 * parameters. The shared profile manager is only read here, while the record test loads bytes into
 * managers of its own, so the four profiles stay in place for other users. Most lookups are tried
 * just outside their range too, where they answer -1, null or an empty name.
 */
#include <gtest/gtest.h>

#include <string>

#include "animation/track_bytes.h"
#include "shaders/shader.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_profiles.h"
#include "shaders/variable_types.h"

namespace Quenvaro {
namespace {

TEST(ShaderTables, ProfilesAreFoundById) {
    const CManagerProfile& profiles = *GetShaderManagerPorfile();
    EXPECT_EQ(GetShaderManagerPorfile(), &profiles);
    ASSERT_EQ(profiles.GetCount(), 4);
    // Ids start at 1 and indices at 0, so id 4 sits at index 3; the ids 0 and 5 on either side
    // give -1.
    EXPECT_EQ(profiles.FindProfile(1), 0);
    EXPECT_EQ(profiles.FindProfile(4), 3);
    EXPECT_EQ(profiles.FindProfile(0), -1);
    EXPECT_EQ(profiles.FindProfile(5), -1);
    EXPECT_EQ(profiles.GetProfile(0)->name, "HLSL 2.0");
    EXPECT_EQ(profiles.GetProfile(0)->compiler_options, "vs_2_0 | ps_2_0");
    EXPECT_EQ(profiles.GetProfile(2)->name, "GLSL ES");
    EXPECT_EQ(profiles.GetProfile(2)->language, kLanguageGlsl);
    EXPECT_EQ(profiles.GetProfile(2)->compiler_options, "-ogles");
    EXPECT_EQ(profiles.GetProfile(3)->language, kLanguageCg);
    EXPECT_EQ(profiles.GetProfile(3)->compiler_options, "");
    EXPECT_EQ(profiles.GetProfile(4), nullptr);
    EXPECT_EQ(CShader().current_profile_id, CManagerProfile::kDefaultProfileId);
}

TEST(ShaderTables, ProfileTableRecordRoundTrips) {
    CManagerProfile profiles;
    track_bytes::Bytes expected;
    // The record opens with a zero and the profile count; each profile then follows as a zero, its
    // id, name, language and options. A new manager must write its four built-in profiles in this
    // order.
    expected.I32(0).I32(4);
    const char* names[] = {"HLSL 2.0", "GLSL", "GLSL ES", "Cg"};
    const char* options[] = {"vs_2_0 | ps_2_0", "-oglsl", "-ogles", ""};
    const int languages[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        expected.I32(0).U32(static_cast<uint32_t>(i + 1)).Text(names[i]).I32(languages[i]).Text(options[i]);
    }
    EXPECT_EQ(track_bytes::Write(profiles), expected.bytes());
    CManagerProfile back;
    EXPECT_EQ(track_bytes::Read(expected.bytes(), back).position, expected.size());
    EXPECT_EQ(back.FindProfile(3), 2);
    // The manager already holds four profiles here, so a count of 0 must replace them and not add
    // to them.
    track_bytes::Bytes empty;
    empty.I32(0).I32(0);
    track_bytes::Read(empty.bytes(), back);
    EXPECT_EQ(back.GetCount(), 0);
    track_bytes::Bytes absurd;
    // A negative count marks the reader as damaged.
    absurd.I32(0).I32(-1);
    EXPECT_TRUE(track_bytes::Read(absurd.bytes(), back).damaged);
}

TEST(ShaderTables, VariableTypesNameAndPlaceTheirFields) {
    const CVariableType& types = CVariableType::GetInstance();
    ASSERT_EQ(types.GetCount(), 11);
    EXPECT_EQ(types.back_buffer_value_id, -1);
    EXPECT_EQ(types.scene_size_value_id, 0);
    struct Row {
        int index;
        const char* hlsl;
        const char* glsl;
        int kind;
        int fields;
        const char* last_field;
    };
    const Row rows[] = {
        {0, "bool", "bool", kVariableBool, 1, "bool:"},      {1, "int", "int", kVariableInt, 1, "int:"},
        {4, "int4", "int4", kVariableInt, 4, "w:"},          {5, "float", "float", kVariableFloat, 1, "float:"},
        {6, "float2", "vec2", kVariableFloat, 2, "y:"},      {8, "float4", "vec4", kVariableFloat, 4, "w:"},
        {9, "matrix", "mat4", kVariableFloat, 16, "[3][3]"}, {10, "sampler2D", "sampler2D", kVariableTexture, 14, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const VARIABLE_TYPE& type = *types.Get(row.index);
        EXPECT_EQ(type.hlsl_name, row.hlsl);
        EXPECT_EQ(type.glsl_name, row.glsl);
        EXPECT_EQ(type.kind, row.kind);
        // Stops the test on a mismatch, as back() on an empty list is undefined.
        ASSERT_EQ(type.GetFieldCount(), row.fields);
        EXPECT_EQ(type.fields.back().name, row.last_field);
    }
    const VARIABLE_TYPE& matrix = *types.Get(kTypeMatrix);
    // Matrix fields run four to a row with the column moving fastest, and the label puts the
    // column first: index 1 is column 1, row 0, "[1][0]"; index 4 is column 0, row 1, "[0][1]".
    EXPECT_EQ(matrix.fields[1].name, "[1][0]");
    EXPECT_EQ(matrix.fields[1].column, 1);
    EXPECT_EQ(matrix.fields[1].row, 0);
    EXPECT_EQ(matrix.fields[4].name, "[0][1]");
    EXPECT_EQ(matrix.fields[4].column, 0);
    EXPECT_EQ(matrix.fields[4].row, 1);
    const VARIABLE_TYPE& sampler = *types.Get(kTypeSampler2D);
    EXPECT_EQ(sampler.fields[0].name, "sampler2D:");
    // The sampler places checked here also fit four to a row: 11 / 4 = 2, 12 / 4 = 3, and 13 % 4 =
    // 1.
    EXPECT_EQ(sampler.fields[12].row, 3);
    EXPECT_EQ(sampler.fields[13].column, 1);
    EXPECT_EQ(sampler.fields[11].row, 2);
    EXPECT_EQ(types.Get(11), nullptr);
    EXPECT_EQ(types.Get(-1), nullptr);
}

TEST(ShaderTables, ParametersAreReadByTheirCodeNames) {
    const CUniform& uniforms = GetUniforms();
    EXPECT_EQ(uniforms.GetCount(), 16);
    struct Case {
        int index;
        const char* text;
        const char* name;
    };
    // An index inside the table gives the table's name and ignores the text, as 15 with "x" shows.
    // Index 16, one past the sixteen entries, gives the parameter's own text; 17 and -1 give
    // nothing even when a text is set.
    const Case cases[] = {{1, "", "p_rnd"}, {9, "", "p_fdirection"},      {10, "", "p_weigth"}, {15, "x", "p_distance"},
                          {0, "", ""},      {16, "my_input", "my_input"}, {16, "", ""},         {17, "x", ""},
                          {-1, "x", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SHADER_PARAMETER parameter;
        parameter.parameter = c.index;
        parameter.text = c.text;
        EXPECT_EQ(uniforms.GetParamValue(parameter), c.name);
    }
}

}  // namespace
}  // namespace Quenvaro
