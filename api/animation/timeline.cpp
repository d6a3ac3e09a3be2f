/*
 * Keeps an ordered list of tracks with its video settings, reads and writes both as one record,
 * and converts between seconds and frame numbers. The list holds plain pointers, while a second
 * list owns the tracks made during reading, so being listed and being owned are separate facts.
 * One routine handles both stream directions, and assignment uses it by writing the source into
 * memory and reading it back. Frame conversions tolerate floating-point error just below a whole
 * frame, and asking for the current frame may also adjust the stored time.
 */
#include "animation/timeline.h"

#include <algorithm>
#include <climits>

#include "animation/track.h"
#include "foundation/numeric.h"
#include "foundation/random.h"

namespace Quenvaro {

namespace {

constexpr int kLowestTrackId = 1;
constexpr int kHighestTrackId = 100000000;
/// Bytes of the smallest track entry of a timeline record: kind, resource, and a track record with empty
/// names and an empty tree.
constexpr int kMinTrackEntrySize = 169;

// The frame that `frames` frames fall on: the whole part, or the next frame when it lies a hair above.
int FrameOf(double frames) {
    // At 2.9999995 the whole part is 2 and the gap to 3 is 0.0000005, under the snap distance, so
    // the answer is 3; 2.5 stays at 2. The sum uses 1.0 to stay in floating point, and the INT_MAX
    // test keeps the integer whole + 1 from overflowing.
    const int whole = TruncateToInt(frames);
    return whole < INT_MAX && (whole + 1.0) - frames < CTimeline::kFrameSnap ? whole + 1 : whole;
}

// The edges of a rectangle drawn backwards wrap like the 32-bit arithmetic they were written in.
int Shifted(int value, int by) {
    // Signed overflow is undefined in C++, so the sum is made unsigned: INT_MIN shifted by -2
    // gives 2147483646.
    return static_cast<int>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
}

}  // namespace

CTimeline::CTimeline() = default;

CTimeline::CTimeline(const CTimeline& other) : CTimeline() {
    *this = other;
}

CTimeline& CTimeline::operator=(const CTimeline& other) {
    // Reading starts by clearing the target, so without this test a self-assignment would replace
    // the timeline's tracks and leave outside pointers to them dangling.
    if (this == &other) {
        return *this;
    }
    CKyrelStreamMemory memory;
    memory.Open(nullptr, 0, kStreamWrite);
    // The source writes itself with its own writer, which is not const: writing only sets version fields to
    // the 1 that every transfer leaves in them.
    const_cast<CTimeline&>(other).Serialize(memory);
    memory.ChangeMode(kStreamRead);
    Serialize(memory);
    return *this;
}

CTimeline::~CTimeline() {
    // The derived part is already destroyed here, so the qualified call names the one version of
    // Clear that can still run.
    CTimeline::Clear();
}

void CTimeline::ClearTracks(bool delete_listed) {
    if (delete_listed) {
        for (CTrack* track : tracks_) {
            // Owned tracks are skipped because clearing owned_ below deletes them; this loop must
            // run while owned_ is still filled, or the ownership test could not tell them apart.
            if (!OwnsTrack(track)) {
                delete track;
            }
        }
    }
    tracks_.clear();
    owned_.clear();
}

void CTimeline::Clear() {
    ClearTracks(IsTimeline());
}

void CTimeline::DeleteTrack(int index) {
    if (index < 0 || index >= GetTrackCount()) {
        return;
    }
    CTrack* removed = tracks_[static_cast<size_t>(index)];
    tracks_.erase(tracks_.begin() + index);
    // The removed track is already out of the list, so its own parent link is left as it was.
    for (CTrack* track : tracks_) {
        if (track->GetParent() == removed) {
            track->ClearParent();
        }
    }
}

std::unique_ptr<CTrack> CTimeline::CreateTrackOfKind(int kind, uint32_t resource) {
    return CTrack::CreateTrack(kind, resource, this);
}

void CTimeline::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    // The order of the transfers is the record's layout, shared by both directions; changing it
    // makes existing records unreadable.
    stream.Transfer(version, settings.width, settings.height, settings.pixel_ratio, settings.frame_rate, settings.start,
                    settings.length, settings.extra_time);
    int count = GetTrackCount();
    stream.Transfer(count);
    if (stream.IsStoring()) {
        for (CTrack* track : tracks_) {
            int kind = track->GetType();
            uint32_t resource = track->resource_id;
            stream.Transfer(kind, resource);
            track->Serialize(stream);
        }
    } else if (stream.CanHold(count, kMinTrackEntrySize)) {
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            int kind = -1;
            uint32_t resource = CTrack::kNoResource;
            stream.Transfer(kind, resource);
            // A kind without a track class gives no length by which its record could be passed over.
            auto track = CreateTrackOfKind(kind, resource);
            if (!track) {
                stream.MarkDamaged();
                break;
            }
            // Ownership is taken only after the track has read itself. If that read damages the
            // stream, the track is still kept and the loop ends at its next test.
            track->Serialize(stream);
            tracks_.push_back(track.get());
            owned_.push_back(std::move(track));
        }
    }
    stream.Transfer(interval_start, interval_end, current_time, mark_time, interest_flag, interest_rect);
    version = 1;
}

void CTimeline::AddTrack(CTrack* track, int index) {
    if (track == nullptr) {
        return;
    }
    uint32_t id = track->track_id;
    // The track is not listed yet, so its own ID survives unless a listed track has it. A clash
    // draws random IDs until one is free.
    while (FindTrack(id) >= 0) {
        id = static_cast<uint32_t>(GetRndInt(kLowestTrackId, kHighestTrackId));
    }
    track->track_id = id;
    // With three tracks, -1 and 7 both become 3, which appends.
    if (index < 0 || index > GetTrackCount()) {
        index = GetTrackCount();
    }
    tracks_.insert(tracks_.begin() + index, track);
}

