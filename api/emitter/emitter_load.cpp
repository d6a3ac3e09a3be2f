#include <algorithm>
#include <memory>
#include <optional>

#include "atlas/texture_list.h"
#include "effect/effect_file.h"
#include "effect/effect_index.h"
#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "effect/record_stream.h"
#include "emitter/kyrel_emitter.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

/// The extension that stands at the end of an atlas or frame name.
constexpr int kExtensionLength = 4;

bool IsKnownEntryKind(int kind) {
    return kind >= kEntryTemplate && kind <= kEntryModel;
}

bool StartsAtRoot(const char* path) {
    return path[0] != '\0' && EmAT::IsDivider(path[0]) && EmAT::IsDivider(path[1]);
}

/// The file being loaded and the readers' context, kept for the whole of a top-level load: the calls nested
/// in it leave them as they found them.
class LoadingFileScope {
public:
    explicit LoadingFileScope(CKyrelFile& file)
        : previous_file_(current_kyrel_file), previous_static_atlas_(loading_static_atlas) {
        current_kyrel_file = &file;
        loading_static_atlas = file.GetAtlasCount() > 0;
        if (previous_file_ != &file) {
            // The installed context is referred to, not copied: it lives as long as this scope.
            context_value_ = file.GetRecordLoadContext();
            context_.emplace(context_value_);
        }
    }
    LoadingFileScope(const LoadingFileScope&) = delete;
    LoadingFileScope& operator=(const LoadingFileScope&) = delete;
    ~LoadingFileScope() {
        current_kyrel_file = previous_file_;
        loading_static_atlas = previous_static_atlas_;
    }

private:
    CKyrelFile* previous_file_;
    bool previous_static_atlas_;
    RecordLoadContext context_value_;
    std::optional<ScopedRecordLoadContext> context_;
};

/// The atlas index a frame name gives when the host has not made its texture list: the number that follows
/// the atlas's own name in the frame's name, counted from 1.
int AtlasIndexFromNames(const CKyrelString& atlas_name, const CKyrelString& picture_name) {
    const CKyrelString atlas = atlas_name.Left(std::max(0, atlas_name.length() - kExtensionLength));
    const CKyrelString picture = picture_name.Left(std::max(0, picture_name.length() - kExtensionLength));
    if (picture.length() <= atlas.length()) {
        return 0;
    }
    return picture.substr(atlas.length(), picture.length() - atlas.length()).StringToInt() - 1;
}

/// The static page of the file's atlas picture a frame names, registered (and announced) when it is new.
int StaticPageOf(CTextureList& atlas, uint32_t file_id, const KYREL_TEXTURE& frame) {
    const int page = atlas.FindStaticPage(file_id, frame.file_name);
    return page >= 0 ? page : atlas.AddStaticAtlas(file_id, &frame);
}

}  // namespace

int CKyrelEmitter::Load(CKyrelFile* source_file, const char* path, bool as_child) {
    if (source_file == nullptr) {
        if (!as_child) {
            current_kyrel_file = nullptr;
        }
        return kFailed;
    }
    if (path == nullptr) {
        path = "";
    }
    const LoadingFileScope loading(*source_file);
    EmAT& index = source_file->GetIndex();

    int result = kFailed;
    EmitterAT* source_entry = nullptr;
    bool lod_copy_made = false;
    std::unique_ptr<CLODs> lod_copy;
    if (EmitterAT* entry = index.GetAT(path)) {
        result = LoadObject(source_file, entry, as_child);
        source_entry = entry;
    } else {
        CKyrelString folder_part;
        CKyrelString folder_name;
        FolderAT* holder = index.GetParentFolder(path, folder_part, folder_name);
        for (int i = 0; holder != nullptr && i < holder->GetChildCount(); ++i) {
            EmitterAT* child = holder->GetChild(i);
            if (child == nullptr || !child->IsFolder() || child->name != folder_name) {
                continue;
            }
            auto* folder = static_cast<FolderAT*>(child);
            if (LoadFolder(source_file, folder, as_child, lod_copy_made, lod_copy) != kDone) {
                // A damaged record spoils the whole load, not just its own part.
                return kFailed;
            }
            result = kDone;
            source_entry = folder;
        }
    }
    if (result != kDone || as_child) {
        return result;
    }
    return FinishLoad(source_file, path, source_entry, lod_copy.get());
}

