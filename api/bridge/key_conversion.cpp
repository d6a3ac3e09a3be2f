/*
 * Converts position keys between host and library: the emitter's static functions apply the axes
 * set at the call, then the timeline converts the time.
 */
#include "bridge/key_conversion.h"

#include "animation/key.h"
#include "animation/timeline.h"
#include "bridge/emitter_access.h"

namespace Quenvaro {

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

}  // namespace

CKyrelEmitter::HostAxes CurrentHostAxes() {
    const AxisState& axis = GetApiData().GetAxis();
    return {function_correct_axis[static_cast<size_t>(axis.index)],
            function_correct_axis[static_cast<size_t>(axis.back)]};
}

void KYREL_KEY_To_KeyPosition(const KYREL_KEY* key, CKeyPosition* out, CTimeline& timeline) {
    CKyrelEmitter::KYREL_KEY_To_KeyPosition(key, out, CurrentHostAxes());
    // The double divisor keeps fractions of a second: 1500 ms goes in as 1.5.
    out->SetFrame(timeline.FrameToVideoFrame(key->time / kMillisecondsPerSecond));
}

void KeyPosition_To_KYREL_KEY(const CKeyPosition* key, KYREL_KEY* out, CTimeline& timeline) {
    CKyrelEmitter::KeyPosition_To_KYREL_KEY(key, out, CurrentHostAxes());
    // The inverse scale: 1.5 s comes out as 1500.
    out->time = timeline.VideoFrameToFrame(key->GetFrame()) * kMillisecondsPerSecond;
}

}  // namespace Quenvaro
