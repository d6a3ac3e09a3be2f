// What closing and opening again a file does to the emitters loaded from it and to the file's shared materials.

#include "bridge/file_emitters.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/material_manager.h"
#include "support/effect_builder.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::FilerRecord;
using testing::MaterialLayerRecord;
using testing::MaterialRecord;
using testing::PictureListRecord;

using Bytes = std::vector<uint8_t>;

constexpr int kSide = 4;
constexpr int kTextureListState = 1;

/// A picture of one colour throughout, as PNG bytes.
Bytes SolidPng(uint32_t rgba) {
    // The colour is read with red in the top byte, then green, blue and alpha, so 0xFF0000FF gives
    // sixteen pixels of FF 00 00 FF. The tests encode a colour again to compare its bytes with
    // what a record holds, which works only while EncodePng gives the same bytes for the same
    // pixels.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < kSide * kSide; ++i) {
        pixels.insert(pixels.end(), {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                     static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
    }
    return testing::EncodePng(kSide, kSide, pixels);
}

FilerRecord Solid(const std::string& name, uint32_t rgba) {
    return FilerRecord::Picture(name, SolidPng(rgba), kSide, kSide);
}

/// A list of pictures of its own, sized as its pictures.
PictureListRecord OwnPictures(std::vector<FilerRecord> pictures) {
    PictureListRecord list;
    list.pictures = std::move(pictures);
    list.width = kSide;
    list.height = kSide;
    return list;
}

MaterialLayerRecord LayerOn(PictureListRecord pictures) {
    MaterialLayerRecord layer;
    layer.pictures = std::move(pictures);
    return layer;
}

// Dereferences the lookup's result unchecked, so callers first assert that the handle is at least
// 1.
CKyrelEmitter& EmitterOf(int handle) {
    return *GetApiData().GetBridgeEmitter()->GetEmitter(handle);
}

// The link hangs on the particle type, reached through the emitter's particle_system, not on the
// emitter itself. Two emitters with the same particle_system therefore give the same link, and a
// change to its records shows through both.
CMaterialLink& LinkOf(int handle, int type = 0) {
    return EmitterOf(handle).particle_system->GetParticles(type)->material;
}

bool Holds(const KYREL_TEXTURE& record, const Bytes& bytes) {
    // The order matters: the null check and the equal lengths come before memcmp, so an emptied
    // record answers false and no byte is read beyond either buffer.
    return record.data != nullptr && record.data_length == bytes.size() &&
           std::memcmp(record.data, bytes.data(), bytes.size()) == 0;
}

// The file of these tests: material 0 refers into the file's textures (list 0, red then green), material 1
// keeps a picture of its own (blue). "pair" and "twin" are two templates on material 0; "layered" owns a
// material of two layers with pictures of their own (yellow, then cyan and magenta); "sampled" draws material 0
// through a technique whose pixel shader samples list 1 (white); "mirrored" shows list 0 with random mirroring,
// whose frame records repeat the pictures once per mirrored variant.
struct TexturedFile {
    static constexpr uint32_t kRed = 0xFF0000FF;
    static constexpr uint32_t kGreen = 0x00FF00FF;
    static constexpr uint32_t kBlue = 0x0000FFFF;
    static constexpr uint32_t kYellow = 0xFFFF00FF;
    static constexpr uint32_t kCyan = 0x00FFFFFF;
    static constexpr uint32_t kMagenta = 0xFF00FFFF;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    // These IDs tie the sampled texture together: the material layer names technique 70 and pixel
    // shader 71, the technique names 71 too, the shader lists value 72 among its uniforms, and
    // value 72 names texture list 1. Change one of them in a single place and the chain to the
    // white picture breaks.
    static constexpr uint32_t kTechnique = 70;
    static constexpr uint32_t kPixelShader = 71;
    static constexpr uint32_t kSampledValue = 72;

    TexturedFile() {
        EffectBuilder builder;
        builder.FileId(4242);
        PictureListRecord shared = OwnPictures({Solid("red.png", kRed), Solid("green.png", kGreen)});
        // IDs and places in Textures() agree, 0 and 1. Referring(0) in the materials means this
        // list, and the texture value further down means the other one.
        shared.id = 0;
        shared.state = kTextureListState;
        PictureListRecord sampled = OwnPictures({Solid("white.png", kWhite)});
        sampled.id = 1;
        sampled.state = kTextureListState;
        builder.Textures() = {shared, sampled};
        builder.Materials() = {MaterialRecord::WithLayer(0, "shared", PictureListRecord::Referring(0)),
                               MaterialRecord::WithLayer(1, "own", OwnPictures({Solid("blue.png", kBlue)}))};
        builder.Template(0).Name("pair");
        builder.AddTemplate("twin");
        builder.AddTemplate("blue").ParticleType(0).SharedMaterial(1);
        // Materials handed to OwnMaterial get the ID 0xFFFFFFFF here, while the two in Materials()
        // have 0 and 1, the latter being what SharedMaterial(1) asks for.
        MaterialRecord layered = MaterialRecord::WithLayer(0xFFFFFFFF, "layered", {});
        // Replaces the one layer WithLayer made from the empty list, so the material ends up with
        // two: one picture in the first, two in the second.
        layered.layers = {LayerOn(OwnPictures({Solid("yellow.png", kYellow)})),
                          LayerOn(OwnPictures({Solid("cyan.png", kCyan), Solid("magenta.png", kMagenta)}))};
        builder.AddTemplate("layered").ParticleType(0).OwnMaterial(layered);

        testing::ShaderRecord shader;
        shader.header.id = kPixelShader;
        shader.shader_kind = 1;
        shader.texts = {{0, 1, "float4 main() {}"}};
        shader.uniforms = {kSampledValue};
        testing::TechniqueRecord technique;
        technique.header.id = kTechnique;
        technique.pixel_shader = kPixelShader;
        builder.Shaders().shaders.children = {testing::ShaderChild{shader, {}}, testing::ShaderChild{technique, {}}};
        builder.Shaders().values.children = {
            testing::ShaderChild{testing::ValueRecord::Texture(kSampledValue, "sampled", 1), {}}};
        MaterialRecord technical = MaterialRecord::WithLayer(0xFFFFFFFF, "technical", PictureListRecord::Referring(0));
        technical.layers[0].data.technique_id = kTechnique;
        technical.layers[0].data.pixel_shader_id = kPixelShader;
        builder.AddTemplate("sampled").ParticleType(0).OwnMaterial(technical);
        MaterialRecord mirrored = MaterialRecord::WithLayer(0xFFFFFFFF, "mirrored", PictureListRecord::Referring(0));
        mirrored.layers[0].data.random_mirror = true;
        mirrored.layers[0].data.mirror_horizontally = true;
        mirrored.layers[0].data.mirror_vertically = true;
        builder.AddTemplate("mirrored").ParticleType(0).OwnMaterial(mirrored);
        bytes = builder.Build();
    }

    // Passes the same bytes each time, so a file opened after a close carries file ID 4242 again,
    // and the emitters' way back hangs on that ID. The call gets a pointer and no length.
    int Open() const { return Kyrel_OpenFileInMemory(bytes.data()); }

    Bytes bytes;
};

/// Every frame record and sampled texture of an emitter.
std::vector<KYREL_TEXTURE*> RecordsOf(int handle) {
    // The order has to match the expected pictures: frames group by group, then the shader
    // textures. For "layered" that is yellow from group 0, then cyan and magenta from group 1. The
    // pointers lead into the link itself, so the tests collect them anew after a close or an open
    // instead of keeping them.
    std::vector<KYREL_TEXTURE*> records;
    CMaterialLink& link = LinkOf(handle);
    for (int group = 0; group < link.GetGroupCount(); ++group) {
        for (int frame = 0; frame < link.GetFrameCount(group); ++frame) {
            records.push_back(link.GetTexturePtr(group) + frame);
        }
    }
    for (int t = 0; t < link.GetShaderTextureCount(); ++t) {
        records.push_back(&link.GetShaderTexture(t)->texture);
    }
    return records;
}

TEST(FileEmitters, ClosingEmptiesAndOpeningRefillsEveryRecordOfEveryEmitterOfTheFile) {
    Kyrel_DestroyAll();
    const TexturedFile effect;
    const int file = effect.Open();
    ASSERT_GE(file, 1);
    const int pair = Kyrel_LoadEmitter(file, "pair");
    const int twin = Kyrel_LoadEmitter(file, "twin");
    const int copy = Kyrel_DuplicateEmitter(twin);
    const int blue = Kyrel_LoadEmitter(file, "blue");
    const int layered = Kyrel_LoadEmitter(file, "layered");
    const int sampled = Kyrel_LoadEmitter(file, "sampled");
    const int mirrored = Kyrel_LoadEmitter(file, "mirrored");
    for (int handle : {pair, twin, copy, blue, layered, sampled, mirrored}) {
        ASSERT_GE(handle, 1);
    }
    ASSERT_EQ(LinkOf(layered).GetGroupCount(), 2);
    ASSERT_EQ(LinkOf(sampled).GetShaderTextureCount(), 1);
    // The number of mirrored frames is taken from the loaded emitter and kept as the reference for
    // the later rounds. More than two shows that there are variants beyond red and green.
    const int variants = LinkOf(mirrored).GetFrameCount(0);
    ASSERT_GT(variants, 2);

    // What each record shows, by emitter: the frames in group order, then the sampled textures.
    const Bytes red = SolidPng(TexturedFile::kRed);
    const Bytes green = SolidPng(TexturedFile::kGreen);
    const struct {
        int handle;
        std::vector<Bytes> pictures;
    } expected[] = {
        {pair, {red, green}},
        {twin, {red, green}},
        {copy, {red, green}},
        {blue, {SolidPng(TexturedFile::kBlue)}},
        {layered, {SolidPng(TexturedFile::kYellow), SolidPng(TexturedFile::kCyan), SolidPng(TexturedFile::kMagenta)}},
        {sampled, {red, green, SolidPng(TexturedFile::kWhite)}},
        // The mirrored variants are placed by the atlas, from the pictures.
        {mirrored, {red, green}},
    };
    // An ASSERT inside a lambda leaves only the lambda, and needs it to return void. After a wrong
    // count the rest of this round is skipped, but the test itself goes on.
    const auto expect_pictures = [&](const char* when) {
        for (const auto& emitter : expected) {
            std::vector<KYREL_TEXTURE*> records = RecordsOf(emitter.handle);
            const size_t count = emitter.handle == mirrored ? static_cast<size_t>(variants) : emitter.pictures.size();
            ASSERT_EQ(records.size(), count) << when << " emitter " << emitter.handle;
            // Cuts the list to the pictures named above. Only the mirrored emitter has more: its
            // first two records are compared with red and green, the rest are merely counted.
            records.resize(emitter.pictures.size());
            for (size_t i = 0; i < records.size(); ++i) {
                EXPECT_TRUE(Holds(*records[i], emitter.pictures[i]))
                    << when << " emitter " << emitter.handle << " record " << i;
            }
        }
    };
    expect_pictures("loaded");

    ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
    // Closing the file must leave the emitters themselves alive: they lose the file pointer and
    // the picture data, yet still update.
    for (const auto& emitter : expected) {
        EXPECT_EQ(EmitterOf(emitter.handle).file, nullptr);
        for (const KYREL_TEXTURE* record : RecordsOf(emitter.handle)) {
            EXPECT_EQ(record->data, nullptr) << "emitter " << emitter.handle;
            EXPECT_EQ(record->data_length, 0u);
        }
        EXPECT_TRUE(Kyrel_Update(emitter.handle, 33.0));
    }

    // Another file ID leaves the records empty; the same ID gives every one of them its own pictures back.
    EffectBuilder other;
    // Opening file 5353 must not be taken for the return of 4242: the record looked at, red in
    // "pair", still has no data afterwards.
    other.FileId(5353);
    const Bytes other_bytes = other.Build();
    ASSERT_GE(Kyrel_OpenFileInMemory(other_bytes.data()), 1);
    EXPECT_EQ(RecordsOf(pair)[0]->data, nullptr);
    const int again = effect.Open();
    ASSERT_GE(again, 1);
    expect_pictures("opened again");
    EXPECT_EQ(EmitterOf(layered).file, GetApiData().GetBridgeFile()->GetFile(again));

    // And once more, the way back being no one-off.
    ASSERT_EQ(Kyrel_CloseFile(again), KYREL_RESULT_SUCCESS);
    ASSERT_GE(effect.Open(), 1);
    expect_pictures("opened a third time");
    Kyrel_DestroyAll();
}

TEST(FileEmitters, SharedMaterialsGetTheirPicturesBackWithoutAnEmitterLeft) {
    const struct {
        const char* entry;
        uint32_t material;
        uint32_t colour;
    } cases[] = {
        {"pair", 0, TexturedFile::kRed},   // the material refers into the file's textures
        {"blue", 1, TexturedFile::kBlue},  // the material keeps its pictures itself
    };
    const TexturedFile effect;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Kyrel_DestroyAll();
        int file = effect.Open();
        const int loaded = Kyrel_LoadEmitter(file, c.entry);
        ASSERT_GE(loaded, 1);
        // The order is what the case is about: the file closes while the emitter is still loaded,
        // and only then does the emitter go. At the next open no emitter is left that could bring
        // the pictures back.
        ASSERT_EQ(Kyrel_CloseFile(file), KYREL_RESULT_SUCCESS);
        ASSERT_EQ(Kyrel_UnloadEmitter(loaded), KYREL_RESULT_SUCCESS);

        file = effect.Open();
        ASSERT_GE(file, 1);
        // Goes to the material through the file rather than through an emitter, so the bytes are
        // checked before a new load could put them there.
        CMaterial* material = GetApiData().GetBridgeFile()->GetFile(file)->GetMaterials()->GetMaterial(c.material);
        ASSERT_NE(material, nullptr);
        const Filer* picture = material->GetPictureList(0)->GetFiler(0);
        ASSERT_NE(picture, nullptr);
        const Bytes bytes = SolidPng(c.colour);
        EXPECT_EQ(std::vector<uint8_t>(picture->data.begin(), picture->data.end()), bytes);

        const int reloaded = Kyrel_LoadEmitter(file, c.entry);
        ASSERT_GE(reloaded, 1);
        EXPECT_TRUE(Holds(*RecordsOf(reloaded)[0], bytes));
    }
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
