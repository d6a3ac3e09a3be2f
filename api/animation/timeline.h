#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro {

class CTrack;

/// The video settings that turn a timeline's seconds into frames.
struct TIMELINE_SETTINGS {
    int width = 720;
    int height = 576;
    /// Stored only.
    double pixel_ratio = 1.0;
    /// Frames per second, as stored; a rate below 1 counts as the default (see `CTimeline::GetFrameRate`).
    int frame_rate = 25;
    /// Seconds.
    double start = 0.0;
    double length = 30.0;
    /// Seconds; stored only.
    double extra_time = 0.0;
};

/// What an editor has selected on a timeline.
struct SELECT_COUNT {
    uint32_t tracks = 0;
    /// Channels with at least one selected key.
    uint32_t channels_with_selected_keys = 0;
    /// Selected channels that have no keys.
    uint32_t selected_empty_channels = 0;
};

/// The ordered tracks that animate one thing of an effect, and the video settings of its time. Time is in
/// seconds; a frame is a whole number at the frame rate.
///
/// The tracks a timeline makes itself, while it reads a record or is copied, are its own and die with it.
/// Tracks handed to it with `AddTrack` or `SetFirstTrack` stay with whoever made them.
class CTimeline {
public:
    static constexpr int kDefaultFrameRate = 25;
    /// Below this distance from the next frame, a time counts as that frame.
    static constexpr double kFrameSnap = 1e-6;
    /// The interest rectangle's left while the rectangle is not set.
    static constexpr int kRectNotSet = -1000000;

    CTimeline();
    /// A deep copy: the tracks are made anew from `other`'s record. Derived timelines copy by assignment:
    /// while this constructor runs, the copy reads as a plain timeline.
    CTimeline(const CTimeline& other);
    CTimeline& operator=(const CTimeline& other);
    virtual ~CTimeline();

    /// Empties the track list and deletes the tracks the timeline made.
    virtual void Clear();
    /// Takes the track at `index` out of the list; nothing outside it. Tracks whose parent it was lose their
    /// parent. The track object lives on; one the timeline made is deleted with the timeline.
    virtual void DeleteTrack(int index);
    /// Reads or writes the timeline record with its tracks. A track count that the stream cannot hold, or a
    /// track kind that no track can be made for, marks the stream damaged and ends the reading.
    virtual void Serialize(CKyrelStream& stream);
    /// Makes the track of a stored kind while a record is read; null when there is none of that kind. A
    /// timeline that holds kinds of a higher layer (material layers) makes those itself.
    virtual std::unique_ptr<CTrack> CreateTrackOfKind(int kind, uint32_t resource);

    /// Inserts `track` at `index` (the end for -1, or for any index outside the list) after giving it an ID
    /// that no other track of the timeline has.
    void AddTrack(CTrack* track, int index);
    /// Puts `track` into slot 0 in place of the track there, which is not deleted.
    void SetFirstTrack(CTrack* track);
    /// Index of the first track with ID `id`, or -1.
    int FindTrack(uint32_t id) const;
    /// Index of the only selected track; -1 when none or several are selected.
    int GetSingleSelected() const;
    /// Counts the selected tracks and their selected channels into `out`; answers the track count.
    int GetCountSelectedTracksAndKeys(SELECT_COUNT* out) const;

    int GetTrackCount() const { return static_cast<int>(tracks_.size()); }
    /// The track at `index`, or null outside the list.
    CTrack* GetTrack(int index) const;
    /// Whether the timeline made `track` and will delete it.
    bool OwnsTrack(const CTrack* track) const;

    /// The frame rate in use: the stored one, or the default for a stored rate below 1.
    int GetFrameRate() const;
    /// Seconds of one frame.
    double GetFrameDuration() const { return 1.0 / GetFrameRate(); }
    /// Seconds at the start of `frame`.
    double VideoFrameToFrame(int frame) const;
    /// The frame showing `seconds`; a time a hair below the next frame counts as that frame.
    int FrameToVideoFrame(double seconds) const;
    /// The frame of the current time, which is snapped onto that frame when it lies a hair from it.
    int GetVideoFrame();
    void SetVideoFrame(int frame);
    /// The number of frames from start to length.
    int GetMaxVideoFrame();
    /// The frame that shows the moment of `frame` at `new_rate` frames per second.
    int CalculateVideoFrameForNewRate(int frame, int new_rate) const;
    /// The region of interest: the stored rectangle when the interest flag is set (the centred frame until
    /// one is stored), else the frame centred on the origin.
    void GetInterestRect(CKyrelRect* out);

    uint32_t version = 1;
    TIMELINE_SETTINGS settings;
    /// Seconds; written by the items and emitters that own the timeline.
    double interval_start = 0.0;
    double interval_end = 30.0;
    double current_time = 0.0;
    /// Seconds; stored only.
    double mark_time = 0.0;
    bool interest_flag = false;
    CKyrelRect interest_rect{kRectNotSet, kRectNotSet, kRectNotSet, kRectNotSet};

protected:
    /// Empties the list; deletes the tracks the timeline made and, with `delete_listed`, every listed track.
    void ClearTracks(bool delete_listed);

private:
    std::vector<CTrack*> tracks_;
    std::vector<std::unique_ptr<CTrack>> owned_;
};

}  // namespace Quenvaro
