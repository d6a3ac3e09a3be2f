/*
 * Gives the host a readable view of the atlas outside queue mode: a snapshot listing each page's
 * size and texture records, and a count of the textures to load. CreateAtlas builds the snapshot
 * and GetAtlas reads it. GetTextureCount and GetTexture work on the pages or, while there are
 * none, on the distinct picture sets of the emitters. Both views hold pointers to the texture
 * records, not copies, so ClearAtlas must run before those records go away.
 */
#include <vector>

#include "atlas/atlas_emitters.h"
#include "atlas/texture_list.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"

namespace Quenvaro {

// Does nothing while the snapshot's version equals change_counter, so repeated calls are cheap.
void CTextureList::CreateAtlas() {
    if (queue_mode || snapshot_version_ == change_counter) {
        return;
    }
    ClearAtlas();
    snapshot_.reserve(pages_.size());
    for (const auto& page : pages_) {
        auto picture = std::make_unique<AtlasSnapshot>();
        picture->textures.reserve(page->frames.size());
        for (const ATLAS_FRAME* frame : page->frames) {
            picture->textures.push_back(frame->texture);
        }
        picture->record.width = page->texture_width;
        picture->record.height = page->texture_height;
        picture->record.texture_count = static_cast<int>(picture->textures.size());
        // Taken after the last push_back, since a growing vector would move its array and leave
        // this pointer dangling.
        picture->record.textures = picture->textures.data();
        snapshot_.push_back(std::move(picture));
    }
    snapshot_version_ = change_counter;
}

// The pointer stays good until ClearAtlas, or DeleteAtlas for this entry, destroys the snapshot
// behind it.
const KYREL_ATLAS* CTextureList::GetAtlas(int index) const {
    if (index < 0 || index >= GetAtlasCount()) {
        return nullptr;
    }
    return &snapshot_[static_cast<size_t>(index)]->record;
}

void CTextureList::ClearAtlas() {
    snapshot_.clear();
    // The sets point into the emitters' records, which an unload or a rebuild may take away.
    picture_sets_.clear();
    // Makes CreateAtlas build anew even when change_counter has not moved.
    snapshot_version_ = -1;
}

// Drops the entry from the snapshot alone; the page stays, and later entries move down by one.
void CTextureList::DeleteAtlas(int index) {
    if (index >= 0 && index < GetAtlasCount()) {
        snapshot_.erase(snapshot_.begin() + index);
    }
}

// Must run before GetTexture when there are no pages, because it fills picture_sets_. It also
// changes records: a repeated set loses its picture pointers.
int CTextureList::GetTextureCount() {
    picture_sets_.clear();
    if (!pages_.empty()) {
        return GetPageCount();
    }
    if (registry == nullptr) {
        return 0;
    }
    struct PictureSet {
        const KYREL_TEXTURE* first;
        int count;
    };
    std::vector<PictureSet> sets;
    // Sets are equal when they have the same checksums in the same order: groups (a, b), (a, b)
    // and (a) make two sets.
    const auto same_pictures = [](const PictureSet& set, const KYREL_TEXTURE* frames, int count) {
        if (set.count != count) {
            return false;
        }
        for (int f = 0; f < count; ++f) {
            if (set.first[f].checksum != frames[f].checksum) {
                return false;
            }
        }
        return true;
    };
    std::vector<int> handles;
    registry->GetTopLevelHandles(handles);
    for (int handle : handles) {
        const int leaves = registry->GetLeafCount(handle);
        for (int leaf = 0; leaf < leaves; ++leaf) {
            const int types = registry->GetParticleTypeCount(handle, leaf);
            for (int type = 0; type < types; ++type) {
                CMaterialLink* link = registry->GetMaterialLink(handle, leaf, type);
                for (int group = 0; link != nullptr && group < link->GetGroupCount(); ++group) {
                    KYREL_TEXTURE* frames = link->GetTexturePtr(group);
                    const int count = link->GetFrameCount(group);
                    if (frames == nullptr || count < 1) {
                        continue;
                    }
                    bool seen = false;
                    bool repeated = false;
                    for (const PictureSet& set : sets) {
                        // Duplicates share their records: meeting the same records again is no new set.
                        seen = seen || set.first == frames;
                        repeated = repeated || (set.first != frames && same_pictures(set, frames, count));
                    }
                    if (seen) {
                        continue;
                    }
                    if (!repeated) {
                        sets.push_back(PictureSet{frames, count});
                        picture_sets_.push_back(frames);
                        continue;
                    }
                    // The host loads each set once: the repeats keep no pictures of their own.
                    for (int f = 0; f < count; ++f) {
                        // The checksums stay, so a later call recognises the repeat again.
                        frames[f].data = nullptr;
                        frames[f].file_name = nullptr;
                        frames[f].path = nullptr;
                    }
                }
            }
        }
    }
    return static_cast<int>(picture_sets_.size());
}

KYREL_TEXTURE* CTextureList::GetTexture(int index) const {
    if (!pages_.empty()) {
        const CTexture* page = GetPage(index);
        // A page is represented by the record of its first frame; an empty page gives null.
        return page != nullptr && !page->frames.empty() ? page->frames.front()->texture : nullptr;
    }
    if (index < 0 || index >= static_cast<int>(picture_sets_.size())) {
        return nullptr;
    }
    return picture_sets_[static_cast<size_t>(index)];
}

}  // namespace Quenvaro
