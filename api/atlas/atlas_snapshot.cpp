#include "atlas/texture_list.h"

namespace Quenvaro {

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
        picture->record.textures = picture->textures.data();
        snapshot_.push_back(std::move(picture));
    }
    snapshot_version_ = change_counter;
}

const KYREL_ATLAS* CTextureList::GetAtlas(int index) const {
    if (index < 0 || index >= GetAtlasCount()) {
        return nullptr;
    }
    return &snapshot_[static_cast<size_t>(index)]->record;
}

void CTextureList::ClearAtlas() {
    snapshot_.clear();
    snapshot_version_ = -1;
}

void CTextureList::DeleteAtlas(int index) {
    if (index >= 0 && index < GetAtlasCount()) {
        snapshot_.erase(snapshot_.begin() + index);
    }
}

}  // namespace Quenvaro
