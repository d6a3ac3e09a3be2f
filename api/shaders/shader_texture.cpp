/*
 * Stores sampler settings and writes them out as effect text: a texture declaration followed by a
 * sampler_state block. GetShaderText turns the stored IDs into names through the shared address
 * and filter tables; an ID they do not know yields a null name, for which AddSetting writes
 * nothing. The two switches and the IsBorderColor and IsAnisotropy tests decide which further
 * settings appear.
 */
#include "shaders/shader_texture.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "foundation/stream.h"
#include "materials/render_state_names.h"

namespace Quenvaro {

namespace {

constexpr const char* kLineEnd = "\r\n";

const CKyrelString* AddressName(int id) {
    const Taddress& table = Taddress::GetInstance();
    const int index = table.Find(id);
    return index >= 0 ? &table.GetName(index) : nullptr;
}

const CKyrelString* FilterName(uint32_t id) {
    const Tfilter& table = Tfilter::GetInstance();
    // An ID beyond the int range is in no table.
    const int index = id <= INT32_MAX ? table.Find(static_cast<int>(id)) : -1;
    return index >= 0 ? &table.Entry(index).name : nullptr;
}

void AddSetting(std::string& out, const char* setting, const CKyrelString* name) {
    if (name != nullptr) {
        out += "\t";
        out += setting;
        out += "=";
        out += name->c_str();
        out += ";";
        out += kLineEnd;
    }
}

void AddNumber(std::string& out, const char* setting, const std::string& number) {
    out += "\t";
    out += setting;
    out += "=";
    out += number;
    out += ";";
    out += kLineEnd;
}

}  // namespace

void SHADER_TEXTURE::Serialize(CKyrelStream& stream) {
    // The argument order is the layout of the stored record, so changing it would misread records
    // already stored.
    stream.Transfer(address_u, address_v, border_colour, mip_mapping, filtering, mag_filter, min_filter, mip_filter,
                    mip_lod_bias, max_mip_level, max_anisotropy);
}

bool SHADER_TEXTURE::IsBorderColor() const {
    return address_u == kAddressBorder || address_v == kAddressBorder;
}

bool SHADER_TEXTURE::IsAnisotropy() const {
    // A filter counts when its switch is on, the same condition under which GetShaderText writes
    // it; an anisotropic `mip_filter` with `mip_mapping` off has no effect here.
    return (filtering && (mag_filter == kFilterAnisotropic || min_filter == kFilterAnisotropic)) ||
           (mip_mapping && mip_filter == kFilterAnisotropic);
}

CKyrelString SHADER_TEXTURE::GetShaderText(int index) const {
    // Index 0 gives the texture `_tex0` and the sampler `tex0`, tied together by the line
    // `Texture=_tex0;`.
    const std::string name = "tex" + std::to_string(index);
    std::string out = "texture _" + name + ";" + kLineEnd;
    out += "sampler2D " + name + "=sampler_state" + kLineEnd + "{" + kLineEnd + "\tTexture=_" + name + ";" + kLineEnd;
    AddSetting(out, "AddressU", AddressName(address_u));
    AddSetting(out, "AddressV", AddressName(address_v));
    if (IsBorderColor()) {
        // Nine digits: the colour padded to eight, and one more leading zero.
        char colour[16];
        std::snprintf(colour, sizeof(colour), "0%08" PRIX32, border_colour);
        AddNumber(out, "BorderColor", colour);
    }
    if (filtering) {
        AddSetting(out, "MagFilter", FilterName(mag_filter));
        AddSetting(out, "MinFilter", FilterName(min_filter));
    }
    if (mip_mapping) {
        AddSetting(out, "MipFilter", FilterName(mip_filter));
        // The level and the bias go through AddNumber, so they are written even when the table has
        // no name for `mip_filter`.
        AddNumber(out, "MaxMipLevel", std::to_string(max_mip_level));
        AddNumber(out, "MipMapLodBias", std::to_string(mip_lod_bias));
    }
    if (IsAnisotropy()) {
        AddNumber(out, "MaxAnisotropy", std::to_string(max_anisotropy));
    }
    out += "};";
    out += kLineEnd;
    out += kLineEnd;
    return CKyrelString(out.c_str());
}

}  // namespace Quenvaro
