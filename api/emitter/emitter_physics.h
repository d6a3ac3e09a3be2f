#pragma once

namespace Quenvaro {

/// Gives the physics objects the emitters' side of what they ask of the emitters that use them: being driven
/// and let go, the emitter's time, and whether a released object may leave its registry. The interface calls
/// it once its registries exist; calling it again changes nothing.
void InstallPhysicControls();

}  // namespace Quenvaro
