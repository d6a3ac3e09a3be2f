#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/life_table.h"
#include "foundation/fast_trig.h"
#include "foundation/vector.h"
#include "particles/dimension_render_temp.h"
#include "particles/particle.h"

namespace Quenvaro {

class CDimension;
class CParticlesLib;
struct RENDER_POSITION;

// The arithmetic of particle motion: directions from angles and back, the turn of a move into a particle's
// frame, the orbit's axis tables, the swing of motion randomness, and the free motion of one particle over one
// step. The particle set's step, its motion model and the placement of new particles are built from these, and
// each formula is written once, so that every caller rounds the same way.

/// An orientation is left alone from this w up: the turn would move nothing a viewer could see, and stored
/// effects skip it there.
inline constexpr float kNoTurnW = 0.99999988f;
/// A move shorter than 0.1 units (this squared length) is no move: slow particles stand still at short steps.
inline constexpr float kSmallestSquaredMove = 0.01f;

/// The rotation of a quaternion as three rows. A row vector v turns into v.x r0 + v.y r1 + v.z r2.
struct MotionMatrix {
    CPointVector3 rows[3];

    /// v as a row vector times the matrix.
    CPointVector3 TurnRow(const CPointVector3& v) const {
        return {v.x * rows[0].x + v.y * rows[1].x + v.z * rows[2].x,
                v.x * rows[0].y + v.y * rows[1].y + v.z * rows[2].y,
                v.x * rows[0].z + v.y * rows[1].z + v.z * rows[2].z};
    }
};

/// The rows of q's rotation: r0 = (1 - 2(y² + z²), 2(xy - zw), 2(xz + yw)) and so on. q is taken as it is;
/// callers that need a unit quaternion normalise it first.
MotionMatrix MotionMatrixOf(const KYREL_QUATERNION& q);

/// q divided by its length; the identity for a quaternion of length 0 or one that is not finite, which has no
/// rotation to give.
KYREL_QUATERNION UnitQuaternion(const KYREL_QUATERNION& q);
/// The conjugate (-x, -y, -z, w) divided by its length, with `UnitQuaternion`'s answer for no rotation.
KYREL_QUATERNION UnitConjugate(const KYREL_QUATERNION& q);

/// The simulation's own cache of one quaternion's matrix. The particles of a set mostly share their emitter's
/// orientation, so the matrix is rebuilt only when the quaternion changes. It is kept apart from the render
/// scratch, whose matrix the quad builders key by other quaternions.
class MotionMatrixCache {
public:
    const MotionMatrix& Get(const KYREL_QUATERNION& q) {
        if (!(q.x == key_.x && q.y == key_.y && q.z == key_.z && q.w == key_.w)) {
            key_ = q;
            matrix_ = MotionMatrixOf(q);
        }
        return matrix_;
    }

private:
    KYREL_QUATERNION key_{0.0f, 0.0f, 0.0f, 1.0f};
    MotionMatrix matrix_{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
};

/// The unit direction of a heading h and an elevation e in 3-D: (sin h cos e, sin e, -cos h cos e), by the
/// fast sine and cosine.
inline CPointVector3 DirectionOfAngles3D(float heading, float elevation) {
    const float cos_elevation = cosf_fast(elevation);
    return {sinf_fast(heading) * cos_elevation, sinf_fast(elevation), -cosf_fast(heading) * cos_elevation};
}

/// The direction of a heading alone, in the plane: (sin h, cos h, 0), y negated under a template's 3-D flag.
inline CPointVector3 DirectionOfHeading(float heading, bool flip_y) {
    const float y = cosf_fast(heading);
    return {sinf_fast(heading), flip_y ? -y : y, 0.0f};
}

/// Each particle's direction of motion, kept while its heading and elevation stay as they are: most particles
/// fly straight, and their four sines and cosines need working out once, not at every step. An entry is keyed
/// by the exact bits of the angles it was worked out from, so a cached direction is always the one the angles
/// give. A direction in the plane depends on the heading alone and has no z, so its entries keep less.
class DirectionCache {
public:
    /// Makes room for `capacity` slots for directions of the given form (3-D particle type, y turned over);
    /// a change of form forgets every entry.
    void Prepare(int capacity, bool type_3d, bool flip_y);

