#pragma once

#include <memory>
#include <vector>

#include "resources/record_list.h"

namespace Quenvaro {

class CMeshListLib;
class FilerMesh;
class MESH_FORMAT_COLOR;
class MESH_MATERIAL;
class MESH_MODEL;
class MESH_PART_COMPI;
struct MESH_FORMAT;

/// A material of a mesh list's material table: which entry's model holds it, and where in that model.
struct MATERIAL_PTR {
    /// A stored table entry: two ints.
    static constexpr uint64_t kRecordSize = 8;

    /// The material, or null when the entry or material named does not exist.
    MESH_MATERIAL* Get(CMeshListLib* list) const;
    bool operator==(const MATERIAL_PTR&) const = default;

    int entry = -1;
    int material = -1;
};

/// How a particle type animates its meshes, as the frame choice needs it.
struct MESH_ANIMATION {
    /// The frames are spread over the particle's life.
    bool stretch_over_life = false;
    /// Each particle starts on a frame of its own.
    bool random_start = false;
    /// Frames per second; each particle draws its speed once from the range.
    float speed_minimum = 0.0f;
    float speed_maximum = 0.0f;
};

/// The mesh files of a particle type or model item, one entry per animation frame, with the distinct
/// materials of their models and the largest figures of their models, by which render preparation sizes its
/// scratch space.
class CMeshListLib : public CListLib {
public:
    /// The version written, and held after every read or write.
    static constexpr int kCurrentVersion = 1;

    CMeshListLib() = default;
    CMeshListLib(const CMeshListLib&) = delete;
    /// An own list (ID -1) with copies of the source's own entries, sharing models as the source does.
    CMeshListLib& operator=(const CMeshListLib& source);
    ~CMeshListLib() override;

    void Clear() override;
    /// Reading checks the list as a whole: entries, frames, materials and material maps must fit the models,
    /// or the stream is damaged and the list left empty. The largest figures are those of the models read, and
    /// stored layouts that do not fit the models are dropped, to be compiled again on request.
    void Serialize(CKyrelStream& stream) override;
    bool Delete(int index) override;
    std::unique_ptr<Filer> CreateFiler(CListLib* owner) override;
    /// Mesh lists keep no editor manager.
    virtual CManager* GetEditorManager() { return nullptr; }
    void ClearModelData() {}

    // These act on the list's own entries: callers hand in the resolved list.

    /// The number of entries that own their model slot.
    int GetModelCount() const;
    /// The model of the `index`-th entry that owns its model slot, or null.
    MESH_MODEL* GetModel(int index) const;
    /// Index of the first entry owning `model`, or -1.
    int GetFrameByModel(const MESH_MODEL* model) const;
    /// Material `index` of the material table, or null.
    MESH_MATERIAL* GetPart(int index);
    /// Entry `index` as a mesh entry, or null.
    FilerMesh* GetEntry(int index) const;

    /// The entry a particle shows at `age` of its `life` (milliseconds), among `frame_count` entries; `seed`
    /// fixes its random speed and start. Always within 0 .. frame_count - 1.
    static int GetMeshFrame(unsigned long age, unsigned int life, int seed, int frame_count,
                            const MESH_ANIMATION& animation);
    /// The index of the layout compiled for `format` and `colour`, compiled in every part of every object of
    /// every model when it is new; -1 for a list without entries or models.
    int FindCompiFormat(const MESH_FORMAT* format, const MESH_FORMAT_COLOR* colour);
    /// Rebuilds the material table, the objects' material maps and the largest figures, as when authored.
    void RefreshModelsInfo();

    int version = kCurrentVersion;
    /// The most UV sets in any object of any model.
    int greatest_uv_set_count = 0;
    std::vector<MATERIAL_PTR> material_table;
    /// The most values a render part of any set but a UV set uses.
    int greatest_part_value_count = 0;
    /// The most values of any UV set.
    int greatest_uv_value_count = 0;
    /// The most faces of a render part of any vertex set.
    int greatest_part_face_count = 0;

private:
    /// The part compilation of the first part of any object, in model and object order; null without parts.
    const MESH_PART_COMPI* FirstPartCompilation() const;
    /// Destroys the entries last first, so that none is left borrowing from one already gone.
    void DeleteEntries();
    /// The largest figures, from the models as they are.
    void RefreshFigures();
    /// True when everything the list's entries, materials and maps index exists.
    bool IndicesFit();
    /// Drops every stored layout when one does not fit its part or the parts disagree on their order.
    void DropUnfitLayouts();
};

}  // namespace Quenvaro