int CKyrelEmitter::LoadFolder(CKyrelFile* source_file, FolderAT* folder, bool as_child, bool& lod_copy_made,
                              std::unique_ptr<CLODs>& lod_copy) {
    EmAT& index = source_file->GetIndex();
    int result = as_child ? kDone : kFailed;
    if (!as_child) {
        file = source_file;
        attached = folder->second_flag;
        CKyrelStream* source = source_file->GetStream();
        if (source == nullptr) {
            return kFailed;
        }
        CRecordStream stream(*source, folder->offset);
        auto item = std::make_unique<CFolder>();
        item->Serialize(stream, false);
        if (stream.IsDamaged()) {
            return kFailed;
        }
        is_3d = item->Is3d();
        InitTimeline(&timeline, item.get());
        if (item->levels.GetCount() > 0 && !lod_copy_made) {
            lod_copy = std::make_unique<CLODs>(item->levels);
            lod_copy_made = true;
        }
        largest_box = item->largest_box;
        result = kDone;
    }

    const CKyrelString previous_folder(index.GetCurrentFolder());
    index.SetCurrent(folder);
    if (folder->camera_id != FolderAT::kNoCamera && camera_slot_finder != nullptr) {
        const int slot = camera_slot_finder(source_file->GetID(), folder->camera_id);
        if (slot > 0) {
            camera_index = slot;
        }
    }
    const BBOX_MAX saved_box = largest_box;
    // Every node below the folder, each once, becomes a child of this emitter; nested folders are flattened.
    for (int i = 0; i < folder->GetChildCount() && result == kDone; ++i) {
        EmitterAT* child = folder->GetChild(i);
        if (child == nullptr) {
            continue;
        }
        if (child->IsFolder()) {
            bool unused_made = true;
            std::unique_ptr<CLODs> unused;
            result = LoadFolder(source_file, static_cast<FolderAT*>(child), true, unused_made, unused);
        } else if (IsKnownEntryKind(child->kind)) {
            result = LoadObject(source_file, child, true);
        }
    }
    largest_box = saved_box;
    index.SetCurrentFolder(previous_folder.c_str());
    if (result != kDone) {
        return kFailed;
    }
    if (!as_child && own_track && !own_track->is_3d) {
        is_3d = true;
        own_track->ModifyTo3D();
    }
    return kDone;
}

int CKyrelEmitter::FinishLoad(CKyrelFile* source_file, const char* path, EmitterAT* source, CLODs* lod_copy) {
    const unsigned int file_id = source_file->GetID();
    id_addend = static_cast<int>(file_id);
    static_atlas = loading_static_atlas;
    name = StartsAtRoot(path) ? CKyrelString(path) : CKyrelString(source_file->GetIndex().GetCurrentFolder()) + path;

    int count = 1;
    if (!IsLeaf()) {
        for (int i = 0; source != nullptr && i < source->GetAttachedCount(); ++i) {
            EmitterAT* attached_entry = source->GetAttached(i);
            if (attached_entry == nullptr || !IsKnownEntryKind(attached_entry->kind)) {
                continue;
            }
            if (LoadObject(source_file, attached_entry, true) != kDone) {
                return kFailed;
            }
            LoadedChild()->active = false;
        }
        count = static_cast<int>(children.size());
        if (count > 0 && source != nullptr && source->GetAttachedCount() > 0) {
            if (CParticleSystemLib* first = GetParticleSystem()) {
                if (lod_copy != nullptr) {
                    first->levels = *lod_copy;
                }
                first->levels.Sort(true);
                // The state keeps what it needs of the table, which is cleared below.
                SetDataLOD(&first->levels);
            }
        }
        for (int i = 0; i < count; ++i) {
            CKyrelEmitter* target = GetEmitter(i);
            target->id_addend = static_cast<int>(file_id);
            if (CParticleSystemLib* system = target->GetParticleSystem()) {
                target->name += system->name;
                system->levels.Clear();
            }
            target->static_atlas = loading_static_atlas;
        }
    }
    if (loading_static_atlas) {
        BindStaticAtlases(source_file, count);
        CreateRenderChanges();
    }
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* target =
            children.size() > static_cast<size_t>(i) ? children[static_cast<size_t>(i)].get() : this;
        target->RefreshRenderPosition();
        if (CParticleSystemLib* system = target->GetParticleSystem()) {
            for (int k = 0; k < system->GetParticlesCount(); ++k) {
                system->GetParticles(k)->CreateChildrenForCreation();
            }
        }
    }
    CreateMixer();
    return kDone;
}

void CKyrelEmitter::BindStaticAtlases(CKyrelFile* source_file, int count) {
    const ATLAS_INFO* first_atlas = source_file->GetHeader().GetAtlas(0);
    const CKyrelString atlas_name = first_atlas != nullptr ? first_atlas->name : CKyrelString();
    // The list is in queue mode from its construction on: the host learns of each page through the queue,
    // also before it has built any atlas of its own.
    CTextureList& atlas = GetTextureList();
    const auto file_id = static_cast<uint32_t>(id_addend);
    // The last name and its index carry over across every emitter, particle type and layer.
    CKyrelString last_name;
    int current_index = -1;
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* target =
            children.size() > static_cast<size_t>(i) ? children[static_cast<size_t>(i)].get() : this;
        CParticleSystemLib* system = target->GetParticleSystem();
        if (system == nullptr) {
            continue;
        }
        for (int k = 0; k < system->GetParticlesCount(); ++k) {
            CMaterialLink& link = system->GetParticles(k)->material;
            for (int group = 0; group < link.GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link.GetTexturePtr(group);
                const int frame_count = link.GetFrameCount(group);
                int first_unnamed = -1;
                for (int f = 0; f < frame_count; ++f) {
                    KYREL_TEXTURE& frame = frames[f];
                    const bool named = frame.file_name != nullptr && frame.file_name[0] != '\0';
                    if (named) {
                        if (last_name != frame.file_name) {
                            current_index = atlas.queue_mode ? StaticPageOf(atlas, file_id, frame)
                                                             : AtlasIndexFromNames(atlas_name, frame.file_name);
                            last_name = frame.file_name;
                        }
                        frame.atlas_index = current_index;
                        continue;
                    }
                    if (first_unnamed == -1) {
                        first_unnamed = f;
                    }
                    // Unnamed frames repeat the indices of the named ones before them; with none before, the
                    // index the names reached so far.
                    frame.atlas_index = first_unnamed > 0 ? frames[f % first_unnamed].atlas_index : current_index;
                }
            }
        }
    }
}

}  // namespace Quenvaro
