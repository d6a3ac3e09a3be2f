#pragma once

#include <cstdint>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelStream;

/// The sampler state of one texture of a stand-alone shader, and its declaration in effect text. Modes and
/// filters are IDs of the address-mode and filter tables.
struct SHADER_TEXTURE {
    /// The address mode that takes the border colour.
    static constexpr int kAddressBorder = 3;
    /// The filter that takes the maximum anisotropy.
    static constexpr uint32_t kFilterAnisotropic = 3;

    /// The stored record; its two switches and the bias are stored in another order than they are held.
    void Serialize(CKyrelStream& stream);
    bool IsBorderColor() const;
    bool IsAnisotropy() const;
    /// The declaration of texture `index` and its sampler. A mode or filter the tables do not have is left
    /// out, so that the sampler keeps its default for it.
    CKyrelString GetShaderText(int index) const;

    int address_u = 0;
    int address_v = 0;
    /// 0xAARRGGBB.
    uint32_t border_colour = 0;
    /// The magnification and minification filters are given.
    bool filtering = false;
    uint32_t mag_filter = 0;
    uint32_t min_filter = 0;
    int mip_lod_bias = 0;
    /// The mip filter, the deepest mip level and the bias are given.
    bool mip_mapping = false;
    uint32_t mip_filter = 0;
    uint32_t max_mip_level = 0;
    uint32_t max_anisotropy = 1;
};

}  // namespace Quenvaro