    /// The direction of slot `slot`, for a cache prepared for particles that move in 3-D when `type_3d`.
    [[gnu::always_inline]] CPointVector3 Get(int slot, float heading, float elevation, bool type_3d) {
        const uint32_t heading_bits = std::bit_cast<uint32_t>(heading);
        if (!type_3d) {
            PlaneEntry& entry = plane_entries_[static_cast<size_t>(slot)];
            if (entry.heading_bits != heading_bits) [[unlikely]] {
                const CPointVector3 direction = DirectionOfHeading(heading, flip_y_);
                entry = {heading_bits, direction.x, direction.y};
            }
            return {entry.x, entry.y, 0.0f};
        }
        SpaceEntry& entry = space_entries_[static_cast<size_t>(slot)];
        const uint32_t elevation_bits = std::bit_cast<uint32_t>(elevation);
        if (entry.heading_bits != heading_bits || entry.elevation_bits != elevation_bits) [[unlikely]] {
            entry.heading_bits = heading_bits;
            entry.elevation_bits = elevation_bits;
            entry.direction = DirectionOfAngles3D(heading, elevation);
        }
        return entry.direction;
    }

    /// The direction the angles give, without the cache.
    CPointVector3 Compute(float heading, float elevation) const {
        return type_3d_ ? DirectionOfAngles3D(heading, elevation) : DirectionOfHeading(heading, flip_y_);
    }

    /// The bytes the cache keeps per slot.
    size_t EntrySize() const { return type_3d_ ? sizeof(SpaceEntry) : sizeof(PlaneEntry); }

private:
    struct PlaneEntry {
        uint32_t heading_bits;
        float x;
        float y;
    };
    struct SpaceEntry {
        uint32_t heading_bits;
        uint32_t elevation_bits;
        CPointVector3 direction;
    };

    std::vector<PlaneEntry> plane_entries_;
    std::vector<SpaceEntry> space_entries_;
    bool type_3d_ = false;
    bool flip_y_ = false;
};

/// The heading and elevation of the direction (a, b, c): heading = polar angle of (a, b) + pi / 2, elevation =
/// acos(|(a, b)| / |(a, b, c)|), negative for a negative c. A direction (x, y, z) of the motion model is passed
/// as (x, z, y). The zero vector has elevation 0.
void GetDirections3D(float a, float b, float c, float& heading, float& elevation);

/// The 3 x 3 rotation that turns the unit vector `from` into the unit vector `to` (m times a column vector),
/// with the reflection form for vectors that are nearly parallel or opposite.
void FromToRotation(const float from[3], const float to[3], float m[3][3]);

/// acos of `value` held within -1..1, so that a cosine rounded past the end gives 0 or pi and never NaN.
float ClampedAcos(float value);

/// The angle of `v` in degrees, minus 90: the rotation that makes a particle face along `v`.
float FacingAngle(CPointVector v);

// The orbit's axis tables, by orbit axis (0 X, 1 Y, 2 Z). "To" maps a position into (plane coordinate 1, plane
// coordinate 2, axis coordinate); "from" maps such a triple back.
using AngularVelocityMap = CPointVector3 (*)(const CPointVector3&);

constexpr CPointVector3 AngularVelocityToX(const CPointVector3& p) {
    return {p.y, p.z, p.x};
}
constexpr CPointVector3 AngularVelocityToY(const CPointVector3& p) {
    return {p.x, p.z, p.y};
}
constexpr CPointVector3 AngularVelocityToZ(const CPointVector3& p) {
    return p;
}
constexpr CPointVector3 AngularVelocityFromX(const CPointVector3& b) {
    return {b.z, b.x, b.y};
}
constexpr CPointVector3 AngularVelocityFromY(const CPointVector3& b) {
    return {b.x, b.z, b.y};
}
constexpr CPointVector3 AngularVelocityFromZ(const CPointVector3& b) {
    return b;
}

inline constexpr int kOrbitAxisCount = 3;
inline constexpr int kOrbitAxisZ = 2;
inline constexpr std::array<AngularVelocityMap, kOrbitAxisCount> function_angular_velocity_to{
    &AngularVelocityToX, &AngularVelocityToY, &AngularVelocityToZ};
inline constexpr std::array<AngularVelocityMap, kOrbitAxisCount> function_angular_velocity_from{
    &AngularVelocityFromX, &AngularVelocityFromY, &AngularVelocityFromZ};

/// The orbit axis a stored value names; values outside 0..2 orbit about Z, the plane's own axis.
constexpr int OrbitAxisOf(int stored) {
    return stored >= 0 && stored < kOrbitAxisCount ? stored : kOrbitAxisZ;
}

/// The offset that orbits `b` (a position already mapped by the "to" table) by `theta` radians about the
/// mapped axis: from(b') - from(b), b' = (c b.x + s b.y, c b.y - s b.x, b.z), by the fast sine and cosine.
CPointVector3 OrbitOffset(const CPointVector3& b, float theta, int axis);

/// What a particle on a path does once the path's last key is behind it.
enum PathEndMode : int {
    kPathEndDie = 0,
    kPathEndStay = 1,
    /// The path starts again from its first key.
    kPathEndLoop = 2,
    /// The particle leaves the path and flies on freely.
    kPathEndContinue = 3,
};

/// Motion-randomness modes: the swing runs on continuously, or holds and pauses by time or by distance.
enum MotionRandomnessMode : int {
    kSwingContinuous = 0,
    kSwingByTime = 1,
    kSwingByDistance = 2,
};

/// A magnet as one preparation of the motion finds it: where the attracting particles are drawn from and the
/// frame of their emitter. A magnet whose source is gone pulls nothing.
struct MAGNET_PULL {
    const RENDER_POSITION* source_position = nullptr;
    /// The source emitter's angle in degrees and its orientation.
    float source_angle = 0.0f;
    KYREL_QUATERNION source_direction{0.0f, 0.0f, 0.0f, 1.0f};
};

/// A wind as one preparation of the motion finds it: its direction in the library's axes and its push per
/// second, strength times the attachment's factor. A wind that is gone pushes nothing.
struct WIND_PUSH {
    CPointVector3 direction;
    float push = 0.0f;
    bool present = false;
};

/// Adds the pull of the particle's magnet and the push of its wind to `move` (`CDimension::
/// GetParticleMovePhysics`); `reach` is the emitter's absolute scale for a world-placed particle, else 1.
void AddMovePhysics(CDimension& set, int slot, float seconds, CPointVector3& move, float reach);

/// What the free motion of a particle set reads once per update, for every particle it moves. A table pointer
/// is null when its curve does not apply, a side array pointer when the set keeps no such array.
struct FreeMotion {
    /// The particle type is 3-D: its particles move by heading and elevation.
    bool type_3d = false;
    /// The template's 3-D flag, which turns y over for headings, weight and paths.
    bool flip_y = false;
    /// Weight acts before the particle's frame turns the move.
    bool weight_before_frame = true;

