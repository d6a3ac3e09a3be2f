#pragma once

#include <kyrel/kyrel.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/numeric.h"
#include "particles/particle.h"
#include "particles/walk_constants.h"

namespace Quenvaro {

// What the one-at-a-time walk and the block walk share in building a particle's public record. Both must
// give the same bits, so the arithmetic lives here once.

/// The place on the colour curve of a colour that follows the life lived, shifted by the particle's phase
/// (null: none) and wrapped into 0..100.
inline float LifeColourPlace(double percent, const float* phase, size_t slot) {
    float place = static_cast<float>(percent);
    if (phase != nullptr) {
        place += phase[slot];
    }
    // Born places are at most 200, so one turn is all ordinary data needs. A larger place (only a stored
    // state could hold one) is wrapped by whole turns at once: the exact remainder is what turn-by-turn
    // subtraction gives wherever that is exact, and an infinite place is left as it is rather than looped on.
    if (place > 100.0f) {
        place -= 100.0f;
        if (place > 100.0f && std::isfinite(place)) {
            place = std::fmod(place, 100.0f);
            if (place == 0.0f) {
                place = 100.0f;
            }
        }
    }
    return place;
}

/// The place on the colour curve by the particle type's two colour switches: the life lived (first off),
/// the fixed phase (both on), or the jumping colour, which picks a place from the particle, its life point
/// and the moment of the emitter.
inline float ColourPlace(bool first_switch, bool second_switch, double percent, const float* phase, size_t slot,
                         int life_point, int index, double position_percent, int used) {
    using namespace walk_constants;
    if (!first_switch) {
        return LifeColourPlace(percent, phase, slot);
    }
    if (second_switch) {
        return phase == nullptr ? 0.0f : phase[slot];
    }
    // Signed 32-bit arithmetic that wraps: unsigned words, read back as signed.
    const uint32_t h = static_cast<uint32_t>(life_point) * kJumpFrameFactor +
                       static_cast<uint32_t>(index) * kJumpSlotFactor +
                       static_cast<uint32_t>(TruncateToInt(position_percent * kJumpPositionFactor)) +
                       static_cast<uint32_t>(used) * kJumpUsedFactor;
    return static_cast<float>(static_cast<int32_t>(h) % kJumpPlaces);
}

/// The particle's place, sizes and angle as they are now, or, with a ring entry, blended from the entry
/// by `t`, the angle the short way round.
inline void ShownShape(const PARTICLE_MAIN& particle, const PARTICLE_INTERPOLATION* entry, float t,
                       KYREL_PARTICLE& record) {
    using namespace walk_constants;
    if (entry == nullptr) {
        record.x = particle.x;
        record.y = particle.y;
        record.z = particle.z;
        record.size = particle.size;
        record.size_factor = particle.size_factor;
        record.angle = particle.angle;
        return;
    }
    record.x = entry->x + t * (particle.x - entry->x);
    record.y = entry->y + t * (particle.y - entry->y);
    record.z = entry->z + t * (particle.z - entry->z);
    record.size = entry->size + t * (particle.size - entry->size);
    record.size_factor = entry->size_factor + t * (particle.size_factor - entry->size_factor);
    float d = particle.angle - entry->angle;
    d = d - kFullTurn * std::trunc(d / kFullTurn);
    if (std::fabs(d) > kHalfTurn) {
        d = d > 0.0f ? d - kFullTurn : d + kFullTurn;
    }
    record.angle = entry->angle + t * d;
}

}  // namespace Quenvaro
