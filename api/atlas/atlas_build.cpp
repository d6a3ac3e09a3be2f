/*
 * Chooses which emitters need room on the atlas, lists their texture frames and hands them to the
 * packing. Create starts afresh: it drops the emitter records and all pages but static ones, then
 * passes the top-level emitters to CreateForEmitters. That method filters the handles, makes a
 * record for each new top-level emitter, runs ArrangeFrames and only then copies the mirrored
 * variants, which need the places of their pictures. Render programs are rebuilt last, when the
 * page indices are known.
 */
#include <algorithm>
#include <vector>

#include "atlas/atlas_emitters.h"
#include "atlas/mirror_variants.h"
#include "atlas/texture_list.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"

namespace Quenvaro {

namespace {

/// The pictures of a group that are packed: a layer mirroring at random lists its mirrored variants after
/// them, and those take their places from the pictures.
int PackedPictures(const KYREL_TEXTURE* group, int count) {
    // Reads the first record, so the group must be non-null with a count of at least 1; both
    // callers skip others. With 16 records, animation_frames of 8 gives 8 and 20 gives 16.
    const CTrackMaterial* layer = group[0].layer;
    if (layer == nullptr) {
        return count;
    }
    return std::clamp(layer->data.animation_frames, 0, count);
}

bool AnyParticleType(const CAtlasEmitters& registry, int handle) {
    const int leaves = registry.GetLeafCount(handle);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        if (registry.GetParticleTypeCount(handle, leaf) > 0) {
            return true;
        }
    }
    return false;
}

/// Two emitters whose frames are the same texture records: of one file, and either leaves of one template or
/// folders with the same templates child by child.
bool Equivalent(const CAtlasEmitters& registry, int a, int b) {
    // Handles that no longer exist match nothing, not even themselves, so the record of a removed
    // emitter never blocks a new one.
    if (!registry.Exists(a) || !registry.Exists(b) || registry.GetFileId(a) != registry.GetFileId(b)) {
        return false;
    }
    const bool folder = registry.IsFolder(a);
    if (folder != registry.IsFolder(b)) {
        return false;
    }
    const int leaves = registry.GetLeafCount(a);
    if (leaves != registry.GetLeafCount(b)) {
        return false;
    }
    for (int leaf = 0; leaf < leaves; ++leaf) {
        if (registry.GetTemplate(a, leaf) != registry.GetTemplate(b, leaf)) {
            return false;
        }
    }
    return true;
}

/// Removes entry `i` the way the host's list was always filtered: the last entry takes its place.
void RemoveEntry(std::vector<int>& list, size_t i) {
    // [a, b, c, d] without entry 1 becomes [a, d, c]. The moved entry has not been tested yet, so
    // callers stay at the same position after a removal. The list must not be empty.
    list[i] = list.back();
    list.pop_back();
}

}  // namespace

int CTextureList::FindStaticPage(uint32_t static_id, const char* name) const {
    if (name == nullptr) {
        return -1;
    }
    for (const auto& page : pages_) {
        if (page->type == CTexture::kStaticPage && page->static_id == static_id && page->name == name) {
            return page->index;
        }
    }
    return -1;
}

float CTextureList::Create(int width, int height, int gap, float step_of_scale, bool square) {
    if (width < 0 || (!square && height < 0) || gap < 0) {
        return 0.0f;
    }
    emitters.clear();
    ClearAtlas();
    // Runs from the last page down, so that a deletion cannot shift the pages still to be visited.
    for (int page = GetPageCount() - 1; page >= 0; --page) {
        if (pages_[static_cast<size_t>(page)]->type != CTexture::kStaticPage) {
            DeleteTexture(page, 0);
        }
    }
    std::vector<int> handles;
    if (registry != nullptr) {
        registry->GetTopLevelHandles(handles);
    }
    const bool was_queue_mode = queue_mode;
    // CreateForEmitters returns at once outside queue mode, so the mode is turned on for the call
    // and then put back.
    queue_mode = true;
    ++change_counter;
    const float ratio =
        CreateForEmitters(width, height, static_cast<int>(handles.size()), handles.data(), gap, step_of_scale, square);
    queue_mode = was_queue_mode;
    if (!queue_mode) {
        CreateAtlas();
    }
    return ratio;
}

