#include "bridge/file_emitters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "atlas/texture_list.h"
#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "effect/record_stream.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/material_manager.h"
#include "materials/track_material.h"
#include "shaders/shader_library.h"

namespace Quenvaro {

namespace {

// How a picture list that lost its pixels at a close was held: the list's current-entry field keeps it
// until the pixels are back.
constexpr int kPicturesAttached = 0;
constexpr int kPicturesKeptInManager = 1;
constexpr int kPicturesOfItsOwn = 2;

/// Visits every registered emitter loaded from a file with `file`'s ID, folders' children included.
template <class Visit>
void ForEachEmitterOfFile(CKyrelFile& file, Visit&& visit) {
    const unsigned int id = file.GetID();
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    // A copy: nothing here registers or releases handles, but the visit must not depend on that.
    const std::vector<int> handles = emitters.GetExisting();
    for (int handle : handles) {
        CKyrelEmitter* emitter = emitters.GetEmitter(handle);
        if (emitter != nullptr && static_cast<unsigned int>(emitter->id_addend) == id) {
            visit(handle, *emitter);
        }
    }
}

/// Visits every particle type of every leaf of a top-level emitter, with the leaf's position.
template <class Visit>
void ForEachLeafType(CKyrelEmitter& emitter, Visit&& visit) {
    for (int i = 0; i < emitter.GetEmitterCount(); ++i) {
        CKyrelEmitter& leaf = *emitter.GetEmitter(i);
        CParticleSystemLib* system = leaf.particle_system;
        if (system == nullptr) {
            continue;
        }
        for (int type = 0; type < system->GetParticlesCount(); ++type) {
            if (CParticlesLib* particles = system->GetParticles(type)) {
                visit(leaf, i, type, *particles);
            }
        }
    }
}

bool HoldsPixels(CPictureListLib& list) {
    const Filer* first = list.GetFiler(0);
    return first != nullptr && first->GetDataSize() > 0;
}

/// `list` is one of the lists `manager` keeps (and so goes with it).
bool IsListOf(const CPictureManager& manager, const CPictureListLib* list) {
    if (list == nullptr) {
        return false;
    }
    for (const std::unique_ptr<CListLib>& managed : manager.lists) {
        if (managed.get() == list) {
            return true;
        }
    }
    return false;
}

/// The lists an open file keeps itself, which are destroyed with it.
bool IsListOfFile(CKyrelFile& file, const CPictureListLib* list) {
    return IsListOf(file.GetTextures(), list) || IsListOf(file.GetSecondPictures(), list);
}

/// One of the managers an open file keeps itself, which are destroyed with it.
bool IsManagerOfFile(CKyrelFile& file, const CManager* manager) {
    return manager != nullptr && (manager == &file.GetTextures() || manager == &file.GetSecondPictures());
}

/// The file's pictures a leaf of this kind shows.
CPictureManager* PicturesFor(CKyrelFile& file, const CKyrelEmitter& leaf) {
    switch (leaf.GetEmitterTypeAdditional()) {
        case CKyrelEmitter::kParticleEmitter:
            return &file.GetTextures();
        case CKyrelEmitter::kPicture:
        case CKyrelEmitter::kText:
            return file.GetBackgroundPictures();
        default:
            return &file.GetSecondPictures();
    }
}

/// The checksums, in order, by which a list that lost its pixels is found again.
std::vector<uint32_t> ChecksumsOf(const KYREL_TEXTURE* frames, int count) {
    std::vector<uint32_t> sums;
    sums.reserve(static_cast<size_t>(count));
    for (int frame = 0; frame < count; ++frame) {
        sums.push_back(frames[frame].checksum);
    }
    return sums;
}

std::vector<uint32_t> ChecksumsOf(CPictureListLib& list) {
    std::vector<uint32_t> sums;
    sums.reserve(static_cast<size_t>(list.GetCount()));
    for (int frame = 0; frame < list.GetCount(); ++frame) {
        sums.push_back(list.GetFiler(frame)->checksum.ToInt());
    }
    return sums;
}

/// The first list of `manager` that holds as many pictures as `sums` with those checksums in that order.
CPictureListLib* FindSamePictures(CPictureManager& manager, const std::vector<uint32_t>& sums) {
    for (int index = 0; index < manager.GetCount(); ++index) {
        CPictureListLib* list = manager.GetPictureListByIndex(index);
        if (list == nullptr || list->GetOwnCount() != static_cast<int>(sums.size())) {
            continue;
        }
        bool same = true;
        for (size_t frame = 0; frame < sums.size() && same; ++frame) {
            same = list->GetFiler(static_cast<int>(frame))->checksum.ToInt() == sums[frame];
        }
        if (same) {
            return list;
        }
    }
    return nullptr;
}

/// Makes a list that lost its pixels refer to `found` in `manager` again. The frame rectangles stay: they are
/// the layer's, not the pictures'.
void ReferTo(CPictureListLib& list, CPictureListLib& found, CPictureManager& manager) {
    list.records.clear();
    list.id = found.id;
    list.cached_index = -1;
    list.manager = &manager;
    list.current = kPicturesAttached;
}

/// Gives the frame records the pixels and names of the list's pictures again. Records past the pictures are
/// the random mirror variants, which show the picture their position names modulo the picture count.
void RefillFrames(CPictureListLib& list, KYREL_TEXTURE* frames, int count) {
    auto* resolved = static_cast<CPictureListLib*>(list.GetThis());
    const int pictures = list.GetCount();
    if (pictures == 0) {
        return;
    }
    for (int frame = 0; frame < count; ++frame) {
        const Filer* picture = list.GetFiler(frame % pictures);
        if (picture == nullptr) {
            continue;
        }
        KYREL_TEXTURE& record = frames[frame];
        record.data_length = picture->GetDataSize();
        record.data = picture->data.empty() ? nullptr : picture->data.data();
        record.file_name = picture->file_name.c_str()[0] != '\0' ? picture->file_name.c_str() : picture->name.c_str();
        record.path = picture->path.c_str();
        record.picture_list = resolved;
    }
}

/// The position of `layer` among the layers of `material`, or -1.
int LayerIndexOf(const CMaterial* material, const CTrackMaterial* layer) {
    for (int i = 0; material != nullptr && i < material->GetLayerCount(); ++i) {
        if (material->GetLayer(i) == layer) {
            return i;
        }
    }
    return -1;
}

/// Layer `layer` of type `type_index` of leaf `leaf_index` of an emitter loaded afresh, or null.
CPictureListLib* FreshPicturesOf(CKyrelEmitter* fresh, int leaf_index, int type_index, int layer) {
    if (fresh == nullptr || layer < 0) {
        return nullptr;
    }
    CKyrelEmitter* leaf = leaf_index < fresh->GetEmitterCount() ? fresh->GetEmitter(leaf_index) : nullptr;
    CParticleSystemLib* system = leaf != nullptr ? leaf->particle_system : nullptr;
    CParticlesLib* particles = system != nullptr ? system->GetParticles(type_index) : nullptr;
    const CMaterial* material = particles != nullptr ? particles->material.GetMaterial() : nullptr;
    return material != nullptr ? material->GetPictureList(layer) : nullptr;
}

/// The materials section of `file`, read once more: the shared materials keep the pictures the first file of
/// the ID gave them, and pictures of their own are only in the section. Null without one.
std::unique_ptr<CMaterialManager> ReadMaterialsAgain(CKyrelFile& file) {
    const uint32_t offset = file.GetHeader().materials_offset;
    CKyrelStream* source = file.GetStream();
    if (offset == 0 || source == nullptr) {
        return nullptr;
    }
    CRecordStream stream(*source, offset);
    auto materials = std::make_unique<CMaterialManager>();
    materials->Serialize(stream);
    return stream.IsDamaged() ? nullptr : std::move(materials);
}

/// Gives the layers of the file's shared materials that lost their pixels at an earlier close their pixels
/// back, whether or not an emitter that uses them is still loaded.
void AttachSharedMaterials(CKyrelFile& file) {
    CMaterialManager* materials = file.GetMaterials();
    if (materials == nullptr) {
        return;
    }
    std::unique_ptr<CMaterialManager> reread;
    bool reread_tried = false;
    for (int m = 0; m < materials->GetCount(); ++m) {
        CMaterial& material = *materials->GetAt(m);
        for (int layer = 0; layer < material.GetLayerCount(); ++layer) {
            CPictureListLib* list = material.GetPictureList(layer);
            if (list == nullptr) {
                continue;
            }
            if (list->current == kPicturesKeptInManager) {
                if (CPictureListLib* found = FindSamePictures(file.GetTextures(), ChecksumsOf(*list))) {
                    ReferTo(*list, *found, file.GetTextures());
                }
                continue;
            }
            if (list->current != kPicturesOfItsOwn) {
                continue;
            }
            if (!reread_tried) {
                reread = ReadMaterialsAgain(file);
                reread_tried = true;
            }
            const CMaterial* twin = reread != nullptr ? reread->GetMaterial(material.id) : nullptr;
            CPictureListLib* own = twin != nullptr ? twin->GetPictureList(layer) : nullptr;
            // Only the very pictures the list lost: a particle type may have given the layer others since.
            if (own != nullptr && HoldsPixels(*own) && ChecksumsOf(*own) == ChecksumsOf(*list)) {
                *list = *own;
                list->current = kPicturesAttached;
            }
        }
    }
}

/// An emitter whose frames the host holds without their pixels, or whose loads a close withdrew, until its file
/// is open again. The pointer and file ID tell a note from one on an emitter that got its handle later.
struct PicturesOwed {
    int handle = 0;
    const CKyrelEmitter* emitter = nullptr;
    unsigned int file_id = 0;
};

std::vector<PicturesOwed>& OwedPictures() {
    static std::vector<PicturesOwed> owed;
    return owed;
}

/// Drops the notes on emitters that are gone (unloaded, or cleared with every registry).
void ForgetGoneEmitters() {
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    std::erase_if(OwedPictures(), [&](const PicturesOwed& note) {
        const CKyrelEmitter* emitter = emitters.GetEmitter(note.handle);
        return emitter != note.emitter || emitter == nullptr ||
               static_cast<unsigned int>(emitter->id_addend) != note.file_id;
    });
}

void NotePicturesOwed(int handle, const CKyrelEmitter& emitter) {
    const auto file_id = static_cast<unsigned int>(emitter.id_addend);
    for (const PicturesOwed& note : OwedPictures()) {
        if (note.handle == handle && note.emitter == &emitter) {
            return;
        }
    }
    OwedPictures().push_back({handle, &emitter, file_id});
}

const ATLAS_EMITTER* AtlasRecordOf(const CTextureList& atlas, int handle) {
    for (const std::unique_ptr<ATLAS_EMITTER>& record : atlas.emitters) {
        if (record->emitter == handle) {
            return record.get();
        }
    }
    return nullptr;
}

bool HoldsRecord(const CTextureList& atlas, const ATLAS_EMITTER* record) {
    return std::any_of(atlas.emitters.begin(), atlas.emitters.end(),
                       [&](const std::unique_ptr<ATLAS_EMITTER>& held) { return held.get() == record; });
}

/// Queues once more the load of every frame of the record that owns its pixels, now with the bytes its frame
/// record holds again, to the place it has.
void QueueLoadsAgain(CTextureList& atlas, const ATLAS_EMITTER& record) {
    for (const ATLAS_FRAME& frame : record.frames) {
        if (!frame.placed || frame.duplicate || frame.page < 0 || frame.texture == nullptr ||
            frame.texture->data == nullptr) {
            continue;
        }
        ATLAS_FRAME trimmed = frame;
        CKyrelRect packed;
        trimmed.CorrectRect(&packed);
        const KYREL_TEXTURE& texture = *frame.texture;
        KYREL_CHANGE_ATLAS load{};
        load.type = kChangeLoadFrame;
        load.index = frame.page;
        load.emitter = record.emitter;
        load.x = trimmed.rectangle.left;
        load.y = trimmed.rectangle.top;
        load.width = trimmed.rectangle.right + 1 - trimmed.rectangle.left;
        load.height = trimmed.rectangle.bottom + 1 - trimmed.rectangle.top;
        load.file_name = texture.file_name;
        load.path = texture.path;
        load.data_length = texture.data_length;
        load.data = texture.data;
        atlas.AddChange(load, frame.texture);
    }
}

/// The file is open again: the noted emitters of its ID get the pixels of their placed frames sent, and those
/// whose frames a close withdrew are placed anew with the page size of the last build.
void SendOwedPictures(CKyrelFile& file) {
    ForgetGoneEmitters();
    const unsigned int id = file.GetID();
    std::vector<int> handles;
    std::erase_if(OwedPictures(), [&](const PicturesOwed& note) {
        if (note.file_id != id) {
            return false;
        }
        handles.push_back(note.handle);
        return true;
    });
    CTextureList& atlas = GetTextureList();
    for (int handle : handles) {
        if (const ATLAS_EMITTER* record = AtlasRecordOf(atlas, handle)) {
            QueueLoadsAgain(atlas, *record);
        } else if (atlas.page_width > 0 && atlas.page_height > 0) {
            atlas.CreateForEmitters(atlas.page_width, atlas.page_height, 1, &handle, atlas.step, atlas.scale_step,
                                    false);
        }
    }
}

}  // namespace

void NoteLoadsWithoutPictures() {
    ForgetGoneEmitters();
    CTextureList& atlas = GetTextureList();
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    for (int position = atlas.GetChangeReadPosition(); position < atlas.GetChangeCount(); ++position) {
        const KYREL_CHANGE_ATLAS* change = atlas.GetChange(position);
        if (change->type != kChangeLoadFrame || change->data != nullptr) {
            continue;
        }
        const CKyrelEmitter* emitter = emitters.GetEmitter(change->emitter);
        if (emitter != nullptr && emitter->parent == nullptr && emitter->file == nullptr) {
            NotePicturesOwed(change->emitter, *emitter);
        }
    }
}

void ReleaseAtlasFrames(int handle) {
    CTextureList& atlas = GetTextureList();
    atlas.ClearAtlas();
    const ATLAS_EMITTER* record = AtlasRecordOf(atlas, handle);
    std::vector<PicturesOwed>& owed = OwedPictures();
    const auto note =
        std::find_if(owed.begin(), owed.end(), [&](const PicturesOwed& each) { return each.handle == handle; });
    if (note == owed.end()) {
        atlas.DeleteEmitter(handle, false);
        return;
    }
    owed.erase(note);
    // The pictures whose places on the pages the host holds without pixels.
    std::vector<uint32_t> blank;
    for (size_t i = 0; record != nullptr && i < record->frames.size(); ++i) {
        const ATLAS_FRAME& frame = record->frames[i];
        if (frame.placed && !frame.duplicate && frame.texture != nullptr) {
            blank.push_back(frame.texture->checksum);
        }
    }
    atlas.DeleteEmitter(handle, false);
    // An emitter of the same template that takes the record over, or a frame of another emitter that takes over
    // the place of an equal picture, now draws what the host never got.
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    for (const std::unique_ptr<ATLAS_EMITTER>& held : atlas.emitters) {
        bool heir = held.get() == record;
        for (const ATLAS_FRAME& frame : held->frames) {
            heir = heir || (frame.placed && !frame.duplicate && frame.texture != nullptr &&
                            std::find(blank.begin(), blank.end(), frame.texture->checksum) != blank.end());
        }
        CKyrelEmitter* emitter = heir && held->emitter != handle ? emitters.GetEmitter(held->emitter) : nullptr;
        if (emitter == nullptr) {
            continue;
        }
        if (emitter->file != nullptr) {
            QueueLoadsAgain(atlas, *held);
        } else {
            NotePicturesOwed(held->emitter, *emitter);
        }
    }
}

void AttachManagers(CKyrelFile& file) {
    ForEachEmitterOfFile(file, [&](int, CKyrelEmitter& emitter) {
        if (emitter.parent != nullptr) {
            return;
        }
        ForEachLeafType(emitter, [&](CKyrelEmitter&, int, int, CParticlesLib& particles) {
            particles.material.material_manager = file.GetMaterials();
            particles.material.shader_library = file.GetShaderLibrary();
            particles.meshes.manager = file.GetMeshes();
        });
    });
}

void AttachTextures(CKyrelFile& file) {
    AttachSharedMaterials(file);
    ForEachEmitterOfFile(file, [&](int, CKyrelEmitter& emitter) {
        emitter.file = &file;
        if (emitter.parent != nullptr) {
            return;
        }
        // Made at most once per emitter, and only when a group needs it.
        std::unique_ptr<CKyrelEmitter> fresh_copy;
        bool fresh_tried = false;
        ForEachLeafType(emitter, [&](CKyrelEmitter& leaf, int leaf_index, int type_index, CParticlesLib& particles) {
            CPictureManager* pictures = PicturesFor(file, leaf);
            CMaterialLink& link = particles.material;
            for (int group = 0; group < link.GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link.GetTexturePtr(group);
                const int count = link.GetFrameCount(group);
                if (frames == nullptr || count == 0 || frames[0].data != nullptr || frames[0].layer == nullptr) {
                    continue;
                }
                CPictureListLib& list = frames[0].layer->GetPictureList();
                // Also a list that some other emitter or the shared materials brought back already.
                bool back = list.current == kPicturesAttached && HoldsPixels(list);
                if (list.current == kPicturesOfItsOwn) {
                    // The pictures were the entry's own: only reading the entry again brings their pixels.
                    if (!fresh_tried && !emitter.name.empty()) {
                        fresh_tried = true;
                        fresh_copy = std::make_unique<CKyrelEmitter>();
                        if (fresh_copy->Load(&file, emitter.name.c_str(), false) != CKyrelEmitter::kDone) {
                            fresh_copy.reset();
                        }
                    }
                    // Each layer takes the pictures of the same layer.
                    const int layer = LayerIndexOf(link.GetMaterial(), frames[0].layer);
                    const CPictureListLib* own = FreshPicturesOf(fresh_copy.get(), leaf_index, type_index, layer);
                    if (own != nullptr) {
                        list = *own;
                        list.current = kPicturesAttached;
                        back = true;
                    }
                } else if (list.current == kPicturesKeptInManager && pictures != nullptr) {
                    // The pictures only: the records past them are random mirror variants that repeat them.
                    const int shown = list.GetCount() > 0 ? std::min(count, list.GetCount()) : count;
                    if (CPictureListLib* found = FindSamePictures(*pictures, ChecksumsOf(frames, shown))) {
                        ReferTo(list, *found, *pictures);
                        back = true;
                    }
                }
                if (back) {
                    RefillFrames(list, frames, count);
                }
            }
            // Textures the shaders sample are found again by their picture's checksum.
            for (int t = 0; t < link.GetShaderTextureCount(); ++t) {
                KYREL_TEXTURE& record = link.GetShaderTexture(t)->texture;
                if (record.picture_list != nullptr) {
                    continue;
                }
                CPictureListLib* found = FindSamePictures(file.GetTextures(), {record.checksum});
                if (found == nullptr) {
                    continue;
                }
                const Filer* picture = found->GetFiler(0);
                record.picture_list = found;
                record.data_length = picture->GetDataSize();
                record.data = picture->data.empty() ? nullptr : picture->data.data();
                record.file_name = (picture->name.empty() ? picture->file_name : picture->name).c_str();
                record.path = picture->path.c_str();
            }
        });
    });
    SendOwedPictures(file);
}

void DetachEmitters(CKyrelFile& file) {
    // The atlas lets go of the frames first, while their pictures are still there: a pending load that
    // another emitter's frame takes over then carries that frame's bytes.
    ForgetGoneEmitters();
    CTextureList& atlas = GetTextureList();
    ForEachEmitterOfFile(file, [&](int handle, CKyrelEmitter& emitter) {
        if (emitter.parent == nullptr && !emitter.static_atlas) {
            const ATLAS_EMITTER* record = AtlasRecordOf(atlas, handle);
            atlas.DeleteEmitter(handle, true);
            // The loads the host had not read are withdrawn with the frames' places, which other frames may
            // take from now on: the emitter's program must stop drawing from them.
            if (record != nullptr && !HoldsRecord(atlas, record)) {
                NotePicturesOwed(handle, emitter);
                if (atlas.registry != nullptr) {
                    atlas.registry->RebuildRenderPrograms(handle);
                }
            }
        }
    });
    ForEachEmitterOfFile(file, [&](int, CKyrelEmitter& emitter) {
        emitter.file = nullptr;
        if (emitter.parent != nullptr) {
            return;
        }
        ForEachLeafType(emitter, [&](CKyrelEmitter&, int, int, CParticlesLib& particles) {
            CMaterialLink& link = particles.material;
            for (int group = 0; group < link.GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link.GetTexturePtr(group);
                const int count = link.GetFrameCount(group);
                if (frames == nullptr || count == 0 || frames[0].layer == nullptr) {
                    continue;
                }
                // The layer's own list: the records may point into the file's managed list, which goes with it.
                CPictureListLib& list = frames[0].layer->GetPictureList();
                bool release = false;
                // A list that refers into the file's pictures loses them too, with or without pixel data.
                if (HoldsPixels(list) || (list.IsIntoManager() && IsManagerOfFile(file, list.manager))) {
                    list.current = list.IsIntoManager() ? kPicturesKeptInManager : kPicturesOfItsOwn;
                    list.UnloadPicturesForAPI();
                    release = true;
                }
                // Records of another template on the same layer, whose list an emitter before let go already.
                for (int frame = 0; frame < count && !release; ++frame) {
                    release = frames[frame].data != nullptr || IsListOfFile(file, frames[frame].picture_list);
                }
                if (!release) {
                    continue;
                }
                const Filer* first = list.GetFiler(0);
                for (int frame = 0; frame < count; ++frame) {
                    KYREL_TEXTURE& record = frames[frame];
                    if (record.data != nullptr || first == nullptr) {
                        record.file_name = nullptr;
                        record.path = nullptr;
                    } else {
                        record.file_name = first->name.c_str();
                        record.path = first->path.c_str();
                    }
                    record.data = nullptr;
                    record.data_length = 0;
                    record.picture_list = &list;
                }
            }
            // A sampled texture points straight into the file's textures; the checksum finds it again.
            for (int t = 0; t < link.GetShaderTextureCount(); ++t) {
                KYREL_TEXTURE& record = link.GetShaderTexture(t)->texture;
                if (record.data == nullptr && !IsListOfFile(file, record.picture_list)) {
                    continue;
                }
                record.data = nullptr;
                record.data_length = 0;
                record.file_name = nullptr;
                record.path = nullptr;
                record.picture_list = nullptr;
            }
        });
    });
}

void ForgetOwedPictures() {
    OwedPictures().clear();
}

}  // namespace Quenvaro
