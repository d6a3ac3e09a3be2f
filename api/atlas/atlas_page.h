#pragma once

#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

class CTextureList;
struct ATLAS_FRAME;

/// A texture coordinate of pixel `pixel` on a page `size` pixels wide: pixel / (size - 1), and 1.0 from the
/// last pixel on, so that a page one pixel wide maps to 1.0 rather than dividing by zero.
float GetUV(int pixel, int size);

/// One atlas page. A dynamic page packs frames with a corner-point packer: it keeps the free corners sorted
/// low and left first, puts each new frame at the first usable corner, and replaces the corners the frame
/// covers with its own three outer corners. A static page is a prebuilt atlas picture that comes with an
/// effect file and is never packed.
class CTexture {
public:
    /// The page type of a static page, above every frame type, so that no frame is ever packed onto it.
    static constexpr int kStaticPage = 3;
    /// The static id of a dynamic page.
    static constexpr uint32_t kNoStaticId = 0xFFFFFFFFu;

    /// A dynamic page of `width` x `height` pixels keeping `step` pixels between frames, holding one free
    /// corner at (0, 0); `type` is the frame type of its first frame.
    CTexture(CTextureList* owner, int index, int width, int height, int step, int type);
    /// A static page: the picture's size, the effect file's ID and the picture's file name.
    CTexture(CTextureList* owner, int index, int width, int height, uint32_t static_id, const char* name);
    CTexture(const CTexture&) = default;
    /// Copies everything but the owner; the frame pointers are shared, not the frames.
    CTexture& operator=(const CTexture& other);
    virtual ~CTexture() = default;

    /// Places `frame` on this page (with `dedupe`, on the rectangle of an equal picture already here).
    /// @return the page index, or -1 when it does not fit.
    int AddFrame(ATLAS_FRAME* frame, bool dedupe);
    /// When a frame of an equal picture (same checksum) is on this page, `frame` becomes a duplicate sharing its
    /// rectangle. @return whether it did.
    bool TakeDuplicate(ATLAS_FRAME* frame);
    /// Inserts a free corner in (y, x) order; a corner already present is not inserted twice.
    void AddPoint(int x, int y);
    void DeletePoint(int position);
    void AddAtlasFrame(ATLAS_FRAME* frame);
    /// Replaces the first occurrence of `old_frame`.
    void ChangeAtlasFrame(const ATLAS_FRAME* old_frame, ATLAS_FRAME* new_frame);
    /// The position of a corner equal to `point` at or after `start` (a negative start counts as 0), or -1.
    int FindPoint(CKyrelPoint point, int start) const;
    /// True when the page takes frames of this frame's type.
    bool IsCorrespondenceFrameType(const ATLAS_FRAME* frame) const;
    /// Rounds the used extent up to powers of two, both the larger one when `square`; the page's size and
    /// used extent become that texture size. A page may so grow past the size that was asked for.
    void CalculateTextureSize(bool square);
    /// Writes the frame's rectangle as texture coordinates of this page into its texture record.
    void CalculateFrame(ATLAS_FRAME* frame) const;
    /// Forgets every corner and frame; not even the corner (0, 0) remains.
    void Clear();

    CTextureList* owner = nullptr;
    int width = 0;
    int height = 0;
    int step = 0;
    int used_width = 0;
    int used_height = 0;
    /// Free corners, sorted by y and then x.
    std::vector<CKyrelPoint> corners;
    /// The frames packed here, not owned.
    std::vector<ATLAS_FRAME*> frames;
    /// A frame was removed; the corners must be rebuilt before packing again.
    bool dirty = false;
    int type = 0;
    uint32_t static_id = kNoStaticId;
    /// The atlas picture of a static page; empty for a dynamic one.
    CKyrelString name;
    int index = 0;
    int texture_width = 0;
    int texture_height = 0;
    /// The queue position of this page's create change while its size is not yet final; -1 when none.
    int pending_create = -1;

private:
    bool Touches(int64_t x, int64_t y, int64_t w, int64_t h) const;
};

}  // namespace Quenvaro
