// Saved state at the interface: an emitter's state in files and streams, and the warm-up to interval 1 with
// its cache.

#include <kyrel/kyrel.h>

#include "bridge/bridge_emitter.h"
#include "bridge/bridge_stream.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "foundation/stream.h"

using namespace Quenvaro;

extern "C" {

// The cache path and the emitter handle are passed on unchecked, and the host gets the bridge
// emitter's own answer.
KYREL_API int Kyrel_EmitterToInterval1(int emitter, float speed, const char* cache) {
    return Guarded(kResultError,
                   [&] { return GetApiData().GetBridgeEmitter()->EmitterToInterval1(emitter, speed, cache); });
}

// Differs from the path version in that the cache handle is resolved first: an unknown stream
// gives the error code before the bridge emitter is called.
KYREL_API int Kyrel_EmitterToInterval1_Stream(int emitter, float speed, int stream) {
    return Guarded(kResultError, [&] {
        CKyrelStream* cache = FindStream(stream);
        if (cache == nullptr) {
            return kResultError;
        }
        return GetApiData().GetBridgeEmitter()->EmitterToInterval1(emitter, speed, cache);
    });
}

// The load runs inside ReadOwn, which turns the handle into the emitter; the path goes to
// LoadFromFile as the host gave it.
KYREL_API int Kyrel_LoadArrayFromFile(int emitter, const char* path) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) { return own.LoadFromFile(path); });
    });
}

KYREL_API int Kyrel_SaveArrayToFile(int emitter, const char* path) {
    return Guarded(kResultError, [&] {
        return ReadOwn(emitter, kResultError, [&](CKyrelEmitter& own) { return own.SaveToFile(path); });
    });
}

KYREL_API int Kyrel_LoadArrayFromStream(int emitter, int stream) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        CKyrelStream* source = FindStream(stream);
        // Both handles are checked before the mode is touched, so a bad emitter handle leaves the
        // host's stream as it was.
        if (own == nullptr || source == nullptr) {
            return kResultError;
        }
        // Lets a host save and load through one stream without changing the mode itself. The mode
        // is not put back afterwards, even when the load fails.
        if (source->IsStoring()) {
            source->SetMode(kStreamRead);
        }
        return own->LoadEmitterFromStream(*source);
    });
}

KYREL_API int Kyrel_SaveArrayToStream(int emitter, int stream) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        CKyrelStream* target = FindStream(stream);
        if (own == nullptr || target == nullptr) {
            return kResultError;
        }
        // A reading stream is switched to append and left so; one that is already storing keeps
        // the mode the host chose.
        if (target->IsLoading()) {
            target->SetMode(kStreamAppend);
        }
        return own->SaveEmitterToStream(*target);
    });
}

}  // extern "C"
