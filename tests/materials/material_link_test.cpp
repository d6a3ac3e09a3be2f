/*
 * Checks the link through which an item reaches its material, either one it owns or one shared
 * through a manager and looked up by ID. The record tests pack links by hand, read them whole and
 * cut short, and compare what is written back. The texture tests build a material, let the link
 * take its own copy, and call InitTextures, which fills one group of frames per visible layer and
 * the list of textures that shaders sample. Pointers to layers of the material built in the test
 * therefore do not match those inside the link.
 */
#include "materials/material_link.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "materials/material.h"
#include "materials/material_bytes.h"
#include "materials/material_manager.h"
#include "materials/shader_library_view.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

using namespace material_bytes;

// A stand-in for a file's shader library: the textures each shader samples.
class FakeLibrary final : public CShaderLibraryView {
public:
    // Appends to `out` without clearing it, so one list can gather the textures of several
    // shaders. Looking up an unknown shader creates an empty entry and adds nothing.
    void AppendShaderTextures(uint32_t shader, std::vector<SHADER_TEXTURE_USE>& out) override {
        asked.push_back(shader);
        for (const SHADER_TEXTURE_USE& use : textures[shader]) {
            out.push_back(use);
        }
    }
    bool ReadsBackBuffer(uint32_t) override { return false; }

    std::map<uint32_t, std::vector<SHADER_TEXTURE_USE>> textures;
    // The shader IDs in the order they were asked for, which lets a test check both the order and
    // that no other shader was queried.
    std::vector<uint32_t> asked;
};

std::unique_ptr<Filer> Picture(const std::string& name) {
    auto record = std::make_unique<Filer>();
    record->SetData(3, "abc");  // before the names, which it clears
    record->name = name.c_str();
    record->file_name = (name + ".png").c_str();
    // Taken after SetData, so the checksum covers the three bytes "abc". An empty `name` still
    // gives the file name ".png", which the shader texture test relies on.
    record->checksum.Create(record->data.data(), record->GetDataSize());
    return record;
}

// Reads a link record from a block of exactly its size; answers where the reader stopped.
uint32_t ReadLink(const Bytes& bytes, CMaterialLink& link, bool pictures_apart, bool* damaged = nullptr) {
    // The block is declared before the stream and so outlives it. Its exact size means that a read
    // past the end leaves the allocation, where a memory checker can notice it.
    std::vector<char> block(bytes.bytes().begin(), bytes.bytes().end());
    CKyrelStreamMemory stream;
    stream.Open(block.data(), static_cast<uint32_t>(block.size()), kStreamRead);
    // The record does not say whether pictures are kept apart, so the reader must be told the same
    // form that the writer used.
    link.SerializeData(stream, pictures_apart);
    if (damaged != nullptr) {
        *damaged = stream.IsDamaged();
    }
    return stream.GetPosition();
}

// Pictures are named p0, p1 and so on, in list order, since index -1 appends. The list is local,
// so the layer must hold its own pictures once this returns. The returned layer belongs to
// `material`, not to a copy a link makes later.
CTrackMaterial* AddLayer(CMaterial& material, int pictures) {
    CPictureListLib list;
    for (int i = 0; i < pictures; ++i) {
        list.InsertFromFiler(Picture("p" + std::to_string(i)), -1);
    }
    return material.CreateFromTexture(&list);
}

TEST(MaterialLink, NewLinkOwnsAMaterialOfOneEmptyLayer) {
    CMaterialLink link;
    ASSERT_NE(link.GetOwnMaterial(), nullptr);
    EXPECT_EQ(link.GetMaterial(), link.GetOwnMaterial());
    ASSERT_EQ(link.GetMaterial()->GetLayerCount(), 1);
    EXPECT_EQ(link.GetMaterial()->GetLayer(0)->GetPictureCount(), 0);
    EXPECT_EQ(link.material_id, 0u);
    EXPECT_EQ(link.cached_index, 0);
    EXPECT_EQ(link.GetGroupCount(), 0);
    // With no frames prepared, the answer is true because there is no packed frame to contradict
    // it.
    EXPECT_TRUE(link.AreAllFramesUnpacked());
}

