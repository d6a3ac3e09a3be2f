// Emitters at the interface: loading, duplicating and unloading, the folder convention, updates, timing,
// intervals and events.

#include <kyrel/kyrel.h>

#include <cmath>

#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "effect/emitter_template.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

using namespace Quenvaro;

namespace {

// The helper is called inside Guarded bodies, so anything thrown while the library's data is being
// reached also turns into the export's failure value.
CBridgeEmitter& Emitters() {
    return *GetApiData().GetBridgeEmitter();
}

/// Checks a new interval mark against every leaf before any changes, then sets it on all of them.
template <class Fits, class Set>
int SetIntervalOnLeaves(int handle, double ms, Fits&& fits, Set&& set) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    // NaN needs its own test: `NaN < 0.0` is false, so the sign test alone would let it through. A
    // mark of exactly 0 is accepted.
    if (emitter == nullptr || std::isnan(ms) || ms < 0.0) {
        return kResultError;
    }
    const int count = emitter->GetEmitterCount();
    // Checking and setting are separate passes on purpose. If the third leaf refuses the mark, the
    // first two have not been touched; one merged loop would leave a folder with mixed intervals.
    for (int i = 0; i < count; ++i) {
        if (!fits(*emitter->GetEmitter(i))) {
            return kResultError;
        }
    }
    for (int i = 0; i < count; ++i) {
        set(*emitter->GetEmitter(i));
    }
    return kResultSuccess;
}

}  // namespace

extern "C" {

KYREL_API int Kyrel_LoadEmitter(int file, const char* path) {
    return Guarded(0, [&] {
        int handle = 0;
        // The host gets a handle or 0. The result code that tells why a load failed is dropped
        // here, so 0 must stay a value that no loaded emitter uses.
        return Emitters().LoadEmitter(file, path, &handle) == kResultSuccess ? handle : 0;
    });
}

KYREL_API int Kyrel_DuplicateEmitter(int emitter) {
    return Guarded(0, [&] {
        int handle = 0;
        return Emitters().DuplicateEmitter(emitter, &handle) == kResultSuccess ? handle : 0;
    });
}

KYREL_API int Kyrel_UnloadEmitter(int emitter) {
    return Guarded(kResultError, [&] { return Emitters().UnloadEmitter(emitter); });
}

KYREL_API void Kyrel_UnloadAllEmitters(void) {
    Guarded([] { Emitters().UnloadAllEmitters(); });
}

KYREL_API int Kyrel_GetEmitterCount(int emitter) {
    return Guarded(0, [&] { return Emitters().GetEmitterCount(emitter); });
}

KYREL_API int Kyrel_GetEmitter(int emitter, int index) {
    return Guarded(0, [&] { return Emitters().GetEmitter(emitter, index); });
}

KYREL_API bool Kyrel_IsFolder(int emitter) {
    return Guarded(false, [&] { return Emitters().IsFolder(emitter); });
}

KYREL_API bool Kyrel_Update(int emitter, double milliseconds) {
    return Guarded(false, [&] {
        CKyrelEmitter* found = FindEmitter(emitter);
        // A bad handle answers false, the same as an update that itself answers false, so the host
        // cannot tell the two apart from this value.
        return found != nullptr && found->UpdateInterpolation(milliseconds);
    });
}

KYREL_API int Kyrel_Stop(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [](CKyrelEmitter& own) {
            own.Stop();
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_Restart(int emitter) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [](CKyrelEmitter& own) {
            own.SetRestartState();
            return kResultSuccess;
        });
    });
}

KYREL_API int Kyrel_SetInterrupt(int emitter, bool on) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) {
            own.Interrupt(on);
            return kResultSuccess;
        });
    });
}

KYREL_API bool Kyrel_IsInterrupt(int emitter) {
    // A folder is answered for by its first leaf, whereas Kyrel_SetInterrupt calls the emitter
    // behind the handle itself.
    return Guarded(false,
                   [&] { return ReadFirstLeaf(emitter, false, [](CKyrelEmitter& leaf) { return leaf.interrupted; }); });
}

