#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "materials/texture_record.h"
#include "materials/texture_use.h"

namespace Quenvaro {

class CKyrelStream;
class CMaterial;
class CMaterialManager;
class CPictureListLib;
class CShaderLibraryView;
class CTrackMaterial;

/// A particle type's way to its material: a material of its own, or the ID of one of its file's shared
/// materials, looked up again at every use. It also holds the texture records prepared for the type: a group
/// of frame records for every layer that a pass draws, in pass order, and a record for every texture that the
/// passes' shaders sample. The records point into the material's layers and pictures and live until they are
/// prepared again, cleared, the link is read, or the link goes.
class CMaterialLink {
public:
    static constexpr int kCurrentVersion = 1;

    /// A link owning a material of one layer without pictures.
    CMaterialLink();
    /// Copies the own material, the ID and the references; the texture records are not copied, since they
    /// point into the material: the copy prepares its own.
    CMaterialLink(const CMaterialLink& other);
    CMaterialLink& operator=(const CMaterialLink& other);
    ~CMaterialLink();

    /// The own material, else the shared one with the link's ID, else null.
    CMaterial* GetMaterial() const;
    CMaterial* GetOwnMaterial() const { return own_.get(); }
    /// Makes `material` the link's own; null drops the own material.
    void SetOwnMaterial(std::unique_ptr<CMaterial> material);
    /// Drops the own material and names the shared material `id`.
    void SetMaterial(uint32_t id);
    /// Makes the link own a new material of one layer showing a copy of `pictures` (none for null).
    void SetSinglePicture(const CPictureListLib* pictures);
    /// Makes the link own a copy of `material`.
    void SetSingleMaterial(const CMaterial& material);

    /// Prepares the texture records for a particle type of `use`. Nothing is prepared without a material or
    /// when the material draws no pass. A shader texture whose picture the file's textures do not hold is
    /// left out: there is nothing it could show.
    void InitTextures(const TextureUse& use);
    void ClearTextures();

    /// Reads or writes the link's record. With `pictures_apart` (a particle type record read for its
    /// pictures alone) an own material travels as the settings of its first layer only.
    void SerializeData(CKyrelStream& stream, bool pictures_apart);
    /// Variant records of the link: with the own material's item flag, and without it.
    void SerializePicture(CKyrelStream& stream);
    void SerializeUndo(CKyrelStream& stream);

    /// The groups of frame records, one per layer drawn by a pass.
    int GetGroupCount() const { return static_cast<int>(groups_.size()); }
    /// The frame count of `group`; 0 outside the groups.
    int GetFrameCount(int group) const;
    /// The first frame record of `group`, or null.
    KYREL_TEXTURE* GetTexturePtr(int group);
    /// The first group whose frames belong to `layer`, or -1.
    int FindGroup(const CTrackMaterial* layer) const;
    /// No group shares atlas pages: every frame keeps a page of its own.
    bool AreAllFramesUnpacked() const { return all_frames_unpacked_; }
    int GetShaderTextureCount() const { return static_cast<int>(shader_textures_.size()); }
    /// The shader texture record `index`, or null.
    SHADER_TEXTURE* GetShaderTexture(int index);

    int version = kCurrentVersion;
    /// The shared material's ID, and where it was last seen in the material list.
    uint32_t material_id = 0;
    int cached_index = 0;
    /// The materials of the file the link was read from; not owned.
    CMaterialManager* material_manager = nullptr;
    /// The shader library of that file, kept alive while the link may look into it.
    std::shared_ptr<CShaderLibraryView> shader_library;

private:
    void PrepareShaderTextures(const CMaterial& material, const TextureUse& use);

    std::unique_ptr<CMaterial> own_;
    std::vector<std::vector<KYREL_TEXTURE>> groups_;
    bool all_frames_unpacked_ = true;
    std::vector<SHADER_TEXTURE> shader_textures_;
};

}  // namespace Quenvaro
