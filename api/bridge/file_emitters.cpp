#include "bridge/file_emitters.h"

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

}  // namespace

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
                    if (CPictureListLib* found = FindSamePictures(*pictures, ChecksumsOf(frames, count))) {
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
}

void DetachEmitters(CKyrelFile& file) {
    // The atlas lets go of the frames first, while their pictures are still there: a pending load that
    // another emitter's frame takes over then carries that frame's bytes.
    CTextureList& atlas = GetTextureList();
    ForEachEmitterOfFile(file, [&](int handle, CKyrelEmitter& emitter) {
        if (emitter.parent == nullptr && !emitter.static_atlas) {
            atlas.DeleteEmitter(handle, true);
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

}  // namespace Quenvaro
