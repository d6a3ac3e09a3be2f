#pragma once

#include <memory>
#include <string>
#include <vector>

#include "atlas/atlas_change.h"
#include "atlas/atlas_emitters.h"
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
    /// Copies the emitters it builds from, the page size, the pages (each one copied, sharing the frames) and the
    /// queue; nothing else.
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

    /// The page of static atlas picture `name` of the effect file `static_id`, or -1.
    int FindStaticPage(uint32_t static_id, const char* name) const;

    // Building.

    /// Rebuilds the atlases of every loaded emitter from scratch: the dynamic pages go (each announced), the
    /// static ones stay. @return the fill ratio of the dynamic pages.
    float Create(int width, int height, int step, float scale_step, bool square);
    /// Adds the frames of the listed emitters to the atlases, packing them into the free room of existing pages
    /// and new ones. Emitters already built, loaded with static atlases or without particle types are passed
    /// over, as is every one equivalent to one before it. The host's list is left as it was. @return the fill
    /// ratio, or 0 when nothing was added; a negative size or gap answers 0 and changes nothing, a size of 0
    /// drops every page and record.
    float CreateForEmitters(int width, int height, int count, const int* handles, int step, float scale_step,
                            bool square);

    // Removal.

    /// Gives back the room of an emitter's frames when it is unloaded (`closing_file` false) or its file is
    /// closed (true: only the loads the host has not yet read are withdrawn).
    void DeleteEmitter(int handle, bool closing_file);
    /// Deletes page `page` on behalf of emitter `handle`, renumbering the later pages everywhere, and announces
    /// it in queue mode.
    void DeleteTexture(int page, int handle);
    /// Rebuilds the free corners of every page a removal left dirty.
    void RefreshPoints();
    /// Removes the frames of the listed top-level emitters. @return -1 when every handle was one, -2 otherwise
    /// or outside queue mode, -1 for an empty list.
    int DeleteForEmitters(int count, const int* handles);
    /// Deletes the last page without announcing it.
    void DeleteLatestAtlas();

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
    /// `source` is the frame record a load places; a pending load is found again by it, never by its names.
    void AddChange(const KYREL_CHANGE_ATLAS& change, const KYREL_TEXTURE* source = nullptr);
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
    /// With pages, the page count; without, the number of distinct picture sets of the loaded emitters (equal
    /// when they hold as many pictures with equal checksums picture by picture). Every repeated set has the
    /// data, name and path of its records cleared, so that the host loads each set once.
    int GetTextureCount();
    /// The first frame record of page `index` (with pages), or of picture set `index` as the last
    /// `GetTextureCount` found them (forgotten with the snapshot); null outside them.
    KYREL_TEXTURE* GetTexture(int index) const;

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
    /// The loaded emitters builds take their frames from; not owned.
    CAtlasEmitters* registry = nullptr;

private:
    /// The scale a record of frames of `type` starts from.
    float RecordScale(int type) const;
    int AddNewPage(ATLAS_FRAME* frame);
    void RemoveLastPage();
    /// Fits an own-page frame that is larger than a page onto one, or answers false when it cannot shrink.
    bool ShrinkToPage(ATLAS_FRAME* frame) const;
    void GiveUp(int record, const CTextureList& backup, const std::vector<bool>& placed_before);
    void FinishRecord(int record);
    /// Appends the record of a top-level emitter with every frame its leaves' particle types pack.
    void AddEmitterRecord(int handle);
    /// Gives the mirrored variants of the emitter's groups the places of their pictures.
    void CopyEmitterMirrorVariants(int handle);
    /// The emitter record of `handle`, or -1.
    int FindEmitterRecord(int handle) const;
    /// Removes record `record`; the last record takes its place.
    void RemoveEmitterRecord(int record);
    /// The first unread load of `emitter` (of the frame record `source`, when given), or -1.
    int FindPendingLoad(int emitter, const KYREL_TEXTURE* source) const;
    /// An emitter loaded with static atlases goes: the static pages of its file that no other emitter of the
    /// file draws from are deleted.
    void DeleteStaticFrames(int handle);
    /// Puts `change` in place of the queued change at `position`, with copies of its names and bytes.
    void ReplaceChange(int position, const KYREL_CHANGE_ATLAS& change, const KYREL_TEXTURE* source);

    /// The names and bytes a queued change points at, shared by the copies the builder's backups make.
    struct ChangeBytes {
        std::string file_name;
        std::string path;
        std::vector<unsigned char> data;
    };
    struct QueuedChange {
        KYREL_CHANGE_ATLAS record{};
        std::shared_ptr<const ChangeBytes> bytes;
        /// The frame record a load places.
        const KYREL_TEXTURE* source = nullptr;
    };

    /// A page's picture with the frame list it points into.
    struct AtlasSnapshot {
        KYREL_ATLAS record;
        std::vector<KYREL_TEXTURE*> textures;
    };
    static QueuedChange MakeQueuedChange(const KYREL_CHANGE_ATLAS& change, const KYREL_TEXTURE* source);

    std::vector<std::unique_ptr<AtlasSnapshot>> snapshot_;
    /// The first record of every distinct picture set `GetTextureCount` found.
    std::vector<KYREL_TEXTURE*> picture_sets_;
    /// The change counter the snapshot was taken at; -1 before the first.
    int snapshot_version_ = -1;
    std::vector<std::unique_ptr<CTexture>> pages_;
    std::vector<QueuedChange> queue_;
    int read_position_ = 0;
    float starting_scale_ = 1.0f;
};

/// The library's one texture list, made on first use with the installed emitters (`SetAtlasEmitters`).
CTextureList& GetTextureList();
/// Clears and deletes the texture list (`Kyrel_DestroyAll`); the next `GetTextureList` makes a fresh one.
void DestroyTextureList();

}  // namespace Quenvaro
