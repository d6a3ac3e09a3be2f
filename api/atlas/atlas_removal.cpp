/*
 * Takes an emitter's pictures off the atlas pages and keeps pages, frame records, texture records
 * and the host's change queue in step. DeleteEmitter hands pixels that another emitter still shows
 * over to it, frees the other rectangles, and calls DeleteTexture once a page has no frame left.
 * Emitters with a static atlas go through DeleteStaticFrames instead, which drops whole pages. A
 * page that lost a frame is marked dirty, and RefreshPoints has to rebuild its corners before it
 * is packed again. Page numbers are positions in pages_, so deleting a page renumbers those behind
 * it.
 */
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "atlas/atlas_arithmetic.h"
#include "atlas/atlas_emitters.h"
#include "atlas/texture_list.h"
#include "materials/material_link.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

/// Visits the texture records of the particle types of an emitter's leaves group by group: the frames of every
/// group with their mirrored variants, then each shader texture as a group of its own.
template <class Visit>
void ForEachTextureGroup(const CAtlasEmitters& registry, int handle, Visit&& visit) {
    const int leaves = registry.GetLeafCount(handle);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int types = registry.GetParticleTypeCount(handle, leaf);
        for (int type = 0; type < types; ++type) {
            CMaterialLink* link = registry.GetMaterialLink(handle, leaf, type);
            if (link == nullptr) {
                continue;
            }
            for (int group = 0; group < link->GetGroupCount(); ++group) {
                KYREL_TEXTURE* frames = link->GetTexturePtr(group);
                // A group without records counts as empty, so the visitor never gets a null
                // pointer or a count below 1.
                const int count = frames != nullptr ? link->GetFrameCount(group) : 0;
                if (count > 0) {
                    visit(frames, count);
                }
            }
            for (int i = 0; i < link->GetShaderTextureCount(); ++i) {
                if (SHADER_TEXTURE* sampled = link->GetShaderTexture(i)) {
                    visit(&sampled->texture, 1);
                }
            }
        }
    }
}

/// Whether a record of the emitter lies on static page `page`: by the picture's name, or, once the file's
/// names are gone, by the page the record was bound to.
bool UsesStaticPage(const CAtlasEmitters& registry, int handle, const CTexture& page) {
    bool uses = false;
    ForEachTextureGroup(registry, handle, [&](const KYREL_TEXTURE* records, int count) {
        for (int i = 0; i < count; ++i) {
            const KYREL_TEXTURE& record = records[i];
            const bool named = record.file_name != nullptr && record.file_name[0] != '\0';
            uses = uses || (named ? page.name == record.file_name : record.atlas_index == page.index);
        }
    });
    return uses;
}

}  // namespace

