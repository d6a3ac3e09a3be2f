#include "bridge/file_emitters.h"

#include <memory>

#include "bridge/api_data.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/track_material.h"
#include "shaders/shader_library.h"

namespace Quenvaro {

namespace {

// How a picture list that lost its pixels at a close was held: the list's current-entry field keeps it
// until the pixels are back.
constexpr int kPicturesAttached = 0;
constexpr int kPicturesKeptInManager = 1;
constexpr int kPicturesOfItsOwn = 2;

/// Visits every registered emitter loaded from a file with `file`'s ID.
template <class Visit>
void ForEachEmitterOfFile(CKyrelFile& file, Visit&& visit) {
    const unsigned int id = file.GetID();
    CBridgeEmitter& emitters = *GetApiData().GetBridgeEmitter();
    for (int handle : emitters.GetExisting()) {
        CKyrelEmitter* emitter = emitters.GetEmitter(handle);
        if (emitter != nullptr && static_cast<unsigned int>(emitter->id_addend) == id) {
            visit(*emitter);
        }
    }
}

/// Visits every particle type of every leaf of a top-level emitter.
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
                visit(leaf, type, *particles);
            }
        }
    }
}

bool HoldsPixels(CPictureListLib& list) {
    const Filer* first = list.GetFiler(0);
    return first != nullptr && first->GetDataSize() > 0;
}

/// The pictures of the first layer of type `type_index`'s material in a freshly loaded emitter, or null.
const CPictureListLib* OwnPicturesOf(CKyrelEmitter* fresh, int type_index) {
    CParticleSystemLib* system = fresh != nullptr ? fresh->particle_system : nullptr;
    CParticlesLib* particles = system != nullptr ? system->GetParticles(type_index) : nullptr;
    const CMaterial* material = particles != nullptr ? particles->material.GetMaterial() : nullptr;
    return material != nullptr ? material->GetPictureList(0) : nullptr;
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

/// The first list of `manager` that holds `count` pictures with the frames' checksums in frame order.
CPictureListLib* FindSamePictures(CPictureManager& manager, const KYREL_TEXTURE* frames, int count) {
    for (int index = 0; index < manager.GetCount(); ++index) {
        CPictureListLib* list = manager.GetPictureListByIndex(index);
        if (list == nullptr || list->GetOwnCount() != count) {
            continue;
        }
        bool same = true;
        for (int frame = 0; frame < count && same; ++frame) {
            same = list->GetFiler(frame)->checksum.ToInt() == frames[frame].checksum;
        }
        if (same) {
            return list;
        }
    }
    return nullptr;
}

/// Gives the frame records the pixels and names of the list's pictures again, and the list.
void RefillFrames(CPictureListLib& list, KYREL_TEXTURE* frames, int count) {
    for (int frame = 0; frame < count; ++frame) {
        const Filer* picture = list.GetFiler(frame);
        if (picture == nullptr) {
            continue;
        }
        KYREL_TEXTURE& record = frames[frame];
        record.data_length = picture->GetDataSize();
        record.data = picture->data.empty() ? nullptr : picture->data.data();
        record.file_name = picture->file_name.c_str()[0] != '\0' ? picture->file_name.c_str() : picture->name.c_str();
        record.path = picture->path.c_str();
        record.picture_list = &list;
    }
}

}  // namespace

void AttachManagers(CKyrelFile& file) {
    ForEachEmitterOfFile(file, [&](CKyrelEmitter& emitter) {
        if (emitter.parent != nullptr) {
            return;
        }
        ForEachLeafType(emitter, [&](CKyrelEmitter&, int, CParticlesLib& particles) {
            particles.material.material_manager = file.GetMaterials();
            particles.material.shader_library = file.GetShaderLibrary();
            particles.meshes.manager = file.GetMeshes();
        });
    });
}

void AttachTextures(CKyrelFile& file) {
    ForEachEmitterOfFile(file, [&](CKyrelEmitter& emitter) {
        emitter.file = &file;
        if (emitter.parent != nullptr || !file.HasTextures()) {
            return;
        }
        ForEachLeafType(emitter, [&](CKyrelEmitter& leaf, int type_index, CParticlesLib& particles) {
            CPictureManager* pictures = PicturesFor(file, leaf);
            // Made at most once per type, and only when a group needs it.
            std::unique_ptr<CKyrelEmitter> fresh_copy;
            CMaterialLink& link = particles.material;
            for (int group = 0; group < link.GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link.GetTexturePtr(group);
                const int count = link.GetFrameCount(group);
                if (frames == nullptr || count == 0 || frames[0].data != nullptr || frames[0].layer == nullptr) {
                    continue;
                }
                CPictureListLib& list = frames[0].layer->GetPictureList();
                if (list.current == kPicturesOfItsOwn) {
                    // The pictures were the entry's own: only reading the entry again brings their pixels.
                    if (!fresh_copy && !leaf.name.empty()) {
                        fresh_copy = std::make_unique<CKyrelEmitter>();
                        if (fresh_copy->Load(&file, leaf.name.c_str(), false) != CKyrelEmitter::kDone) {
                            fresh_copy->Clear();
                        }
                    }
                    const CPictureListLib* own = OwnPicturesOf(fresh_copy.get(), type_index);
                    if (own != nullptr) {
                        list = *own;
                        RefillFrames(list, frames, count);
                        list.current = kPicturesAttached;
                    }
                    continue;
                }
                if (list.current != kPicturesKeptInManager || pictures == nullptr) {
                    continue;
                }
                CPictureListLib* found = FindSamePictures(*pictures, frames, count);
                if (found == nullptr) {
                    continue;
                }
                // The frame rectangles stay: they are the layer's, not the pictures'.
                list.records.clear();
                list.id = found->id;
                list.cached_index = -1;
                list.manager = pictures;
                RefillFrames(*found, frames, count);
                list.current = kPicturesAttached;
            }
        });
    });
}

void DetachEmitters(CKyrelFile& file) {
    ForEachEmitterOfFile(file, [&](CKyrelEmitter& emitter) {
        emitter.file = nullptr;
        if (emitter.parent != nullptr || !file.HasTextures()) {
            return;
        }
        ForEachLeafType(emitter, [&](CKyrelEmitter&, int, CParticlesLib& particles) {
            CMaterialLink& link = particles.material;
            for (int group = 0; group < link.GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link.GetTexturePtr(group);
                const int count = link.GetFrameCount(group);
                if (frames == nullptr || count == 0 || frames[0].layer == nullptr) {
                    continue;
                }
                // The layer's own list: the records may point into the file's managed list, which goes with it.
                CPictureListLib& list = frames[0].layer->GetPictureList();
                if (!HoldsPixels(list)) {
                    continue;
                }
                list.current = list.IsIntoManager() ? kPicturesKeptInManager : kPicturesOfItsOwn;
                list.UnloadPicturesForAPI();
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
        });
    });
}

}  // namespace Quenvaro
