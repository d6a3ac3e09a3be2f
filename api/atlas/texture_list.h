#pragma once

#include <memory>
#include <string>
#include <vector>

#include "atlas/atlas_change.h"
#include "atlas/atlas_frame.h"
#include "atlas/atlas_page.h"

namespace Quenvaro {

struct KYREL_TEXTURE;

/// One page as a host that builds its atlases without the change queue sees it: the page's texture size and
/// the frame records placed on it.
struct KYREL_ATLAS {
    int width = 0;
    int height = 0;
    int texture_count = 0;
    KYREL_TEXTURE** textures = nullptr;
};

/// The frames the atlas builder placed for one emitter.
struct ATLAS_EMITTER {
    int emitter = 0;
    /// Every frame is placed.
    bool done = false;
    /// The frames could not be made to fit; they keep atlas index -1 and are not tried again.
    bool given_up = false;
    std::vector<ATLAS_FRAME> frames;
};

/// The atlas builder: it decides on which page, and where, every texture frame of the loaded emitters lives,
/// and tells the host through a queue of changes what to do with its textures. The library never touches a
/// graphics device; the host replays the queue.
class CTextureList {
public:
    static constexpr float kDefaultScaleStep = 0.1f;

    CTextureList() = default;
    /// Copies the page size, the pages (each one copied, sharing the frames) and the queue; nothing else.
    CTextureList(const CTextureList& other);
    CTextureList& operator=(const CTextureList& other);
    virtual ~CTextureList() = default;

    // Pages.

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CTexture* GetPage(int index) const;
    void AddTexture(std::unique_ptr<CTexture> page);
    /// Registers a prebuilt atlas picture of the effect file `static_id` as a page that is never packed, and
    /// announces it. @return its page index.
    int AddStaticAtlas(uint32_t static_id, const KYREL_TEXTURE* texture);
    /// Deletes every page without announcing it.
    void ClearTexture();
    /// Deletes every page and emitter record and empties the queue.
    void Clear();

    // Packing.

    /// A frame for `texture`, as a build starts it: packed at the starting scale from the record's source size
    /// (own-page and opaque frames, whose record is switched to the untrimmed frame) or from its trimmed size
    /// (blended frames and shader textures), taking the trimming from the record's second copy, which no build
    /// overwrites.
    ATLAS_FRAME PrepareFrame(KYREL_TEXTURE* texture, bool mirrored_horizontally, bool mirrored_vertically, int record,
                             bool shader_texture) const;
    /// Places every frame not yet placed. @return the fill ratio of the dynamic pages.
    float ArrangeFrames(bool square);
    /// The next frame to place, of record `record` or of all records (-1); null when none is left.
    ATLAS_FRAME* FindMaxFrame(int record);
    /// Places a frame on page `page`, on the first page that takes it (-1), or on a new page (past the last).
    /// @return the page index, or -1.
    int AddFrame(ATLAS_FRAME* frame, int page);
    /// Takes back every frame of the record that shares a page, to be packed again at `scale`.
    void UnloadFrame(int record, float scale);

    // The change queue.

    /// Queues a copy of `change` together with copies of the names and bytes it points at, which stay alive
    /// until the host has read past the end of the queue. A page delete is merged with the unread changes so
    /// that the host never hears of a page that no longer exists by its old position (see the definition).
    void AddChange(const KYREL_CHANGE_ATLAS& change);
    void DeleteChange(int position);
    /// Copies the next unread change into `out`. @return -1, or -2 past the end, which empties the queue and
    /// frees every change (and the names and bytes that earlier copies pointed at).
    int GetNextAtlasChange(KYREL_CHANGE_ATLAS* out);
    /// Empties the queue.
    void ResetChange();
    /// The change at `position`, or null.
    const KYREL_CHANGE_ATLAS* GetChange(int position) const;
    int GetChangeCount() const { return static_cast<int>(queue_.size()); }
    /// How many changes the host has already read.
    int GetChangeReadPosition() const { return read_position_; }

    // The snapshot, for a host that reads the pages outside queue mode.
    /// Takes a picture of every page when a build or removal happened since the last one; in queue mode it
    /// does nothing, since the host learns of the pages through the queue.
    void CreateAtlas();
    int GetAtlasCount() const { return static_cast<int>(snapshot_.size()); }
    /// The picture of page `index`, or null.
    const KYREL_ATLAS* GetAtlas(int index) const;
    /// Forgets the snapshot, so that the next `CreateAtlas` takes it anew.
    void ClearAtlas();
    /// Drops the picture of one page.
    void DeleteAtlas(int index);

    // Build settings.

    /// The scale frames start packing at, as the host set it.
    float GetStartingScale() const { return starting_scale_; }
    void SetStartingScale(float scale) { starting_scale_ = scale; }
    /// The scale a build starts from: a starting scale that is not a finite number above 0 counts as 1.
    float GetEffectiveStartingScale() const;

    /// Builds and removals queue their changes only in this mode, which is on from the start.
    bool queue_mode = true;
    /// Raised by every build and removal.
    int change_counter = 0;
    int page_width = 0;
    int page_height = 0;
    int step = 0;
    float scale_step = kDefaultScaleStep;
    std::vector<std::unique_ptr<ATLAS_EMITTER>> emitters;

private:
    /// The scale a record of frames of `type` starts from.
    float RecordScale(int type) const;
    int AddNewPage(ATLAS_FRAME* frame);
    void RemoveLastPage();
    /// Fits an own-page frame that is larger than a page onto one, or answers false when it cannot shrink.
    bool ShrinkToPage(ATLAS_FRAME* frame) const;
    void GiveUp(int record, const CTextureList& backup, const std::vector<bool>& placed_before);
    void FinishRecord(int record);

    /// The names and bytes a queued change points at, shared by the copies the builder's backups make.
    struct ChangeBytes {
        std::string file_name;
        std::string path;
        std::vector<unsigned char> data;
    };
    struct QueuedChange {
        KYREL_CHANGE_ATLAS record;
        std::shared_ptr<const ChangeBytes> bytes;
    };

    /// A page's picture with the frame list it points into.
    struct AtlasSnapshot {
        KYREL_ATLAS record;
        std::vector<KYREL_TEXTURE*> textures;
    };
    std::vector<std::unique_ptr<AtlasSnapshot>> snapshot_;
    /// The change counter the snapshot was taken at; -1 before the first.
    int snapshot_version_ = -1;
    std::vector<std::unique_ptr<CTexture>> pages_;
    std::vector<QueuedChange> queue_;
    int read_position_ = 0;
    float starting_scale_ = 1.0f;
};

}  // namespace Quenvaro