// The position holds until RemoveEmitterRecord runs, which may move the last record to another
// place.
int CTextureList::FindEmitterRecord(int handle) const {
    for (size_t r = 0; r < emitters.size(); ++r) {
        if (emitters[r]->emitter == handle) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// Fills the gap with the last record instead of shifting the rest: of four records, removing 1
// puts record 3 at position 1 and sets its frames' emitter_record to 1. The records are held by
// pointer, so the frame addresses kept in the pages' lists survive the move. `record` must be a
// valid position; there is no check for -1 or an empty list.
void CTextureList::RemoveEmitterRecord(int record) {
    const size_t last = emitters.size() - 1;
    if (static_cast<size_t>(record) != last) {
        emitters[static_cast<size_t>(record)] = std::move(emitters[last]);
        for (ATLAS_FRAME& frame : emitters[static_cast<size_t>(record)]->frames) {
            frame.emitter_record = record;
        }
    }
    emitters.pop_back();
}

// Searches from read_position_ on, since a load the host has read can no longer be taken back. A
// null `source` matches any load of the emitter. The result is a position in the whole queue and
// goes stale as soon as an entry is inserted or erased.
int CTextureList::FindPendingLoad(int emitter, const KYREL_TEXTURE* source) const {
    for (int i = read_position_; i < GetChangeCount(); ++i) {
        const QueuedChange& queued = queue_[static_cast<size_t>(i)];
        if (queued.record.type == kChangeLoadFrame && queued.record.emitter == emitter &&
            (source == nullptr || queued.source == source)) {
            return i;
        }
    }
    return -1;
}

// Drops the static pages of the emitter's file that it draws from, unless another top-level
// emitter of the same file draws from them too.
void CTextureList::DeleteStaticFrames(int handle) {
    const uint32_t file = registry->GetFileId(handle);
    std::vector<int> others;
    registry->GetTopLevelHandles(others);
    std::erase_if(others, [&](int other) { return other == handle || registry->GetFileId(other) != file; });
    // From the last page down, so that the pages still to be judged keep their positions.
    for (int index = GetPageCount() - 1; index >= 0; --index) {
        const CTexture& page = *pages_[static_cast<size_t>(index)];
        if (page.type != CTexture::kStaticPage || page.static_id != file || !UsesStaticPage(*registry, handle, page)) {
            continue;
        }
        const bool shared = std::any_of(others.begin(), others.end(),
                                        [&](int other) { return UsesStaticPage(*registry, other, page); });
        if (!shared) {
            DeleteTexture(index, handle);
        }
    }
}

void CTextureList::DeleteEmitter(int handle, bool closing_file) {
    if (!queue_mode || registry == nullptr || !registry->Exists(handle)) {
        return;
    }
    if (registry->HasStaticAtlas(handle)) {
        DeleteStaticFrames(handle);
        return;
    }
    const int record = FindEmitterRecord(handle);
    if (record < 0) {
        return;
    }
    ++change_counter;
    // A closed file takes back only what the host has not loaded yet; what it has, it keeps drawing from.
    bool loads_pending = FindPendingLoad(handle, nullptr) >= 0;
    if (closing_file && !loads_pending) {
        return;
    }

    // With a shared template, look for another emitter of the same file and kind whose leaves all
    // use the same templates in the same order. If there is one, no pixels change: the record and
    // its unread loads just get the new handle.
    if (registry->GetTemplateReferences(handle, 0) > 1) {
        std::vector<int> candidates;
        registry->GetTopLevelHandles(candidates);
        for (int other : candidates) {
            if (other == handle || !registry->Exists(other) ||
                registry->IsFolder(other) != registry->IsFolder(handle) ||
                registry->GetLeafCount(other) != registry->GetLeafCount(handle) ||
                registry->GetFileId(other) != registry->GetFileId(handle)) {
                continue;
            }
            bool same = true;
            for (int leaf = 0; leaf < registry->GetLeafCount(handle); ++leaf) {
                same = same && registry->GetTemplate(other, leaf) == registry->GetTemplate(handle, leaf);
            }
            if (!same) {
                continue;
            }
            // The survivor draws from the very same texture records: it takes the record over as it stands.
            emitters[static_cast<size_t>(record)]->emitter = other;
            for (int i = read_position_; i < GetChangeCount(); ++i) {
                KYREL_CHANGE_ATLAS& change = queue_[static_cast<size_t>(i)].record;
                if (change.type == kChangeLoadFrame && change.emitter == handle) {
                    change.emitter = other;
                }
            }
            return;
        }
    }

    // Groups another emitter's record places too (a template shared with an emitter of another kind) keep
    // their pages.
    std::unordered_set<const KYREL_TEXTURE*> placed_elsewhere;
    // Collect the texture records that other emitters have frames for; their page binding must
    // outlive this emitter.
    for (size_t r = 0; r < emitters.size(); ++r) {
        if (static_cast<int>(r) != record) {
            for (const ATLAS_FRAME& frame : emitters[r]->frames) {
                placed_elsewhere.insert(frame.texture);
            }
        }
    }
    ForEachTextureGroup(*registry, handle, [&](KYREL_TEXTURE* records, int count) {
        // The address of the first record stands for the whole group, so a group is kept or
        // unbound as one.
        if (placed_elsewhere.count(records) != 0) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            records[i].atlas_index = -1;
        }
    });

    ATLAS_EMITTER& owner = *emitters[static_cast<size_t>(record)];
    for (ATLAS_FRAME& frame : owner.frames) {
        // A duplicate owns no pixels and an unplaced frame has none, so neither has anything to
        // free. The page number is read afresh for each frame because DeleteTexture, called
        // further down, lowers it: once page 1 is gone, a later frame on page 2 is already on page
        // 1 here.
        if (frame.duplicate || !frame.placed || frame.page < 0 || frame.page >= GetPageCount()) {
            continue;
        }
        CTexture& page = *pages_[static_cast<size_t>(frame.page)];
        // Looked up again for each frame, since the changes queued or deleted for the frame before
        // may have shifted the positions.
        const int pending = loads_pending ? FindPendingLoad(handle, frame.texture) : -1;

        ATLAS_FRAME* heir = nullptr;
        int heir_emitter = 0;
        for (size_t r = 0; r < emitters.size() && heir == nullptr; ++r) {
            if (static_cast<int>(r) == record) {
                continue;
            }
            for (ATLAS_FRAME& other : emitters[r]->frames) {
                // A duplicate shares the rectangle of the equal picture on its page, so the same
                // page and checksum are enough to find one that uses these pixels. Further
                // duplicates stay duplicates, now of the heir.
                if (other.duplicate && other.placed && other.page == frame.page && other.texture != nullptr &&
                    frame.texture != nullptr && other.texture->checksum == frame.texture->checksum) {
                    heir = &other;
                    heir_emitter = emitters[r]->emitter;
                    break;
                }
            }
        }
        if (heir != nullptr) {
            // Another emitter shows the same picture from these pixels: it owns them now.
            heir->duplicate = false;
            if (pending >= 0) {
                // Start from the queued load and take the heir's own sources where it has them.
                // What remains still points into the bytes of the queue entry being replaced;
                // ReplaceChange copies them before it overwrites that entry.
                KYREL_CHANGE_ATLAS load = queue_[static_cast<size_t>(pending)].record;
                const KYREL_TEXTURE& texture = *heir->texture;
                load.emitter = heir_emitter;
                if (texture.data != nullptr) {
                    load.data = texture.data;
                    load.data_length = texture.data_length;
                }
                if (texture.file_name != nullptr) {
                    load.file_name = texture.file_name;
                }
                if (texture.path != nullptr) {
                    load.path = texture.path;
                }
                ReplaceChange(pending, load, heir->texture);
            }
            // The rectangle stays occupied, so the corners remain right and the page is not marked
            // dirty.
            page.ChangeAtlasFrame(&frame, heir);
            continue;
        }

        page.dirty = true;
        // A load the host has not read is simply withdrawn, as nothing was drawn yet. Otherwise
        // the host must clear the rectangle.
        if (pending >= 0) {
            DeleteChange(pending);
        } else {
            KYREL_CHANGE_ATLAS clear{};
            clear.type = kChangeClearRectangle;
            clear.emitter = handle;
            clear.index = frame.page;
            clear.x = frame.rectangle.left;
            clear.y = frame.rectangle.top;
            clear.width = frame.packed_width;
            clear.height = frame.packed_height;
            AddChange(clear);
        }
        // The page forgets the frame at once, so that its list never points into a record about to go.
        std::erase(page.frames, &frame);
        // Deleting the page also removes the clear queued just above, because AddChange drops the
        // unread changes of a deleted page. `page` is a dangling reference after this call.
        if (page.frames.empty()) {
            DeleteTexture(frame.page, handle);
        }
    }
    // The record goes last, since `owner` and `frame` in the loop above refer into it.
    RemoveEmitterRecord(FindEmitterRecord(handle));
}

// Closes the gap in the numbering everywhere: of pages 0 to 3, deleting 1 turns 2 and 3 into 1 and
// 2, in the pages, the registry and the frames alike. A frame on the deleted page keeps its old
// number, so the caller has to deal with such frames. Outside queue mode no change is queued.
void CTextureList::DeleteTexture(int page, int handle) {
    if (page < 0 || page >= GetPageCount()) {
        return;
    }
    // Read before the erase, which may destroy the page.
    const uint32_t static_id = pages_[static_cast<size_t>(page)]->static_id;
    pages_.erase(pages_.begin() + page);
    for (int i = page; i < GetPageCount(); ++i) {
        pages_[static_cast<size_t>(i)]->index = i;
    }
    ClearAtlas();
    // Every program and texture record is renumbered once, static ones included: duplicates share them.
    if (registry != nullptr) {
        registry->DeleteAtlas(page);
    }
    for (const auto& owner : emitters) {
        for (ATLAS_FRAME& frame : owner->frames) {
            if (frame.page > page) {
                --frame.page;
            }
        }
    }
    if (queue_mode) {
        KYREL_CHANGE_ATLAS change{};
        change.type = kChangeDeletePage;
        change.index = page;
        change.emitter = handle;
        change.static_id = static_id;
        AddChange(change);
    }
}

// Rebuilds the frame list and free corners of each dirty page from the emitters' records. A page
// without remaining frames ends up with the single corner (0, 0).
void CTextureList::RefreshPoints() {
    for (const auto& page : pages_) {
        if (!page->dirty) {
            continue;
        }
        std::vector<ATLAS_FRAME*> remaining;
        for (const auto& owner : emitters) {
            for (ATLAS_FRAME& frame : owner->frames) {
                if (frame.placed && !frame.duplicate && frame.page == page->index) {
                    remaining.push_back(&frame);
                }
            }
        }
        page->Clear();
        for (ATLAS_FRAME* frame : remaining) {
            page->AddAtlasFrame(frame);
        }
        const auto covered = [&](int64_t x, int64_t y) {
            return std::any_of(remaining.begin(), remaining.end(), [&](const ATLAS_FRAME* frame) {
                const CKyrelRect& r = frame->rectangle;
                return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
            });
        };
        // Clear has removed the origin too, so it comes back here unless a frame lies on it.
        if (!covered(0, 0)) {
            page->AddPoint(0, 0);
        }
        // The right and bottom edges belong to the frame, hence the extra 1: with a step of 2, a
        // frame whose right edge is 31 offers a corner at x = 34 and leaves columns 32 and 33
        // empty. The sums are 64-bit so that a frame near the int limit cannot overflow before
        // ClampToInt.
        const int64_t gap = int64_t{page->step} + 1;
        for (const ATLAS_FRAME* frame : remaining) {
            const CKyrelRect& r = frame->rectangle;
            const int64_t candidates[3][2] = {
                {r.right + gap, r.top}, {r.left, r.bottom + gap}, {r.right + gap, r.bottom + gap}};
            for (const auto& corner : candidates) {
                if (!covered(corner[0], corner[1])) {
                    page->AddPoint(ClampToInt(corner[0]), ClampToInt(corner[1]));
                }
            }
        }
        page->dirty = false;
    }
}

// Returns -1 when all went well and -2 on a failure. An unknown or nested handle does not stop the
// loop: with three handles and a bad second one, the first and third are still processed and the
// result is -2.
int CTextureList::DeleteForEmitters(int count, const int* handles) {
    if (!queue_mode) {
        return -2;
    }
    // Tested before the pointer, so an empty list succeeds even with null `handles`.
    if (count < 1) {
        return -1;
    }
    if (handles == nullptr || registry == nullptr) {
        return -2;
    }
    int result = -1;
    for (int i = 0; i < count; ++i) {
        const int handle = handles[i];
        if (registry->Exists(handle) && registry->IsTopLevel(handle)) {
            DeleteEmitter(handle, false);
        } else {
            result = -2;
        }
    }
    return result;
}

// The last page has none behind it, so no page needs a new number.
void CTextureList::DeleteLatestAtlas() {
    if (!pages_.empty()) {
        pages_.pop_back();
        ClearAtlas();
    }
}

}  // namespace Quenvaro
