// Particles through the host's lock: locking one particle type, walking its particles, and reading and
// changing the type's orientation, tail settings, path and user variables.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <memory>

#include "animation/key.h"
#include "animation/key_array.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "bridge/key_conversion.h"
#include "bridge/particle_lock.h"
#include "effect/particle_type.h"
#include "particles/particle_set.h"

using namespace Quenvaro;

namespace {

/// Orientation modes: those bound to an axis follow the host's axes, those with a vector take it along.
constexpr int kOrientationX = 0;
constexpr int kOrientationY = 1;
constexpr int kOrientationZ = 2;
constexpr int kOrientationVector = 3;
constexpr int kOrientationXAxis = 5;
constexpr int kOrientationYAxis = 6;
constexpr int kOrientationZAxis = 7;
constexpr int kOrientationVectorAxis = 8;
/// Along each particle's motion; only a file sets it, and the host cannot change it.
constexpr int kOrientationByDirection = 9;
/// The fewest keys a path is made of.
constexpr int kMinimumPathKeys = 2;

/// The lock, or null when none is held.
ParticleLock* HeldLock() {
    ParticleLock& lock = GetParticleLock();
    return lock.IsHeld() ? &lock : nullptr;
}

/// Runs `body` on the held lock; `refused` without one.
template <class Result, class Body>
Result WithLock(Result refused, Body&& body) {
    ParticleLock* lock = HeldLock();
    return lock != nullptr ? body(*lock) : refused;
}

/// Moves an axis-bound orientation mode between library and host axes; `targets` names, per axis of the
/// side it comes from, the axis it becomes.
int RemapOrientation(int mode, const std::array<int, 3>& targets) {
    switch (mode) {
        case kOrientationX:
        case kOrientationXAxis:
            return mode + targets[0];
        case kOrientationY:
        case kOrientationYAxis:
            return mode + targets[1] - 1;
        case kOrientationZ:
        case kOrientationZAxis:
            return mode + targets[2] - 2;
        default:
            return mode;
    }
}

bool HasVector(int mode) {
    return mode == kOrientationVector || mode == kOrientationVectorAxis;
}

/// The path of the locked type: only path and beam types have one.
CKeyArrayPosition* LockedPath(ParticleLock& lock) {
    const int mode = lock.particles->type_mode;
    if (mode != CParticlesLib::kModePath && mode != CParticlesLib::kModeBeam) {
        return nullptr;
    }
    return lock.dimension->path_keys.get();
}

}  // namespace

