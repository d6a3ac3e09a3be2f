/*
 * Keeps a wind as a direction and a strength, given directly or taken from an animation.
 * UpdatePhysicData overwrites both from the timeline's first track at the current frame and time,
 * so on an animated wind a value from SetWind lasts until the next update. Dropping a reference
 * can end in the wind's destruction through a hook.
 */
#include "physics/wind.h"

#include "animation/timeline.h"
#include "animation/track.h"

namespace Quenvaro {

CKyrelWind::CKyrelWind(const KYREL_POSITION* direction_in, float strength_in) {
    SetWind(direction_in, strength_in);
}

CKyrelWind::CKyrelWind(const CKyrelWind* source) : direction(source->direction), strength(source->strength) {
    SetFindData(source->GetFindData());
}

CKyrelWind::~CKyrelWind() = default;

bool CKyrelWind::DecReferences(CKyrelEmitter* emitter) {
    if (!CPhysicBase::DecReferences(emitter)) {
        return false;
    }
    // A null emitter or an unset hook counts as a real release; an installed hook can hold
    // destruction back for a given emitter.
    const bool releasing =
        emitter == nullptr || physics_hooks.releases_physics == nullptr || physics_hooks.releases_physics(*emitter);
    if (releasing && physics_hooks.destroy_wind != nullptr) {
        // Deletes this wind: nothing of it may be touched afterwards.
        physics_hooks.destroy_wind(*this);
    }
    return true;
}

void CKyrelWind::UpdatePhysicData() {
    CTrack* track = timeline_data ? timeline_data->GetFirstTrack() : nullptr;
    // Without a track the wind keeps its present direction and strength.
    if (track == nullptr) {
        return;
    }
    CTimeline& timeline = *timeline_data->timeline;
    const int frame = timeline.GetVideoFrame();
    const double time = timeline.current_time;
    // A wind track's scale x is the wind's strength; its rotation gives the direction.
    const float new_strength = static_cast<float>(track->GetKeysScale(frame, time)->scale.x);
    const TRACK_KEYS* keys = track->GetKeysRotation(frame, time);
    KYREL_WIND wind{};
    Fill_KYREL_WIND(&wind, track->is_3d, new_strength, static_cast<float>(keys->angle), &keys->quaternion);
    direction = {wind.x, wind.y, wind.z};
    strength = wind.velocity;
}

std::unique_ptr<CKyrelWind> CKyrelWind::Duplicate() const {
    auto copy = std::make_unique<CKyrelWind>(this);
    // The copying constructor leaves the animation out, so it is added here.
    copy->CopyTimelineFrom(*this);
    return copy;
}

void CKyrelWind::SetWind(const KYREL_POSITION* new_direction, float new_strength) {
    direction = *new_direction;
    strength = new_strength;
}

float CKyrelWind::GetWind(KYREL_POSITION* out) const {
    *out = direction;
    return strength;
}

}  // namespace Quenvaro
