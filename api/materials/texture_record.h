#pragma once

#include <cstddef>
#include <cstdint>

namespace Quenvaro {

class CPictureListLib;
class CTrackMaterial;

/// The kinds of atlas frame a texture record can be: where the atlas builder may place it.
enum AtlasFrameType : int {
    /// The frame keeps a page of its own (meshes, animated coordinates, repeated strips).
    kFrameOwnPage = 0,
    /// The frame shares a page with frames drawn opaque.
    kFrameOpaque = 1,
    /// The frame shares a page with blended frames.
    kFrameBlended = 2,
};

/// One frame of a texture layer as the host and render preparation see it. The pointers lead into the picture
/// list the frame came from; the record owns nothing. The layout is the one handed to the host.
struct KYREL_TEXTURE {
    uint32_t data_length = 0;
    const unsigned char* data = nullptr;
    /// The number the host knows the picture by.
    uint32_t checksum = 0;
    const char* file_name = nullptr;
    const char* path = nullptr;
    /// The frame in texture coordinates; left above right, or top above bottom, for a mirrored frame.
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    int frame_width = 0;
    int frame_height = 0;
    /// The size of the picture list's pictures.
    int texture_width = 0;
    int texture_height = 0;
    /// The particle type's image pivot, negated on a mirrored axis.
    float pivot_x = 0.0f;
    float pivot_y = 0.0f;
    float scale = 1.0f;
    /// The frame before trimming, and where the trimmed frame lies in it.
    int source_width = 0;
    int source_height = 0;
    int source_offset_x = 0;
    int source_offset_y = 0;
    int trimmed_width = 0;
    int trimmed_height = 0;
    int atlas_index = 0;
    int frame_type = kFrameOwnPage;
    /// Null for a texture a shader samples.
    CTrackMaterial* layer = nullptr;
    CPictureListLib* picture_list = nullptr;
    /// 1 / source width and height; negative on a mirrored axis.
    float inverse_width = 0.0f;
    float inverse_height = 0.0f;
    /// A second copy of the placement of the trimmed frame.
    int copy_offset_x = 0;
    int copy_offset_y = 0;
    int copy_width = 0;
    int copy_height = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(KYREL_TEXTURE) == 160, "the host sees 160 bytes");
static_assert(sizeof(void*) != 8 || offsetof(KYREL_TEXTURE, layer) == 120, "the host sees the layer at 120");

/// A texture that one of a layer's shaders samples, prepared with the frames of a material link.
struct SHADER_TEXTURE {
    KYREL_TEXTURE texture;
    /// The ID of the shader's reference to the value that names the texture.
    uint32_t variable_id = 0;
    /// The value's two texture settings, handed to the render state as they are.
    int setting_a = 0;
    int setting_b = 0;
};

}  // namespace Quenvaro
