/*
 * Builds the table that gives a stored type number its names, kind and fields. The constructor
 * walks the constant rows once, creates the fields of each type and then labels them. A row's
 * position is the type number that values store, so the rows must keep their order and match the
 * type enumeration. The table does not grow after construction, so pointers from `Get` stay valid.
 */
#include "shaders/variable_types.h"

#include <array>

namespace Quenvaro {

namespace {

constexpr int kFieldsPerRow = 4;
constexpr int kMatrixSide = 4;
constexpr int kSamplerFieldCount = 14;

struct TypeRow {
    const char* hlsl;
    const char* glsl;
    int kind;
    // Labels left out of a row are null pointers, which the constructor tests for before assigning
    // a name.
    std::array<const char*, kFieldsPerRow> field_names;
    int field_count;
};

// The matrix and the sampler name their fields apart.
constexpr std::array<TypeRow, kVariableTypeCount> kTypes{{
    {"bool", "bool", kVariableBool, {"bool:"}, 1},
    {"int", "int", kVariableInt, {"int:"}, 1},
    {"int2", "int2", kVariableInt, {"x:", "y:"}, 2},
    {"int3", "int3", kVariableInt, {"x:", "y:", "z:"}, 3},
    {"int4", "int4", kVariableInt, {"x:", "y:", "z:", "w:"}, 4},
    {"float", "float", kVariableFloat, {"float:"}, 1},
    {"float2", "vec2", kVariableFloat, {"x:", "y:"}, 2},
    {"float3", "vec3", kVariableFloat, {"x:", "y:", "z:"}, 3},
    {"float4", "vec4", kVariableFloat, {"x:", "y:", "z:", "w:"}, 4},
    {"matrix", "mat4", kVariableFloat, {}, kMatrixSide* kMatrixSide},
    {"sampler2D", "sampler2D", kVariableTexture, {"sampler2D:"}, kSamplerFieldCount},
}};

CKyrelString Number(int value) {
    CKyrelString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

void VARIABLE_TYPE::CreateFields(int count) {
    Clear();
    for (int k = 0; k < count; ++k) {
        VARIABLE_FIELD& field = fields.emplace_back();
        field.column = k % kFieldsPerRow;
        field.row = k / kFieldsPerRow;
    }
}

CVariableType& CVariableType::GetInstance() {
    static CVariableType instance;
    return instance;
}

CVariableType::CVariableType() {
    for (int index = 0; index < kVariableTypeCount; ++index) {
        const TypeRow& row = kTypes[static_cast<size_t>(index)];
        // The reference is good for this pass only, as adding the next type may move the table.
        VARIABLE_TYPE& type = types_.emplace_back();
        type.hlsl_name = row.hlsl;
        type.glsl_name = row.glsl;
        type.kind = row.kind;
        type.CreateFields(row.field_count);
        if (index == kTypeMatrix) {
            // Field 4 b + a is named [a][b]: the first number runs fastest.
            for (int b = 0; b < kMatrixSide; ++b) {
                for (int a = 0; a < kMatrixSide; ++a) {
                    // With a = 2 and b = 1 this is field 6, at column 2 of row 1, labelled
                    // "[2][1]".
                    type.fields[static_cast<size_t>(kMatrixSide) * b + a].name =
                        CKyrelString("[") + Number(a) + "][" + Number(b) + "]";
                }
            }
            continue;
        }
        // Both limits are needed: a float2 has fewer fields than a row has labels, while the
        // sampler has 14 fields and room for four labels. Fields without a label keep an empty
        // name.
        for (int k = 0; k < kFieldsPerRow && k < type.GetFieldCount(); ++k) {
            if (row.field_names[static_cast<size_t>(k)] != nullptr) {
                type.fields[static_cast<size_t>(k)].name = row.field_names[static_cast<size_t>(k)];
            }
        }
    }
}

const VARIABLE_TYPE* CVariableType::Get(int index) const {
    // Values pass in a type number just read from a stream, so any integer can arrive here; 0 to
    // 10 are accepted.
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return &types_[static_cast<size_t>(index)];
}

}  // namespace Quenvaro
