#include "shaders/shader_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"
#include "shaders/shader_bytes.h"

namespace Quenvaro {
namespace {

using namespace shader_bytes;

// Shaders 1 (vertex, reading values 10 and 11) and 2 (pixel, reading 12, 13, 14 and the back buffer's ID);
// technique 3 pairs them. Value 10 is a float, 11 a texture of list 7, 12 a texture without a picture, 13 an
// external texture, 14 a texture of list 8 whose ID a technique in the values tree also has, and the last,
// with the back buffer's ID, a texture of list 9.
std::shared_ptr<CShaderLibrary> Library() {
    Bytes bytes = Folder("shaders", {{false, 1, Technique("pair", 3, 1, 2)},
                                     ShaderChild("vertex", 1, 0, {10, 11}),
                                     ShaderChild("pixel", 2, 1, {12, 13, 14, 0xFFFFFFFF})});
    bytes.Append(Folder("values", {{false, 1, Technique("imposter", 14, 0, 0)},
                                   {false, 2, FloatValue("strength", 10, 5, {0.5f})},
                                   {false, 2, TextureValue("noise", 11, 7, false, 5, 6)},
                                   {false, 2, TextureValue("blank", 12, 0xFFFFFFFF)},
                                   {false, 2, TextureValue("host", 13, 7, true)},
                                   {false, 2, TextureValue("grain", 14, 8)},
                                   {false, 2, TextureValue("screen", 0xFFFFFFFF, 9)}}));
    auto library = std::make_shared<CShaderLibrary>();
    const auto end = track_bytes::Read(bytes.bytes(), *library);
    EXPECT_EQ(end.position, bytes.size());
    return library;
}

TEST(ShaderLibrary, ShadersTellTheTexturesTheySample) {
    auto library = Library();
    std::vector<SHADER_TEXTURE_USE> uses;
    library->AppendShaderTextures(1, uses);
    library->AppendShaderTextures(2, uses);
    library->AppendShaderTextures(3, uses);   // a technique is no shader
    library->AppendShaderTextures(99, uses);  // nor is a missing ID
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0].variable_id, 11u);
    EXPECT_EQ(uses[0].picture_list_id, 7u);
    EXPECT_EQ(uses[0].setting_a, 5);
    EXPECT_EQ(uses[0].setting_b, 6);
    EXPECT_EQ(uses[1].variable_id, 14u);  // the technique with the value's ID is passed over
    EXPECT_EQ(uses[1].picture_list_id, 8u);
    EXPECT_EQ(uses[2].variable_id, 0xFFFFFFFFu);

    EXPECT_TRUE(library->ReadsBackBuffer(2));
    EXPECT_FALSE(library->ReadsBackBuffer(1));
    EXPECT_FALSE(library->ReadsBackBuffer(3));
}

TEST(ShaderLibrary, MaterialsDrawWithTheFilesShaders) {
    auto library = Library();
    CMaterial material;
    CPictureListLib pictures;
    pictures.InsertFromFiler(std::make_unique<Filer>(), -1);
    CTrackMaterial* layer = material.CreateFromTexture(&pictures);
    layer->data.technique_id = 3;
    layer->data.vertex_shader_id = 1;
    layer->data.pixel_shader_id = 2;
    material.timeline.DetectFirstMultitextureAndTextureCoordIndexed(library.get());
    ASSERT_EQ(material.timeline.GetPassCount(), 1);
    EXPECT_TRUE(material.timeline.GetPass(0)->post_effect);

    CPictureManager textures;
    for (int id : {7, 8, 9}) {
        auto* list = static_cast<CPictureListLib*>(textures.Add());
        list->id = id;
        list->InsertFromFiler(std::make_unique<Filer>(), -1);
    }
    CMaterialLink link;
    link.SetSingleMaterial(material);
    link.shader_library = library;
    TextureUse use;
    use.textures = &textures;
    link.InitTextures(use);
    ASSERT_EQ(link.GetShaderTextureCount(), 3);
    EXPECT_EQ(link.GetShaderTexture(0)->texture.picture_list, textures.GetPictureList(7u));
    EXPECT_EQ(link.GetShaderTexture(1)->texture.picture_list, textures.GetPictureList(8u));
    EXPECT_EQ(link.GetShaderTexture(2)->variable_id, 0xFFFFFFFFu);
    library.reset();
    EXPECT_NE(link.shader_library, nullptr);  // the link keeps the library it looks into
}

}  // namespace
}  // namespace Quenvaro
