/*
 * Checks the sampler settings of a texture in their two written forms, the byte record and the
 * sampler_state block of an effect text. The two switches, filtering and mip_mapping, decide which
 * filters count, and those filters decide whether anisotropy is given. Texts are mostly compared
 * whole, so the order of lines, the tabs and the line ends are part of the result.
 */
#include "shaders/shader_texture.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;

std::string Str(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

TEST(ShaderTexture, RecordStoresTheSwitchesAndTheBiasInItsOwnOrder) {
    SHADER_TEXTURE texture;
    texture.address_u = 3;
    texture.address_v = 1;
    texture.border_colour = 0xFF333333;
    texture.filtering = true;
    texture.mag_filter = 2;
    texture.min_filter = 3;
    texture.mip_lod_bias = -1;
    texture.mip_mapping = false;
    texture.mip_filter = 4;
    texture.max_mip_level = 5;
    texture.max_anisotropy = 8;
    ByteWriter expected;
    // mip_mapping comes before filtering here, and the bias before the highest mip level. The
    // switches hold different values, so swapping them on writing would show.
    expected.I32(3).I32(1).U32(0xFF333333).Bool(false).Bool(true).U32(2).U32(3).U32(4).I32(-1).U32(5).U32(8);
    EXPECT_EQ(test_bytes::Write(texture), expected.bytes());

    SHADER_TEXTURE read;
    const auto end = test_bytes::Read(expected.bytes(), read);
    EXPECT_EQ(end.position, expected.size());
    EXPECT_FALSE(read.mip_mapping);
    EXPECT_TRUE(read.filtering);
    EXPECT_EQ(read.mip_filter, 4u);
    EXPECT_EQ(read.mip_lod_bias, -1);
    EXPECT_EQ(read.max_anisotropy, 8u);
}

TEST(ShaderTexture, EffectTextNamesEveryGivenSetting) {
    // With both switches off, only the texture and the two address modes are written.
    SHADER_TEXTURE plain;
    EXPECT_FALSE(plain.IsBorderColor());
    EXPECT_FALSE(plain.IsAnisotropy());
    EXPECT_EQ(Str(plain.GetShaderText(0)),
              "texture _tex0;\r\nsampler2D tex0=sampler_state\r\n{\r\n\tTexture=_tex0;\r\n\tAddressU=Wrap;\r\n"
              "\tAddressV=Wrap;\r\n};\r\n\r\n");

    SHADER_TEXTURE full;
    // Mode 3 is Border, and a border on either axis brings in the BorderColor line: u here, v in
    // the third texture.
    full.address_u = 3;
    full.address_v = 2;
    full.border_colour = 0xFF333333;
    full.filtering = true;
    full.mag_filter = 2;
    full.min_filter = 3;
    full.mip_mapping = true;
    full.mip_filter = 2;
    full.max_mip_level = 5;
    full.mip_lod_bias = -1;
    full.max_anisotropy = 4;
    // The number 12 must appear in both the texture name and the sampler name.
    EXPECT_EQ(Str(full.GetShaderText(12)),
              "texture _tex12;\r\nsampler2D tex12=sampler_state\r\n{\r\n\tTexture=_tex12;\r\n\tAddressU=Border;\r\n"
              "\tAddressV=Clamp;\r\n\tBorderColor=0FF333333;\r\n\tMagFilter=LINEAR;\r\n\tMinFilter=ANISOTROPIC;\r\n"
              "\tMipFilter=LINEAR;\r\n\tMaxMipLevel=5;\r\n\tMipMapLodBias=-1;\r\n\tMaxAnisotropy=4;\r\n};\r\n\r\n");

    // Nine digits for any colour; a mode or a filter outside its table has no line.
    SHADER_TEXTURE odd;
    odd.address_u = 1;
    odd.address_v = 3;
    odd.border_colour = 0x80;
    odd.filtering = true;
    // 77 names no filter, so the MagFilter line is missing while the MinFilter line beside it
    // stays.
    odd.mag_filter = 77;
    odd.min_filter = 5;
    EXPECT_EQ(Str(odd.GetShaderText(1)),
              "texture _tex1;\r\nsampler2D tex1=sampler_state\r\n{\r\n\tTexture=_tex1;\r\n\tAddressU=Mirror;\r\n"
              "\tAddressV=Border;\r\n\tBorderColor=000000080;\r\n\tMinFilter=GAUSSIANQUAD;\r\n};\r\n\r\n");
    // A negative mode must be caught as well, before it is used to look up a name.
    odd.address_u = -4;
    odd.address_v = 0;
    EXPECT_EQ(Str(odd.GetShaderText(1)).find("AddressU"), std::string::npos);
}

TEST(ShaderTexture, AnisotropyFollowsOnlyTheFiltersThatAreGiven) {
    struct Case {
        bool filtering;
        uint32_t mag, min;
        bool mip_mapping;
        uint32_t mip;
        bool anisotropy;
    };
    // Filter 3 is the anisotropic one. It counts for mag or min only with filtering on, and for
    // mip only with mip mapping on, so the third and the last case give false despite their 3.
    for (const Case& c :
         {Case{true, 3, 0, false, 0, true}, Case{true, 0, 3, false, 0, true}, Case{false, 3, 3, false, 0, false},
          Case{false, 0, 0, true, 3, true}, Case{true, 0, 0, false, 3, false}}) {
        SHADER_TEXTURE texture;
        texture.filtering = c.filtering;
        texture.mag_filter = c.mag;
        texture.min_filter = c.min;
        texture.mip_mapping = c.mip_mapping;
        texture.mip_filter = c.mip;
        EXPECT_EQ(texture.IsAnisotropy(), c.anisotropy);
        // max_anisotropy is never set here, so the line shows its default of 1, and it must appear
        // exactly when IsAnisotropy() is true.
        EXPECT_EQ(Str(texture.GetShaderText(0)).find("MaxAnisotropy=1;") != std::string::npos, c.anisotropy);
    }
}

}  // namespace
}  // namespace Quenvaro
