/*
 * Places a counted collision shape at a position and keeps the two together through animation,
 * copying and destruction. An obstacle with a shape owns one reference to it: the constructor and
 * SetObstacle take over a reference the caller already holds, Duplicate adds one for the copy, and
 * the destructor gives it back. The position is kept outside the shape, so obstacles sharing a
 * shape can stand in different places.
 */
#include "physics/obstacle.h"

#include "animation/timeline.h"
#include "animation/track.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {

CKyrelObstacle::CKyrelObstacle(const KYREL_POSITION* position_in, CObstacleObject* shape)
    : position(*position_in), shape_(shape) {}

CKyrelObstacle::~CKyrelObstacle() {
    if (shape_ != nullptr) {
        CObstacleObject::Release(shape_);
    }
}

bool CKyrelObstacle::DecReferences(CKyrelEmitter* emitter) {
    if (!CPhysicBase::DecReferences(emitter)) {
        return false;
    }
    const bool releasing =
        emitter == nullptr || physics_hooks.releases_physics == nullptr || physics_hooks.releases_physics(*emitter);
    if (releasing && physics_hooks.destroy_obstacle != nullptr) {
        // Deletes this obstacle: nothing of it may be touched afterwards.
        physics_hooks.destroy_obstacle(*this);
    }
    return true;
}

void CKyrelObstacle::UpdatePhysicData() {
    CTrack* track = timeline_data ? timeline_data->GetFirstTrack() : nullptr;
    // Without a timeline or a track the position stays as it was last set.
    if (track == nullptr) {
        return;
    }
    CTimeline& timeline = *timeline_data->timeline;
    const TRACK_KEYS* keys = track->GetKeysPosition(timeline.GetVideoFrame(), timeline.current_time);
    position = {static_cast<float>(keys->position.x), static_cast<float>(keys->position.y),
                static_cast<float>(keys->position.z)};
}

std::unique_ptr<CKyrelObstacle> CKyrelObstacle::Duplicate() const {
    // The constructor takes over a reference without adding one, so the copy's is added first;
    // otherwise two destructors would release a single reference.
    if (shape_ != nullptr) {
        shape_->AddReference();
    }
    auto copy = std::make_unique<CKyrelObstacle>(&position, shape_);
    copy->CopyTimelineFrom(*this);
    return copy;
}

void CKyrelObstacle::SetObstacle(CObstacleObject* shape) {
    if (shape == shape_) {
        // The same shape given back: keep one reference, not two and not none.
        if (shape != nullptr && shape->reference_count > 1) {
            CObstacleObject::Release(shape);
        }
        return;
    }
    if (shape_ != nullptr) {
        CObstacleObject::Release(shape_);
    }
    shape_ = shape;
}

void CKyrelObstacle::GetBBox(KYREL_BBOX* out) const {
    *out = {};
    if (shape_ == nullptr) {
        return;
    }
    // The shape's box is relative to the obstacle, so only the position is added.
    out->minimum = {shape_->box_min.x + position.x, shape_->box_min.y + position.y, shape_->box_min.z + position.z};
    out->maximum = {shape_->box_max.x + position.x, shape_->box_max.y + position.y, shape_->box_max.z + position.z};
}

}  // namespace Quenvaro