TEST(MaterialLink, OwnMaterialCanBeRemadeFromItself) {
    CMaterialLink link;
    CMaterial material;
    AddLayer(material, 2);
    AddLayer(material, 1);
    link.SetSingleMaterial(material);
    link.material_id = 4;
    link.cached_index = 3;
    // The argument is the very object being replaced, so the link has to finish copying it before
    // letting the old material go. The ID and index set above show that taking an own material
    // resets both to 0.
    link.SetSingleMaterial(*link.GetOwnMaterial());
    ASSERT_EQ(link.GetOwnMaterial()->GetLayerCount(), 2);
    EXPECT_EQ(link.GetOwnMaterial()->GetLayer(0)->GetPictureCount(), 2);
    EXPECT_EQ(link.material_id, 0u);
    EXPECT_EQ(link.cached_index, 0);
    // One layer showing the pictures of the material's first layer.
    link.SetSinglePicture(&link.GetOwnMaterial()->GetLayer(0)->GetPictureList());
    ASSERT_EQ(link.GetOwnMaterial()->GetLayerCount(), 1);
    // The list passed in belonged to a layer of the replaced material, so finding both pictures
    // here shows that they were copied before that layer was destroyed.
    ASSERT_EQ(link.GetOwnMaterial()->GetLayer(0)->GetPictureCount(), 2);
    EXPECT_EQ(link.GetOwnMaterial()->GetLayer(0)->GetPictureList().GetFiler(1)->name, "p1");
}

TEST(MaterialLink, RecordsOfEveryFormAreReadToTheirLastByte) {
    // These settings use part 4 and the layers below part 7, so the part found after reading tells
    // which form of the record supplied the material.
    DataFields settings;
    settings.part = 4;
    settings.blending = kBlendAdd;
    LayerFields layer;
    layer.data.part = 7;
    const Bytes material = Material(2, 0, "own", TimelineMaterial({LayerEntry(layer), LayerEntry(layer)}));
    struct Case {
        const char* what;
        Bytes bytes;
        bool pictures_apart;
        bool own;
        int layers;
        int part;
    };
    // Each record is a version, an own flag, the own material or its settings if the flag is true,
    // and then the material ID 6 and the cached index 2. The whole material has two layers, while
    // the forms with settings alone yield one.
    const Case cases[] = {
        {"whole own material", Bytes().I32(1).Bool(true).Append(material).U32(6).I32(2), false, true, 2, 7},
        // The oldest form carries only the settings of the one layer.
        {"version 0", Bytes().I32(0).Bool(true).Append(PictureData(settings)).U32(6).I32(2), false, true, 1, 4},
        {"pictures apart", Bytes().I32(1).Bool(true).Append(PictureData(settings)).U32(6).I32(2), true, true, 1, 4},
        {"shared", Bytes().I32(1).Bool(false).U32(6).I32(2), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMaterialLink link;
        bool damaged = true;
        EXPECT_EQ(ReadLink(c.bytes, link, c.pictures_apart, &damaged), c.bytes.size());
        EXPECT_FALSE(damaged);
        // The version is 1 after reading even for the version 0 record.
        EXPECT_EQ(link.version, 1);
        EXPECT_EQ(link.material_id, 6u);
        EXPECT_EQ(link.cached_index, 2);
        // A new link starts with a material of its own, so for the shared record this checks that
        // reading removes it.
        ASSERT_EQ(link.GetOwnMaterial() != nullptr, c.own);
        if (c.own) {
            ASSERT_EQ(link.GetOwnMaterial()->GetLayerCount(), c.layers);
            EXPECT_EQ(link.GetOwnMaterial()->GetData(0)->part_index, c.part);
        }
        // Tries each shorter prefix of the record, from no bytes up to one less than the whole.
        // The shared record has 4 + 1 + 4 + 4 = 13 bytes, giving 13 cuts. The reader may stop
        // early but must not report a position beyond the cut.
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            Bytes cut;
            for (size_t i = 0; i < length; ++i) {
                cut.U8(c.bytes.bytes()[i]);
            }
            CMaterialLink truncated;
            EXPECT_LE(ReadLink(cut, truncated, c.pictures_apart), length);
        }
    }
}

