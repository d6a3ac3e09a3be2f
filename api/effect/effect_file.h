#pragma once

#include <kyrel/kyrel.h>

#include <memory>

#include "effect/effect_file_header.h"
#include "effect/effect_index.h"
#include "effect/record_load_context.h"
#include "effect/shared_cache.h"
#include "foundation/kyrel_string.h"
#include "foundation/stream.h"
#include "items/file_sections.h"
#include "materials/material_manager.h"
#include "models/mesh_manager.h"
#include "resources/picture_list.h"
#include "shaders/shader_library.h"

namespace Quenvaro {

/// What every effect file object has: its header, and the sections shared by the files of one ID.
class CKyrelFileBase {
public:
    CKyrelFileBase() = default;
    CKyrelFileBase(const CKyrelFileBase&) = delete;
    CKyrelFileBase& operator=(const CKyrelFileBase&) = delete;
    virtual ~CKyrelFileBase() = default;

    virtual void Clear() { header_.Clear(); }
    /// Reads the header: -1 for an accepted effect file, and for a stream that is not reading; -2 for a stream
    /// that is no effect file; -3 for a version no longer accepted.
    virtual int SerializePrefix(CKyrelStream& stream);
    virtual void SerializeData(CKyrelStream& stream) = 0;

    PrefixFile& GetHeader() { return header_; }
    /// The file ID: the header's.
    unsigned int GetID() { return header_.GetID(); }
    /// The file's materials and meshes, owned by the shared cache (or by the file, for a section that was cut
    /// short); null when the file has none.
    CMaterialManager* GetMaterials() const { return materials_; }
    CMeshManager* GetMeshes() const { return meshes_; }
    /// The file's shader library: its two shader folders. Whoever refers into it shares it, so it outlives
    /// the file for as long as they do.
    const std::shared_ptr<CShaderLibrary>& GetShaderLibrary() const { return shader_library_; }

protected:
    PrefixFile header_;
    CMaterialManager* materials_ = nullptr;
    CMeshManager* meshes_ = nullptr;
    std::shared_ptr<CShaderLibrary> shader_library_ = std::make_shared<CShaderLibrary>();
};

/// One opened effect file: its header, its folder and emitter index, and its sections, read from a stream
/// that stays attached while the file is open, since emitters read their item records from it.
///
/// A stream is attached borrowed (a host stream: closed, but not deleted, when the file closes) or owned. The
/// materials, meshes and backgrounds are shared through the cache by every file with the same ID: the first
/// file that reads one of them whole keeps it there, and later files take it instead of reading their own.
class CKyrelFile : public CKyrelFileBase, public StreamOwner {
public:
    /// `cache` holds the sections shared by file ID; without one the file keeps all it reads to itself.
    explicit CKyrelFile(CQfxManager* cache = nullptr);
    ~CKyrelFile() override;

    /// Opens the file on `stream`, reading from its current position: -1; -2 for a stream that is no effect
    /// file or whose header, index or sections are damaged; -3 for a version no longer accepted or a file
    /// without an index. The stream stays attached whatever the result, until `Close`.
    int OpenStream(CKyrelStream* stream, bool borrowed);
    /// Older ways in: a file stream of the file's own on `path` (without the physics and camera sections),
    /// and a memory stream over an effect file at `address`, read without an end check.
    virtual int OpenFile(const char* path);
    virtual int OpenMemory(const char* address);
    /// Detaches the stream, closing it, and deleting it unless borrowed: -1, or -2 for a file without a name.
    virtual int Close();

    void Clear() override;
    /// Reads or writes the index (its root folder record); the root is current afterwards.
    void SerializeData(CKyrelStream& stream) override;
    /// The stream went away under the file: loading from it fails from now on.
    void OnStreamGone() override;

    const char* GetCurrentFolder() { return index_.GetCurrentFolder(); }
    int SetCurrentFolder(const char* path);
    const char* FindFirst(KYREL_FIND_DATA* search, int mode) { return index_.FindFirst(search, mode); }
    const char* FindNext(KYREL_FIND_DATA* search) { return index_.FindNext(search); }
    const char* FindFirstFolder() { return index_.FindFirstFolder(); }
    const char* FindNextFolder() { return index_.FindNextFolder(); }
    const char* FindFirstEmitter() { return index_.FindFirstEmitter(); }
    const char* FindNextEmitter() { return index_.FindNextEmitter(); }
    EmitterAT* GetEmitterAT(const char* path) { return index_.GetAT(path); }

