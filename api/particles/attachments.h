#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <vector>

#include "items/events.h"

namespace Quenvaro {

class CDimension;
class CParticlesLib;
class CKyrelStream;

/// One property a spawned particle takes from the particle that gave birth to it.
struct HERITABLE_DATA {
    /// The properties, in the order of the host record's inherited values.
    enum Property : int {
        kAngle = 0,
        kSize = 1,
        kVelocity = 2,
        kWeight = 3,
        kSpin = 4,
        kAngularVelocity = 5,
        kMotionRand = 6,
        kVisibility = 7,
        kPropertyCount = 8,
    };
    /// An index and a factor.
    static constexpr uint64_t kStoredSize = 4 + 4;

    void Serialize(CKyrelStream& stream);
    bool operator==(const HERITABLE_DATA&) const = default;

    int property = kAngle;
    /// A factor, or for the angle an offset in degrees.
    float value = 0.0f;
};

/// Where an action gives birth to particles, and how they start.
struct ACTION_EMITTER {
    enum DirectionMode : int {
        /// A direction drawn in the target emitter's range.
        kDirectionRandom = 0,
        /// Along the direction the event hands over.
        kDirectionGiven = 1,
        /// Against it.
        kDirectionReverse = 2,
    };
    /// The emitter handle that means the emitter of the set that owns the action (any value below 1 does).
    static constexpr int kOwnEmitter = -1;
    static constexpr int kNoSpawn = -1;
    /// The least a stored record takes: mode, count, handle, type and the limited switch.
    static constexpr uint64_t kSmallestStoredSize = 4 + 4 + 4 + 4 + 1;

    void Serialize(CKyrelStream& stream);
    bool operator==(const ACTION_EMITTER&) const = default;

    bool IsSpawn() const { return particle_type != kNoSpawn; }
    /// The set the action spawns in, looked up now: the set of `particle_type` in the emitter registered
    /// under `emitter`, or in `own`'s emitter for a handle below 1. Null when that emitter is gone, has no
    /// particle sets or lacks the type.
    CDimension* GetDimension(CDimension* own) const;
    /// The inherited properties from the host's eight values: one entry for each value of 0 or more, in
    /// property order.
    void CreateHeritable(const KYREL_ACTION* action);
    /// Writes the eight values back, -1.0 for the properties not inherited.
    void GetHeritable(KYREL_ACTION* action) const;

    int direction_mode = kDirectionRandom;
    std::vector<HERITABLE_DATA> heritable;
    /// Below 1: the emitter of the set that owns the action.
    int emitter = kOwnEmitter;
    /// The particle type born in that emitter; `kNoSpawn` for none.
    int particle_type = kNoSpawn;
    /// The spawn respects the particle limits.
    bool limited = true;
};

/// What a particle does when the event happens, besides giving birth.
struct ACTION_SIMPLE {
    static constexpr uint64_t kStoredSize = 3;

    void Serialize(CKyrelStream& stream);
    bool operator==(const ACTION_SIMPLE&) const = default;

    bool report = false;
    bool destroy = false;
    bool stop = false;
};

/// A wind that pushes the particles of a set.
struct WIND_ATTACHED {
    WIND_ATTACHED() = default;
    WIND_ATTACHED(const WIND_ATTACHED&) = default;
    WIND_ATTACHED& operator=(const WIND_ATTACHED&) = default;
    virtual ~WIND_ATTACHED() = default;

    /// Handle and factor.
    virtual void Serialize(CKyrelStream& stream);

    /// The wind's handle in the interface's wind registry.
    int handle = 0;
    /// The push factor.
    float factor = 0.0f;
};

/// An obstacle the particles of a set meet: the factor is the bounce, the simple part says whether the
/// meeting is reported and whether it destroys or stops the particle, the spawn part what it gives birth to.
struct PHYSIC_ATTACHED : WIND_ATTACHED, ACTION_SIMPLE, ACTION_EMITTER {
    /// Handle, factor, the simple part and the spawn part.
    void Serialize(CKyrelStream& stream) override;

    ACTION_SIMPLE& Simple() { return *this; }
    const ACTION_SIMPLE& Simple() const { return *this; }
    ACTION_EMITTER& Spawn() { return *this; }
    const ACTION_EMITTER& Spawn() const { return *this; }
};

/// The particles of another set that pull the particles of this one. The handle names the emitter (in the
/// interface's emitter registry) whose particles attract, `source_type` its particle type; the inherited spawn
/// part is the spawn on arrival, `second_spawn` the birth in the source's own set.
struct MAGNET_ATTACHED : PHYSIC_ATTACHED {
    /// The particle type of the second spawn that stands for "the magnet's source set".
    static constexpr int kSourceSetSpawn = 1000000;

    /// The obstacle part's fields in order, then the source type, the properties and the second spawn.
    void Serialize(CKyrelStream& stream) override;

    MAGNET_PROPERTIES properties;
    /// -1 until set.
    int source_type = -1;
    ACTION_EMITTER second_spawn;
};

/// What the inheritance functions work on.
struct HERITABLE_STRUCT {
    float value = 0.0f;
    KYREL_PARTICLE_EX* particle = nullptr;
    int slot = 0;
    CParticlesLib* particles = nullptr;
    CDimension* set = nullptr;
    const KYREL_PARTICLE_EX* parent = nullptr;
    int parent_slot = 0;
    const CDimension* parent_set = nullptr;
    /// The parent's life point.
    int parent_frame = 0;
    const CParticlesLib* parent_particles = nullptr;
};

using HeritableFunction = void (*)(const HERITABLE_STRUCT&);
void HeritableAngle(const HERITABLE_STRUCT& data);
void HeritableSize(const HERITABLE_STRUCT& data);
void HeritableVelocity(const HERITABLE_STRUCT& data);
void HeritableWeight(const HERITABLE_STRUCT& data);
void HeritableSpin(const HERITABLE_STRUCT& data);
void HeritableAngularVelocity(const HERITABLE_STRUCT& data);
void HeritableMotionRand(const HERITABLE_STRUCT& data);
void HeritableVisibility(const HERITABLE_STRUCT& data);
/// Indexed by `HERITABLE_DATA::Property`.
inline constexpr HeritableFunction function_heritable[HERITABLE_DATA::kPropertyCount] = {
    &HeritableAngle,           &HeritableSize,       &HeritableVelocity,   &HeritableWeight, &HeritableSpin,
    &HeritableAngularVelocity, &HeritableMotionRand, &HeritableVisibility,
};

}  // namespace Quenvaro