TEST(MaterialLink, VariantRecordsCarryTheWholeOwnMaterial) {
    PictureFields picture;
    picture.data = {5, 6};
    LayerFields layer;
    layer.pictures = PictureList(-1, {picture});
    layer.data.part = 3;
    const Bytes material = Material(2, 8, "own", TimelineMaterial({LayerEntry(layer)}, true));
    // The record with the item flag stores it before the material, whose timeline stores it again.
    using Variant = void (CMaterialLink::*)(CKyrelStream&);
    struct Case {
        const char* what;
        Variant variant;
        Bytes bytes;
        bool own;
    };
    // An own record ends with the material here, without the ID and index that SerializeData puts
    // behind it; a shared record still carries them.
    const Case cases[] = {
        {"with the item flag, own", &CMaterialLink::SerializePicture,
         Bytes().I32(1).Bool(true).Bool(true).Append(material), true},
        {"with the item flag, shared", &CMaterialLink::SerializePicture, Bytes().I32(1).Bool(false).U32(6).I32(2),
         false},
        {"without it, own", &CMaterialLink::SerializeUndo, Bytes().I32(1).Bool(true).Append(material), true},
        {"without it, shared", &CMaterialLink::SerializeUndo, Bytes().I32(1).Bool(false).U32(6).I32(2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the chosen member function the Serialize name that the track_bytes helpers call.
        // It only refers to the link, so the link must outlive it.
        struct Record {
            CMaterialLink& link;
            Variant variant;
            void Serialize(CKyrelStream& stream) { (link.*variant)(stream); }
        };
        CMaterialLink link;
        // Leaves an ID of 9 and an index of 5 behind, so the checks below show that reading
        // replaces them: with 0 and 0 for an own material, with 6 and 2 for a shared one.
        link.SetMaterial(9);
        link.cached_index = 5;
        Record record{link, c.variant};
        const auto end = track_bytes::Read(c.bytes.bytes(), record);
        EXPECT_EQ(end.position, c.bytes.size());
        EXPECT_FALSE(end.damaged);
        EXPECT_EQ(link.version, 1);
        ASSERT_EQ(link.GetOwnMaterial() != nullptr, c.own);
        if (c.own) {
            EXPECT_EQ(link.material_id, 0u);
            EXPECT_EQ(link.cached_index, 0);
            const CMaterial& own = *link.GetOwnMaterial();
            // The 8 is the ID stored inside the material record and is separate from the link's
            // own material_id, which stays 0.
            EXPECT_EQ(own.id, 8u);
            EXPECT_TRUE(own.timeline.item_material);
            ASSERT_EQ(own.GetLayerCount(), 1);
            EXPECT_EQ(own.GetLayer(0)->GetPictureCount(), 1);  // pictures and all
            EXPECT_EQ(own.GetData(0)->part_index, 3);
        } else {
            EXPECT_EQ(link.material_id, 6u);
            EXPECT_EQ(link.cached_index, 2);
        }
        // Writing has to reproduce the record byte for byte, including the picture's data, which
        // SerializeData would leave out.
        EXPECT_EQ(track_bytes::Write(record), c.bytes.bytes());
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            CMaterialLink truncated;
            Record cut{truncated, c.variant};
            EXPECT_LE(track_bytes::Read(c.bytes.bytes(), cut, length).position, length);
        }
    }
}

TEST(MaterialLink, OwnMaterialIsWrittenWithoutItsPictures) {
    CMaterialLink link;
    CMaterial material;
    AddLayer(material, 2);
    link.SetSingleMaterial(material);
    link.material_id = 3;

    CKyrelStreamMemory out;
    out.Open(nullptr, 0, kStreamWrite);
    // Writes in the form with the whole material, although the link's layer holds two pictures.
    link.SerializeData(out, false);
    // The record holds the material as one whose layer has no pictures would be written.
    CMaterial without_pictures;
    AddLayer(without_pictures, 0);
    CKyrelStreamMemory material_out;
    material_out.Open(nullptr, 0, kStreamWrite);
    without_pictures.Serialize(material_out);
    // The version 1 as four little-endian bytes, followed by the own flag as one byte.
    std::vector<unsigned char> want{1, 0, 0, 0, 1};
    want.insert(want.end(), material_out.GetBuffer(), material_out.GetBuffer() + material_out.GetLength());
    // The material ID 3 and the cached index 0, four bytes each.
    want.insert(want.end(), {3, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(std::vector<unsigned char>(out.GetBuffer(), out.GetBuffer() + out.GetLength()), want);
    EXPECT_EQ(link.GetOwnMaterial()->GetLayer(0)->GetPictureCount(), 2);  // put back afterwards

    // With the pictures apart, only the first layer's settings travel.
    CKyrelStreamMemory apart;
    apart.Open(nullptr, 0, kStreamWrite);
    link.SerializeData(apart, true);
    // Version, own flag, settings, then ID and index. The settings pack to 76 bytes, so the record
    // has 4 + 1 + 76 + 8 = 89.
    EXPECT_EQ(apart.GetLength(), 4u + 1u + static_cast<uint32_t>(PictureData({}).size()) + 8u);
}

// The cached index is only a hint: GetMaterial uses it if the material there has the wanted ID and
// otherwise searches the manager. SetMaterial also makes the link give up its own material, hence
// the null result before a manager is set.
TEST(MaterialLink, SharedMaterialIsLookedUpAtEveryUse) {
    CMaterialManager manager;
    for (int i = 0; i < 3; ++i) {
        manager.Add(std::make_unique<CMaterial>());
    }
    CMaterialLink link;
    link.SetMaterial(2);
    EXPECT_EQ(link.GetMaterial(), nullptr);  // no list to look in yet
    link.material_manager = &manager;
    link.cached_index = 2;
    EXPECT_EQ(link.GetMaterial(), manager.GetAt(2));
    // The material moves: the stale index is searched past, every time.
    std::unique_ptr<CMaterial> moved = manager.DeleteByIndexButSaveIt(2);
    // Taken before ownership moves on to the manager, which then keeps the material alive for the
    // comparisons below.
    CMaterial* kept = moved.get();
    manager.Add(std::make_unique<CMaterial>());
    // Gives the newcomer at index 2 another ID, so that the cached index now points at the wrong
    // material.
    manager.GetAt(2)->id = 9;
    manager.Add(std::move(moved));
    // Restores the ID after Add. The IDs by index are now 0, 1, 9, 2, so the material sought is at
    // index 3.
    kept->id = 2;
    EXPECT_EQ(link.GetMaterial(), kept);
    // The search does not store the index it found, so the hint stays at 2 and the next call
    // searches again.
    EXPECT_EQ(link.cached_index, 2);
    EXPECT_EQ(link.GetMaterial(), kept);
    // An index outside the list must not be used for access; the lookup falls back to the search.
    link.cached_index = -5;
    EXPECT_EQ(link.GetMaterial(), kept);
    link.SetMaterial(7);
    EXPECT_EQ(link.GetMaterial(), nullptr);
}

TEST(MaterialLink, TexturesArePreparedPerLayerOfEveryPass) {
    CMaterial material;
    CTrackMaterial* plain = AddLayer(material, 2);
    CTrackMaterial* mirrored = AddLayer(material, 3);
    CTrackMaterial* hidden = AddLayer(material, 1);
    // Both mirror directions together with the random choice give four variants of each picture:
    // plain, horizontal, vertical and both.
    mirrored->data.mirror_horizontal = true;
    mirrored->data.mirror_vertical = true;
    mirrored->data.random_mirror = true;
    mirrored->data.blending = kBlendOpacity;
    hidden->enabled = false;
    // Called once the layers have their final settings and before the link copies the material, so
    // the copy is taken from a timeline already worked out.
    material.timeline.DetectFirstMultitextureAndTextureCoordIndexed();
    CMaterialLink link;
    link.SetSingleMaterial(material);

    TextureUse use;
    use.image_pivot = {4.0f, -2.0f};
    link.InitTextures(use);
    // The disabled layer gets no group, so the groups are those of `plain` and `mirrored`. The
    // second has 3 pictures times 4 variants, 12 frames, and asking for a third group gives 0
    // instead of failing.
    ASSERT_EQ(link.GetGroupCount(), 2);
    EXPECT_EQ(link.GetFrameCount(0), 2);
    EXPECT_EQ(link.GetFrameCount(1), 12);
    EXPECT_EQ(link.GetFrameCount(2), 0);
    const CTrackMaterial* own_plain = link.GetMaterial()->GetLayer(0);
    const CTrackMaterial* own_mirrored = link.GetMaterial()->GetLayer(1);
    EXPECT_NE(own_plain, plain);
    EXPECT_EQ(link.FindGroup(own_mirrored), 1);
    // A group is found by the address of its layer, and `plain` is the layer the link copied from,
    // not its own.
    EXPECT_EQ(link.FindGroup(plain), -1);
    const KYREL_TEXTURE* frames = link.GetTexturePtr(0);
    EXPECT_EQ(frames[1].layer, own_plain);
    EXPECT_EQ(frames[1].picture_list, &own_plain->GetPictureList());
    EXPECT_STREQ(frames[1].file_name, "p1");
    EXPECT_EQ(frames[1].pivot_x, 4.0f);
    EXPECT_EQ(frames[1].atlas_index, 0);
    EXPECT_EQ(frames[1].frame_type, kFrameBlended);
    const KYREL_TEXTURE* variants = link.GetTexturePtr(1);
    EXPECT_EQ(variants[0].frame_type, kFrameOpaque);
    // Frames are ordered by variant, then by picture, so frame 3 is the first picture of variant 1
    // and frame 9 the first of variant 3. Mirroring flips the sign of the pivot along the mirrored
    // axis: 4 becomes -4, and -2 becomes 2.
    EXPECT_EQ(variants[3].pivot_x, -4.0f);  // variant 1 mirrors horizontally
    EXPECT_EQ(variants[9].pivot_y, 2.0f);
    EXPECT_EQ(own_plain->data.total_frames, 2);
    EXPECT_EQ(own_plain->data.animation_frames, 2);
    EXPECT_EQ(own_mirrored->data.total_frames, 12);
    // The animation runs over the 3 pictures, while the total of 12 also counts their mirrored
    // variants.
    EXPECT_EQ(own_mirrored->data.animation_frames, 3);
    EXPECT_FALSE(link.AreAllFramesUnpacked());

    use.has_meshes = true;
    // A second call prepares the frames anew, and with meshes they get pages of their own instead
    // of a place in an atlas. The frame pointer is fetched again for the check.
    link.InitTextures(use);
    EXPECT_EQ(link.GetTexturePtr(0)->frame_type, kFrameOwnPage);
    EXPECT_TRUE(link.AreAllFramesUnpacked());

    // Reading the link again lets its records go.
    Bytes shared;
    shared.I32(1).Bool(false).U32(0).I32(0);
    ReadLink(shared, link, false);
    EXPECT_EQ(link.GetGroupCount(), 0);
    EXPECT_EQ(link.GetOwnMaterial(), nullptr);
}

// Covers two reasons for a layer to be passed over: one is enabled but has no pictures, the other
// has two pictures but is disabled. Callers must expect a null texture pointer in this case.
TEST(MaterialLink, MaterialWithoutPassesPreparesNothing) {
    CMaterial material;
    AddLayer(material, 0);
    AddLayer(material, 2)->enabled = false;
    material.timeline.DetectFirstMultitextureAndTextureCoordIndexed();
    CMaterialLink link;
    link.SetSingleMaterial(material);
    link.InitTextures({});
    EXPECT_EQ(link.GetGroupCount(), 0);
    EXPECT_TRUE(link.AreAllFramesUnpacked());
    EXPECT_EQ(link.GetTexturePtr(0), nullptr);
}

TEST(MaterialLink, ShaderTexturesComeFromTheFilesTextures) {
    CMaterial material;
    CTrackMaterial* layer = AddLayer(material, 1);
    layer->data.technique_id = 30;
    layer->data.vertex_shader_id = 31;
    layer->data.pixel_shader_id = 32;
    CTrackMaterial* untechnical = AddLayer(material, 1);
    // A vertex shader without a technique. Shader 41 must not be asked for, as the check of
    // `asked` confirms.
    untechnical->data.vertex_shader_id = 41;
    material.timeline.DetectFirstMultitextureAndTextureCoordIndexed();

    auto library = std::make_shared<FakeLibrary>();
    // The values are the shader variable's ID, the ID of the picture list to sample, and the two
    // settings passed through unchanged.
    library->textures[31] = {{100, 7, 5, 6}};
    library->textures[32] = {{200, 8, 1, 2}, {201, 99, 3, 4}};  // the file holds no list 99
    CPictureManager textures;
    for (int id : {7, 8}) {
        auto* list = static_cast<CPictureListLib*>(textures.Add());
        list->id = id;
        list->width = 256;
        list->height = 128;
        auto picture = Picture(id == 7 ? "noise" : "");
        // The picture is smaller than the 256 by 128 given to its list, which lets the checks
        // below tell the two sizes apart.
        picture->frame = {0, 0, 64, 32};
        picture->path = "tex/";
        list->InsertFromFiler(std::move(picture), -1);
    }

    CMaterialLink link;
    link.SetSingleMaterial(material);
    link.shader_library = library;
    TextureUse use;
    use.textures = &textures;
    link.InitTextures(use);
    // The vertex shader comes before the pixel shader, and the technique's own ID is not looked
    // up.
    EXPECT_EQ(library->asked, (std::vector<uint32_t>{31, 32}));
    // Three uses were returned, but the one naming list 99 is skipped, which leaves two.
    ASSERT_EQ(link.GetShaderTextureCount(), 2);
    const SHADER_TEXTURE& first = *link.GetShaderTexture(0);
    EXPECT_EQ(first.variable_id, 100u);
    EXPECT_EQ(first.setting_a, 5);
    EXPECT_EQ(first.setting_b, 6);
    // No layer stands behind a shader texture, so code that handles both sorts of texture must
    // allow for null here.
    EXPECT_EQ(first.texture.layer, nullptr);
    EXPECT_EQ(first.texture.picture_list, textures.GetPictureList(7u));
    EXPECT_EQ(first.texture.frame_type, kFrameOwnPage);
    EXPECT_STREQ(first.texture.file_name, "noise");
    EXPECT_STREQ(first.texture.path, "tex/");
    EXPECT_EQ(first.texture.data_length, 3u);
    EXPECT_EQ(first.texture.texture_width, 256);
    // The coordinates run over the full page, since the texture has a page of its own. Measured
    // against the list's width, the right edge would be 64 / 256 = 0.25.
    EXPECT_EQ(first.texture.right, 1.0f);
    EXPECT_EQ(first.texture.bottom, 1.0f);
    EXPECT_EQ(first.texture.frame_width, 64);
    EXPECT_EQ(first.texture.source_height, 32);
    EXPECT_EQ(first.texture.copy_width, 64);
    EXPECT_EQ(first.texture.source_offset_x, 0);
    // The inverse is taken from the picture's height of 32, not from the 128 of its list.
    EXPECT_FLOAT_EQ(first.texture.inverse_height, 1.0f / 32);
    const SHADER_TEXTURE& second = *link.GetShaderTexture(1);
    EXPECT_EQ(second.variable_id, 200u);
    EXPECT_STREQ(second.texture.file_name, ".png");  // no name: the file name
    EXPECT_EQ(link.GetShaderTexture(2), nullptr);

    link.ClearTextures();
    EXPECT_EQ(link.GetShaderTextureCount(), 0);
}

// The link shares ownership of the library, so the library lives on after the local pointer is
// dropped. The weak pointer observes this without adding an owner.
TEST(MaterialLink, LinkOutlivesTheFolderReferenceItHolds) {
    auto library = std::make_shared<FakeLibrary>();
    CMaterialLink link;
    link.shader_library = library;
    std::weak_ptr<FakeLibrary> watch = library;
    library.reset();
    EXPECT_FALSE(watch.expired());
    // Copying a link adds another owner. The library has to survive the first link's release and
    // go only with the copy's.
    CMaterialLink copy(link);
    link.shader_library.reset();
    EXPECT_FALSE(watch.expired());
    copy.shader_library.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace Quenvaro
