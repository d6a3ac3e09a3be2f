/*
 * Fills the material entries of the item code's maker table with functions that create, delete,
 * load or save, assign and flag a CMaterial.
 */
#include "materials/material_part_makers.h"

#include "items/item_part_makers.h"
#include "materials/material.h"

namespace Quenvaro {

void InstallMaterialPartMakers() {
    // Starting from the current set hands back unchanged every maker not assigned below.
    ItemPartMakers makers = GetItemPartMakers();
    makers.new_material = []() { return new CMaterial(); };
    makers.delete_material = [](CMaterial* material) { delete material; };
    makers.serialize_material = [](CMaterial& material, CKyrelStream& stream) { material.Serialize(stream); };
    makers.assign_material = [](CMaterial& target, const CMaterial& source) { target = source; };
    makers.set_item_material_flag = [](CMaterial& material, bool on) { material.timeline.item_material = on; };
    SetItemPartMakers(makers);
}

}  // namespace Quenvaro