KYREL_API double Kyrel_GetUpdateTime(int emitter) {
    return Guarded(0.0, [&] { return ReadOwn(emitter, 0.0, [](CKyrelEmitter& own) { return own.GetUpdateTime(); }); });
}

KYREL_API double Kyrel_GetPosition(int emitter) {
    return Guarded(0.0, [&] { return ReadFirstLeaf(emitter, 0.0, [](CKyrelEmitter& leaf) { return leaf.time; }); });
}

KYREL_API int Kyrel_SetPosition(int emitter, double milliseconds) {
    return Guarded(kResultError, [&] {
        // The position is handed to each leaf, while Kyrel_GetPosition reads the time of the first
        // one. Leaves whose times differ are therefore not visible through the getter.
        return ForEachLeaf(emitter, [&](CKyrelEmitter& leaf) { leaf.SetUpdatePosition(milliseconds); });
    });
}

KYREL_API double Kyrel_GetDuration(int emitter) {
    return Guarded(0.0,
                   [&] { return ReadFirstLeaf(emitter, 0.0, [](CKyrelEmitter& leaf) { return leaf.GetDuration(); }); });
}

KYREL_API double Kyrel_GetInterval1(int emitter) {
    return Guarded(
        0.0, [&] { return ReadFirstLeaf(emitter, 0.0, [](CKyrelEmitter& leaf) { return leaf.GetInterval1(); }); });
}

KYREL_API int Kyrel_SetInterval1(int emitter, double milliseconds) {
    return Guarded(kResultError, [&] {
        // The first mark may equal the second but not pass it: with the second at 500, 500 is
        // accepted and 501 refused. The order of host calls matters for this reason. Moving
        // 100..200 to 300..400 must set the second mark first, since 300 is refused while the
        // second is still 200; moving back down must start with the first.
        return SetIntervalOnLeaves(
            emitter, milliseconds, [&](CKyrelEmitter& leaf) { return milliseconds <= leaf.GetInterval2(); },
            [&](CKyrelEmitter& leaf) { leaf.SetInterval1(milliseconds); });
    });
}

KYREL_API double Kyrel_GetInterval2(int emitter) {
    return Guarded(
        0.0, [&] { return ReadFirstLeaf(emitter, 0.0, [](CKyrelEmitter& leaf) { return leaf.GetInterval2(); }); });
}

KYREL_API int Kyrel_SetInterval2(int emitter, double milliseconds) {
    return Guarded(kResultError, [&] {
        return SetIntervalOnLeaves(
            emitter, milliseconds,
            [&](CKyrelEmitter& leaf) {
                // Both ends are inclusive. With the first mark at 200 and a duration of 1000, 200
                // and 1000 pass while 199 and 1001 fail. In a folder the leaf with the shortest
                // duration sets the upper limit for all, because one refusal stops the change.
                return milliseconds >= leaf.GetInterval1() && milliseconds <= leaf.GetDuration();
            },
            [&](CKyrelEmitter& leaf) { leaf.SetInterval2(milliseconds); });
    });
}

KYREL_API bool Kyrel_InInterval(int emitter) {
    return Guarded(false, [&] { return ReadOwn(emitter, false, [](CKyrelEmitter& own) { return own.InInterval(); }); });
}

KYREL_API bool Kyrel_IsInterval1(int emitter) {
    // The answer is negated: true stands for a first mark that is not at 0. A bad handle gives
    // false, just like a mark at 0.
    return Guarded(false,
                   [&] { return ReadOwn(emitter, false, [](CKyrelEmitter& own) { return !own.IsInterval1On0(); }); });
}

KYREL_API int Kyrel_GetNextEvent(KYREL_EVENT* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        // The context is asked after the null test, so a call without a place for the event leaves
        // the context alone.
        return GetApiData().GetContext()->GetNextEvent(out);
    });
}

}  // extern "C"
