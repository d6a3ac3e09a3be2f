// Actions through the host's lock: listing, installing and removing what the locked particle type's
// particles do when an event happens to them.

#include <kyrel/kyrel.h>

#include "bridge/export_guard.h"
#include "bridge/particle_lock.h"
#include "foundation/result_codes.h"
#include "particles/action_install.h"

using namespace Quenvaro;

namespace {

/// The locked particle set, or null when no lock is held.
CDimension* LockedSet() {
    ParticleLock& lock = GetParticleLock();
    return lock.IsHeld() ? lock.dimension : nullptr;
}

}  // namespace

KYREL_API void KYREL_ACTION_Identity(KYREL_ACTION* out) {
    Guarded([&] {
        if (out != nullptr) {
            FillActionIdentity(out);
        }
    });
}

KYREL_API int Kyrel_GetActionCount(void) {
    return Guarded(0, [] { return GetActionCount(LockedSet()); });
}

KYREL_API int Kyrel_GetAction(int index, KYREL_ACTION* out) {
    return Guarded(kResultError, [&] { return GetAction(LockedSet(), index, out); });
}

KYREL_API int Kyrel_CreateAction(const KYREL_ACTION* action) {
    return Guarded(kResultError, [&] { return CreateAction(LockedSet(), action, nullptr); });
}

KYREL_API int Kyrel_DestroyAction(int index) {
    return Guarded(kResultError, [&] { return DestroyAction(LockedSet(), index); });
}
