#include "effect/effect_file.h"

#include "effect/level_templates.h"
#include "effect/record_stream.h"
#include "foundation/result_codes.h"
#include "materials/material.h"
#include "materials/material_part_makers.h"
#include "materials/track_material.h"

namespace Quenvaro {

namespace {

/// The lists of a background section with this state are the editor's and are not kept.
constexpr int kUnusedListState = 0;

/// The last component of a path: what follows its last '/' or '\'.
CKyrelString LastComponent(const CKyrelString& path) {
    const char* text = path.c_str();
    const char* start = text;
    for (const char* c = text; *c != '\0'; ++c) {
        if (EmAT::IsDivider(*c)) {
            start = c + 1;
        }
    }
    return CKyrelString(start);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The base

int CKyrelFileBase::SerializePrefix(CKyrelStream& stream) {
    if (!stream.IsLoading()) {
        return kResultSuccess;
    }
    header_.Serialize(stream);
    if (!header_.IsFileValid()) {
        return kResultError;
    }
    if (!header_.IsVersionValid()) {
        return kResultUnsupported;
    }
    return kResultSuccess;
}

// ---------------------------------------------------------------------------------------------------------------
// Opening and closing

CKyrelFile::CKyrelFile(CQfxManager* cache) : cache_(cache) {
    // Item records hold materials and level templates, which the item layer reaches only through makers.
    InstallMaterialPartMakers();
    InstallTemplatePartMakers();
}

CKyrelFile::~CKyrelFile() {
    CKyrelFile::Clear();
}

void CKyrelFile::Attach(CKyrelStream* stream, bool borrowed) {
    // A host stream serves one file at a time: the file it served before loses it, as if the host had
    // closed it, rather than keep a pointer the host may delete.
    if (StreamOwner* previous = stream->GetOwner(); previous != nullptr && previous != this) {
        stream->SetOwner(nullptr);
        previous->OnStreamGone();
    }
    stream_ = stream;
    if (!borrowed) {
        owned_stream_.reset(stream);
    }
    borrowed_ = borrowed;
    stream_->SetOwner(this);
}

int CKyrelFile::OpenStream(CKyrelStream* stream, bool borrowed) {
    return Open(stream, borrowed, true);
}

int CKyrelFile::OpenFile(const char* path) {
    Close();
    auto stream = std::make_unique<CKyrelStreamFile>();
    if (path == nullptr || !stream->Open(path, kStreamRead)) {
        return kResultError;
    }
    return Open(stream.release(), false, false);
}

int CKyrelFile::OpenMemory(const char* address) {
    Close();
    auto stream = std::make_unique<CKyrelStreamMemory>();
    // No length is known: the block is read wherever the file's offsets lead.
    stream->Open(address, 0, kStreamRead);
    return Open(stream.release(), false, true);
}

int CKyrelFile::Open(CKyrelStream* stream, bool borrowed, bool with_physics_and_cameras) {
    Close();
    if (stream == nullptr) {
        return kResultError;
    }
    Attach(stream, borrowed);
    UnlinkMaterials();
    textures_.Clear();
    DropSharedSections();
    // Material links of emitters loaded before may still refer into the old library; they keep it.
    shader_library_ = std::make_shared<CShaderLibrary>();

    // The header is read from where the stream stands; the offsets it gives count from the stream's start.
    CRecordStream header_stream(*stream_);
    const int accepted = SerializePrefix(header_stream);
    if (header_stream.IsDamaged()) {
        return kResultError;
    }
    if (accepted != kResultSuccess) {
        return accepted;
    }
    file_name_ = LastComponent(stream_->GetName());
    if (header_.index_offset == 0) {
        return kResultUnsupported;
    }
    CRecordStream index_stream(*stream_, header_.index_offset);
    SerializeData(index_stream);
    if (index_stream.IsDamaged()) {
        return kResultError;
    }
    return ReadSections(with_physics_and_cameras) ? kResultSuccess : kResultError;
}

int CKyrelFile::Close() {
    if (stream_ != nullptr) {
        if (stream_->GetOwner() == this) {
            stream_->SetOwner(nullptr);
        }
        // Only the host's stream is closed and kept; the file's own goes with it below. Closing a memory stream
        // starts an empty buffer, an allocation that a file being destroyed must not make.
        if (stream_ != owned_stream_.get()) {
            stream_->Close();
        }
        stream_ = nullptr;
    }
    owned_stream_.reset();
    borrowed_ = false;
    if (file_name_.empty()) {
        return kResultError;
    }
    file_name_ = "";
    return kResultSuccess;
}

void CKyrelFile::OnStreamGone() {
    stream_ = nullptr;
    // A stream the file owned is deleted only by the file; one that goes by itself was never owned.
    static_cast<void>(owned_stream_.release());
    borrowed_ = false;
}

void CKyrelFile::Clear() {
    // This class's own closing: the destructor clears too.
    CKyrelFile::Close();
    CKyrelFileBase::Clear();
    file_name_ = "";
    index_.Clear();
    UnlinkMaterials();
    textures_.Clear();
    DropSharedSections();
}

void CKyrelFile::DropSharedSections() {
    if (served_ && cache_ != nullptr &&
        (own_materials_ || own_meshes_ || own_background_pictures_ || own_background_meshes_)) {
        auto sections = std::make_unique<QFX_MANAGER>(QFX_MANAGER::kNoFileId);
        sections->materials = std::move(own_materials_);
        sections->meshes = std::move(own_meshes_);
        sections->background_pictures = std::move(own_background_pictures_);
        sections->background_meshes = std::move(own_background_meshes_);
        cache_->KeepAside(std::move(sections));
    }
    served_ = false;
    materials_ = nullptr;
    meshes_ = nullptr;
    background_pictures_ = nullptr;
    background_meshes_ = nullptr;
    own_materials_.reset();
    own_meshes_.reset();
    own_background_pictures_.reset();
    own_background_meshes_.reset();
}

void CKyrelFile::SerializeData(CKyrelStream& stream) {
    index_.Serialize(stream, &index_);
    index_.SetCurrentFolder("");
}

int CKyrelFile::SetCurrentFolder(const char* path) {
    return index_.SetCurrentFolder(path) ? kResultSuccess : kResultError;
}

RecordLoadContext CKyrelFile::GetRecordLoadContext() {
    served_ = true;
    RecordLoadContext context;
    context.materials = materials_;
    context.shader_library = shader_library_;
    context.meshes = meshes_;
    context.textures = &textures_;
    context.static_atlas = GetAtlasCount() > 0;
    return context;
}

bool CKyrelFile::GetAtlas(int index, KYREL_STATIC_ATLAS* out) {
    const ATLAS_INFO* atlas = header_.GetAtlas(index);
    if (atlas == nullptr || out == nullptr) {
        return false;
    }
    out->name = atlas->name.c_str();
    out->atlas_name = header_.atlas_name.c_str();
    out->width = atlas->width;
    out->height = atlas->height;
    out->file_id = GetID();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Sections

bool CKyrelFile::ReadSections(bool with_physics_and_cameras) {
    physics_.Clear();
    cameras_.Clear();
    if (with_physics_and_cameras &&
        (!ReadOwn(header_.physics_offset, physics_) || !ReadOwn(header_.camera_offset, cameras_))) {
        return false;
    }
    if (!ReadTextures()) {
        return false;
    }
    SharedSections shared;
    bool fresh_materials = false;
    if (!ReadMaterials(shared, fresh_materials)) {
        return false;
    }
    if (!ReadShared(header_.meshes_offset, shared, &QFX_MANAGER::meshes, own_meshes_, meshes_, false)) {
        return false;
    }
    if (!ReadOwn(header_.shader_offset, *shader_library_)) {
        return false;
    }
    if (fresh_materials) {
        // Passes are built once the shader library is there to tell which of them are post-effects.
        for (int i = 0; i < materials_->GetCount(); ++i) {
            CMaterial& material = *materials_->GetAt(i);
            material.timeline.DetectFirstMultitextureAndTextureCoordIndexed(shader_library_.get());
            for (int layer = 0; layer < material.GetLayerCount(); ++layer) {
                material.GetLayer(layer)->Compilation(&material);
            }
        }
    }
    if (!ReadShared(header_.background_pictures_offset, shared, &QFX_MANAGER::background_pictures,
                    own_background_pictures_, background_pictures_, true)) {
        return false;
    }
    if (!ReadShared(header_.background_meshes_offset, shared, &QFX_MANAGER::background_meshes, own_background_meshes_,
                    background_meshes_, true)) {
        return false;
    }
    return ReadSecondPictures();
}

template <class Section>
bool CKyrelFile::ReadOwn(uint32_t offset, Section& section) {
    if (offset == 0) {
        return true;
    }
    CRecordStream stream(*stream_, offset);
    section.Serialize(stream);
    return !stream.IsDamaged();
}

bool CKyrelFile::ReadTextures() {
    if (header_.texture_offset == 0) {
        return true;
    }
    CRecordStream stream(*stream_, header_.texture_offset);
    textures_.Serialize(stream);
    if (stream.IsDamaged()) {
        return false;
    }
    if (header_.GetAtlasCount() > 0) {
        // The pictures of a file built for static atlases come from the atlases.
        textures_.Clear();
    }
    return true;
}

bool CKyrelFile::ReadMaterials(SharedSections& shared, bool& fresh) {
    if (header_.materials_offset == 0) {
        return true;
    }
    QFX_MANAGER* entry = EntryFor(shared);
    if (entry != nullptr && entry->materials) {
        // Their layers lost the textures of the file that read them when it closed; this file's serve now.
        materials_ = entry->materials.get();
        LinkMaterials(*materials_, false);
        return true;
    }
    CRecordStream stream(*stream_, header_.materials_offset);
    auto materials = std::make_unique<CMaterialManager>();
    materials->Serialize(stream);
    if (stream.IsDamaged()) {
        return false;
    }
    LinkMaterials(*materials, true);
    fresh = true;
    // The file points at the section only once something keeps it: making the cache's entry may fail.
    if (stream.RanShort() || cache_ == nullptr) {
        own_materials_ = std::move(materials);
        materials_ = own_materials_.get();
        return true;
    }
    if (entry == nullptr) {
        entry = shared.entry = cache_->AddFile(GetID());
    }
    entry->materials = std::move(materials);
    materials_ = entry->materials.get();
    return true;
}

void CKyrelFile::LinkMaterials(CMaterialManager& materials, bool fresh) {
    for (int i = 0; i < materials.GetCount(); ++i) {
        const CMaterial& material = *materials.GetAt(i);
        for (int layer = 0; layer < material.GetLayerCount(); ++layer) {
            CPictureListLib& pictures = material.GetLayer(layer)->GetPictureList();
            if (pictures.IsIntoManager() && (fresh || pictures.manager == nullptr)) {
                pictures.manager = &textures_;
            }
        }
    }
}

void CKyrelFile::UnlinkMaterials() {
    if (materials_ == nullptr) {
        return;
    }
    for (int i = 0; i < materials_->GetCount(); ++i) {
        const CMaterial& material = *materials_->GetAt(i);
        for (int layer = 0; layer < material.GetLayerCount(); ++layer) {
            CPictureListLib& pictures = material.GetLayer(layer)->GetPictureList();
            if (pictures.manager == &textures_) {
                pictures.manager = nullptr;
            }
        }
    }
}

bool CKyrelFile::ReadSecondPictures() {
    second_pictures_.Clear();
    if (header_.second_pictures_offset == 0) {
        return true;
    }
    CRecordStream stream(*stream_, header_.second_pictures_offset);
    second_pictures_.Serialize(stream);
    if (stream.IsDamaged()) {
        return false;
    }
    second_pictures_.DeleteStateEqualDigit(kUnusedListState);
    return true;
}

QFX_MANAGER* CKyrelFile::EntryFor(SharedSections& shared) {
    if (shared.entry == nullptr && cache_ != nullptr) {
        shared.entry = cache_->FindFile(GetID());
    }
    return shared.entry;
}

template <class Manager>
bool CKyrelFile::ReadShared(uint32_t offset, SharedSections& shared, std::unique_ptr<Manager> QFX_MANAGER::*cached,
                            std::unique_ptr<Manager>& own, Manager*& target, bool drop_unused_lists) {
    if (offset == 0) {
        return true;
    }
    QFX_MANAGER* entry = EntryFor(shared);
    if (entry != nullptr && entry->*cached) {
        target = (entry->*cached).get();
        return true;
    }
    CRecordStream stream(*stream_, offset);
    auto manager = std::make_unique<Manager>();
    manager->Serialize(stream);
    if (stream.IsDamaged()) {
        return false;
    }
    if (drop_unused_lists) {
        manager->DeleteStateEqualDigit(kUnusedListState);
    }
    if (stream.RanShort() || cache_ == nullptr) {
        // Cut short: this file makes do with what it read, and the next file with the ID reads its own.
        own = std::move(manager);
        target = own.get();
        return true;
    }
    if (entry == nullptr) {
        entry = shared.entry = cache_->AddFile(GetID());
    }
    entry->*cached = std::move(manager);
    target = (entry->*cached).get();
    return true;
}

}  // namespace Quenvaro
