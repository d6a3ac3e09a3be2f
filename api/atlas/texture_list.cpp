/*
 * Holds the page list of the atlas builder and the copying that lets a build be undone. Pages are
 * owned here and point back to their list, so each way of adding one sets that pointer. A page's
 * index is its position in the list.
 */
#include "atlas/texture_list.h"

#include <cmath>

#include "materials/texture_record.h"

namespace Quenvaro {

CTextureList::CTextureList(const CTextureList& other) {
    *this = other;
}

// Copied pages must be pointed at this list, or they would still refer to the other one. Emitters,
// build settings and snapshot stay as they are, which lets ArrangeFrames restore a backup while
// holding pointers to frames.
CTextureList& CTextureList::operator=(const CTextureList& other) {
    if (this == &other) {
        return *this;
    }
    registry = other.registry;
    page_width = other.page_width;
    page_height = other.page_height;
    pages_.clear();
    pages_.reserve(other.pages_.size());
    for (const auto& page : other.pages_) {
        pages_.push_back(std::make_unique<CTexture>(*page));
        pages_.back()->owner = this;
    }
    queue_ = other.queue_;
    read_position_ = other.read_position_;
    return *this;
}

CTexture* CTextureList::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) {
        return nullptr;
    }
    return pages_[static_cast<size_t>(index)].get();
}

void CTextureList::AddTexture(std::unique_ptr<CTexture> page) {
    page->owner = this;
    pages_.push_back(std::move(page));
}

int CTextureList::AddStaticAtlas(uint32_t static_id, const KYREL_TEXTURE* texture) {
    // Taken before the page is appended, so it equals the new page's position.
    const int index = GetPageCount();
    ClearAtlas();
    AddTexture(std::make_unique<CTexture>(this, index, texture->texture_width, texture->texture_height, static_id,
                                          texture->file_name));
    KYREL_CHANGE_ATLAS change{};
    change.type = kChangeCreatePage;
    change.index = index;
    change.width = texture->texture_width;
    change.height = texture->texture_height;
    change.file_name = texture->file_name;
    change.path = texture->path;
    change.static_id = static_id;
    AddChange(change);
    return index;
}

void CTextureList::ClearTexture() {
    pages_.clear();
}

void CTextureList::Clear() {
    ClearTexture();
    ClearAtlas();
    emitters.clear();
    ResetChange();
}

float CTextureList::GetEffectiveStartingScale() const {
    // The negated comparison also turns away zero and negative values.
    if (!std::isfinite(starting_scale_) || !(starting_scale_ > 0.0f)) {
        return 1.0f;
    }
    return starting_scale_;
}

}  // namespace Quenvaro
