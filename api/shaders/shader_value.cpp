/*
 * Keeps a typed shader value in a block of 64 bytes and moves it to and from a stream field by
 * field. The variable-type table row picked by `type` says whether a field is a bool, an int or a
 * float, or whether `texture` holds the content instead. Loading and storing run through the same
 * code, so both follow one order of fields. The folder path is built on first request and dropped
 * on loading.
 */
#include "shaders/shader_value.h"

#include <cstring>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// Ints and floats take four bytes of the data each.
constexpr int kFieldSize = 4;

}  // namespace

void VARIABLE_TEXTURE::Init() {
    version = 0;
    picture_list_id = kNoPicture;
    setting_a = 0;
    setting_b = 0;
    stored_word = 0;
    background = CBackgroundRectangle{};
    // A preview shows the texture without the backdrop's second switch.
    background.second_flag = false;
}

void VARIABLE_TEXTURE::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, picture_list_id, setting_a, setting_b, stored_word);
    background.Serialize(stream);
    version = 0;
}

void CValue::Serialize(CKyrelStream& stream, bool skip_bodies) {
    CShaderBaseItem::Serialize(stream, skip_bodies);
    stream.Transfer(value_version, type, code_name, external_texture, predeclared);
    // The lookup has to follow the transfer of `type`, which loading may just have changed.
    // Storing with a type outside the table writes the header and no data.
    const VARIABLE_TYPE* layout = CVariableType::GetInstance().Get(type);
    if (stream.IsLoading()) {
        if (layout == nullptr) {
            // The data of a type the table does not have has no length to read.
            stream.MarkDamaged();
            type = kTypeFloat;
            ClearData();
            path_ = "";
            return;
        }
        // Bytes the type does not use stay zero: a float2 fills bytes 0 to 7 and leaves 8 to 63
        // cleared.
        ClearData();
    }
    if (layout != nullptr) {
        // A texture type has fields in the table too, but their content is not in `data`, so its
        // kind ends the loop at once.
        for (int field = 0; field < layout->GetFieldCount() && layout->kind != kVariableTexture; ++field) {
            if (layout->kind == kVariableBool) {
                bool value = GetBool(field);
                stream.Transfer(value);
                SetBool(field, value);
            } else if (layout->kind == kVariableInt) {
                int value = GetInt(field);
                stream.Transfer(value);
                SetInt(field, value);
            } else {
                float value = GetFloat(field);
                stream.Transfer(value);
                SetFloat(field, value);
            }
        }
        if (layout->kind == kVariableTexture) {
            texture.Serialize(stream);
        }
    }
    if (stream.IsLoading()) {
        path_ = "";
    }
    value_version = 0;
}

void CValue::ClearData() {
    data.fill(0);
    const VARIABLE_TYPE* layout = CVariableType::GetInstance().Get(type);
    if (layout != nullptr && layout->kind == kVariableTexture) {
        texture.Init();
    }
}

int CValue::GetTypeField() const {
    const VARIABLE_TYPE* layout = CVariableType::GetInstance().Get(type);
    return layout != nullptr ? layout->GetFieldCount() : 0;
}

bool CValue::IsTexture() const {
    const VARIABLE_TYPE* layout = CVariableType::GetInstance().Get(type);
    return !external_texture && layout != nullptr && layout->kind == kVariableTexture;
}

const char* CValue::GetPath() {
    // For a value "colour" in folder "Sun" in "Light" below the top, the path grows from "colour"
    // to "Sun/colour" to "Light/Sun/colour". The returned pointer holds until `path_` changes.
    if (path_.empty()) {
        path_ = name;
        // The top folder of the tree is never part of the path.
        for (const CShaderFolder* folder = GetShaderParent(); folder != nullptr && folder->GetShaderParent() != nullptr;
             folder = folder->GetShaderParent()) {
            path_ = folder->name + "/" + path_;
        }
    }
    return path_.c_str();
}

// A bool takes one byte per field: field 3 is byte 3, while int field 3 starts at byte 12.
bool CValue::GetBool(int field) const {
    return field >= 0 && field < kDataSize && data[static_cast<size_t>(field)] != 0;
}

int CValue::GetInt(int field) const {
    int value = 0;
    // The quotient is 16, so field 15, in bytes 60 to 63, is the last; a field out of range reads
    // as 0. Copying bytes avoids reading the char array through an int pointer.
    if (field >= 0 && field < kDataSize / kFieldSize) {
        std::memcpy(&value, &data[static_cast<size_t>(field) * kFieldSize], sizeof(value));
    }
    return value;
}

float CValue::GetFloat(int field) const {
    float value = 0.0f;
    if (field >= 0 && field < kDataSize / kFieldSize) {
        std::memcpy(&value, &data[static_cast<size_t>(field) * kFieldSize], sizeof(value));
    }
    return value;
}

void CValue::SetBool(int field, bool value) {
    if (field >= 0 && field < kDataSize) {
        data[static_cast<size_t>(field)] = value ? 1 : 0;
    }
}

void CValue::SetInt(int field, int value) {
    if (field >= 0 && field < kDataSize / kFieldSize) {
        std::memcpy(&data[static_cast<size_t>(field) * kFieldSize], &value, sizeof(value));
    }
}

void CValue::SetFloat(int field, float value) {
    if (field >= 0 && field < kDataSize / kFieldSize) {
        std::memcpy(&data[static_cast<size_t>(field) * kFieldSize], &value, sizeof(value));
    }
}

}  // namespace Quenvaro
