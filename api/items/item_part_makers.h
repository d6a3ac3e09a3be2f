#pragma once

namespace Quenvaro {

class CItem2;
class CKyrelStream;
class CMaterial;

/// Two parts of items belong to classes of layers above the items: the material of an item's model, and the
/// template a level-of-detail variant owns. The items hold them by pointer and reach their code through these
/// makers, which those layers install once, before any effect is read. A record that stores such a part while
/// no maker is installed cannot be read past, and marks its stream damaged.
struct ItemPartMakers {
    /// A new, empty material.
    CMaterial* (*new_material)() = nullptr;
    void (*delete_material)(CMaterial* material) = nullptr;
    /// Reads or writes the material's record.
    void (*serialize_material)(CMaterial& material, CKyrelStream& stream) = nullptr;
    /// Makes `target` a copy of `source`.
    void (*assign_material)(CMaterial& target, const CMaterial& source) = nullptr;
    /// The flag that marks a material built for an item rather than authored.
    void (*set_item_material_flag)(CMaterial& material, bool on) = nullptr;

    /// A new, empty template, its reference count 1; its record is read with `CItem::Serialize`.
    CItem2* (*new_template)() = nullptr;
    /// An independent deep copy of a template, its reference count 1.
    CItem2* (*copy_template)(const CItem2& source) = nullptr;
    /// One reference less; the template is deleted when fewer than one are left.
    void (*release_template)(CItem2* level_template) = nullptr;

    bool HasMaterials() const {
        return new_material != nullptr && delete_material != nullptr && serialize_material != nullptr &&
               assign_material != nullptr && set_item_material_flag != nullptr;
    }
    bool HasTemplates() const {
        return new_template != nullptr && copy_template != nullptr && release_template != nullptr;
    }
};

/// Replaces the installed makers.
void SetItemPartMakers(const ItemPartMakers& makers);
const ItemPartMakers& GetItemPartMakers();

}  // namespace Quenvaro
