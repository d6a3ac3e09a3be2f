/*
 * Decides where waiting texture frames go on the atlas pages and writes the result to the frame
 * records and the change queue. PrepareFrame sets a frame's starting scale and packed size;
 * ArrangeFrames then works on one record at a time, picking frames with FindMaxFrame and placing
 * them with AddFrame. When a frame that shares a page does not fit, pages and queue go back to a
 * backup before the next page or a smaller scale is tried. Page sizes and final coordinates are
 * worked out only after the last record is settled.
 */
#include <algorithm>
#include <cmath>

#include "atlas/atlas_arithmetic.h"
#include "atlas/texture_list.h"
#include "foundation/numeric.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

/// Own-page frames start at a power of one half when the atlas is to be smaller than the pictures, so that a
/// frame on a page of its own keeps the proportions of a mipmap.
constexpr float kHalvingBelow = 0.99f;
/// A rounding allowance: a starting scale of 0.5 stays 0.5.
constexpr float kHalvingAllowance = 0.01f;
/// A record that still does not fit after this many shrinks is given up.
constexpr int kMaximumShrinks = 1000;

// Drops the fraction but keeps at least one pixel: 5 at 0.5 gives 2, and 1 at 0.5 gives 1. The
// floor also holds when repeated shrinking takes the scale to zero or below.
int PackedSize(int size, float scale) {
    return std::max(1, TruncateToInt(static_cast<float>(size) * scale));
}

}  // namespace

// For own-page frames the scale is halved from 0.5 until it is under the start plus 0.01: a start
// of 0.3 passes over 0.5 and settles on 0.25. Other types, and starts of 0.99 or more, keep the
// starting scale.
float CTextureList::RecordScale(int type) const {
    const float start = GetEffectiveStartingScale();
    if (type != kFrameOwnPage || !(start < kHalvingBelow)) {
        return start;
    }
    float scale = 0.5f;
    while (!(scale < start + kHalvingAllowance)) {
        scale *= 0.5f;
    }
    return scale;
}

// The size left in the record's frame_width and frame_height is unscaled, because UnloadFrame and
// ShrinkToPage compute later packed sizes from it. FinishRecord replaces it with the packed size
// once the record is complete.
ATLAS_FRAME CTextureList::PrepareFrame(KYREL_TEXTURE* texture, bool mirrored_horizontally, bool mirrored_vertically,
                                       int record, bool shader_texture) const {
    ATLAS_FRAME frame;
    frame.texture = texture;
    frame.frame_type = texture->frame_type;
    frame.mirrored_horizontally = mirrored_horizontally;
    frame.mirrored_vertically = mirrored_vertically;
    frame.emitter_record = record;
    frame.frame_width = texture->copy_width;
    frame.frame_height = texture->copy_height;
    int width = texture->copy_width;
    int height = texture->copy_height;
    if (shader_texture || frame.frame_type == kFrameBlended) {
        // An earlier build left the packed size in the record; shrinking starts again from the picture's own.
        texture->frame_width = width;
        texture->frame_height = height;
    }
    if (shader_texture) {
        frame.offset_x = texture->copy_offset_x;
        frame.offset_y = texture->copy_offset_y;
        frame.scale = GetEffectiveStartingScale();
    } else if (frame.frame_type == kFrameBlended) {
        frame.scale = GetEffectiveStartingScale();
    } else {
        // Packed whole, so that coordinates animated over the source stay inside the frame's own pixels.
        frame.offset_x = texture->copy_offset_x;
        frame.offset_y = texture->copy_offset_y;
        texture->frame_width = texture->trimmed_width = texture->source_width;
        texture->frame_height = texture->trimmed_height = texture->source_height;
        texture->source_offset_x = texture->source_offset_y = 0;
        width = texture->source_width;
        height = texture->source_height;
        frame.scale = RecordScale(frame.frame_type);
    }
    frame.packed_width = PackedSize(width, frame.scale);
    frame.packed_height = PackedSize(height, frame.scale);
    return frame;
}

