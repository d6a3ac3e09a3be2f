#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/timeline.h"
#include "bridge/slot_table.h"

namespace Quenvaro {

class CCamera;
class CKyrelFile;

/// A camera of an open file, kept for the emitters loaded from it (also after the file is closed): a fixed
/// view, or the animated camera's timeline to look through at any time.
class CKyrelCamera {
public:
    /// Takes the camera item's settings; `item` carries its own track first on its timeline.
    explicit CKyrelCamera(CCamera& item);
    virtual ~CKyrelCamera() = default;

    /// The view at `seconds`; an animated camera loops over its duration.
    void GetPerspective(KYREL_VIEW* view, double seconds);
    bool IsFixed() const { return fixed_view_ != nullptr; }

    /// The camera item's ID, and the ID the camera stores of its own, by which it is found when no camera of
    /// its file has the item ID asked for.
    uint32_t camera_id = 0;
    uint32_t own_id = 0;
    float near_plane = 0.0f;
    float far_plane = 0.0f;
    int width = 0;
    int height = 0;
    /// The viewport size is replaced by the emitter's background size when an emitter asks for its view.
    bool background_size = false;

private:
    /// The view of the first track of `timeline` at `frame`.
    void ViewAt(CTimeline& timeline, int frame, KYREL_VIEW* view) const;

    std::unique_ptr<CTimeline> timeline_;
    std::unique_ptr<KYREL_VIEW> fixed_view_;
};

/// The registry of the cameras of open files. The cameras of a file ID are loaded with its first open and
/// kept until everything is released, so they occupy consecutive slots.
class CBridgeCamera {
public:
    /// What `Find` answers for a camera that was not loaded.
    static constexpr int kNotFound = -1;

    CBridgeCamera() = default;
    CBridgeCamera(const CBridgeCamera&) = delete;
    CBridgeCamera& operator=(const CBridgeCamera&) = delete;
    virtual ~CBridgeCamera() { Clear(); }

    /// Reads the camera items of the file's camera section into cameras, unless the file's ID has its
    /// cameras already. The file's stream is left where it was.
    void LoadCamerasFromFile(CKyrelFile* file);
    /// Makes a camera of the item in the first empty slot; answers the slot.
    int AddCamera(CCamera* item);
    /// The slot of the camera with `camera_id` among those loaded for `file_id`, by item ID or else by its own
    /// stored ID; `kNotFound` when none.
    int Find(uint32_t file_id, uint32_t camera_id) const;
    CKyrelCamera* GetCamera(int handle) const { return cameras_.Get(handle); }
    /// Deletes the camera: -1, or -2 for a bad handle.
    int DestroyCamera(int handle);
    void DestroyAllCamera() { cameras_.ReleaseAll(); }
    /// Deletes every camera and forgets which files they came from.
    void Clear();
    void Reinit() { Clear(); }
    int GetCapacity() const { return cameras_.GetCapacity(); }

private:
    struct FileCameras {
        uint32_t file_id = 0;
        int first_slot = 0;
        int count = 0;
    };

    SlotTable<CKyrelCamera> cameras_;
    std::vector<FileCameras> files_;
};

}  // namespace Quenvaro
