#pragma once

#include <kyrel/kyrel.h>

#include "emitter/kyrel_emitter.h"

namespace Quenvaro {

class CKeyPosition;
class CTimeline;

/// The conversions between the host's axis convention, as it is set now, and the library's.
CKyrelEmitter::HostAxes CurrentHostAxes();

/// A host key's position and handles into a position key, from the host's axes; its time in ms becomes a frame
/// of `timeline`.
void KYREL_KEY_To_KeyPosition(const KYREL_KEY* key, CKeyPosition* out, CTimeline& timeline);
/// The reverse: position and handles into the host's axes, and the frame as a time in ms.
void KeyPosition_To_KYREL_KEY(const CKeyPosition* key, KYREL_KEY* out, CTimeline& timeline);

}  // namespace Quenvaro