// Skips placed frames and records that are done or given up, so a null answer for -1 is what ends
// ArrangeFrames. An own-page frame is returned as soon as it is met, ahead of taller frames that
// share pages.
ATLAS_FRAME* CTextureList::FindMaxFrame(int record) {
    const bool all = record < 0;
    const size_t first = all ? 0 : static_cast<size_t>(record);
    const size_t end = all ? emitters.size() : std::min(emitters.size(), first + 1);
    ATLAS_FRAME* best = nullptr;
    size_t best_record = 0;
    bool met_opaque = false;
    for (size_t r = first; r < end; ++r) {
        ATLAS_EMITTER& owner = *emitters[r];
        if (owner.done || owner.given_up) {
            continue;
        }
        for (ATLAS_FRAME& frame : owner.frames) {
            if (frame.placed) {
                continue;
            }
            if (frame.frame_type == kFrameOwnPage) {
                return &frame;
            }
            if (frame.frame_type == kFrameOpaque) {
                met_opaque = true;
            } else if (met_opaque) {
                // Blended frames wait until the opaque ones have their pages.
                continue;
            }
            const bool taller = best == nullptr || frame.packed_height > best->packed_height;
            // On equal height the frame from the record with more frames wins, but only when
            // searching all records: of two frames 64 high in records of 3 and 8 frames, the
            // second is taken. Within one record the earlier frame stays.
            const bool larger_record = all && best != nullptr && r != best_record &&
                                       frame.packed_height == best->packed_height &&
                                       owner.frames.size() > emitters[best_record]->frames.size();
            if (taller || larger_record) {
                best = &frame;
                best_record = r;
            }
        }
    }
    return best;
}

// The page is appended before the frame is tried, so a negative result leaves an empty page
// behind. The caller has to take it off with RemoveLastPage or by restoring a backup.
int CTextureList::AddNewPage(ATLAS_FRAME* frame) {
    const int index = GetPageCount();
    AddTexture(std::make_unique<CTexture>(this, index, page_width, page_height, step, frame->frame_type));
    return pages_.back()->AddFrame(frame, true);
}

void CTextureList::RemoveLastPage() {
    if (!pages_.empty()) {
        pages_.pop_back();
    }
}

int CTextureList::AddFrame(ATLAS_FRAME* frame, int page) {
    if (page >= GetPageCount()) {
        return AddNewPage(frame);
    }
    if (page >= 0) {
        CTexture& target = *pages_[static_cast<size_t>(page)];
        if (target.type == kFrameOwnPage) {
            return -1;
        }
        return target.AddFrame(frame, true);
    }
    // Duplicates are looked for on all pages before any room is used, so a repeated picture does
    // not take space on an early page when a later one already holds it.
    for (const auto& candidate : pages_) {
        if (candidate->IsCorrespondenceFrameType(frame) && candidate->TakeDuplicate(frame)) {
            return candidate->index;
        }
    }
    if (frame->frame_type == kFrameOpaque || frame->frame_type == kFrameBlended) {
        for (const auto& candidate : pages_) {
            const bool shares = candidate->type == kFrameOpaque || candidate->type == kFrameBlended;
            if (shares && candidate->IsCorrespondenceFrameType(frame) && candidate->AddFrame(frame, false) >= 0) {
                return candidate->index;
            }
        }
    }
    return AddNewPage(frame);
}

// Assigning a backup restores the pages but not the frames, which live in the emitter records, so
// their placement is reset here. Own-page frames keep theirs, since they were placed in an earlier
// round that the backup includes. This must run before FinishRecord overwrites the unscaled size.
void CTextureList::UnloadFrame(int record, float scale) {
    if (record < 0 || record >= static_cast<int>(emitters.size())) {
        return;
    }
    for (ATLAS_FRAME& frame : emitters[static_cast<size_t>(record)]->frames) {
        if (frame.frame_type == kFrameOwnPage) {
            continue;
        }
        frame.page = -1;
        frame.placed = false;
        frame.duplicate = false;
        frame.rectangle = CKyrelRect{};
        frame.scale = scale;
        frame.packed_width = PackedSize(frame.texture->frame_width, scale);
        frame.packed_height = PackedSize(frame.texture->frame_height, scale);
    }
}

