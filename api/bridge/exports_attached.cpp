// The obstacles, winds and magnets attached to particle types: listing them through the host's lock, and
// moving an emitter with the obstacles its particles meet.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <vector>

#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "bridge/particle_lock.h"
#include "particles/attachments.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

using namespace Quenvaro;

namespace {

/// The handles of the locked set's attachments of `kind`, in attachment order; false for another kind.
template <class Visit>
bool VisitAttached(const CDimension& set, int kind, Visit&& visit) {
    switch (kind) {
        case KYREL_PHYSIC_OBSTACLE:
            for (const PHYSIC_ATTACHED& record : set.obstacles) {
                visit(record.handle);
            }
            return true;
        case KYREL_PHYSIC_WIND:
            for (const WIND_ATTACHED& record : set.winds) {
                visit(record.handle);
            }
            return true;
        case KYREL_PHYSIC_MAGNET:
            for (const MAGNET_ATTACHED& record : set.magnets) {
                visit(record.handle);
            }
            return true;
        default:
            return false;
    }
}

CDimension* LockedSet() {
    ParticleLock& lock = GetParticleLock();
    return lock.IsHeld() ? lock.dimension : nullptr;
}

}  // namespace

KYREL_API int Kyrel_GetAttachedPhysicObjectsCount(int kind) {
    return Guarded(kResultError, [&] {
        const CDimension* set = LockedSet();
        int count = 0;
        if (set == nullptr || !VisitAttached(*set, kind, [&](int) { ++count; })) {
            return kResultError;
        }
        return count;
    });
}

KYREL_API int Kyrel_GetAttachedPhysicObjects(int kind, int* out) {
    return Guarded(kResultError, [&] {
        const CDimension* set = LockedSet();
        if (set == nullptr || out == nullptr) {
            return kResultError;
        }
        int* next = out;
        return VisitAttached(*set, kind, [&](int handle) { *next++ = handle; }) ? kResultSuccess : kResultError;
    });
}

KYREL_API int Kyrel_SetEmitterPositionWithAttachedPhysicObjects(int emitter, const KYREL_POSITION* position) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr || position == nullptr) {
            return kResultError;
        }
        // The particles move with the emitter whatever the leaves' position modes say, and the modes are the
        // host's again afterwards.
        const int leaves = own->GetEmitterCount();
        std::vector<bool> modes;
        modes.reserve(static_cast<size_t>(leaves));
        for (int i = 0; i < leaves; ++i) {
            CKyrelEmitter& leaf = *own->GetEmitter(i);
            modes.push_back(leaf.GetEmitterPositionMode());
            leaf.SetEmitterPositionMode(true);
        }
        KYREL_POSITION before{};
        Kyrel_GetEmitterPosition(emitter, &before);
        const KYREL_POSITION delta{position->x - before.x, position->y - before.y, position->z - before.z};
        Kyrel_SetEmitterPosition(emitter, position);
        for (int i = 0; i < leaves; ++i) {
            own->GetEmitter(i)->SetEmitterPositionMode(modes[static_cast<size_t>(i)]);
        }

        // The obstacles are read from the particle sets themselves rather than through the host's lock, so
        // a lock the host holds meanwhile neither blocks the move nor is disturbed by it. Each obstacle moves
        // once, however many types it is attached to.
        std::vector<int> obstacles;
        for (int i = 0; i < leaves; ++i) {
            CKyrelEmitter& leaf = *own->GetEmitter(i);
            leaf.RefreshRenderPosition();
            leaf.CreateMagnetEvent();
            CDimensionSystem* sets = leaf.GetDimensionSystem();
            if (sets == nullptr) {
                continue;
            }
            for (int type = 0; type < sets->GetCount(); ++type) {
                if (const CDimension* set = sets->GetDimension(type)) {
                    for (const PHYSIC_ATTACHED& record : set->obstacles) {
                        if (std::find(obstacles.begin(), obstacles.end(), record.handle) == obstacles.end()) {
                            obstacles.push_back(record.handle);
                        }
                    }
                }
            }
        }
        for (const int obstacle : obstacles) {
            KYREL_POSITION at{};
            if (Kyrel_GetObstaclePosition(obstacle, &at) != kResultSuccess) {
                continue;
            }
            const KYREL_POSITION moved{at.x + delta.x, at.y + delta.y, at.z + delta.z};
            Kyrel_SetObstaclePosition(obstacle, &moved);
        }
        return kResultSuccess;
    });
}
