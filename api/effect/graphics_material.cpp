/*
 * Dresses a particle type in the look of a graphics item and reports whether there is anything to
 * draw. The item's dynamic type picks the path: a model hands over its material and has its mesh
 * list copied, while other items lend their picture list to a one-layer material. Both paths can
 * take a resource manager from the current record load context, so that context must belong to the
 * file being read.
 */
#include "effect/graphics_material.h"

#include <memory>
#include <vector>

#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "items/graphics_items.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "models/mesh_manager.h"

namespace Quenvaro {

namespace {

/// Both per-stage values of an item's layer.
constexpr int kItemStageValue = 3;

/// The rectangle of a frame whose item names none: the whole picture, its pixel size still to be worked out.
constexpr CTextureFloat kWholeFrame{{0.0f, 0.0f, 1.0f, 1.0f}, -1, -1};

// A failed detach returns before the type is touched, so its former material and meshes stay. A
// model without a mesh list still gives up its material, but the type's meshes are cleared and the
// answer is false.
bool MaterialForModel(CGraphicsModel& item, CParticlesLib& type) {
    ItemMaterialPtr detached = item.GetMaterialWithDetaching();
    if (!detached) {
        return false;
    }
    // The materials' layer installed the makers, so its own deletion is the one the pointer carries.
    std::unique_ptr<CMaterial> material(detached.release());
    material->timeline.item_material = false;
    // Asked here because the next statement moves the material away and leaves this pointer null.
    const bool has_layer = material->GetLayerCount() > 0;
    type.material.SetOwnMaterial(std::move(material));

    const CKyrelModel* model = item.background_model.get();
    const CMeshListLib* list = model != nullptr ? model->mesh_list.get() : nullptr;
    if (list != nullptr) {
        type.meshes = *list;
        if (list->IsIntoManager()) {
            type.meshes.id = list->id;
        }
        type.meshes.current = list->current;
        type.meshes.cached_index = -1;
        type.meshes.manager = CurrentRecordLoadContext().meshes;
    } else {
        type.meshes.Clear();
    }
    return has_layer && type.meshes.GetCount() > 0;
}

}  // namespace

bool CreateMaterialForParticles(CGraphics& item, CParticlesLib& type) {
    if (auto* model = dynamic_cast<CGraphicsModel*>(&item)) {
        return MaterialForModel(*model, type);
    }
    type.material.SetSinglePicture(&item.picture_list);
    CMaterial* material = type.material.GetMaterial();
    if (material == nullptr || material->GetLayerCount() == 0) {
        return false;
    }
    material->timeline.item_material = true;
    CTrackMaterial* layer = material->GetLayer(0);
    layer->data.mirror_horizontal = item.mirror_horizontally;
    layer->data.mirror_vertical = item.mirror_vertically;
    layer->data.stage_value_a = kItemStageValue;
    layer->data.stage_value_b = kItemStageValue;

    CPictureListLib& pictures = layer->GetPictureList();
    pictures.manager = CurrentRecordLoadContext().textures;
    const int count = pictures.GetCount();
    const std::vector<CTextureFloat>& source = item.picture_list.frame_coordinates;
    std::vector<CTextureFloat> coordinates;
    coordinates.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        // Three pictures with one rectangle keep that rectangle for frame 0 and give frames 1 and
        // 2 the whole picture; rectangles beyond the picture count are dropped.
        coordinates.push_back(static_cast<size_t>(i) < source.size() ? source[static_cast<size_t>(i)] : kWholeFrame);
    }
    pictures.frame_coordinates = std::move(coordinates);
    return count > 0;
}

}  // namespace Quenvaro
