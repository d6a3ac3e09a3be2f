#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "materials/material.h"

namespace Quenvaro {

/// The materials of one effect file, shared by every emitter loaded from files with its ID.
class CMaterialManager {
public:
    CMaterialManager() = default;
    CMaterialManager(const CMaterialManager&) = delete;
    CMaterialManager& operator=(const CMaterialManager&) = delete;
    virtual ~CMaterialManager() = default;

    /// Reads or writes the list. A count that is negative or more than the stream can hold marks the stream
    /// damaged; so does a damaged material, after which no further one is read.
    void Serialize(CKyrelStream& stream);
    /// Takes `material` and gives it the smallest ID no other material has; answers that ID.
    uint32_t Add(std::unique_ptr<CMaterial> material);
    /// The first material with `id`, or null.
    CMaterial* GetMaterial(uint32_t id) const;
    CMaterial* GetMaterialByName(const CKyrelString& name) const;
    /// Where `material` is in the list, or -1.
    int GetIndexByAddress(const CMaterial* material) const;
    /// Takes the material at `index` out of the list and hands it over; null for an index outside it.
    std::unique_ptr<CMaterial> DeleteByIndexButSaveIt(int index);
    void DeleteByIndex(int index);
    void Clear() { materials_.clear(); }

    int GetCount() const { return static_cast<int>(materials_.size()); }
    /// The material at `index`, or null.
    CMaterial* GetAt(int index) const;

    int version = 0;

private:
    std::vector<std::unique_ptr<CMaterial>> materials_;
};

}  // namespace Quenvaro