// The scale is the smaller ratio of page side to the power of two that holds the frame side. For a
// 300 by 100 frame on a 256 by 256 page the ratios are 256/512 and 256/128, so 0.5 is used and the
// frame packs as 150 by 50. A second call gives the same size and therefore answers false.
bool CTextureList::ShrinkToPage(ATLAS_FRAME* frame) const {
    if (frame->packed_width == 1 && frame->packed_height == 1) {
        return false;
    }
    const int width = frame->texture->frame_width;
    const int height = frame->texture->frame_height;
    const float across = static_cast<float>(page_width) / static_cast<float>(PowerOfTwoAtLeast(width));
    const float down = static_cast<float>(page_height) / static_cast<float>(PowerOfTwoAtLeast(height));
    const float scale = std::min(across, down);
    const int packed_width = PackedSize(width, scale);
    const int packed_height = PackedSize(height, scale);
    if (packed_width == frame->packed_width && packed_height == frame->packed_height) {
        // The page is smaller than the frame can get: a further try would fail the same way.
        return false;
    }
    frame->scale = scale;
    frame->packed_width = packed_width;
    frame->packed_height = packed_height;
    frame->rectangle = CKyrelRect{};
    return true;
}

// Undoes the current round only: frames placed in earlier rounds keep their pages, which the
// backup also holds. The flags in placed_before match owner.frames by position, so that vector
// must not change size during the round. Setting given_up makes FindMaxFrame pass over the record,
// without which ArrangeFrames would pick it forever.
void CTextureList::GiveUp(int record, const CTextureList& backup, const std::vector<bool>& placed_before) {
    *this = backup;
    ATLAS_EMITTER& owner = *emitters[static_cast<size_t>(record)];
    owner.given_up = true;
    for (size_t i = 0; i < owner.frames.size(); ++i) {
        ATLAS_FRAME& frame = owner.frames[i];
        if (!placed_before[i]) {
            frame.page = -1;
            frame.placed = false;
            frame.duplicate = false;
            frame.rectangle = CKyrelRect{};
        }
        frame.texture->atlas_index = -1;
    }
}

// Call this only when all frames of the record are placed and the create changes of new pages are
// queued, so that the host meets a page before the loads into it. Duplicates get their record
// fields but no load, because their pixels are already on the page.
void CTextureList::FinishRecord(int record) {
    ATLAS_EMITTER& owner = *emitters[static_cast<size_t>(record)];
    owner.done = true;
    for (ATLAS_FRAME& frame : owner.frames) {
        KYREL_TEXTURE& texture = *frame.texture;
        texture.atlas_index = frame.page;
        texture.frame_width = frame.packed_width;
        texture.frame_height = frame.packed_height;
        texture.scale = frame.scale;
        if (frame.duplicate) {
            continue;
        }
        CKyrelRect packed;
        frame.CorrectRect(&packed);
        KYREL_CHANGE_ATLAS load{};
        load.type = kChangeLoadFrame;
        load.index = frame.page;
        load.emitter = owner.emitter;
        load.x = frame.rectangle.left;
        load.y = frame.rectangle.top;
        // The rectangle's right and bottom edges are inclusive: left 10 and right 73 make a width
        // of 64.
        load.width = frame.rectangle.right + 1 - frame.rectangle.left;
        load.height = frame.rectangle.bottom + 1 - frame.rectangle.top;
        load.file_name = texture.file_name;
        load.path = texture.path;
        load.data_length = texture.data_length;
        load.data = texture.data;
        // Replaced only now, because the load above needs the rectangle as it was placed.
        frame.rectangle = packed;
        AddChange(load, frame.texture);
    }
}

