/*
 * Counts the holders of a physics object and keeps its animation in step with the emitter at the
 * front of its list. SetTimelineEmitter registers the calling emitter and leads to UpdatePhysics,
 * which turns the driver's clock into a time step, moves the timeline on and lets the derived
 * class take its values through UpdatePhysicData. Emitters are reached only through
 * `physics_hooks`.
 */
#include "physics/physic_base.h"

#include "animation/timeline.h"
#include "animation/track.h"

namespace Quenvaro {

namespace {

constexpr double kSecondsPerMillisecond = 0.001;

// Converts the hook's milliseconds, so 2500 gives 2.5. Without the hook the time stays 0 and no
// timeline advances.
double EmitterSeconds(CKyrelEmitter& emitter) {
    return physics_hooks.emitter_time != nullptr ? physics_hooks.emitter_time(emitter) * kSecondsPerMillisecond : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The animation

TIMELINE_PHYSIC_DATA::TIMELINE_PHYSIC_DATA() = default;

// Defined here because the header only declares CTimeline and CTrack, and deleting them needs the
// full types.
TIMELINE_PHYSIC_DATA::~TIMELINE_PHYSIC_DATA() {
    // The timeline lists the track it does not own: it goes first, so nothing points at a deleted track.
    timeline.reset();
    own_track.reset();
}

// Does not look for duplicates; SetTimelineEmitter asks Find first.
int TIMELINE_PHYSIC_DATA::Add(CKyrelEmitter* emitter) {
    emitters.push_back({next_stamp, emitter});
    ++next_stamp;
    return static_cast<int>(emitters.size()) - 1;
}

int TIMELINE_PHYSIC_DATA::Find(const CKyrelEmitter* emitter) const {
    for (size_t i = 0; i < emitters.size(); ++i) {
        if (emitters[i].emitter == emitter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TIMELINE_PHYSIC_DATA::TakeTrack(std::unique_ptr<CTrack> track) {
    if (!timeline) {
        timeline = std::make_unique<CTimeline>();
    }
    if (!track) {
        return;
    }
    track->SetTimeline(timeline.get());
    timeline->SetFirstTrack(track.get());
    // The assignment deletes the track held before, so it comes after the timeline has been given
    // the new one.
    own_track = std::move(track);
}

CTrack* TIMELINE_PHYSIC_DATA::GetFirstTrack() const {
    return timeline ? timeline->GetTrack(0) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// The base

CPhysicBase::CPhysicBase() = default;

CPhysicBase::~CPhysicBase() = default;

void CPhysicBase::IncReferences(CKyrelEmitter* emitter) {
    ++references;
    if (timeline_data && emitter != nullptr && physics_hooks.add_physic_control != nullptr) {
        physics_hooks.add_physic_control(*emitter, *this);
    }
}

bool CPhysicBase::DecReferences(CKyrelEmitter* emitter) {
    if (emitter != nullptr && physics_hooks.delete_physic_control != nullptr) {
        physics_hooks.delete_physic_control(*emitter, *this);
    }
    // Taken before the count drops: with 2 references the first release answers false, and the
    // next can answer true if the object is marked for destruction. Nothing is deleted here.
    const bool last = references < 2;
    // A release with no reference left would count below zero and make the object look held forever.
    if (references > 0) {
        --references;
    }
    return last && destroy_when_unreferenced;
}

void CPhysicBase::SetTimelineEmitter(CKyrelEmitter* emitter) {
    if (!timeline_data) {
        return;
    }
    TIMELINE_PHYSIC_DATA& data = *timeline_data;
    const int index = data.Find(emitter);
    if (index == 0) {
        data.next_stamp = 0;
        UpdatePhysics();
        return;
    }
    if (index > 0) {
        if (data.next_stamp == static_cast<uint32_t>(index)) {
            return;
        }
        data.emitters.clear();
        data.next_stamp = 0;
        data.Add(emitter);
        UpdatePhysics();
        return;
    }
    // An index other than 0 means a driver is already in front; the newcomer only joins the list
    // and moves nothing.
    if (data.Add(emitter) != 0) {
        return;
    }
    // Starts from the new driver's present time, so the time it ran before does not make the
    // animation jump.
    data.current_time = emitter != nullptr ? EmitterSeconds(*emitter) : 0.0;
    UpdatePhysics();
}

void CPhysicBase::UpdatePhysics() {
    if (!timeline_data || timeline_data->emitters.empty()) {
        return;
    }
    TIMELINE_PHYSIC_DATA& data = *timeline_data;
    CKyrelEmitter* driver = data.emitters.front().emitter;
    const double now = driver != nullptr ? EmitterSeconds(*driver) : 0.0;
    const double delta = now - data.current_time;
    // Stored even when the step is not used, so after an emitter's clock jumps back the next step
    // is measured from the new time.
    data.current_time = now;
    if (!(delta > 0.0) || !data.timeline) {
        return;
    }
    CTimeline& timeline = *data.timeline;
    timeline.current_time += delta;
    // The animation starts over without carrying the remainder, as authored effects expect.
    if (timeline.current_time >= timeline.settings.length) {
        // With a length of 2.0, a time of 1.9 and a step of 0.3 give 2.2, which becomes 0.0 and
        // not 0.2.
        timeline.current_time = 0.0;
    }
    UpdatePhysicData();
}

// Null keeps the data already set. An existing record is overwritten in place, so a pointer from
// GetFindData stays valid.
void CPhysicBase::SetFindData(const FIND_EDITOR_DATA* data) {
    if (data == nullptr) {
        return;
    }
    if (!find_data) {
        find_data = std::make_unique<FIND_EDITOR_DATA>();
    }
    find_data->id = data->id;
    find_data->name = data->name;
}

void CPhysicBase::CreateTimelineData() {
    if (!timeline_data) {
        timeline_data = std::make_unique<TIMELINE_PHYSIC_DATA>();
    }
}

void CPhysicBase::DestroyTimelineData() {
    timeline_data.reset();
}

// A source without animation data leaves this object's own data alone. Emitters and `own_track`
// are not copied.
void CPhysicBase::CopyTimelineFrom(const CPhysicBase& source) {
    if (!source.timeline_data) {
        return;
    }
    CreateTimelineData();
    timeline_data->current_time = source.timeline_data->current_time;
    if (source.timeline_data->timeline) {
        timeline_data->timeline = std::make_unique<CTimeline>(*source.timeline_data->timeline);
    }
}

}  // namespace Quenvaro
