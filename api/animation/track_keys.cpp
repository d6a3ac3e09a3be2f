/*
 * Reads or writes a track's stored transform values, and completes an evaluated scale from its
 * stored components so that all three axes hold a value.
 */
#include "animation/track_keys.h"

#include "foundation/stream.h"

namespace Quenvaro {

void TRACK_KEYS::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        scale.z = 1.0;
    }
    stream.Transfer(position.x, position.y, anchor.x, anchor.y, scale.x, scale.y, angle, opacity, colour);
}

void CorrectKeysScaleYZ(TRACK_KEYS* keys) {
    keys->scale.y = keys->scale.x;
    keys->scale.z = keys->scale.x;
}

void CorrectKeysScaleZ(TRACK_KEYS* keys) {
    keys->scale.z = keys->scale.y;
}

void CorrectKeysScaleNo(TRACK_KEYS*) {}

}  // namespace Quenvaro
