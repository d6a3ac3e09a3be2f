/*
 * Gives the obstacle and the wind of an effect's tree their own kinds of tracks and streams their
 * records. The inherited parts must pass through the stream before the own fields, as the fields
 * are told apart by order alone.
 */
#include "items/physics_items.h"

#include "animation/track_kinds.h"

namespace Quenvaro {

CObstacle::CObstacle() {
    MakeTracks<CTrackObstacle>();
}

void CObstacle::Serialize(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    CItem2::Serialize(stream, skip_bodies);
    Serialize2(stream, skip_bodies);
    stream.Transfer(obstacle_version, kind, is_3d, last_int);
    obstacle_version = 0;
}

CWind::CWind() {
    MakeTracks<CTrackWind>();
}

void CWind::Serialize(CKyrelStream& stream, bool skip_bodies) {
    CItem::Serialize(stream, skip_bodies);
    CItem2::Serialize(stream, skip_bodies);
    Serialize2(stream, skip_bodies);
    stream.Transfer(wind_version, is_3d);
    wind_version = 0;
}

}  // namespace Quenvaro
