/*
 * Packs frames onto one atlas page and turns their rectangles into texture coordinates. The page
 * keeps a sorted list of free corners; AddFrame puts a frame at one of them and replaces the
 * corners it covers with new ones, unless an equal picture's rectangle can be shared. When packing
 * is over, CalculateTextureSize fixes the size, and CalculateFrame then fills the texture records
 * from it. The page only points at its frames, so they must outlive their use here.
 */
#include "atlas/atlas_page.h"

#include <algorithm>

#include "atlas/atlas_arithmetic.h"
#include "atlas/atlas_frame.h"
#include "materials/texture_record.h"

namespace Quenvaro {

namespace {

bool CornerBefore(const CKyrelPoint& a, const CKyrelPoint& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

/// One axis of the touch test: the span [start, start + length - 1] grown by `gap` meets [low, high].
bool SpansMeet(int64_t start, int64_t length, int64_t low, int64_t high, int64_t gap) {
    // With a frame on [0, 9] and a gap of 2, a span starting at 11 still meets it and one starting
    // at 12 does not.
    const int64_t grown_low = low - gap;
    if (grown_low >= start && grown_low <= start + length - 1) {
        return true;
    }
    return grown_low <= start && start <= high + gap;
}

}  // namespace

// Pixels are inclusive, so the last one maps to 1: on 256 pixels, 51 gives 51 / 255 = 0.2 and 255
// gives 1. For a size of 1, pixel 0 returns 1 before the division by 0 is reached.
float GetUV(int pixel, int size) {
    const int64_t last = int64_t{size} - 1;
    if (pixel >= last) {
        return 1.0f;
    }
    return static_cast<float>(pixel) / static_cast<float>(last);
}

CTexture::CTexture(CTextureList* owner_list, int page_index, int page_width, int page_height, int gap, int page_type)
    : owner(owner_list),
      width(page_width),
      height(page_height),
      step(gap),
      corners{CKyrelPoint{0, 0}},
      type(page_type),
      index(page_index) {}

CTexture::CTexture(CTextureList* owner_list, int page_index, int page_width, int page_height, uint32_t id,
                   const char* picture_name)
    : owner(owner_list),
      width(page_width),
      height(page_height),
      used_width(page_width),
      used_height(page_height),
      type(kStaticPage),
      static_id(id),
      name(picture_name),
      index(page_index),
      texture_width(page_width),
      texture_height(page_height) {}

// The owner is not copied; the frame pointers are, so both pages then point at the same frames.
CTexture& CTexture::operator=(const CTexture& other) {
    if (this == &other) {
        return *this;
    }
    type = other.type;
    dirty = other.dirty;
    static_id = other.static_id;
    name = other.name;
    index = other.index;
    width = other.width;
    height = other.height;
    step = other.step;
    used_width = other.used_width;
    used_height = other.used_height;
    texture_width = other.texture_width;
    texture_height = other.texture_height;
    corners = other.corners;
    frames = other.frames;
    pending_create = other.pending_create;
    return *this;
}

bool CTexture::Touches(int64_t x, int64_t y, int64_t w, int64_t h) const {
    for (const ATLAS_FRAME* frame : frames) {
        const CKyrelRect& r = frame->rectangle;
        if (SpansMeet(x, w, r.left, r.right, step) && SpansMeet(y, h, r.top, r.bottom, step)) {
            return true;
        }
    }
    return false;
}

bool CTexture::TakeDuplicate(ATLAS_FRAME* frame) {
    if (frame->texture == nullptr) {
        return false;
    }
    for (ATLAS_FRAME* existing : frames) {
        if (existing->texture == nullptr || existing->texture->checksum != frame->texture->checksum) {
            continue;
        }
        // The new frame is not added to the page's list, so it takes no corner and does not widen
        // the used area.
        frame->placed = true;
        frame->duplicate = true;
        frame->scale = existing->scale;
        frame->page = existing->page;
        if (frame->frame_type == kFrameBlended) {
            // A blended frame is packed trimmed, so it shares only the trimmed part of the picture.
            CKyrelRect own;
            // CorrectRect narrows the existing frame's own rectangle, so the full one is saved,
            // the narrowed one copied and the full one put back. At left 100, scale 0.5, offset 10
            // and width 20, the shared part runs from 105 to 114.
            existing->CorrectRect(&own);
            frame->rectangle = existing->rectangle;
            existing->rectangle = own;
        } else {
            frame->rectangle = existing->rectangle;
        }
        return true;
    }
    return false;
}

int CTexture::AddFrame(ATLAS_FRAME* frame, bool dedupe) {
    if (dedupe && TakeDuplicate(frame)) {
        return frame->page;
    }

    const int64_t w = frame->packed_width;
    const int64_t h = frame->packed_height;
    const int64_t gap = step;
    const CKyrelPoint* chosen = nullptr;
    // Takes the first corner that keeps the frame within the used area, else the first that fits
    // the page at all. Corners are sorted by y, then x, so upper places win.
    for (const CKyrelPoint& corner : corners) {
        if (corner.x + w > width || corner.y + h > height || Touches(corner.x, corner.y, w, h)) {
            continue;
        }
        if (corner.x + w <= used_width && corner.y + h <= used_height) {
            chosen = &corner;
            break;
        }
        if (chosen == nullptr) {
            chosen = &corner;
        }
    }
    if (chosen == nullptr) {
        return -1;
    }
    // Copied before the corners change, as chosen points into that list.
    const int64_t x = chosen->x;
    const int64_t y = chosen->y;

    // A 10 x 6 frame at (0, 0) with a gap of 2 removes corners with x up to 11 and y up to 7, then
    // adds (12, 0), (0, 8) and (12, 8).
    std::erase_if(corners, [&](const CKyrelPoint& c) {
        return x - gap <= c.x && c.x <= x + w + gap - 1 && y - gap <= c.y && c.y <= y + h + gap - 1;
    });
    AddPoint(ClampToInt(x + w + gap), static_cast<int>(y));
    AddPoint(static_cast<int>(x), ClampToInt(y + h + gap));
    AddPoint(ClampToInt(x + w + gap), ClampToInt(y + h + gap));

    frame->placed = true;
    frame->rectangle =
        CKyrelRect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w - 1), static_cast<int>(y + h - 1)};
    used_width = std::max(used_width, static_cast<int>(x + w));
    used_height = std::max(used_height, static_cast<int>(y + h));
    frame->page = index;
    AddAtlasFrame(frame);
    return index;
}

