/*
 * Turns the camera items of a file into cameras that answer a view for a given time, and keeps
 * them in slots. `LoadCamerasFromFile` reads the records, makes one camera of each and notes the
 * slot range under the file's ID; `Find` later searches that range. A camera in which nothing
 * moves works out its view once, when it is made, while the others keep a timeline and work it out
 * at each `GetPerspective`. Both ways go through `ViewAt`.
 */
#include "bridge/bridge_camera.h"

#include <cmath>

#include "animation/track.h"
#include "animation/track_keys.h"
#include "effect/effect_file.h"
#include "effect/record_stream.h"
#include "foundation/fast_trig.h"
#include "foundation/random.h"
#include "foundation/result_codes.h"
#include "items/camera_item.h"

namespace Quenvaro {

namespace {

/// Below this many keys a channel does not move.
constexpr int kKeysToMove = 2;
constexpr double kPerCent = 0.01;

KYREL_POSITION ToPosition(const KeyVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

/// `v` at length 1; a zero vector stays as it is.
KYREL_POSITION Normalised(KYREL_POSITION v) {
    // The length is 0 when the camera stands on its target; dividing by it would put NaN into the
    // view.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

// A missing channel counts as still, just like one with a single key.
bool MovesChannel(const KEY_ARRAY* channel) {
    return channel != nullptr && channel->GetKeyCount() >= kKeysToMove;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Cameras

CKyrelCamera::CKyrelCamera(CCamera& item)
    : camera_id(item.GetID()),
      own_id(item.camera_id),
      near_plane(item.near_plane),
      far_plane(item.far_plane),
      width(item.width),
      height(item.height),
      background_size(item.background) {
    const CTrack* track = item.timeline.GetTrack(0);
    const bool moves =
        track != nullptr && (MovesChannel(track->AnchorChannel()) || MovesChannel(track->PositionChannel()) ||
                             MovesChannel(track->ScaleChannel()) || MovesChannel(track->RotationChannel()) ||
                             MovesChannel(track->OpacityChannel()));
    if (!moves) {
        // Without a track the camera is fixed as well. `ViewAt` reads the planes and the size from
        // the members, which are already set here.
        fixed_view_ = std::make_unique<KYREL_VIEW>();
        ViewAt(item.timeline, item.timeline.FrameToVideoFrame(0.0), fixed_view_.get());
        return;
    }
    timeline_ = std::make_unique<CTimeline>();
    *timeline_ = item.timeline;
    // These are set after the assignment, which would otherwise overwrite them with the item's
    // timeline settings.
    timeline_->settings.frame_rate = item.timeline_frame_rate;
    timeline_->settings.length = item.timeline_duration;
    timeline_->interval_end = item.timeline_duration;
}

void CKyrelCamera::GetPerspective(KYREL_VIEW* view, double seconds) {
    // The constructor fills either the fixed view or the timeline, so past this test the timeline
    // is there.
    if (fixed_view_) {
        *view = *fixed_view_;
        return;
    }
    // The highest frame number is itself a frame, hence the 1. With 100 frames, frame 250 becomes
    // 50 and frame -1 becomes 99.
    const int frames = timeline_->GetMaxVideoFrame() + 1;
    int frame = timeline_->FrameToVideoFrame(seconds);
    // The camera loops over its duration, before its start as after it.
    frame = frames > 0 ? ((frame % frames) + frames) % frames : 0;
    ViewAt(*timeline_, frame, view);
}

// The view is reset first, so without a track only the planes and the size are filled in.
void CKyrelCamera::ViewAt(CTimeline& timeline, int frame, KYREL_VIEW* view) const {
    *view = KYREL_VIEW{};
    CTrack* track = timeline.GetTrack(0);
    if (track != nullptr) {
        const TRACK_KEYS& keys = *track->GetKeys(frame, false);
        view->position = ToPosition(keys.position);
        // The track's channels carry camera values: the anchor is the point looked at, the x scale
        // the field of view in degrees, the angle the roll in degrees, and the opacity a per cent
        // factor on the aspect.
        const KYREL_POSITION target = ToPosition(keys.anchor);
        const KYREL_POSITION d =
            Normalised({target.x - view->position.x, target.y - view->position.y, target.z - view->position.z});
        view->direction = d;
        view->field_of_view = static_cast<float>(keys.scale.x) * M_PI_180f;
        // Up is the y axis turned about the direction by the roll.
        const float half_roll = static_cast<float>(keys.angle) * M_PI_180f / 2.0f;
        // A quaternion takes the half angle. Looking along (0, 0, 1) with a roll of 90 degrees
        // gives z and w of about 0.707, and so an up vector of (-1, 0, 0); without roll it is (0,
        // 1, 0).
        const float s = sinf_fast(half_roll);
        KYREL_QUATERNION q{s * d.x, s * d.y, s * d.z, cosf_fast(half_roll)};
        KyrelQuaternionNormalize(&q);
        view->up = {2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                    2.0f * (q.y * q.z + q.w * q.x)};
        // The casts keep the fraction: 1920 by 1080 at 100 per cent gives about 1.78, at 50 per
        // cent about 0.89.
        view->aspect =
            static_cast<float>(width) / static_cast<float>(height) * static_cast<float>(keys.opacity * kPerCent);
    }
    view->near_plane = near_plane;
    view->far_plane = far_plane;
    view->width = width;
    view->height = height;
}

// ---------------------------------------------------------------------------------------------------------------
// The registry

void CBridgeCamera::LoadCamerasFromFile(CKyrelFile* file) {
    const std::vector<uint32_t>& offsets = file->GetCameraData().offsets;
    CKyrelStream* stream = file->GetStream();
    if (offsets.empty() || stream == nullptr) {
        return;
    }
    const uint32_t id = file->GetID();
    for (const FileCameras& known : files_) {
        if (known.file_id == id) {
            return;
        }
    }
    // `AddCamera` fills the first empty slot, so this is where the file's first camera will land.
    // In a full table the search ends at the capacity.
    int first = 1;
    while (first < cameras_.GetCapacity() && cameras_.Get(first) != nullptr) {
        ++first;
    }

    const uint32_t position = stream->GetPosition();
    std::vector<int> made;
    try {
        // With the room reserved, noting a slot cannot fail after its camera was added, so the
        // clean-up below knows every one.
        made.reserve(offsets.size());
        for (const uint32_t offset : offsets) {
            // Each camera record has a damage mark of its own: one bad camera spoils none of the others.
            CRecordStream record(*stream, offset);
            CCamera item;
            item.Serialize(record, false);
            // The camera's own track must be on the timeline before `AddCamera`, because the
            // constructor looks at track 0.
            if (item.track_3d) {
                item.timeline.AddTrack(item.track_3d.get(), -1);
            }
            made.push_back(AddCamera(&item));
        }
        // Noted only once all records are read, so `Find` does not see a file that is half loaded.
        files_.push_back({id, first, static_cast<int>(offsets.size())});
    } catch (...) {
        // A section read in part would pass for the whole one at the next open of this file ID.
        for (const int slot : made) {
            cameras_.Release(slot);
        }
        stream->SetPosition(position);
        throw;
    }
    stream->SetPosition(position);
}

int CBridgeCamera::AddCamera(CCamera* item) {
    return cameras_.Add(std::make_unique<CKyrelCamera>(*item));
}

int CBridgeCamera::Find(uint32_t file_id, uint32_t camera_id) const {
    for (const FileCameras& known : files_) {
        if (known.file_id != file_id) {
            continue;
        }
        // Item IDs are tried over the whole range before stored IDs. If slot 1 stores 7 as its own
        // ID and slot 2 has item ID 7, asking for 7 gives slot 2.
        for (const bool by_item_id : {true, false}) {
            for (int slot = known.first_slot; slot < known.first_slot + known.count; ++slot) {
                const CKyrelCamera* camera = cameras_.Get(slot);
                if (camera != nullptr && (by_item_id ? camera->camera_id : camera->own_id) == camera_id) {
                    return slot;
                }
            }
        }
        // Loading keeps one entry per file ID, so no later entry can match.
        return kNotFound;
    }
    return kNotFound;
}

int CBridgeCamera::DestroyCamera(int handle) {
    return cameras_.Release(handle) ? kResultSuccess : kResultError;
}

// Both go together: a file ID left behind would keep its cameras from being loaded again.
void CBridgeCamera::Clear() {
    cameras_.Clear();
    files_.clear();
}

}  // namespace Quenvaro
