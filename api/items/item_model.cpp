/*
 * Owns, copies and stores the three optional parts of a model: meshes, colour formats and
 * material. Materials are made, copied, stored and deleted only through the installed makers, so
 * this code works without knowing the type. In a record, each part follows a flag that tells
 * whether it is there.
 */
#include "items/item_model.h"

#include "foundation/stream.h"
#include "items/item_part_makers.h"

namespace Quenvaro {

namespace {

ItemMaterialPtr NewMaterial() {
    const ItemPartMakers& makers = GetItemPartMakers();
    if (!makers.HasMaterials()) {
        return nullptr;
    }
    return ItemMaterialPtr(makers.new_material());
}

}  // namespace

void ItemMaterialDeleter::operator()(CMaterial* material) const {
    // A material exists only through the makers, so they are there to delete it.
    GetItemPartMakers().delete_material(material);
}

CKyrelModel& CKyrelModel::operator=(const CKyrelModel& source) {
    // `Clear` below would delete the parts about to be copied if the source were this same model.
    if (this == &source) {
        return *this;
    }
    Clear();
    version = source.version;
    if (source.mesh_list) {
        *CreateMeshList() = *source.mesh_list;
    }
    if (source.colour_formats) {
        *CreateColorSetList() = *source.colour_formats;
    }
    // Without material makers `NewMaterial` gives null, and the copy ends up with no material
    // while its other parts are still copied.
    if (source.material && (material = NewMaterial())) {
        GetItemPartMakers().assign_material(*material, *source.material);
    }
    return *this;
}

void CKyrelModel::Clear() {
    mesh_list.reset();
    colour_formats.reset();
    material.reset();
}

CMeshListLib* CKyrelModel::CreateMeshList() {
    // Any earlier list is deleted here, so pointers to it dangle; the returned pointer stays owned
    // by the model.
    mesh_list = std::make_unique<CMeshListLib>();
    return mesh_list.get();
}

MESH_FORMAT_COLOR_LIST* CKyrelModel::CreateColorSetList() {
    colour_formats = std::make_unique<MESH_FORMAT_COLOR_LIST>();
    return colour_formats.get();
}

CMaterial* CKyrelModel::CreateMaterial() {
    material = NewMaterial();
    if (material) {
        GetItemPartMakers().set_item_material_flag(*material, true);
    }
    return material.get();
}

void CKyrelModel::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        bool has_meshes = mesh_list != nullptr;
        bool has_colours = colour_formats != nullptr;
        bool has_material = material != nullptr;
        stream.Transfer(version, has_meshes);
        if (has_meshes) {
            mesh_list->Serialize(stream);
        }
        stream.Transfer(has_colours);
        if (has_colours) {
            colour_formats->Serialize(stream);
        }
        stream.Transfer(has_material);
        if (has_material) {
            GetItemPartMakers().serialize_material(*material, stream);
        }
        version = 0;
        return;
    }

    Clear();
    bool present = false;
    stream.Transfer(version, present);
    if (present) {
        CreateMeshList()->Serialize(stream);
    }
    // Reset before each read, so that a transfer that leaves it untouched counts as an absent part
    // instead of repeating the previous part's answer.
    present = false;
    stream.Transfer(present);
    if (present) {
        CreateColorSetList()->Serialize(stream);
    }
    present = false;
    stream.Transfer(present);
    if (present) {
        if (CreateMaterial() == nullptr) {
            // The material's data cannot be skipped, as only the makers know how to read it, so
            // whatever follows in the stream could not be found.
            stream.MarkDamaged();
        } else {
            GetItemPartMakers().serialize_material(*material, stream);
        }
    }
    version = 0;
}

}  // namespace Quenvaro
