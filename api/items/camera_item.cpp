/*
 * Builds a new camera's tracks and starting view, and streams the camera as its base parts
 * followed by its own fields.
 */
#include "items/camera_item.h"

#include "animation/track_kinds.h"
#include "foundation/random.h"

namespace Quenvaro {

CCamera::CCamera() {
    // Must come first, as the starting values below are written through track_3d.
    MakeTracks<CTrackCamera>();
    const CPointVector3 eye = Camera().GetCameraPosition(Camera::kUnitPerspective);
    track_3d->PositionChannel()->initial = {eye.x, eye.y, eye.z};
    const double degrees = kDefaultFieldOfView * M_PI_180;
    track_3d->ScaleChannel()->initial = {degrees, degrees, degrees};
}

void CCamera::Serialize(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    CItem2::Serialize(stream, skip_bodies);
    Serialize2(stream, skip_bodies);
    stream.Transfer(camera_version, camera_id, near_plane, far_plane, background, width, height);
    // A version just read is dropped, so storing the camera again writes 0.
    camera_version = 0;
}

}  // namespace Quenvaro
