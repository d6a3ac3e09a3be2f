/*
 * Joins the shader tree and the value tree of a library and answers what a material asks about one
 * shader. Both queries find the shader by ID in the first tree, then resolve its uniform
 * references in the second.
 */
#include "shaders/shader_library.h"

#include "shaders/shader.h"
#include "shaders/shader_value.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

void CShaderLibrary::Serialize(CKyrelStream& stream) {
    // Loading and storing share this order, so swapping the two lines would make stored libraries
    // unreadable.
    shaders.Serialize(stream, false);
    values.Serialize(stream, false);
}

void CShaderLibrary::Clear() {
    shaders.Clear();
    values.Clear();
}

// Adds to the list without clearing it, in the order of the uniforms. Textures with no picture are
// left out.
void CShaderLibrary::AppendShaderTextures(uint32_t shader_id, std::vector<SHADER_TEXTURE_USE>& out) {
    CShader* shader = shaders.FindShader(shader_id);
    if (shader == nullptr) {
        return;
    }
    for (VARIABLE_ID& uniform : shader->uniforms) {
        const CValue* value = uniform.GetValue(&values);
        if (value != nullptr && value->IsTexture() && value->texture.picture_list_id != VARIABLE_TEXTURE::kNoPicture) {
            out.push_back(
                {uniform.id, value->texture.picture_list_id, value->texture.setting_a, value->texture.setting_b});
        }
    }
}

bool CShaderLibrary::ReadsBackBuffer(uint32_t shader_id) {
    CShader* shader = shaders.FindShader(shader_id);
    if (shader == nullptr) {
        return false;
    }
    const auto back_buffer = static_cast<uint32_t>(CVariableType::GetInstance().back_buffer_value_id);
    for (VARIABLE_ID& uniform : shader->uniforms) {
        const CValue* value = uniform.GetValue(&values);
        // Only a reference whose value is found in the value tree counts.
        if (value != nullptr && value->GetID() == back_buffer) {
            return true;
        }
    }
    return false;
}

}  // namespace Quenvaro