extern "C" {

KYREL_API int Kyrel_LockParticlesType(int emitter, int type) {
    return Guarded(kResultError, [&] {
        ParticleLock& lock = GetParticleLock();
        CKyrelEmitter* leaf = FindFirstLeaf(emitter);
        if (lock.IsHeld() || leaf == nullptr) {
            return kResultError;
        }
        const int result = leaf->BeginRender(type, &leaf->render_locker);
        if (result != kResultSuccess) {
            return result;
        }
        lock.emitter = leaf;
        lock.particles = leaf->render_locker.particles;
        lock.dimension = leaf->render_locker.dimension;
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_UnlockParticlesType(void) {
    return Guarded(kResultError, [] {
        return WithLock(kResultError, [](ParticleLock& lock) {
            // An update or a drawing of the emitter may have ended its walk already; the host's lock goes all
            // the same, or it would stay for good.
            if (lock.emitter->IsLocked() && lock.emitter->current_locker == &lock.emitter->render_locker) {
                lock.emitter->EndRender(0);
            }
            lock.emitter = nullptr;
            lock.particles = nullptr;
            lock.dimension = nullptr;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetNextParticle(KYREL_PARTICLE* out) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            CKyrelEmitter& emitter = *lock.emitter;
            // Once the emitter's own work has taken the cursor, the host's walk is over until it locks again.
            if (out == nullptr || !emitter.IsLocked() || emitter.current_locker->dimension != lock.dimension) {
                return kResultError;
            }
            // The record the walk hands out is the public part alone.
            const auto* particle = reinterpret_cast<const KYREL_PARTICLE*>(lock.dimension->GetNextParticle());
            if (particle == nullptr) {
                return kResultError;
            }
            *out = *particle;
            KYREL_POSITION position{out->x, out->y, out->z};
            AxisOut(&position);
            out->x = position.x;
            out->y = position.y;
            out->z = position.z;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetParticlesTypeMode(void) {
    return Guarded(kResultError,
                   [] { return WithLock(kResultError, [](ParticleLock& lock) { return lock.particles->type_mode; }); });
}

KYREL_API int Kyrel_GetOrientation(KYREL_ORIENTATION* out) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            if (out == nullptr) {
                return kResultError;
            }
            CParticlesLib& type = *lock.particles;
            const int mode = type.orientation;
            if (HasVector(mode)) {
                const CPointVector3& vector = type.GetOrientationVector();
                KYREL_POSITION position{vector.x, vector.y, vector.z};
                AxisOut(&position);
                out->x = position.x;
                out->y = position.y;
                out->z = position.z;
                out->mode = mode;
            } else {
                out->x = 0.0f;
                out->y = 0.0f;
                out->z = 0.0f;
                out->mode = RemapOrientation(mode, GetApiData().GetAxis().to_axis_back);
            }
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetOrientation(const KYREL_ORIENTATION* orientation) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            CParticlesLib& type = *lock.particles;
            if (orientation == nullptr || orientation->mode < 0 || orientation->mode >= kOrientationByDirection ||
                type.orientation == kOrientationByDirection) {
                return kResultError;
            }
            const int mode = orientation->mode;
            if (HasVector(mode)) {
                const KYREL_POSITION vector = AxisIn(KYREL_POSITION{orientation->x, orientation->y, orientation->z});
                type.orientation_vector = CPointVector3{vector.x, vector.y, vector.z};
            }
            type.orientation = RemapOrientation(mode, GetApiData().GetAxis().to_axis);
            // The quads of the type face the new way from the next lock on.
            lock.emitter->orientation_dirty = true;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetTailProperties(KYREL_TAIL* out) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            if (out == nullptr) {
                return kResultError;
            }
            *out = lock.particles->tail;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetTailProperties(const KYREL_TAIL* tail) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            if (tail == nullptr) {
                return kResultError;
            }
            static_cast<KYREL_TAIL&>(lock.particles->tail) = *tail;
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_GetPathLength(void) {
    return Guarded(kResultError, [] {
        return WithLock(kResultError, [](ParticleLock& lock) {
            const CKeyArrayPosition* path = LockedPath(lock);
            return path != nullptr ? path->GetKeyCount() : kResultError;
        });
    });
}

KYREL_API int Kyrel_GetPath(KYREL_KEY* out) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            const CKeyArrayPosition* path = LockedPath(lock);
            if (path == nullptr || out == nullptr) {
                return kResultError;
            }
            for (int i = 0; i < path->GetKeyCount(); ++i) {
                KeyPosition_To_KYREL_KEY(path->GetPositionKey(i), &out[i], *lock.emitter->GetTimelineOfEmitter());
            }
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetPath(int count, const KYREL_KEY* keys) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            CKeyArrayPosition* path = LockedPath(lock);
            if (path == nullptr || keys == nullptr || count < kMinimumPathKeys) {
                return kResultError;
            }
            // Every key is made before the path is touched, so running out of memory leaves it as it was.
            std::vector<std::unique_ptr<CKeyPosition>> made;
            made.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                auto key = std::make_unique<CKeyPosition>();
                KYREL_KEY_To_KeyPosition(&keys[i], key.get(), *lock.emitter->GetTimelineOfEmitter());
                made.push_back(std::move(key));
            }
            path->ReserveKeys(count);
            path->Clear();
            for (std::unique_ptr<CKeyPosition>& key : made) {
                path->Add(std::move(key));
            }
            path->Sort();
            return kResultSuccess;
        });
    });
}

// The variables are those of the type the host locked, read from the lock itself: the emitter's own cursor
// is emptied by every update, which would hide them while the host's lock still holds.
KYREL_API int Kyrel_GetParticlesTypeVariableCount(void) {
    return Guarded(kResultError, [] {
        return WithLock(kResultError, [](ParticleLock& lock) { return lock.particles->variables.GetCount(); });
    });
}

KYREL_API int Kyrel_GetParticlesTypeVariable(int index, KYREL_VARIABLE* out) {
    return Guarded(kResultError, [&] {
        return WithLock(kResultError, [&](ParticleLock& lock) {
            CMeta* variable = lock.particles->variables.Get(index);
            if (out == nullptr || variable == nullptr) {
                return kResultError;
            }
            variable->ToAPI(out, lock.emitter->percent);
            return kResultSuccess;
        });
    });
}

KYREL_API void Kyrel_MoveParticle(const KYREL_POSITION* offset) {
    Guarded([&] {
        ParticleLock* lock = HeldLock();
        if (lock == nullptr || offset == nullptr) {
            return;
        }
        const KYREL_POSITION move = AxisIn(*offset);
        lock->emitter->MoveParticle(move.x, move.y, move.z);
    });
}

KYREL_API void Kyrel_RotateParticle(const KYREL_QUATERNION* turn) {
    Guarded([&] {
        ParticleLock* lock = HeldLock();
        if (lock == nullptr || turn == nullptr) {
            return;
        }
        const KYREL_QUATERNION converted = AxisIn(*turn);
        lock->emitter->RotateParticle(&converted);
    });
}

}  // extern "C"
