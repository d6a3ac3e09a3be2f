#pragma once

#include <array>
#include <cstdint>

#include "foundation/kyrel_string.h"
#include "items/item_records.h"
#include "shaders/shader_folder.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

/// The texture a texture value names, and how it is previewed.
struct VARIABLE_TEXTURE {
    /// A picture-list ID that names no picture.
    static constexpr uint32_t kNoPicture = 0xFFFFFFFF;

    VARIABLE_TEXTURE() { Init(); }
    void Init();
    void Serialize(CKyrelStream& stream);

    uint32_t version = 0;
    /// A picture list of the file's textures.
    uint32_t picture_list_id = kNoPicture;
    /// Two settings handed on to the texture records of material links.
    int setting_a = 0;
    int setting_b = 0;
    /// Stored only.
    uint32_t stored_word = 0;
    /// Shown behind the texture in a preview.
    CBackgroundRectangle background;
};

/// A typed value that shaders read as a uniform: a constant, a matrix or a texture.
class CValue final : public CShaderBaseItem {
public:
    /// Bytes of a value's data: sixteen fields of four bytes.
    static constexpr int kDataSize = 64;

    CValue() { ClearData(); }

    int GetType() const override { return kShaderItemValue; }
    int GetIcon() const override { return 2; }
    bool IsValue() const override { return true; }
    /// The value record. A type the table does not have marks the stream damaged: its data has no layout.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;

    /// Zeroes the data, and for a texture type sets the texture's defaults.
    void ClearData();
    /// The number of fields of the value's type; 0 for a type the table does not have.
    int GetTypeField() const;
    /// A texture of the material's own, unless it is handed to the host as an external one.
    bool IsTexture() const;
    /// The names of the folders from below the top, each followed by "/", then the value's name; kept until the
    /// value is read again.
    const char* GetPath();

    bool GetBool(int field) const;
    int GetInt(int field) const;
    float GetFloat(int field) const;
    void SetBool(int field, bool value);
    void SetInt(int field, int value);
    void SetFloat(int field, float value);

    int value_version = 0;
    /// An index into the variable-type table.
    int type = kTypeFloat;
    /// The identifier under which shader code declares and reads the value.
    CKyrelString code_name{"test"};
    /// The texture goes to the host with the other uniforms instead of being one of the material's.
    bool external_texture = false;
    /// In GLSL text the value's declaration is written as a comment.
    bool predeclared = false;
    /// Field k of a bool, int or float type at position k.
    std::array<unsigned char, kDataSize> data{};
    VARIABLE_TEXTURE texture;

private:
    CKyrelString path_;
};

}  // namespace Quenvaro