// Each round places frames of one record or gives the record up, so the loop ends. Frames that
// share pages must all land on one target page, whereas own-page frames are placed one by one.
// With pages 0 to 2 and a first frame on page 1, a failure moves the whole record to page 2, then
// to a new page 3, and after that repeats page 3 at ever smaller scales.
float CTextureList::ArrangeFrames(bool square) {
    while (ATLAS_FRAME* first = FindMaxFrame(-1)) {
        const int pages_before = GetPageCount();
        const int type = first->frame_type;
        const int record = first->emitter_record;
        ATLAS_EMITTER& owner = *emitters[static_cast<size_t>(record)];
        // Assignment leaves the emitters alone, so owner and the frame pointers stay valid when
        // this copy is put back.
        const CTextureList backup(*this);
        std::vector<bool> placed_before(owner.frames.size());
        for (size_t i = 0; i < owner.frames.size(); ++i) {
            placed_before[i] = owner.frames[i].placed;
        }
        float scale = RecordScale(type);
        bool fresh = pages_before == 0;

        const int first_page = AddFrame(first, -1);
        if (first_page < 0) {
            if (type == kFrameOwnPage && GetPageCount() > pages_before) {
                RemoveLastPage();
            }
            fresh = true;
        }
        int target = first_page;
        if (GetPageCount() > pages_before) {
            target = GetPageCount() - 1;
            fresh = true;
        }

        int shrinks = 0;
        bool gave_up = false;
        while (ATLAS_FRAME* frame = FindMaxFrame(record)) {
            if (type == kFrameOwnPage) {
                // The remaining frames share pages; the outer loop picks them up in a later round
                // with a backup of its own.
                if (frame->frame_type != kFrameOwnPage) {
                    break;
                }
                const int pages = GetPageCount();
                if (AddFrame(frame, -1) >= 0) {
                    continue;
                }
                if (GetPageCount() > pages) {
                    RemoveLastPage();
                }
                if (++shrinks > kMaximumShrinks || !ShrinkToPage(frame)) {
                    gave_up = true;
                    break;
                }
                continue;
            }
            if (AddFrame(frame, target) == target) {
                continue;
            }
            *this = backup;
            // Existing pages are tried at the current scale first; shrinking starts only once the
            // target is a new page.
            if (!fresh) {
                ++target;
                fresh = target >= GetPageCount();
            } else {
                const float smaller = scale - scale_step;
                bool all_single_pixels = true;
                for (const ATLAS_FRAME& f : owner.frames) {
                    if (f.frame_type != kFrameOwnPage && (f.packed_width > 1 || f.packed_height > 1)) {
                        all_single_pixels = false;
                    }
                }
                // Shrinking must be able to change something, and a page too small for single pixels never
                // takes the record.
                if (++shrinks > kMaximumShrinks || !(smaller < scale) || all_single_pixels) {
                    gave_up = true;
                    break;
                }
                scale = smaller;
            }
            UnloadFrame(record, scale);
        }
        if (gave_up) {
            GiveUp(record, backup, placed_before);
            continue;
        }

        for (int page = pages_before; page < GetPageCount(); ++page) {
            KYREL_CHANGE_ATLAS create{};
            create.type = kChangeCreatePage;
            create.index = page;
            create.emitter = owner.emitter;
            // The count before the append is the position the create change will get; its size is
            // filled in there after packing.
            pages_[static_cast<size_t>(page)]->pending_create = GetChangeCount();
            AddChange(create);
        }
        // A record whose own-page frames are placed but whose shared ones still wait is not
        // finished yet.
        bool done = true;
        for (const ATLAS_FRAME& frame : owner.frames) {
            done = done && frame.placed;
        }
        if (done) {
            FinishRecord(record);
        }
    }

    for (const auto& page : pages_) {
        // A static page keeps the size of its picture.
        if (page->type != CTexture::kStaticPage) {
            page->CalculateTextureSize(square);
        }
        if (page->pending_create >= 0 && page->pending_create < GetChangeCount()) {
            KYREL_CHANGE_ATLAS& create = queue_[static_cast<size_t>(page->pending_create)].record;
            create.width = page->texture_width;
            create.height = page->texture_height;
        }
        // Cleared so that a later build does not write into a queue position that may by then hold
        // another change.
        page->pending_create = -1;
    }
    double used = 0.0;
    // Needs the final page sizes, so it cannot be merged into the loop above. It covers the frames
    // of earlier builds too, as their page may have changed size.
    for (const auto& owner : emitters) {
        for (ATLAS_FRAME& frame : owner->frames) {
            const CTexture* page = GetPage(frame.page);
            if (!frame.placed || page == nullptr) {
                continue;
            }
            page->CalculateFrame(&frame);
            frame.texture->texture_width = page->texture_width;
            frame.texture->texture_height = page->texture_height;
            // Duplicates share pixels already counted. Frames of 64 by 64 and 64 by 32 on a 128 by
            // 64 page give 6144 / 8192, or 0.75.
            if (!frame.duplicate) {
                used += static_cast<double>(frame.packed_width) * frame.packed_height;
            }
        }
    }
    double available = 0.0;
    for (const auto& page : pages_) {
        if (page->type != CTexture::kStaticPage) {
            available += static_cast<double>(page->texture_width) * page->texture_height;
        }
    }
    if (available == 0.0) {
        return 0.0f;
    }
    return static_cast<float>(used / available);
}

}  // namespace Quenvaro
