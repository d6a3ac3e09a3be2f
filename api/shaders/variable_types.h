#pragma once

#include <vector>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

/// What a variable type's fields hold.
enum VariableKind : int {
    kVariableBool = 0,
    kVariableInt = 1,
    kVariableFloat = 2,
    kVariableTexture = 3,
};

/// The types a library value can have, by the index a value stores.
enum VariableTypeIndex : int {
    kTypeBool = 0,
    kTypeInt = 1,
    kTypeInt2 = 2,
    kTypeInt3 = 3,
    kTypeInt4 = 4,
    kTypeFloat = 5,
    kTypeFloat2 = 6,
    kTypeFloat3 = 7,
    kTypeFloat4 = 8,
    kTypeMatrix = 9,
    kTypeSampler2D = 10,
};

inline constexpr int kVariableTypeCount = 11;

/// One field of a variable type: its label and where its data sits, four fields to a row.
struct VARIABLE_FIELD {
    CKyrelString name;
    int column = 0;
    int row = 0;
};

/// One variable type: its names in the shader languages, and its fields.
class VARIABLE_TYPE {
public:
    virtual ~VARIABLE_TYPE() = default;

    /// `count` fields with empty names, field k at column k % 4 of row k / 4.
    void CreateFields(int count);
    void Clear() { fields.clear(); }
    int GetFieldCount() const { return static_cast<int>(fields.size()); }

    CKyrelString hlsl_name;
    CKyrelString glsl_name;
    int kind = kVariableFloat;
    std::vector<VARIABLE_FIELD> fields;
};

/// The table of variable types, built on first use.
class CVariableType {
public:
    /// The ID of the texture value that shows the back buffer: none.
    static constexpr int kNoBackBufferValue = -1;

    static CVariableType& GetInstance();

    CVariableType(const CVariableType&) = delete;
    CVariableType& operator=(const CVariableType&) = delete;
    virtual ~CVariableType() = default;

    int GetCount() const { return static_cast<int>(types_.size()); }
    /// The type at `index`, or null outside the table.
    const VARIABLE_TYPE* Get(int index) const;

    /// IDs of the library values that post-effect shaders read; fixed when the table is made.
    int back_buffer_value_id = kNoBackBufferValue;
    int scene_size_value_id = 0;
    int back_buffer_size_value_id = 0;

private:
    CVariableType();

    std::vector<VARIABLE_TYPE> types_;
};

}  // namespace Quenvaro
