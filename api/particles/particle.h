#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>

#include "shapes/birth_loop.h"

namespace Quenvaro {

class CParticlesLib;

// The total-life word of a particle: the total life in milliseconds in its low bits and three marks above.
inline constexpr uint32_t kTotalLifeMask = 0x1FFFFFFF;
/// The particle does not follow its emitter: its position is in world units (tails, particles stopped by an
/// obstacle or a magnet). It gives birth to nothing.
inline constexpr uint32_t kLifeWorldPlaced = 0x80000000u;
/// An obstacle or magnet action destroyed or stopped the particle.
inline constexpr uint32_t kLifeReleased = 0x40000000u;
/// The particle touches an obstacle.
inline constexpr uint32_t kLifeTouching = 0x20000000u;
inline constexpr uint32_t kLifeMarks = kLifeWorldPlaced | kLifeReleased | kLifeTouching;

// The flags word of a particle: the index of its created copy in the low bits and three marks above.
inline constexpr uint32_t kCopyIndexMask = 0x1FFFFFFF;
/// The copy index of a particle without a created copy.
inline constexpr uint32_t kNoCreatedCopy = 0x1FFFFFFF;
/// The copy was made while the template's interpolation mode was on: it survives one more release.
inline constexpr uint32_t kCopyInInterpolation = 0x20000000u;
/// Set at birth when the template keeps no created copies: the particle only ages until a release step.
inline constexpr uint32_t kCopiesOffHold = 0x40000000u;
/// The created copy was handed out by the walk: the next step releases it.
inline constexpr uint32_t kCopyHandedOut = 0x80000000u;

/// One live particle: the public part the host sees, then what the simulation keeps of it.
struct PARTICLE_MAIN : KYREL_PARTICLE_EX {
    /// The total life and the marks above it (`kTotalLifeMask`, `kLifeWorldPlaced` ...).
    uint32_t total_life;
    /// The heading, in radians.
    float direction1;
    /// The factor of the velocity curve.
    float speed;
    /// The elevation, in radians.
    float direction2;
    /// The particle's entry in the interpolation ring; -1 for none.
    int interpolation_index;

    uint32_t TotalLife() const { return total_life & kTotalLifeMask; }
    bool IsWorldPlaced() const { return (total_life & kLifeWorldPlaced) != 0; }
    bool IsReleased() const { return (total_life & kLifeReleased) != 0; }
    uint32_t CopyIndex() const { return flags & kCopyIndexMask; }
};

/// A particle as the previous interpolated step left it, for renderers to blend towards the current one.
struct PARTICLE_INTERPOLATION {
    float x;
    float y;
    float z;
    float size;
    float size_factor;
    float angle;
    /// The slot of the particle; -1 once the particle is gone.
    int slot;
};

/// The swing of a particle's motion randomness.
struct PARTICLE_MOTION_RAND {
    /// The current deflection, in degrees.
    float deflection;
    /// The signed amplitude, in degrees.
    float amplitude;
    float base_amplitude;
    /// Time, distance or countdown, by the type's motion-randomness mode.
    float timer;

    /// Starts a new swing.
    void SelectMotionRand(const CParticlesLib& type);
};

/// A particle's progress along the type's path.
struct PARTICLE_PATH {
    /// -32000 while the particle is not on the path.
    static constexpr float kNotOnPath = -32000.0f;

    /// In seconds.
    float start_time;
    /// The path position reached so far.
    float x;
    float y;
    float z;
    int key_cursor;
    int key_index;
};

/// A particle's turn so far and its angular velocity.
struct PARTICLE_ANGULAR_VELOCITY {
    float angle;
    float speed;
};

/// Where a magnet pulls a particle to.
struct PARTICLE_MAGNET {
    enum Arrival : uint8_t {
        kTravelling = 0,
        kArrivedThisUpdate = 1,
        kArrivalHandled = 2,
    };

    /// In the source emitter's particle coordinates while travelling; the world position on arrival.
    float target_x;
    float target_y;
    float target_z;
    /// The source's frame when the target was taken: its angle first for 2-D templates, else a quaternion.
    float frame[4];
    uint8_t arrival;
};

static_assert(sizeof(PARTICLE_MAIN) == 88, "the particle record keeps its size");
static_assert(sizeof(PARTICLE_INTERPOLATION) == 28, "the interpolation entry keeps its size");

}  // namespace Quenvaro
