#pragma once

#include <cstdint>
#include <vector>

namespace Quenvaro {

/// A texture value that a shader reads: what a material link needs to prepare the texture record.
struct SHADER_TEXTURE_USE {
    /// The ID of the shader's reference to the value.
    uint32_t variable_id = 0;
    /// The picture list of the file's textures that holds the picture.
    uint32_t picture_list_id = 0;
    /// The value's two texture settings.
    int setting_a = 0;
    int setting_b = 0;
};

/// What materials need of a file's shader library, which lives in the layer above them: the textures a
/// shader samples, and whether a pixel shader reads the back buffer (which makes its pass a post-effect).
/// The library answers for IDs that name no shader as for a shader that reads nothing.
class CShaderLibraryView {
public:
    /// Appends the textures that shader `shader_id` samples, in the order the shader declares them: every
    /// uniform that resolves to a texture value with a picture.
    virtual void AppendShaderTextures(uint32_t shader_id, std::vector<SHADER_TEXTURE_USE>& out) = 0;
    /// Whether shader `shader_id` reads the back-buffer texture value.
    virtual bool ReadsBackBuffer(uint32_t shader_id) = 0;

protected:
    ~CShaderLibraryView() = default;
};

}  // namespace Quenvaro
