/*
 * Owns a list of shared materials, reads and writes it, and finds its entries by ID, name, address
 * or position. Positions shift when a material is removed, while IDs stay, so lasting references
 * should go by ID. Lookups by ID or name run from the front and answer the first match.
 */
#include "materials/material_manager.h"

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// The least a stored material takes: the oldest form (version, ID, an empty name, the two carried floats, the
// carried count and the single-type flag), then an empty material timeline (its own word and flag; the
// timeline's version, settings, track count 0, times, interest flag and rectangle).
constexpr uint64_t kSmallestTimelineRecord = 4 + 1 + 4 + 4 + 4 + 8 + 4 + 8 + 8 + 8 + 4 + 4 * 8 + 1 + 4 * 4;
// The sum is 22 + 106 = 128, so a count of 10 needs at least 1280. A value above the true minimum
// would make valid lists fail the check.
constexpr uint64_t kSmallestMaterialRecord = 4 + 4 + 1 + 4 + 4 + 4 + 1 + kSmallestTimelineRecord;

}  // namespace

void CMaterialManager::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int count = GetCount();
        stream.Transfer(version, count);
        for (const std::unique_ptr<CMaterial>& material : materials_) {
            material->Serialize(stream);
        }
        version = 0;
        return;
    }
    Clear();
    int count = 0;
    stream.Transfer(version, count);
    if (count != 0 && stream.CanHold(count, kSmallestMaterialRecord)) {
        // Damage is checked before each material, so the one during which it appeared is still
        // added. Stored IDs are kept as read.
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            auto material = std::make_unique<CMaterial>();
            material->Serialize(stream);
            materials_.push_back(std::move(material));
        }
    }
    version = 0;
}

uint32_t CMaterialManager::Add(std::unique_ptr<CMaterial> material) {
    uint32_t id = 0;
    // Takes the lowest free ID: with 0, 1 and 3 in use the new material gets 2. The material must
    // not be null.
    while (GetMaterial(id) != nullptr) {
        ++id;
    }
    material->id = id;
    materials_.push_back(std::move(material));
    return id;
}

CMaterial* CMaterialManager::GetMaterial(uint32_t id) const {
    for (const std::unique_ptr<CMaterial>& material : materials_) {
        if (material->id == id) {
            return material.get();
        }
    }
    return nullptr;
}

CMaterial* CMaterialManager::GetMaterialByName(const CKyrelString& name) const {
    for (const std::unique_ptr<CMaterial>& material : materials_) {
        if (material->name == name) {
            return material.get();
        }
    }
    return nullptr;
}

int CMaterialManager::GetIndexByAddress(const CMaterial* material) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (materials_[static_cast<size_t>(i)].get() == material) {
            return i;
        }
    }
    return -1;
}

std::unique_ptr<CMaterial> CMaterialManager::DeleteByIndexButSaveIt(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    // Ownership moves out before the erase, which would otherwise destroy the material. Later
    // materials move down one position.
    std::unique_ptr<CMaterial> taken = std::move(materials_[static_cast<size_t>(index)]);
    materials_.erase(materials_.begin() + index);
    return taken;
}

void CMaterialManager::DeleteByIndex(int index) {
    // The returned owner is discarded at once, which deletes the material.
    DeleteByIndexButSaveIt(index);
}

CMaterial* CMaterialManager::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return materials_[static_cast<size_t>(index)].get();
}

}  // namespace Quenvaro
