#include "bridge/key_conversion.h"

#include "animation/key.h"
#include "animation/timeline.h"
#include "bridge/emitter_access.h"

namespace Quenvaro {

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

KeyVector VectorIn(const KYREL_POSITION& host) {
    const KYREL_POSITION converted = AxisIn(host);
    return {converted.x, converted.y, converted.z};
}

KYREL_POSITION VectorOut(const KeyVector& vector) {
    KYREL_POSITION out{static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
    AxisOut(&out);
    return out;
}

}  // namespace

void KYREL_KEY_To_KeyPosition(const KYREL_KEY* key, CKeyPosition* out, CTimeline& timeline) {
    out->value = VectorIn(key->position);
    out->first_handle = VectorIn(key->handle_in);
    out->second_handle = VectorIn(key->handle_out);
    out->SetFrame(timeline.FrameToVideoFrame(key->time / kMillisecondsPerSecond));
}

void KeyPosition_To_KYREL_KEY(const CKeyPosition* key, KYREL_KEY* out, CTimeline& timeline) {
    out->position = VectorOut(key->value);
    out->handle_in = VectorOut(key->first_handle);
    out->handle_out = VectorOut(key->second_handle);
    out->time = timeline.VideoFrameToFrame(key->GetFrame()) * kMillisecondsPerSecond;
}

}  // namespace Quenvaro
