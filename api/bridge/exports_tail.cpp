// Moving an emitter with a tail at the interface.

#include <kyrel/kyrel.h>

#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"

using namespace Quenvaro;

KYREL_API int Kyrel_SetEmitterPositionWithTail3(int emitter, float x, float y, float z) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr) {
            return kResultError;
        }
        const bool three_d = own->Is3d();
        const CPointVector3 current(own->x, own->y, three_d ? own->z : 0.0f);
        const KYREL_POSITION target = AxisIn(KYREL_POSITION{x, y, three_d ? z : 0.0f});
        if (target.x == current.x && target.y == current.y && target.z == current.z) {
            return kResultError;
        }
        own->MoveTail(CPointVector3(target.x, target.y, target.z));
        // The answer has always been the error code, also after a move; hosts compare with it.
        return kResultError;
    });
}

KYREL_API int Kyrel_SetEmitterPositionWithTail(int emitter, const KYREL_POSITION* position) {
    return Guarded(kResultError, [&] {
        if (position == nullptr || FindEmitter(emitter) == nullptr) {
            return kResultError;
        }
        Kyrel_SetEmitterPositionWithTail3(emitter, position->x, position->y, position->z);
        return kResultError;
    });
}
