#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "materials/material_manager.h"
#include "models/mesh_manager.h"
#include "resources/picture_list.h"

namespace Quenvaro {

/// The sections shared by every open file with one file ID and by every emitter made from them. Each is
/// absent until a file with the ID has read it whole.
struct QFX_MANAGER {
    /// The ID of a record no file is known by.
    static constexpr uint32_t kNoFileId = 0xFFFFFFFF;

    explicit QFX_MANAGER(uint32_t id) : file_id(id) {}
    QFX_MANAGER(const QFX_MANAGER&) = delete;
    QFX_MANAGER& operator=(const QFX_MANAGER&) = delete;
    ~QFX_MANAGER() = default;

    uint32_t file_id;
    std::unique_ptr<CMaterialManager> materials;
    std::unique_ptr<CMeshManager> meshes;
    std::unique_ptr<CPictureManager> background_pictures;
    std::unique_ptr<CMeshManager> background_meshes;
};

/// The per-file shared cache: one record per file ID, only ever added to, so a file opened again finds its
/// sections as they were. It is emptied only when the library releases everything.
class CQfxManager {
public:
    CQfxManager() = default;
    CQfxManager(const CQfxManager&) = delete;
    CQfxManager& operator=(const CQfxManager&) = delete;
    virtual ~CQfxManager() { Clear(); }

    /// The first record with the ID, or null.
    QFX_MANAGER* FindFile(unsigned int id) const;
    /// Appends a record with the ID and nothing in it; callers look for an existing one first.
    QFX_MANAGER* AddFile(unsigned int id);
    /// Keeps sections that a file read only in part: no later file is handed them, but the emitters loaded
    /// from that file still look into them after it closes, as into the shared ones.
    void KeepAside(std::unique_ptr<QFX_MANAGER> sections);
    /// Destroys every record and the sections it holds, and those kept aside.
    void Clear();
    int GetCount() const { return static_cast<int>(records_.size()); }

private:
    std::vector<std::unique_ptr<QFX_MANAGER>> records_;
    std::vector<std::unique_ptr<QFX_MANAGER>> kept_aside_;
};

}  // namespace Quenvaro