float CTextureList::CreateForEmitters(int width, int height, int count, const int* handles, int gap,
                                      float step_of_scale, bool square) {
    if (square) {
        height = width;
    }
    if (!queue_mode || width < 0 || height < 0 || gap < 0) {
        return 0.0f;
    }
    ClearAtlas();
    // These settings are kept even when no handle is usable, as the list is checked later.
    page_width = width;
    page_height = height;
    step = gap;
    scale_step = step_of_scale;

    // A size of 0 empties the atlas: the records and all pages but static ones go, and 0 is
    // returned.
    if (width == 0 || height == 0) {
        ++change_counter;
        emitters.clear();
        for (int page = GetPageCount() - 1; page >= 0; --page) {
            if (pages_[static_cast<size_t>(page)]->type != CTexture::kStaticPage) {
                DeleteTexture(page, 0);
            }
        }
        ClearTexture();
        return 0.0f;
    }
    if (count < 1 || handles == nullptr || registry == nullptr) {
        return 0.0f;
    }

    // The host's list is the host's: the filter works on a copy.
    std::vector<int> kept(handles, handles + count);
    // Leaves out unknown handles, emitters on prebuilt pages and those without a particle type,
    // which have no frames to pack.
    for (size_t i = 0; i < kept.size();) {
        const int handle = kept[i];
        if (!registry->Exists(handle) || registry->HasStaticAtlas(handle) || !AnyParticleType(*registry, handle)) {
            RemoveEntry(kept, i);
        } else {
            ++i;
        }
    }
    // Keeps one of each set of emitters with the same texture records; a handle given twice is
    // reduced to one as well.
    for (size_t i = 0; i < kept.size(); ++i) {
        for (size_t j = i + 1; j < kept.size();) {
            if (Equivalent(*registry, kept[i], kept[j])) {
                RemoveEntry(kept, j);
            } else {
                ++j;
            }
        }
    }
    // Emitters recorded by an earlier call are left out too. When Create is the caller this finds
    // nothing, since it has cleared the records.
    for (size_t i = 0; i < kept.size();) {
        const bool built = std::any_of(emitters.begin(), emitters.end(), [&](const auto& record) {
            return Equivalent(*registry, record->emitter, kept[i]);
        });
        if (built) {
            RemoveEntry(kept, i);
        } else {
            ++i;
        }
    }

    // Stays 0 when nothing new is placed, the same value as for refused arguments.
    float ratio = 0.0f;
    std::vector<int> top_level;
    for (int handle : kept) {
        if (registry->IsTopLevel(handle)) {
            top_level.push_back(handle);
        }
    }
    if (!top_level.empty()) {
        ++change_counter;
        RefreshPoints();
        for (int handle : top_level) {
            AddEmitterRecord(handle);
        }
        ratio = ArrangeFrames(square);
        for (int handle : top_level) {
            CopyEmitterMirrorVariants(handle);
        }
    }
    // Children named in the list get no record of their own, but their programs are rebuilt here
    // as well.
    for (int handle : kept) {
        registry->RebuildRenderPrograms(handle);
    }
    return ratio;
}

void CTextureList::AddEmitterRecord(int handle) {
    // The index the record will have after push_back; its frames are prepared with it, so nothing
    // may be added to the list in between.
    const int record = static_cast<int>(emitters.size());
    auto owner = std::make_unique<ATLAS_EMITTER>();
    owner->emitter = handle;
    const int leaves = registry->GetLeafCount(handle);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int types = registry->GetParticleTypeCount(handle, leaf);
        for (int type = 0; type < types; ++type) {
            CMaterialLink* link = registry->GetMaterialLink(handle, leaf, type);
            if (link == nullptr) {
                continue;
            }
            for (int group = 0; group < link->GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link->GetTexturePtr(group);
                const int frame_count = link->GetFrameCount(group);
                if (frames == nullptr || frame_count < 1) {
                    continue;
                }
                const CTrackMaterial* layer = frames[0].layer;
                // A layer mirroring at random has its pictures packed unmirrored;
                // CopyEmitterMirrorVariants deals with the mirrored records after packing.
                const bool own_mirror = layer != nullptr && !layer->data.random_mirror;
                const bool horizontally = own_mirror && layer->data.mirror_horizontal;
                const bool vertically = own_mirror && layer->data.mirror_vertical;
                const int pictures = PackedPictures(frames, frame_count);
                for (int f = 0; f < pictures; ++f) {
                    owner->frames.push_back(PrepareFrame(&frames[f], horizontally, vertically, record, false));
                }
            }
            for (int i = 0; i < link->GetShaderTextureCount(); ++i) {
                if (SHADER_TEXTURE* sampled = link->GetShaderTexture(i)) {
                    owner->frames.push_back(PrepareFrame(&sampled->texture, false, false, record, true));
                }
            }
        }
    }
    // A record without frames has nothing left to place.
    owner->done = owner->frames.empty();
    emitters.push_back(std::move(owner));
}

// Walks the groups as AddEmitterRecord does and must count the pictures alike, so that the
// variants start at the right record. Call it after ArrangeFrames, when the pictures have their
// places.
void CTextureList::CopyEmitterMirrorVariants(int handle) {
    const int leaves = registry->GetLeafCount(handle);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int types = registry->GetParticleTypeCount(handle, leaf);
        for (int type = 0; type < types; ++type) {
            CMaterialLink* link = registry->GetMaterialLink(handle, leaf, type);
            if (link == nullptr) {
                continue;
            }
            for (int group = 0; group < link->GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link->GetTexturePtr(group);
                const int frame_count = link->GetFrameCount(group);
                if (frames == nullptr || frame_count < 1) {
                    continue;
                }
                const int pictures = PackedPictures(frames, frame_count);
                const CTrackMaterial* layer = frames[0].layer;
                CopyMirrorVariants(frames, frame_count, pictures, layer != nullptr && layer->data.mirror_horizontal);
            }
        }
    }
}

}  // namespace Quenvaro
