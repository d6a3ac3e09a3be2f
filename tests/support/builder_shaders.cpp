// The shader library: folders of shaders, techniques and values.

#include <cstring>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// These numbers go out ahead of each child in WriteShaderFolder unless the child carries a
// kind_override.
constexpr int kFolderKind = -1;
constexpr int kShaderKind = 0;
constexpr int kTechniqueKind = 1;
constexpr int kValueKind = 2;

// Field count and kind (0 bool, 1 int, 2 float, 3 texture) of each variable type, by its index.
struct VariableType {
    // Counts 32-bit words, so a vector of three floats has 3 and the matrix has 16.
    int fields;
    int kind;
};
// The position in the table is the type number that ValueRecord stores: type 4 is four ints, type
// 9 is sixteen floats and type 10 is the texture. A new row has to go at the end, or every later
// type changes its meaning.
constexpr VariableType kVariableTypes[] = {{1, 0}, {1, 1}, {2, 1}, {3, 1},  {4, 1}, {1, 2},
                                           {2, 2}, {3, 2}, {4, 2}, {16, 2}, {14, 3}};
constexpr int kVariableTypeCount = sizeof kVariableTypes / sizeof kVariableTypes[0];
constexpr int kBoolKind = 0;
constexpr int kTextureKind = 3;

// Old constant records store their type one below what the reader makes of it.
int StoredType(bool marker, int version, int type) {
    // Type 5 goes out as 5 when the marker is present and the version is at least 1, and as 4
    // otherwise. A marker with version 0 still counts as old.
    return marker && version >= 1 ? type : type - 1;
}

// Folders and items share this header, which is why it takes loose values and not a
// ShaderItemHeader.
void WriteCItemHeader(ByteWriter& out, const std::string& name, uint32_t header_id, bool flag) {
    out.U32(kItemHeaderMarker).U32(0).U32(0).U32(header_id).U32(0).Text(name).Bool(flag);
}

// The item's own version, id and comment follow the shared header. The version of the shader,
// technique or value is a separate number that each caller writes next.
void WriteBaseItem(ByteWriter& out, const ShaderItemHeader& header) {
    WriteCItemHeader(out, header.name, header.header_id, header.flag);
    out.I32(header.version).U32(header.id).Text(header.comment);
}

void WriteShader(ByteWriter& out, const ShaderRecord& shader) {
    WriteBaseItem(out, shader.header);
    out.I32(shader.version).Bool(shader.function).I32(shader.shader_kind).U32(shader.profile);
    // Every list in this record has its length ahead of it as a signed 32-bit number, so an empty
    // list still takes four bytes.
    out.I32(static_cast<int32_t>(shader.texts.size()));
    for (const ShaderTextRecord& text : shader.texts) {
        out.I32(text.version).U32(text.profile).Text(text.text);
    }
    out.I32(static_cast<int32_t>(shader.uniforms.size()));
    for (uint32_t id : shader.uniforms) {
        out.U32(id);
    }
    out.I32(static_cast<int32_t>(shader.functions.size()));
    for (uint32_t id : shader.functions) {
        out.U32(id);
    }
    out.I32(static_cast<int32_t>(shader.parameters.size()));
    for (const ShaderParameterRecord& parameter : shader.parameters) {
        out.I32(parameter.version).I32(parameter.parameter).Text(parameter.text);
    }
    out.I32(static_cast<int32_t>(shader.constants.size()));
    for (const ShaderConstRecord& constant : shader.constants) {
        // Without the marker the record starts directly with its id and the version is not stored
        // at all, which StoredType takes into account.
        if (constant.marker) {
            out.U32(kShaderConstMarker).I32(constant.version);
        }
        out.U32(constant.id).I32(StoredType(constant.marker, constant.version, constant.type));
        out.Text(constant.name).Text(constant.comment);
        // No count goes ahead of the values. The length of the vector therefore has to fit the
        // type, or everything after it in the stream shifts.
        for (float value : constant.values) {
            out.F32(value);
        }
    }
}

// The layout differs from a shader's constants: the name comes after the values, is stored only
// for marked records of version 1 or later, and there is no comment.
void WriteTechniqueConstants(ByteWriter& out, const std::vector<TechniqueConstRecord>& constants) {
    out.I32(static_cast<int32_t>(constants.size()));
    for (const TechniqueConstRecord& constant : constants) {
        if (constant.marker) {
            out.U32(kTechniqueConstMarker).I32(constant.version);
        }
        out.U32(constant.id).I32(StoredType(constant.marker, constant.version, constant.type));
        for (float value : constant.values) {
            out.F32(value);
        }
        if (constant.marker && constant.version >= 1) {
            out.Text(constant.name);
        }
    }
}

