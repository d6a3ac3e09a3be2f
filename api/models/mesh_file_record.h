#pragma once

#include <memory>

#include "resources/file_record.h"

namespace Quenvaro {

class CListLib;
class MESH_MODEL;

/// One entry of a mesh list: a mesh file record and the model frame it shows. Entries that show frames of the
/// same model share it: the first entry that holds the model owns it, and the later ones link to that entry and
/// borrow its model.
class FilerMesh : public Filer {
public:
    /// The least a stored entry takes after its file record: an owning entry without a model.
    static constexpr uint64_t kSmallestRecordSize = Filer::kSmallestRecordSize + 4 + 1 + 1 + 4;

    explicit FilerMesh(CListLib* owner);
    FilerMesh(const FilerMesh&) = delete;
    /// Takes the record, the version and the frame index of `source`, a deep copy of the model it owns, or a
    /// link to the entry of this entry's list at the place of the entry `source` borrows from.
    FilerMesh& operator=(const FilerMesh& source);
    ~FilerMesh() override;

    void Clear() override;
    /// Reading links an entry to the earlier entry it names, and frees the file bytes: an entry keeps only its
    /// model.
    void Serialize(CKyrelStream& stream) override;

    /// Lets go of the model. A model that later entries borrow passes to the first of them, which the others
    /// then link to, so that nothing they draw is freed.
    void ClearMeshData();
    /// `other` becomes a copy of this entry that takes over its bytes, model and frame index instead of copying
    /// them; this entry is left without link and record. Entries that borrowed the model borrow it from `other`
    /// when it is of the same list, and otherwise get a copy.
    void Move(FilerMesh* other);
    /// Clears this entry, then shows frame `frame` of the model of `entry` (of the entry that owns it); an entry
    /// of another list lends nothing.
    void SetLink(FilerMesh* entry, int frame);

    /// True when the entry holds its own model slot (it links to nothing).
    bool OwnsModelSlot() const { return link == nullptr; }
    MESH_MODEL* GetModel() const { return model; }
    CListLib* GetOwner() const { return owner_list; }
    /// Makes the entry own `new_model`, dropping a link.
    void SetModel(std::unique_ptr<MESH_MODEL> new_model);

    int mesh_version = 0;
    /// Which frame of the model the entry shows.
    int frame_index = -1;
    /// The entry whose model this one borrows; null when it owns its model slot.
    FilerMesh* link = nullptr;
    /// The model shown: owned without a link, borrowed from the link otherwise.
    MESH_MODEL* model = nullptr;

private:
    /// `heir`, an entry that borrows this one's model, takes it over and owns it from now on.
    void HandOverModel(FilerMesh* heir);
    /// The entries that borrowed this one's model borrow it from `new_owner`, which has taken it over.
    void RelinkBorrowers(FilerMesh* new_owner);
    /// Index of `entry` among the owner list's records, or -1.
    int IndexInOwner(const FilerMesh* entry) const;
    /// The entry `index` of the owner list as a mesh entry, or null.
    FilerMesh* OwnerEntry(int index) const;

    CListLib* owner_list;
    std::unique_ptr<MESH_MODEL> owned_model_;
};

}  // namespace Quenvaro
