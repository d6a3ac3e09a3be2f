#pragma once

#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/axis.h"
#include "foundation/result_codes.h"

namespace Quenvaro {

/// The emitter behind a handle, or null.
inline CKyrelEmitter* FindEmitter(int handle) {
    return GetApiData().GetBridgeEmitter()->GetEmitter(handle);
}

/// Leaf 0 of an emitter, which getters read: the emitter itself, or a folder's first child; null for a folder
/// without children.
inline CKyrelEmitter* FirstLeafOf(CKyrelEmitter* emitter) {
    if (emitter == nullptr || emitter->GetEmitterCount() == 0) {
        return nullptr;
    }
    return emitter->GetEmitter(0);
}

/// Leaf 0 of the emitter behind a handle, or null.
inline CKyrelEmitter* FindFirstLeaf(int handle) {
    return FirstLeafOf(FindEmitter(handle));
}

/// Applies a setting to every leaf of a handle in child order: -1, or -2 for a bad handle. A folder without
/// children takes every setting and changes nothing.
template <class Apply>
int ForEachLeaf(int handle, Apply&& apply) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    if (emitter == nullptr) {
        return kResultError;
    }
    const int count = emitter->GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        apply(*emitter->GetEmitter(i));
    }
    return kResultSuccess;
}

/// What leaf 0 of a handle answers, or `neutral` for a bad handle or a folder without children.
template <class Result, class Read>
Result ReadFirstLeaf(int handle, Result neutral, Read&& read) {
    CKyrelEmitter* leaf = FindFirstLeaf(handle);
    return leaf != nullptr ? static_cast<Result>(read(*leaf)) : neutral;
}

/// What the handle's own emitter answers, or `neutral` for a bad handle.
template <class Result, class Read>
Result ReadOwn(int handle, Result neutral, Read&& read) {
    CKyrelEmitter* emitter = FindEmitter(handle);
    return emitter != nullptr ? static_cast<Result>(read(*emitter)) : neutral;
}

/// A host position in the library's axes (converted on a copy).
inline KYREL_POSITION AxisIn(const KYREL_POSITION& position) {
    KYREL_POSITION converted = position;
    function_correct_axis[static_cast<size_t>(GetApiData().GetAxis().index)](&converted);
    return converted;
}

/// A library position in the host's axes, converted in place.
inline void AxisOut(KYREL_POSITION* position) {
    function_correct_axis[static_cast<size_t>(GetApiData().GetAxis().back)](position);
}

/// Of a quaternion only x, y and z change axes; w is the same in every convention.
inline KYREL_QUATERNION AxisIn(const KYREL_QUATERNION& rotation) {
    KYREL_POSITION axis{rotation.x, rotation.y, rotation.z};
    axis = AxisIn(axis);
    return {axis.x, axis.y, axis.z, rotation.w};
}

inline void AxisOut(KYREL_QUATERNION* rotation) {
    KYREL_POSITION axis{rotation->x, rotation->y, rotation->z};
    AxisOut(&axis);
    rotation->x = axis.x;
    rotation->y = axis.y;
    rotation->z = axis.z;
}

}  // namespace Quenvaro
