/*
 * Holds the one installed `EmitterWorld` pointer, null until set, without owning it.
 */
#include "particles/emitter_frame.h"

namespace Quenvaro {

namespace {

EmitterWorld* installed_world = nullptr;

}  // namespace

EmitterWorld* GetEmitterWorld() {
    return installed_world;
}

void SetEmitterWorld(EmitterWorld* world) {
    installed_world = world;
}

}  // namespace Quenvaro
