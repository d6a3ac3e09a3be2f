// The keys of an emitter's own track at the interface: its position, scale, rotation and opacity channels,
// edited key by key in the host's axes and milliseconds. Each call works on the handle's own emitter, a
// compound's own track included.

#include <kyrel/kyrel.h>

#include <memory>

#include "animation/key.h"
#include "animation/key_array.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "bridge/key_conversion.h"

using namespace Quenvaro;

namespace {

/// The channel of `kind` of the handle's emitter, or null for a bad handle and a kind without one.
KEY_ARRAY* ChannelOf(int handle, int kind) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    return emitter != nullptr ? emitter->GetKeyArray_ForAPI(kind) : nullptr;
}

bool HasKey(const KEY_ARRAY* channel, int index) {
    return channel != nullptr && index >= 0 && index < channel->GetKeyCount();
}

/// Takes into `target` the values of `made`, a key of the same kind made from a host record. The target
/// keeps its frame, and so its place among the sorted keys.
void TakeValues(int kind, CKey& target, const CKey& made) {
    switch (kind) {
        case CKyrelEmitter::kKeyKindPosition: {
            auto* to = dynamic_cast<CKeyPosition*>(&target);
            const auto* from = dynamic_cast<const CKeyPosition*>(&made);
            if (to != nullptr && from != nullptr) {
                to->value = from->value;
                to->first_handle = from->first_handle;
                to->second_handle = from->second_handle;
                to->editor_flag = from->editor_flag;
            }
            break;
        }
        case CKyrelEmitter::kKeyKindScale: {
            auto* to = dynamic_cast<CKeyAnchor*>(&target);
            const auto* from = dynamic_cast<const CKeyAnchor*>(&made);
            if (to != nullptr && from != nullptr) {
                to->value = from->value;
            }
            break;
        }
        case CKyrelEmitter::kKeyKindRotation: {
            auto* to = dynamic_cast<CKeyRotation*>(&target);
            const auto* from = dynamic_cast<const CKeyRotation*>(&made);
            if (to != nullptr && from != nullptr) {
                to->angle = from->angle;
                to->quaternion = from->quaternion;
            }
            break;
        }
        default: {
            auto* to = dynamic_cast<CKeyOpacity*>(&target);
            const auto* from = dynamic_cast<const CKeyOpacity*>(&made);
            if (to != nullptr && from != nullptr) {
                to->opacity = from->opacity;
                to->colour = from->colour;
            }
            break;
        }
    }
    target.flags = made.flags;
    target.selected = made.selected;
    target.offset = 0.0;
}

}  // namespace

KYREL_API int Kyrel_CreateKey(int emitter, int kind, const KYREL_KEY* key) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        KEY_ARRAY* channel = own != nullptr ? own->GetKeyArray_ForAPI(kind) : nullptr;
        std::unique_ptr<CKey> made =
            channel != nullptr ? own->GetKeyFrom_KYREL_KEY_ForAPI(kind, key, CurrentHostAxes()) : nullptr;
        if (made == nullptr) {
            return kResultError;
        }
        channel->Add(std::move(made));
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_DeleteKey(int emitter, int kind, int index) {
    return Guarded(kResultError, [&] {
        KEY_ARRAY* channel = ChannelOf(emitter, kind);
        if (!HasKey(channel, index)) {
            return kResultError;
        }
        channel->Delete(index);
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_GetKeyCount(int emitter, int kind) {
    return Guarded(0, [&] {
        const KEY_ARRAY* channel = ChannelOf(emitter, kind);
        return channel != nullptr ? channel->GetKeyCount() : 0;
    });
}

KYREL_API int Kyrel_GetKey(int emitter, int kind, KYREL_KEY* out, int index) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        KEY_ARRAY* channel = own != nullptr ? own->GetKeyArray_ForAPI(kind) : nullptr;
        if (out == nullptr || !HasKey(channel, index)) {
            return kResultError;
        }
        own->Fill_KYREL_KEY_FromKey_ForAPI(kind, index, out, CurrentHostAxes());
        return kResultSuccess;
    });
}

KYREL_API int Kyrel_SetKey(int emitter, int kind, const KYREL_KEY* key, int index) {
    return Guarded(kResultError, [&] {
        CKyrelEmitter* own = FindEmitter(emitter);
        KEY_ARRAY* channel = own != nullptr ? own->GetKeyArray_ForAPI(kind) : nullptr;
        if (!HasKey(channel, index)) {
            return kResultError;
        }
        const std::unique_ptr<CKey> made = own->GetKeyFrom_KYREL_KEY_ForAPI(kind, key, CurrentHostAxes());
        if (made == nullptr) {
            return kResultError;
        }
        TakeValues(kind, *channel->GetKeyAt(index), *made);
        return kResultSuccess;
    });
}