    const CLifeTableValues* velocity_curve = nullptr;
    const CLifeTableValues* weight_curve = nullptr;
    const CLifeTableValues* angular_velocity_curve = nullptr;
    const CLifeTableValues* randomness_curve = nullptr;

    const float* weights = nullptr;
    PARTICLE_ANGULAR_VELOCITY* angular_velocities = nullptr;
    PARTICLE_MOTION_RAND* swings = nullptr;

    bool orbit = false;
    bool orbit_in_degrees = false;
    int orbit_axis = kOrbitAxisZ;
    /// The emitter's angle in degrees, which a 2-D orbit measures from.
    float emitter_angle = 0.0f;

    int randomness_mode = kSwingContinuous;
    float swing_divisor = 1.5f;
    float pause_time = 0.0f;
    float pause_distance = 0.0f;
    const CParticlesLib* type = nullptr;

    /// The emitter's absolute scale, by which a world-placed particle's move is scaled.
    float absolute_scale = 1.0f;

    MotionMatrixCache* matrices = nullptr;
    DIMENSION_RENDER_TEMP* render_temp = nullptr;
    /// Null to work directions out afresh.
    DirectionCache* directions = nullptr;
    /// The set whose magnets and winds act on the moves; null when it has none, which keeps their test out
    /// of every move of sets without them.
    CDimension* physics = nullptr;
};

/// The result of a free move besides the move itself.
struct FreeMoveState {
    /// The swing's timer runs by distance this step and grows by the move's length.
    bool distance_timer = false;
};

/// Deflects `heading` by the particle's motion randomness for a step of `seconds` at life point `k`.
float SwingHeading(const FreeMotion& motion, PARTICLE_MOTION_RAND& swing, int k, float seconds, float heading,
                   FreeMoveState& state);
/// The orbit offset of particle `p` for a turn of `w` (the angular velocity times the step and its curve).
CPointVector3 OrbitParticle(const FreeMotion& motion, const PARTICLE_MAIN& p, float w);

/// The free move of particle `p` (slot `slot`) over `seconds` at life point `k`, in its own coordinates: from
/// its heading, elevation, speed and the velocity curve, its turn or orbit, its motion randomness and its
/// weight, turned into its frame. `kGeneral` false leaves out the turn, the orbit and the motion randomness,
/// for sets whose particles have none.
template <bool kGeneral>
[[gnu::always_inline]] inline KYREL_POSITION MoveFreely(const FreeMotion& motion, PARTICLE_MAIN& p, int slot, int k,
                                                        float seconds) {
    float length = p.speed;
    if (motion.velocity_curve != nullptr) {
        length = length * motion.velocity_curve->GetYFromArray(k);
    }
    length = length * seconds;

    CPointVector3 direction;
    CPointVector3 orbit_offset;
    bool orbits = false;
    FreeMoveState state;
    bool turned_heading = false;
    if constexpr (kGeneral) {
        float heading = p.direction1;
        if (motion.angular_velocities != nullptr) {
            PARTICLE_ANGULAR_VELOCITY& turn = motion.angular_velocities[slot];
            float w = turn.speed * seconds;
            if (!motion.orbit) {
                turn.angle += w;
                float accumulated = turn.angle;
                if (motion.angular_velocity_curve != nullptr) {
                    accumulated = accumulated * motion.angular_velocity_curve->GetYFromArray(k);
                }
                heading = heading + accumulated;
                turned_heading = true;
            } else {
                if (motion.angular_velocity_curve != nullptr) {
                    w = w * motion.angular_velocity_curve->GetYFromArray(k);
                }
                if (w != 0.0f) {
                    orbit_offset = OrbitParticle(motion, p, w);
                    orbits = true;
                }
            }
        }
        if (motion.swings != nullptr && motion.swings[slot].base_amplitude != 0.0f) {
            heading = SwingHeading(motion, motion.swings[slot], k, seconds, heading, state);
            turned_heading = true;
        }
        if (turned_heading) {
            direction = motion.type_3d ? DirectionOfAngles3D(heading, p.direction2)
                                       : DirectionOfHeading(heading, motion.flip_y);
        }
    }
    if (!turned_heading) {
        direction = motion.directions != nullptr
                        ? motion.directions->Get(slot, p.direction1, p.direction2, motion.type_3d)
                        : (motion.type_3d ? DirectionOfAngles3D(p.direction1, p.direction2)
                                          : DirectionOfHeading(p.direction1, motion.flip_y));
    }
    CPointVector3 move{direction.x * length, direction.y * length, direction.z * length};
    if constexpr (kGeneral) {
        // Only a real orbit adds: adding a zero offset would turn a move of -0 into +0, and the plain form,
        // which has no orbit, would then step differently.
        if (orbits) {
            move += orbit_offset;
        }
    }

    float fall = 0.0f;
    if (motion.weights != nullptr) {
        fall = motion.weights[slot];
        if (motion.weight_curve != nullptr) {
            fall = fall * motion.weight_curve->GetYFromArray(k);
        }
        fall = fall * seconds;
        if (motion.flip_y) {
            fall = -fall;
        }
        if (motion.weight_before_frame) {
            move.y += fall;
        }
    }

    if (p.IsWorldPlaced()) {
        // A world-placed particle is in world units, so its move is too; one that an obstacle or a magnet
        // stopped feels neither magnets nor wind.
        if constexpr (kGeneral) {
            if (motion.physics != nullptr && !p.IsReleased()) {
                AddMovePhysics(*motion.physics, slot, seconds, move, motion.absolute_scale);
            }
        }
        move *= motion.absolute_scale;
    } else {
        if (motion.type_3d) {
            if (p.orientation.w < kNoTurnW) {
                move = motion.matrices->Get(p.orientation).TurnRow(move);
            }
        } else if (p.emitter_rotation != 0.0f) {
            float s;
            float c;
            motion.render_temp->GetSinCosFromAngle(p.emitter_rotation, s, c);
            move = {move.x * c - move.y * s, move.x * s + move.y * c, move.z};
        }
        if constexpr (kGeneral) {
            if (motion.physics != nullptr) {
                AddMovePhysics(*motion.physics, slot, seconds, move, 1.0f);
            }
        }
    }

    if (motion.weights != nullptr && !motion.weight_before_frame) {
        move.y += fall;
    }

    const float squared = move.x * move.x + move.y * move.y + move.z * move.z;
    if (squared < kSmallestSquaredMove) {
        return {0.0f, 0.0f, 0.0f};
    }
    if constexpr (kGeneral) {
        if (state.distance_timer) {
            motion.swings[slot].timer += std::sqrt(squared);
        }
    }
    return {move.x, move.y, move.z};
}

}  // namespace Quenvaro
