#pragma once

#include <kyrel/kyrel.h>

#include <array>

#include "animation/key.h"
#include "foundation/matrix.h"

namespace Quenvaro {

class CKyrelStream;

/// The evaluated transform of a track. Evaluated scales are per cent (100 is unchanged); the 1.0 of a new
/// record is only its starting value.
struct TRACK_KEYS {
    KeyVector position;
    KeyVector anchor;
    KeyVector scale{1.0, 1.0, 1.0};
    /// Degrees; in 3D the whole turns times 360, the orientation being in the quaternion.
    double angle = 0.0;
    KYREL_QUATERNION quaternion = kIdentityQuaternion;
    double opacity = 0.0;
    /// Three colour bytes in the low 24 bits.
    int colour = 0;

    /// Reads or writes the part a track stores: position and anchor x and y, scale x and y, angle, opacity
    /// and colour. Reading sets scale z to 1.0 first; the other fields outside the record keep their values.
    void Serialize(CKyrelStream& stream);
};

/// How an evaluated scale is completed from the components its channel stores, chosen by the channel's field
/// count: 1 copies x into y and z, 2 copies y into z, 3 changes nothing.
void CorrectKeysScaleYZ(TRACK_KEYS* keys);
void CorrectKeysScaleZ(TRACK_KEYS* keys);
void CorrectKeysScaleNo(TRACK_KEYS* keys);

using CorrectScaleFunction = void (*)(TRACK_KEYS*);
/// Entry 0 is empty: no channel has a field count of 0.
inline constexpr std::array<CorrectScaleFunction, 4> function_correct_scale{nullptr, CorrectKeysScaleYZ,
                                                                            CorrectKeysScaleZ, CorrectKeysScaleNo};

}  // namespace Quenvaro
