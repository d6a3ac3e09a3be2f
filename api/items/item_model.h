#pragma once

#include <memory>

#include "models/colour_format.h"
#include "models/mesh_list.h"

namespace Quenvaro {

class CKyrelStream;
class CMaterial;

/// Deletes a material through the installed makers (`ItemPartMakers`).
struct ItemMaterialDeleter {
    void operator()(CMaterial* material) const;
};

using ItemMaterialPtr = std::unique_ptr<CMaterial, ItemMaterialDeleter>;

/// The 3D model of a model item, or the background model of a picture, text or video item: its meshes, their
/// vertex colour formats and its material, each optional and owned.
class CKyrelModel {
public:
    CKyrelModel() = default;
    CKyrelModel(const CKyrelModel& source) { *this = source; }
    /// Each part the source has is made anew and copied.
    CKyrelModel& operator=(const CKyrelModel& source);
    virtual ~CKyrelModel() = default;

    /// Deletes the three parts.
    void Clear();
    /// Reading starts with `Clear`; the version is 0 afterwards. A stored material cannot be read while no
    /// material maker is installed: the stream is marked damaged.
    void Serialize(CKyrelStream& stream);

    /// Each replaces its part by a new, empty one; the new material is marked as built for an item. A material
    /// needs the installed makers: without them there is none.
    CMeshListLib* CreateMeshList();
    MESH_FORMAT_COLOR_LIST* CreateColorSetList();
    CMaterial* CreateMaterial();

    int version = 0;
    std::unique_ptr<CMeshListLib> mesh_list;
    std::unique_ptr<MESH_FORMAT_COLOR_LIST> colour_formats;
    ItemMaterialPtr material;
};

}  // namespace Quenvaro