void CTexture::AddPoint(int x, int y) {
    const CKyrelPoint point{x, y};
    const auto at = std::lower_bound(corners.begin(), corners.end(), point, CornerBefore);
    if (at != corners.end() && at->x == x && at->y == y) {
        return;
    }
    corners.insert(at, point);
}

void CTexture::DeletePoint(int position) {
    if (position >= 0 && position < static_cast<int>(corners.size())) {
        corners.erase(corners.begin() + position);
    }
}

void CTexture::AddAtlasFrame(ATLAS_FRAME* frame) {
    frames.push_back(frame);
}

void CTexture::ChangeAtlasFrame(const ATLAS_FRAME* old_frame, ATLAS_FRAME* new_frame) {
    const auto at = std::find(frames.begin(), frames.end(), old_frame);
    if (at != frames.end()) {
        *at = new_frame;
    }
}

int CTexture::FindPoint(CKyrelPoint point, int start) const {
    for (int i = std::max(start, 0); i < static_cast<int>(corners.size()); ++i) {
        if (corners[i].x == point.x && corners[i].y == point.y) {
            return i;
        }
    }
    return -1;
}

bool CTexture::IsCorrespondenceFrameType(const ATLAS_FRAME* frame) const {
    return type <= frame->frame_type;
}

// A used area of 300 x 120 becomes 512 x 128, or 512 x 512 when square; an empty page becomes 1 x
// 1. The page and used sizes are set to the result as well.
void CTexture::CalculateTextureSize(bool square) {
    texture_width = PowerOfTwoAtLeast(used_width);
    texture_height = PowerOfTwoAtLeast(used_height);
    if (square) {
        texture_width = texture_height = std::max(texture_width, texture_height);
    }
    width = used_width = texture_width;
    height = used_height = texture_height;
}

// Needs a texture record and the size from CalculateTextureSize. Mirroring swaps the coordinates
// only; the rectangle stays.
void CTexture::CalculateFrame(ATLAS_FRAME* frame) const {
    KYREL_TEXTURE& record = *frame->texture;
    const CKyrelRect& r = frame->rectangle;
    record.left = GetUV(r.left, texture_width);
    record.right = GetUV(r.right, texture_width);
    if (frame->mirrored_horizontally) {
        std::swap(record.left, record.right);
    }
    record.top = GetUV(r.top, texture_height);
    record.bottom = GetUV(r.bottom, texture_height);
    if (frame->mirrored_vertically) {
        std::swap(record.top, record.bottom);
    }
}

// The frames themselves are left alone, as the emitter records own them. Without corners, AddFrame
// finds no new place here afterwards.
void CTexture::Clear() {
    corners.clear();
    corners.shrink_to_fit();
    frames.clear();
    frames.shrink_to_fit();
}

}  // namespace Quenvaro