void CTimeline::SetFirstTrack(CTrack* track) {
    if (tracks_.empty()) {
        tracks_.push_back(track);
    } else {
        // The ID is kept without a search for duplicates. The track must not be null, since
        // lookups read every entry without a test.
        tracks_[0] = track;
    }
}

int CTimeline::FindTrack(uint32_t id) const {
    for (int i = 0; i < GetTrackCount(); ++i) {
        if (tracks_[static_cast<size_t>(i)]->track_id == id) {
            return i;
        }
    }
    return -1;
}

int CTimeline::GetSingleSelected() const {
    int found = -1;
    for (int i = 0; i < GetTrackCount(); ++i) {
        if (tracks_[static_cast<size_t>(i)]->selected) {
            // A second selected track settles the answer, so the scan stops here.
            if (found != -1) {
                return -1;
            }
            found = i;
        }
    }
    return found;
}

int CTimeline::GetCountSelectedTracksAndKeys(SELECT_COUNT* out) const {
    *out = SELECT_COUNT{};
    for (CTrack* track : tracks_) {
        if (!track->selected) {
            continue;
        }
        ++out->tracks;
        for (KEY_ARRAY* channel = track->FindFirstKey(kAnyKeyType); channel != nullptr;
             channel = track->FindNextKey(kAnyKeyType)) {
            // A channel without keys counts by its own selected flag. One with keys counts once,
            // at its first selected key, whatever its own flag says.
            if (channel->GetKeyCount() == 0) {
                out->selected_empty_channels += channel->selected ? 1 : 0;
                continue;
            }
            for (int k = 0; k < channel->GetKeyCount(); ++k) {
                if (channel->GetKeyAt(k)->selected) {
                    ++out->channels_with_selected_keys;
                    break;
                }
            }
        }
    }
    return GetTrackCount();
}

CTrack* CTimeline::GetTrack(int index) const {
    if (index < 0 || index >= GetTrackCount()) {
        return nullptr;
    }
    return tracks_[static_cast<size_t>(index)];
}

bool CTimeline::OwnsTrack(const CTrack* track) const {
    return std::any_of(owned_.begin(), owned_.end(), [track](const auto& owned) { return owned.get() == track; });
}

int CTimeline::GetFrameRate() const {
    // A rate below 1 would make a frame last for ever, or less than nothing.
    return settings.frame_rate >= 1 ? settings.frame_rate : kDefaultFrameRate;
}

double CTimeline::VideoFrameToFrame(int frame) const {
    return frame * GetFrameDuration();
}

int CTimeline::FrameToVideoFrame(double seconds) const {
    return FrameOf(seconds / GetFrameDuration());
}

int CTimeline::GetVideoFrame() {
    const double duration = GetFrameDuration();
    const double frames = current_time / duration;
    const int whole = TruncateToInt(frames);
    // At 25 frames per second, 0.12 seconds may divide to slightly above or below 3. Either way
    // the answer is 3 and the current time is rewritten as 3 frame durations, so errors do not
    // build up.
    if (frames - whole < kFrameSnap) {
        current_time = whole * duration;
        return whole;
    }
    if (whole < INT_MAX && (whole + 1.0) - frames < kFrameSnap) {
        current_time = (whole + 1.0) * duration;
        return whole + 1;
    }
    return whole;
}

void CTimeline::SetVideoFrame(int frame) {
    current_time = frame * GetFrameDuration();
}

int CTimeline::GetMaxVideoFrame() {
    const double saved = current_time;
    // GetVideoFrame works on the current time and may snap it, so the span is lent to it and the
    // real time put back afterwards. A span of 30 seconds at 25 frames per second gives 750.
    current_time = settings.length - settings.start;
    const int frame = GetVideoFrame();
    current_time = saved;
    return frame;
}

int CTimeline::CalculateVideoFrameForNewRate(int frame, int new_rate) const {
    const double seconds = frame * GetFrameDuration();
    const int rate = new_rate >= 1 ? new_rate : kDefaultFrameRate;
    // Frame 50 at 25 per second is second 2, which is frame 60 at a rate of 30; FrameOf absorbs
    // the rounding of the two divisions.
    return FrameOf(seconds / (1.0 / rate));
}

void CTimeline::GetInterestRect(CKyrelRect* out) {
    const int width = settings.width;
    const int height = settings.height;
    // Subtracting the halved size keeps odd sizes whole: a width of 5 runs from -2 to 3.
    const CKyrelRect centred{-(width / 2), -(height / 2), width - width / 2, height - height / 2};
    if (!interest_flag) {
        *out = centred;
        return;
    }
    // Only the left edge marks an unset rectangle. The centred frame is stored at this first use,
    // so later size changes do not move it.
    if (interest_rect.left == kRectNotSet) {
        interest_rect = centred;
    }
    *out = interest_rect;
    // A rectangle drawn backwards is turned round in the output only; the stored one keeps its
    // direction. Left 10 and right 4 come out as left 2 and right 11.
    if (interest_rect.left > interest_rect.right) {
        out->left = Shifted(interest_rect.right, -2);
        out->right = Shifted(interest_rect.left, 1);
    }
    if (interest_rect.top > interest_rect.bottom) {
        out->top = Shifted(interest_rect.bottom, -2);
        out->bottom = Shifted(interest_rect.top, 1);
    }
}

}  // namespace Quenvaro