void WriteTechnique(ByteWriter& out, const TechniqueRecord& technique) {
    WriteBaseItem(out, technique.header);
    out.I32(technique.version).U32(technique.vertex_shader).U32(technique.pixel_shader);
    // The stream holds the flags in the order normal, tangent and binormal, colour.
    out.Bool(technique.normal).Bool(technique.tangent).Bool(technique.colour).I32(technique.texture_coord_sets);
    out.I32(static_cast<int32_t>(technique.varyings.size()));
    for (const ShaderVaryingRecord& varying : technique.varyings) {
        out.I32(varying.type).Text(varying.name);
    }
    // Vertex constants come first and each list carries its own count, so a technique without
    // constants still writes two zeros.
    WriteTechniqueConstants(out, technique.vertex_constants);
    WriteTechniqueConstants(out, technique.pixel_constants);
}

void WriteValue(ByteWriter& out, const ValueRecord& value) {
    WriteBaseItem(out, value.header);
    out.I32(value.version).I32(value.type).Text(value.code_name).Bool(value.external_texture).Bool(value.predeclared);
    // Raw bytes replace the whole body after the two flags, whatever the type says, and their
    // length is not written.
    if (value.raw_data) {
        out.Bytes(*value.raw_data);
        return;
    }
    // A type outside the table ends the record after its flags. The check also has to come before
    // the table lookup below.
    if (value.type < 0 || value.type >= kVariableTypeCount) {
        return;
    }
    const VariableType type = kVariableTypes[value.type];
    if (type.kind == kTextureKind) {
        const VariableTextureRecord& texture = value.texture;
        out.U32(texture.version).U32(texture.picture_list).I32(texture.first_int).I32(texture.second_int);
        out.U32(texture.word);
        WriteBackgroundRectangle(out, texture.background);
        return;
    }
    // Fields hold bit patterns, so ints and floats go out by the same path: 1.0f is kept as
    // 0x3F800000 and written unchanged. Only a bool is narrowed, with any nonzero word counting as
    // true.
    for (int field = 0; field < type.fields; ++field) {
        const uint32_t word = value.fields[static_cast<size_t>(field)];
        if (type.kind == kBoolKind) {
            out.Bool(word != 0);
        } else {
            out.U32(word);
        }
    }
}

}  // namespace

// Picks the type from the number of values: one gives kValueFloat, three give kValueFloat + 2 and
// sixteen give kValueMatrix. The table has float rows for 1 to 4 and 16 fields, so callers should
// pass one of those counts.
ValueRecord ValueRecord::Float(uint32_t value_id, std::string code, std::vector<float> values) {
    ValueRecord value;
    value.header.id = value_id;
    // The header takes a copy first, because the next line moves the string away.
    value.header.name = code;
    value.code_name = std::move(code);
    constexpr int kMatrixFields = 16;
    value.type = values.size() == kMatrixFields ? kValueMatrix : kValueFloat + static_cast<int>(values.size()) - 1;
    for (size_t i = 0; i < values.size() && i < value.fields.size(); ++i) {
        // Copies the bits, not the number, since WriteValue sends the word as it is.
        std::memcpy(&value.fields[i], &values[i], sizeof(float));
    }
    return value;
}

ValueRecord ValueRecord::Texture(uint32_t value_id, std::string code, uint32_t picture_list) {
    ValueRecord value;
    value.header.id = value_id;
    value.header.name = code;
    value.code_name = std::move(code);
    value.type = kValueTexture;
    value.texture.picture_list = picture_list;
    return value;
}

// Writes the folder depth first: a sub-folder's whole content stands in the stream before its next
// sibling.
void WriteShaderFolder(ByteWriter& out, const ShaderFolderRecord& folder) {
    WriteCItemHeader(out, folder.name, folder.header_id, folder.flag);
    out.U32(folder.version).I32(static_cast<int32_t>(folder.children.size()));
    for (const ShaderChild& child : folder.children) {
        if (const auto* sub = std::get_if<Owned<ShaderFolderRecord>>(&child.value)) {
            // The override changes only the stored number. The folder flag and the body still
            // follow what the child really holds, so a record can be written under a kind that
            // does not match it.
            out.Bool(true).I32(child.kind_override.value_or(kFolderKind));
            WriteShaderFolder(out, **sub);
        } else if (const auto* shader = std::get_if<ShaderRecord>(&child.value)) {
            out.Bool(false).I32(child.kind_override.value_or(kShaderKind));
            WriteShader(out, *shader);
        } else if (const auto* technique = std::get_if<TechniqueRecord>(&child.value)) {
            out.Bool(false).I32(child.kind_override.value_or(kTechniqueKind));
            WriteTechnique(out, *technique);
        } else if (const auto* value = std::get_if<ValueRecord>(&child.value)) {
            out.Bool(false).I32(child.kind_override.value_or(kValueKind));
            WriteValue(out, *value);
        }
    }
}

}  // namespace Quenvaro::testing
