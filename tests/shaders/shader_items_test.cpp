/*
 * Checks the three kinds of library item, CShader, CTechnique and CValue, by building their
 * records field by field, reading them and comparing members, position and damage flag. Constants
 * get the most care, since they come in an old and a new layout that can stand side by side in one
 * list. Other tests edit the lists of a shader, bring a technique's constants in line with its
 * shaders, and cut records short. The order of the builder calls is the order of the fields in the
 * stream, so it must not be changed for looks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaders/shader.h"
#include "shaders/shader_bytes.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

namespace Quenvaro {
namespace {

using namespace shader_bytes;

// The new layout: a marker, a version, then ID, type, name, comment and four floats. Its values 1
// to 4 and the comment "note" tell it apart from the old one in the checks.
Bytes NewConstant(uint32_t id, int type, const std::string& name) {
    return std::move(Bytes().U32(56545).I32(1).U32(id).I32(type).Text(name).Text("note").F32(1).F32(2).F32(3).F32(4));
}

// The old layout starts straight with the ID, so a reader can only tell the two apart by comparing
// the first number with the marker.
Bytes OldConstant(uint32_t id, int type, const std::string& name) {
    return std::move(Bytes().U32(id).I32(type).Text(name).Text("").F32(5).F32(6).F32(7).F32(8));
}

TEST(ShaderItems, ShaderRecordIsReadToItsLastByte) {
    Bytes b = ItemHead("tint", 40, "tints the particle");
    // The true makes it a function, 3 is the kind and 2 the current profile.
    b.I32(0).Bool(true).I32(3).U32(2);
    // Two texts, for profiles 1 and 2. With 2 as the current profile, GetShaderText must pick the
    // second, "glsl text", of length 9.
    b.I32(2).I32(0).U32(1).Text("hlsl text").I32(0).U32(2).Text("glsl text");
    b.I32(2).U32(11).U32(12);
    b.I32(1).U32(13);
    b.I32(2).I32(0).I32(10).Text("").I32(0).I32(16).Text("my_input");
    // One constant of each layout in the same list: the marker is looked for per constant, not
    // once per shader.
    b.I32(2).Append(NewConstant(7, 3, "gain")).Append(OldConstant(8, 0, "bias"));
    CShader shader;
    const auto end = ReadTree(b, shader);
    EXPECT_EQ(end.position, b.size());
    EXPECT_FALSE(end.damaged);
    EXPECT_EQ(shader.name, "tint");
    EXPECT_EQ(shader.GetID(), 40u);
    EXPECT_EQ(shader.comment, "tints the particle");
    EXPECT_TRUE(shader.IsFunction());
    EXPECT_FALSE(shader.IsShader());
    EXPECT_FALSE(shader.IsVertexShader());  // any kind but 0 is a pixel shader
    EXPECT_EQ(shader.GetIcon(), 3);
    EXPECT_EQ(shader.current_profile_id, 2u);
    EXPECT_STREQ(shader.GetShaderText(), "glsl text");
    EXPECT_EQ(shader.GetShaderTextLength(), 9);
    ASSERT_EQ(shader.uniforms.size(), 2u);
    EXPECT_EQ(shader.uniforms[1].id, 12u);
    // Reading stores only the ID; the item it refers to is not looked up yet.
    EXPECT_EQ(shader.uniforms[1].cached, nullptr);
    ASSERT_EQ(shader.functions.size(), 1u);
    EXPECT_EQ(shader.functions[0].id, 13u);
    ASSERT_EQ(shader.parameters.size(), 2u);
    EXPECT_EQ(shader.parameters[0].parameter, 10);
    EXPECT_EQ(shader.parameters[1].text, "my_input");
    ASSERT_EQ(shader.constants.size(), 2u);
    EXPECT_EQ(shader.constants[0].id, 7u);
    EXPECT_EQ(shader.constants[0].type, 3);
    EXPECT_EQ(shader.constants[0].comment, "note");
    EXPECT_EQ(shader.constants[0].values[3], 4.0f);
    // The old constant layout stored the type one lower.
    EXPECT_EQ(shader.constants[1].id, 8u);
    EXPECT_EQ(shader.constants[1].type, 1);
    EXPECT_EQ(shader.constants[1].version, 1);
    EXPECT_EQ(shader.constants[1].values[0], 5.0f);
}

TEST(ShaderItems, ConstantLayoutsAreToldByTheMarker) {
    struct Case {
        Bytes bytes;
        uint32_t id;
        int type;
    };
    // The third case works out like this: 56545 passes for the marker and the type 2 for the
    // version. The ID is then read from 01 6E 00 00, which is the name's length, "n", the empty
    // comment's length and the first byte of 5.0f, giving 0x6E01. The type comes from 00 A0 40 00,
    // the rest of 5.0f and the first byte of 6.0f, giving 0x40A000.
    const Case cases[] = {
        {NewConstant(56545, 0, "n"), 56545, 0},
        {OldConstant(3, 2, "n"), 3, 3},
        // An old constant whose ID happens to be the marker is taken for the new layout, and misread.
        {OldConstant(56545, 2, "n"), 0x6E01, 0x40A000},
    };
    for (const Case& c : cases) {
        SHADER_CONST constant;
        track_bytes::Read(c.bytes.bytes(), constant);
        EXPECT_EQ(constant.id, c.id);
        EXPECT_EQ(constant.type, c.type);
    }
    // Writing uses the new layout, with the type stored as it is and not one lower.
    SHADER_CONST written;
    written.id = 9;
    written.type = 2;
    written.name = "k";
    written.comment = "note";
    written.values = {1, 2, 3, 4};
    EXPECT_EQ(track_bytes::Write(written), NewConstant(9, 2, "k").bytes());
}

TEST(ShaderItems, WritingDropsEmptyTexts) {
    CShader shader;
    // Only the text of profile 1 has content. The two empty ones in a row at the end would leave
    // one behind if the removal stepped over the entry that moves into the gap.
    shader.texts = {{0, 3, ""}, {0, 1, "text"}, {0, 2, ""}, {0, 4, ""}};
    const std::vector<unsigned char> bytes = WriteTree(shader);
    // Writing changes the shader itself: the empty texts are gone from memory too, not just from
    // the bytes.
    ASSERT_EQ(shader.texts.size(), 1u);
    EXPECT_EQ(shader.texts[0].profile_id, 1u);
    Bytes expected = ItemHead("", 0);
    // After the single text come four zeros, the counts of the empty uniform, function, parameter
    // and constant lists.
    expected.I32(0).Bool(false).I32(0).U32(1).I32(1).I32(0).U32(1).Text("text").I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(bytes, expected.bytes());

    // A shader without a text for its profile gains an empty one when asked.
    CShader empty;
    EXPECT_STREQ(empty.GetShaderText(), "");
    ASSERT_EQ(empty.texts.size(), 1u);
    EXPECT_EQ(empty.texts[0].profile_id, 1u);
    // Replaces the entry that GetShaderText has just added for the current profile, so there is
    // still one text.
    empty.SetShaderText("x");
    EXPECT_EQ(empty.texts.size(), 1u);
    EXPECT_EQ(empty.GetShaderTextLength(), 1);
}

TEST(ShaderItems, ShaderListsEditAndCopy) {
    CShader shader;
    shader.name = "s";
    shader.library_id = 5;
    shader.AddVariable()->id = 1;
    shader.AddVariable()->id = 2;
    shader.AddVariable()->id = 3;
    // Takes out ID 2, so ID 3 moves down to index 1. Index 7 is past the end and changes nothing.
    shader.DeleteVariable(1);
    shader.DeleteVariable(7);
    ASSERT_EQ(shader.uniforms.size(), 2u);
    EXPECT_EQ(shader.uniforms[1].id, 3u);
    EXPECT_EQ(shader.AddParam(), 0);
    EXPECT_EQ(shader.AddParam(), 1);
    shader.DeleteParam(0);
    EXPECT_EQ(shader.parameters.size(), 1u);
    EXPECT_EQ(shader.parameters[0].parameter, -1);
    SHADER_CONST* constant = shader.AddConst();
    EXPECT_EQ(constant->name, "param");
    EXPECT_EQ(constant->values[2], 1.0f);
    shader.AddFunction()->id = 9;

    CShader copy;
    // The two constants must be gone after the assignment: it replaces the lists and does not
    // append, leaving the one of the source.
    copy.AddConst();
    copy.AddConst();
    copy = shader;
    EXPECT_EQ(copy.name, "s");
    EXPECT_EQ(copy.GetID(), 5u);
    EXPECT_EQ(copy.uniforms.size(), 2u);
    EXPECT_EQ(copy.constants.size(), 1u);
    EXPECT_EQ(copy.functions[0].id, 9u);
}

TEST(ShaderItems, TechniqueRecordKeepsItsFlagOrder) {
    Bytes b = ItemHead("t", 3);
    // Version 4, vertex shader 10, pixel shader 11, then the flags for normal, tangent and
    // binormal, and colour, and last the count of texture coordinates.
    b.I32(4).U32(10).U32(11).Bool(true).Bool(false).Bool(false).I32(2);
    b.I32(1).I32(2).Text("uv2");
    // A technique's constant has its own marker, and its name comes after the four values, where a
    // shader's constant has it before them.
    b.I32(1).U32(5562224).I32(1).U32(7).I32(1).F32(1).F32(2).F32(3).F32(4).Text("wind");
    b.I32(1).U32(8).I32(0).F32(5).F32(6).F32(7).F32(8);  // the old layout: no marker, version or name
    CTechnique technique;
    const auto end = ReadTree(b, technique);
    EXPECT_EQ(end.position, b.size());
    EXPECT_EQ(technique.technique_version, 4);
    EXPECT_EQ(technique.vertex_shader_id, 10u);
    EXPECT_EQ(technique.pixel_shader_id, 11u);
    EXPECT_TRUE(technique.normal);
    EXPECT_FALSE(technique.tangent_binormal);
    EXPECT_FALSE(technique.colour);
    EXPECT_EQ(technique.texture_coord_count, 2);
    ASSERT_EQ(technique.varyings.size(), 1u);
    EXPECT_EQ(technique.varyings[0].name, "uv2");
    ASSERT_EQ(technique.vertex_constants.size(), 1u);
    EXPECT_EQ(technique.vertex_constants[0].name, "wind");
    EXPECT_EQ(technique.vertex_constants[0].type, 1);
    ASSERT_EQ(technique.pixel_constants.size(), 1u);
    EXPECT_EQ(technique.pixel_constants[0].id, 8u);
    EXPECT_EQ(technique.pixel_constants[0].type, 1);
    EXPECT_EQ(technique.pixel_constants[0].name, "");
    EXPECT_EQ(technique.pixel_constants[0].version, 1);
    EXPECT_TRUE(technique.IsTechnique());
    EXPECT_EQ(technique.AddVarying()->name, "data");

    // Colour is on and the count is 1 by default, so the false and the 2 above can only have come
    // from the record.
    CTechnique fresh;
    EXPECT_TRUE(fresh.colour);
    EXPECT_EQ(fresh.texture_coord_count, 1);
}

TEST(ShaderItems, TechniqueConstantsFollowTheirShaders) {
    CShaderFolder folder;
    auto vertex = std::make_unique<CShader>();
    vertex->library_id = 1;
    vertex->AddConst()->id = 10;
    vertex->AddConst()->id = 11;
    // Sets the shader's own values for constant 11, which the technique does not know yet and
    // should take over.
    vertex->constants[1].values = {7, 7, 7, 7};
    folder.AddItem(std::move(vertex), -1);

    CTechnique technique;
    technique.vertex_shader_id = 1;
    technique.pixel_shader_id = 99;  // the folder has no such shader: its list stays
    SHADER_CONST_TECH kept;
    kept.id = 10;
    kept.type = 3;
    kept.values = {2, 2, 2, 2};
    kept.name = "gust";
    SHADER_CONST_TECH dropped;
    dropped.id = 12;
    // The shader's list has 10 and 11, the technique's 12 and 10. The update follows the shader's
    // order: 10 keeps its values and its name "gust" but takes the shader's type 0, 11 is added
    // with the shader's values of 7, and 12 goes.
    technique.vertex_constants = {dropped, kept};
    technique.pixel_constants = {dropped};
    technique.UpdateConstants(&folder);
    ASSERT_EQ(technique.vertex_constants.size(), 2u);
    EXPECT_EQ(technique.vertex_constants[0].id, 10u);
    EXPECT_EQ(technique.vertex_constants[0].values[0], 2.0f);
    EXPECT_EQ(technique.vertex_constants[0].name, "gust");
    EXPECT_EQ(technique.vertex_constants[0].type, 0);
    EXPECT_EQ(technique.vertex_constants[1].id, 11u);
    EXPECT_EQ(technique.vertex_constants[1].values[0], 7.0f);
    EXPECT_EQ(technique.pixel_constants.size(), 1u);

    // The list is chosen by the shader's kind, and the vertex ID 0 means no vertex constants.
    CShader pixel;
    // Kind 1 sends the update to the pixel list, where the old entry 12 gives way to 4. This
    // overload takes the shader itself and needs no folder lookup.
    pixel.shader_kind = 1;
    pixel.AddConst()->id = 4;
    technique.UpdateConstants(pixel);
    ASSERT_EQ(technique.pixel_constants.size(), 1u);
    EXPECT_EQ(technique.pixel_constants[0].id, 4u);
    // Unlike the ID 99 above, which is not found and leaves its list alone, 0 empties the list.
    technique.vertex_shader_id = 0;
    technique.UpdateConstants(&folder);
    EXPECT_TRUE(technique.vertex_constants.empty());
}

TEST(ShaderItems, ValuesReadTheirDataByTheKindOfTheirType) {
    struct Case {
        int type;
        Bytes data;
        // What GetTypeField returns: one for each component, so 3 for an int3 and 16 for a matrix,
        // and 14 for a texture.
        int fields;
    };
    Bytes matrix;
    for (int k = 0; k < 16; ++k) {
        matrix.F32(static_cast<float>(k));
    }
    const Case cases[] = {
        {kTypeBool, std::move(Bytes().U8(1)), 1},
        {kTypeInt3, std::move(Bytes().I32(-1).I32(2).I32(3)), 3},
        {kTypeFloat4, std::move(Bytes().F32(0.5f).F32(1).F32(2).F32(3)), 4},
        {kTypeMatrix, matrix, 16},
        {kTypeSampler2D, Texture(6, 8, 9), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Bytes b = ItemHead("value", 21);
        // The part in front of the data is the same for all types. The type has to come before the
        // data, since it decides how the bytes after it are read.
        b.I32(0).I32(c.type).Text("code").Bool(false).Bool(true).Append(c.data);
        CValue value;
        const auto end = ReadTree(b, value);
        EXPECT_EQ(end.position, b.size());
        EXPECT_FALSE(end.damaged);
        EXPECT_EQ(value.code_name, "code");
        EXPECT_TRUE(value.predeclared);
        EXPECT_EQ(value.GetTypeField(), c.fields);
        EXPECT_EQ(value.IsTexture(), c.type == kTypeSampler2D);
        EXPECT_EQ(WriteTree(value), b.bytes());
    }
    // One value object is read twice, first as ints and then as a texture, to show that a second
    // read leaves nothing of the first.
    CValue value;
    Bytes ints = ItemHead("v", 1);
    ints.I32(0).I32(kTypeInt3).Text("c").Bool(false).Bool(false).I32(-1).I32(2).I32(3);
    ReadTree(ints, value);
    EXPECT_EQ(value.GetInt(0), -1);
    EXPECT_EQ(value.GetInt(2), 3);
    Bytes texture = ItemHead("v", 1);
    texture.I32(0).I32(kTypeSampler2D).Text("c").Bool(false).Bool(false).Append(Texture(6, 8, 9));
    ReadTree(texture, value);
    EXPECT_EQ(value.GetInt(0), 0);  // reading cleared the old data
    EXPECT_EQ(value.texture.picture_list_id, 6u);
    EXPECT_EQ(value.texture.setting_a, 8);
    EXPECT_EQ(value.texture.setting_b, 9);
    EXPECT_EQ(value.texture.background.first_int, 20);
}

TEST(ShaderItems, ExternalTexturesAreNoMaterialTextures) {
    CValue value;
    EXPECT_EQ(value.type, kTypeFloat);
    EXPECT_EQ(value.code_name, "test");
    // The last argument marks the texture as external. It then no longer counts as a texture for
    // IsTexture, though its type still has the 14 fields.
    Bytes b = TextureValue("noise", 4, 2, true);
    ReadTree(b, value);
    EXPECT_FALSE(value.IsTexture());
    EXPECT_EQ(value.GetTypeField(), 14);
    // Puts the texture back to its defaults: no picture list, and a background with its own
    // default flag and colour.
    value.ClearData();
    EXPECT_EQ(value.texture.picture_list_id, VARIABLE_TEXTURE::kNoPicture);
    EXPECT_FALSE(value.texture.background.second_flag);
    EXPECT_EQ(value.texture.background.second_colour, 0xFF666666u);
}

TEST(ShaderItems, TruncatedItemsEndCleanly) {
    Bytes shader = Shader("s", 1, 0, {4, 5}, "text", Bytes().I32(1).I32(0).I32(3).Text(""),
                          Bytes().I32(1).Append(NewConstant(1, 1, "c")));
    Bytes technique = ItemHead("t", 3);
    technique.I32(0).U32(10).U32(11).Bool(true).Bool(false).Bool(false).I32(2).I32(1).I32(2).Text("uv2").I32(0).I32(0);
    const Bytes value = TextureValue("v", 2, 3);
    // Each kind of item is cut at every length below its full size, with a new object each time so
    // that nothing carries over. The position must stay within the cut.
    for (size_t length = 0; length < shader.size(); ++length) {
        CShader item;
        EXPECT_LE(ReadTree(shader, item, length).position, length);
    }
    for (size_t length = 0; length < technique.size(); ++length) {
        CTechnique item;
        EXPECT_LE(ReadTree(technique, item, length).position, length);
    }
    for (size_t length = 0; length < value.size(); ++length) {
        CValue item;
        EXPECT_LE(ReadTree(value, item, length).position, length);
    }
    Bytes absurd = ItemHead("s", 1);
    // The -3 stands where the number of texts is read. It must damage the stream before a text is
    // added.
    absurd.I32(0).Bool(false).I32(0).U32(1).I32(-3);
    CShader item;
    EXPECT_TRUE(ReadTree(absurd, item).damaged);
    EXPECT_TRUE(item.texts.empty());
}

}  // namespace
}  // namespace Quenvaro
