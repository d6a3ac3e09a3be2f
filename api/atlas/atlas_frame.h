#pragma once

#include "foundation/stream.h"

namespace Quenvaro {

struct KYREL_TEXTURE;

/// One texture frame waiting for, or holding, its place on an atlas page. The emitter records of the atlas
/// builder own these; pages only point at them.
struct ATLAS_FRAME {
    /// The frame record it places; its checksum tells equal pictures apart. Not owned.
    KYREL_TEXTURE* texture = nullptr;
    bool mirrored_horizontally = false;
    bool mirrored_vertically = false;
    /// Inclusive pixel coordinates on the page.
    CKyrelRect rectangle;
    /// The room taken on the page: the frame size times the scale, at least one pixel each way.
    int packed_width = 0;
    int packed_height = 0;
    float scale = 1.0f;
    /// The emitter record of the atlas builder that owns the frame.
    int emitter_record = 0;
    bool placed = false;
    /// Placed on the rectangle of an equal picture already on a page; it owns no pixels of its own.
    bool duplicate = false;
    /// An `AtlasFrameType`: a page takes frames whose type is at least its own.
    int frame_type = 0;
    int page = -1;
    /// The trimmed picture in pixels, and where it lies inside the untrimmed source.
    int frame_width = 0;
    int frame_height = 0;
    int offset_x = 0;
    int offset_y = 0;

    /// Stores the rectangle in `old` and, for a frame packed at its untrimmed size (own-page and opaque
    /// frames), narrows the rectangle to the part the trimmed picture covers. Blended frames are packed
    /// trimmed already and keep their rectangle.
    void CorrectRect(CKyrelRect* old);
};

}  // namespace Quenvaro