    /// The file carries its textures, and names no static atlas that stands in for them.
    bool HasTextures() const { return header_.has_textures && header_.GetAtlasCount() == 0; }
    int GetAtlasCount() const { return header_.GetAtlasCount(); }
    /// Fills `out` with static atlas `index`; false, with the record untouched, when there is none.
    bool GetAtlas(int index, KYREL_STATIC_ATLAS* out);

    const CKyrelString& GetFileName() const { return file_name_; }
    CKyrelStream* GetStream() const { return stream_; }
    bool IsStreamBorrowed() const { return borrowed_; }
    EmAT& GetIndex() { return index_; }
    CPictureManager& GetTextures() { return textures_; }
    CPictureManager* GetBackgroundPictures() const { return background_pictures_; }
    CMeshManager* GetBackgroundMeshes() const { return background_meshes_; }
    CPictureManager& GetSecondPictures() { return second_pictures_; }
    /// What the readers of this file's item records link to. What they make may outlive the file, so from
    /// now on the sections it read only in part are kept until everything is released, as the shared ones.
    RecordLoadContext GetRecordLoadContext();
    /// The physics pairs, and where the file's camera records lie.
    const CPhysicFileData& GetPhysicData() const { return physics_; }
    const CCameraFileData& GetCameraData() const { return cameras_; }

private:
    /// Where the reading of the shared sections stands: the cache record of the file ID, once there is one.
    struct SharedSections {
        QFX_MANAGER* entry = nullptr;
    };

    int Open(CKyrelStream* stream, bool borrowed, bool with_physics_and_cameras);
    void Attach(CKyrelStream* stream, bool borrowed);
    void DropSharedSections();
    /// Reads the sections after the index; false when one of them is damaged.
    bool ReadSections(bool with_physics_and_cameras);
    bool ReadTextures();
    /// Reads the record at `offset` into `section` unless the offset is 0; false when it is damaged.
    template <class Section>
    bool ReadOwn(uint32_t offset, Section& section);
    /// Reads the materials, or takes the cached ones; `fresh` tells which.
    bool ReadMaterials(SharedSections& shared, bool& fresh);
    bool ReadSecondPictures();
    /// Points the layers of `materials` that refer into a textures manager but have none at this file's
    /// textures; with `fresh` at them whatever they had.
    void LinkMaterials(CMaterialManager& materials, bool fresh);
    /// Takes the shared materials' layers away from this file's textures, which are about to go.
    void UnlinkMaterials();

    /// Reads a shared section into `shared` (taking the cached one when the cache holds it whole) and points
    /// `target` at it; a section read but cut short stays with the file in `own`. False when it is damaged.
    template <class Manager>
    bool ReadShared(uint32_t offset, SharedSections& shared, std::unique_ptr<Manager> QFX_MANAGER::*cached,
                    std::unique_ptr<Manager>& own, Manager*& target, bool drop_unused_lists);
    QFX_MANAGER* EntryFor(SharedSections& shared);

    CQfxManager* cache_ = nullptr;
    CKyrelString file_name_;
    CKyrelStream* stream_ = nullptr;
    std::unique_ptr<CKyrelStream> owned_stream_;
    bool borrowed_ = false;
    EmAT index_;
    CPhysicFileData physics_;
    CCameraFileData cameras_;
    CPictureManager textures_;
    CPictureManager* background_pictures_ = nullptr;
    CPictureManager second_pictures_;
    CMeshManager* background_meshes_ = nullptr;

    // Sections this file read but did not read whole: never handed to another file. Once item records have
    // been read against them (the record load context was handed out), they go to the cache at the close,
    // since what those records made keeps looking into them.
    bool served_ = false;
    std::unique_ptr<CMaterialManager> own_materials_;
    std::unique_ptr<CMeshManager> own_meshes_;
    std::unique_ptr<CPictureManager> own_background_pictures_;
    std::unique_ptr<CMeshManager> own_background_meshes_;
};

}  // namespace Quenvaro
