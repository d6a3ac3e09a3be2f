/*
 * Checks how CreateMaterialForParticles turns a graphics item into the material of a particle
 * type. A picture item yields a new layer over its pictures, a model item gives up its own
 * material and meshes, and an item with nothing to show makes the call return false. The managers
 * that the results refer to come from the RecordLoadContext installed around the call.
 */
#include "effect/graphics_material.h"

#include <gtest/gtest.h>

#include "effect/emitter_template.h"
#include "effect/record_load_context.h"
#include "items/graphics_items.h"
#include "items/item_part_makers.h"
#include "materials/material.h"
#include "materials/material_part_makers.h"
#include "materials/track_material.h"
#include "models/mesh_manager.h"
#include "resources/picture_list.h"

namespace Quenvaro {
namespace {

class GraphicsMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The makers are shared state, so the old ones are kept before the install replaces them
        // and TearDown puts them back for later tests. The particle type is added only once the
        // new makers are in place.
        saved_ = GetItemPartMakers();
        InstallMaterialPartMakers();
        type_ = owner_.AddParticles(-1);
    }
    void TearDown() override { SetItemPartMakers(saved_); }

    CParticleSystemLib owner_;
    CParticlesLib* type_ = nullptr;

private:
    ItemPartMakers saved_;
};

TEST_F(GraphicsMaterialTest, APictureItemGivesItsTypeALayerOfItsPictures) {
    CGraphicsImage item;
    item.mirror_horizontally = true;
    item.picture_list.InsertFromFiler(std::make_unique<Filer>(), -1);
    item.picture_list.InsertFromFiler(std::make_unique<Filer>(), -1);
    const CTextureFloat first{{0.0f, 0.0f, 0.5f, 0.5f}, 32, 32};
    // One rectangle for two pictures: the result must hold two entries, the first copied and the
    // second filled in with 0 to 1 and sizes of -1.
    item.picture_list.frame_coordinates = {first};

    CPictureManager textures;
    RecordLoadContext context;
    context.textures = &textures;
    // Has to be in force before the call, since the picture list takes its manager from the
    // context.
    ScopedRecordLoadContext loading(context);
    EXPECT_TRUE(CreateMaterialForParticles(item, *type_));

    CMaterial* material = type_->material.GetOwnMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->timeline.item_material);
    ASSERT_GE(material->GetLayerCount(), 1);
    CTrackMaterial* layer = material->GetLayer(0);
    EXPECT_TRUE(layer->data.mirror_horizontal);
    EXPECT_FALSE(layer->data.mirror_vertical);
    EXPECT_EQ(layer->data.stage_value_a, 3);
    EXPECT_EQ(layer->data.stage_value_b, 3);
    CPictureListLib& pictures = layer->GetPictureList();
    EXPECT_EQ(pictures.manager, &textures);
    EXPECT_EQ(pictures.GetCount(), 2);
    ASSERT_EQ(pictures.frame_coordinates.size(), 2u);
    EXPECT_EQ(pictures.frame_coordinates[0], first);
    EXPECT_EQ(pictures.frame_coordinates[1], (CTextureFloat{{0.0f, 0.0f, 1.0f, 1.0f}, -1, -1}))
        << "a picture without a rectangle of its own shows whole";
}

TEST_F(GraphicsMaterialTest, AnItemWithoutPicturesShowsNothing) {
    CGraphicsText item;
    item.text = "no pictures";
    // False does not mean nothing was made: the type still gets a material with a layer, whose
    // picture list has no rectangles.
    EXPECT_FALSE(CreateMaterialForParticles(item, *type_));
    ASSERT_NE(type_->material.GetOwnMaterial(), nullptr);
    EXPECT_TRUE(type_->material.GetOwnMaterial()->GetLayer(0)->GetPictureList().frame_coordinates.empty());
}

TEST_F(GraphicsMaterialTest, AModelItemHandsOverItsMaterialAndMeshes) {
    CGraphicsModel item;
    CMaterial* made = item.GetMaterial();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->timeline.item_material) << "made for the item";
    made->CreateFromTexture(nullptr);
    CMeshListLib* meshes = item.background_model->mesh_list.get();
    // One mesh, made current, so that the count and the current index can be followed to the type.
    meshes->InsertFromFiler(meshes->CreateFiler(meshes), -1);
    meshes->SetCurrent(0);

    CMeshManager file_meshes;
    RecordLoadContext context;
    context.meshes = &file_meshes;
    ScopedRecordLoadContext loading(context);
    EXPECT_TRUE(CreateMaterialForParticles(item, *type_));
    // The same object changes owner, so the item's pointer becomes null and the item_material mark
    // is cleared. The local pointer stays usable because the type now holds the material.
    EXPECT_EQ(type_->material.GetOwnMaterial(), made) << "the very material moves";
    EXPECT_FALSE(made->timeline.item_material);
    EXPECT_EQ(item.background_model->material, nullptr);
    EXPECT_EQ(type_->meshes.GetOwnCount(), 1);
    EXPECT_EQ(type_->meshes.current, 0);
    EXPECT_EQ(type_->meshes.cached_index, -1);
    EXPECT_EQ(type_->meshes.manager, &file_meshes);

    // Without a layer the type shows nothing, and without meshes it has none.
    CGraphicsModel bare;
    bare.ClearBackgroundModel();
    // The type still has the mesh from the first call, so a count of 0 shows that the second call
    // removes what was there.
    EXPECT_FALSE(CreateMaterialForParticles(bare, *type_));
    EXPECT_EQ(type_->meshes.GetOwnCount(), 0);
}

}  // namespace
}  // namespace Quenvaro
