#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "foundation/vector.h"
#include "particles/compiled_params.h"
#include "particles/motion.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

constexpr double kDegreesToRadians = kPi / 180.0;
/// A spawned particle's random heading is measured from the emitter's up direction.
constexpr float kRandomHeadingTurn = 90.0f;
constexpr float kQuarterTurn = static_cast<float>(kPi / 2.0);
/// The visibility a parent without a visibility array has.
constexpr float kFullVisibility = 100.0f;
/// A turn whose w is at least this close to 1 is taken for none.
constexpr float kSpawnNoTurnW = 0.99999988f;

double LifePercentOf(const PARTICLE_MAIN& particle) {
    const uint32_t total = particle.TotalLife();
    if (total == 0) {
        return 100.0;
    }
    return 100.0 - static_cast<double>(particle.life_left) * 100.0 / static_cast<double>(total);
}

// A curve table the set does not have reads as 1.0, as the walk reads a missing visibility table.
float CurveAt(const CCompilatorArray* table, int frame) {
    return table != nullptr ? table->GetYFromArray(frame) : 1.0f;
}

PARTICLE_MAIN& NewParticle(const HERITABLE_STRUCT& data) {
    return *static_cast<PARTICLE_MAIN*>(data.particle);
}

const PARTICLE_MAIN& ParentParticle(const HERITABLE_STRUCT& data) {
    return *static_cast<const PARTICLE_MAIN*>(data.parent);
}

size_t Slot(int slot) {
    return static_cast<size_t>(slot);
}

// The rule of the per-particle factors: the parent's value where its curve stands now, carried over into a
// value that the child's own curve, which starts at life point 0, turns back into the same effect. A child
// whose curve starts at 0 keeps its own value: no factor brings it there.
template <class Value>
void InheritScaled(const HERITABLE_STRUCT& data, const CCompilatorArray* parent_table,
                   const CCompilatorArray* own_table, float parent_value, Value& out) {
    const float own_start = CurveAt(own_table, 0);
    if (own_start == 0.0f) {
        return;
    }
    out = CurveAt(parent_table, data.parent_frame) * parent_value * data.value / own_start;
}

// The rotation matrix, for row vectors, of the inverse of the emitter's current turn.
KYREL_MATRIX InverseEmitterTurn(const KYREL_QUATERNION& turn) {
    KYREL_QUATERNION inverse{-turn.x, -turn.y, -turn.z, turn.w};
    KyrelQuaternionNormalize(&inverse);
    KYREL_MATRIX m;
    KyrelMatrixFromQuaternion(&m, inverse);
    return m;
}

CPointVector3 TurnRow(const KYREL_MATRIX& m, const CPointVector3& v) {
    return CPointVector3{v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
                         v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

}  // namespace

void HeritableAngle(const HERITABLE_STRUCT& data) {
    NewParticle(data).angle = ParentParticle(data).angle + data.value;
}

void HeritableSize(const HERITABLE_STRUCT& data) {
    PARTICLE_MAIN& particle = NewParticle(data);
    const PARTICLE_MAIN& parent = ParentParticle(data);
    particle.size = parent.size * data.value;
    particle.size_factor = parent.size_factor;
    if (!data.set->base_size.empty()) {
        data.set->base_size[Slot(data.slot)] = particle.size;
    }
}

void HeritableVelocity(const HERITABLE_STRUCT& data) {
    InheritScaled(data, data.parent_set->velocity_table, data.set->velocity_table, ParentParticle(data).speed,
                  NewParticle(data).speed);
}

void HeritableWeight(const HERITABLE_STRUCT& data) {
    CDimension& set = *data.set;
    const CDimension& parent = *data.parent_set;
    if (set.weight.empty()) {
        set.CreateWeightArray();
    }
    const float parent_value = parent.weight.empty() ? 0.0f : parent.weight[Slot(data.parent_slot)];
    InheritScaled(data, parent.weight_table, set.weight_table, parent_value, set.weight[Slot(data.slot)]);
}

void HeritableSpin(const HERITABLE_STRUCT& data) {
    CDimension& set = *data.set;
    const CDimension& parent = *data.parent_set;
    if (set.spin.empty()) {
        set.CreateSpinArray();
    }
    const float parent_value = parent.spin.empty() ? 0.0f : parent.spin[Slot(data.parent_slot)];
    InheritScaled(data, parent.spin_table, set.spin_table, parent_value, set.spin[Slot(data.slot)]);
}

void HeritableAngularVelocity(const HERITABLE_STRUCT& data) {
    CDimension& set = *data.set;
    const CDimension& parent = *data.parent_set;
    if (set.angular_velocity.empty()) {
        set.CreateAngularVelocityArray();
    }
    const float parent_value =
        parent.angular_velocity.empty() ? 0.0f : parent.angular_velocity[Slot(data.parent_slot)].speed;
    InheritScaled(data, parent.angular_velocity_table, set.angular_velocity_table, parent_value,
                  set.angular_velocity[Slot(data.slot)].speed);
}

void HeritableMotionRand(const HERITABLE_STRUCT& data) {
    CDimension& set = *data.set;
    const CDimension& parent = *data.parent_set;
    if (set.motion_rand.empty()) {
        set.CreateMotionRandArray();
    }
    const float own_start = CurveAt(set.motion_randomness_table, 0);
    if (own_start == 0.0f) {
        return;
    }
    PARTICLE_MOTION_RAND& entry = set.motion_rand[Slot(data.slot)];
    entry.deflection = 0.0f;
    entry.timer = 0.0f;
    if (parent.motion_rand.empty()) {
        entry.amplitude = 0.0f;
        entry.base_amplitude = 0.0f;
        return;
    }
    const PARTICLE_MOTION_RAND& source = parent.motion_rand[Slot(data.parent_slot)];
    const float scale = CurveAt(parent.motion_randomness_table, data.parent_frame) * data.value / own_start;
    entry.amplitude = source.amplitude * scale;
    entry.base_amplitude = source.base_amplitude * scale;
}

void HeritableVisibility(const HERITABLE_STRUCT& data) {
    CDimension& set = *data.set;
    const CDimension& parent = *data.parent_set;
    if (set.visibility.empty()) {
        set.CreateVisibleArray();
    }
    const float parent_value = parent.visibility.empty() ? kFullVisibility : parent.visibility[Slot(data.parent_slot)];
    InheritScaled(data, parent.visibility_table, set.visibility_table, parent_value, set.visibility[Slot(data.slot)]);
}

int CDimension::CreateParticleEvent(CDimension* source, int source_slot, const KYREL_POSITION* position,
                                    const ACTION_EMITTER* action, const KYREL_POSITION* direction,
                                    const KYREL_POSITION* reverse) {
    if (action == nullptr || system == nullptr || particles == nullptr) {
        return -1;
    }
    CDimensionSystem& sets = *system;
    if (action->limited) {
        // Wide enough for any limit a file stores.
        int64_t limit = sets.particle_limit;
        if (type_limit != 0) {
            limit = std::min<int64_t>(limit, static_cast<int64_t>(type_limit) - alive_count + sets.live_count);
        }
        if (sets.live_count >= limit) {
            return -1;
        }
    }
    const bool has_parent = source != nullptr && source_slot >= 0 && source_slot < source->used;
    CParticlesLib& type = *particles;
    const bool type_3d = type.flags.shape_3d;
    Context& context = GetContext();

    // Particles born on the spawned one would be born by placement: a spawn gives birth to one particle.
    std::vector<PARTICLES_CHILD_FOR_CREATION> children_for_creation;
    std::swap(children_for_creation, type.children_for_creation);

    const int slot = AddNewParticle();
    const size_t i = Slot(slot);
    {
        PARTICLE_MAIN& particle = main[i];
        if (position != nullptr) {
            particle.x = position->x;
            particle.y = position->y;
            particle.z = position->z;
        }
        particle.direction2 = 0.0f;
    }

    bool angle_inherited = false;
    if (has_parent && !action->heritable.empty()) {
        const PARTICLE_MAIN& parent = source->main[Slot(source_slot)];
        HERITABLE_STRUCT data;
        data.particle = &main[i];
        data.slot = slot;
        data.particles = particles;
        data.set = this;
        data.parent = &parent;
        data.parent_slot = source_slot;
        data.parent_set = source;
        data.parent_frame = TruncateToInt(source->life_points * 0.01 * LifePercentOf(parent));
        data.parent_particles = source->particles;
        angle_inherited = action->heritable.front().property == HERITABLE_DATA::kAngle;
        for (const HERITABLE_DATA& entry : action->heritable) {
            if (entry.property < 0 || entry.property >= HERITABLE_DATA::kPropertyCount) {
                continue;
            }
            data.value = entry.value;
            function_heritable[entry.property](data);
        }
    }

    const bool inverse_turn_3d = type_3d && context.emitter_direction.w < kSpawnNoTurnW;
    const KYREL_MATRIX inverse_turn = InverseEmitterTurn(context.emitter_direction);

    // The start direction. A mode without a vector (an unknown mode, or a given direction the caller does not
    // have) starts the particle in a direction of the emitter's range, as an authored random spawn does.
    const KYREL_POSITION* along = nullptr;
    if (action->direction_mode == ACTION_EMITTER::kDirectionGiven) {
        along = direction;
    } else if (action->direction_mode == ACTION_EMITTER::kDirectionReverse) {
        along = reverse;
    }
    if (along == nullptr) {
        const ParamRange range = sets.compi != nullptr ? sets.compi->direction : ParamRange{};
        const float heading = GetRndFloat(range.min, range.max) + kRandomHeadingTurn;
        main[i].direction1 = static_cast<float>(heading * kDegreesToRadians);
        if (type_3d) {
            const CParticleSystemLib& owner = *particle_system;
            main[i].direction2 =
                GetRndFloat(owner.elevation_range[0] * kQuarterTurn, owner.elevation_range[1] * kQuarterTurn);
        }
    } else if (type_3d) {
        CPointVector3 v{along->x, along->y, along->z};
        if (inverse_turn_3d) {
            v = TurnRow(inverse_turn, v);
        }
        GetDirections3D(v.x, v.z, v.y, main[i].direction1, main[i].direction2);
    } else if (particle_system != nullptr && particle_system->drawn_in_3d) {
        // A flat type in a template drawn in 3-D moves along its heading with y turned over, and its emitter's
        // turn then runs the other way round: taken as for a flat scene, the child would leave mirrored.
        main[i].direction1 = static_cast<float>(GetPolarAngle(CPointVector(-along->x, -along->y)) +
                                                context.emitter_angle * kDegreesToRadians - kPi / 2.0);
    } else {
        main[i].direction1 = static_cast<float>(GetPolarAngle(CPointVector(-along->x, along->y)) - kPi / 2.0 -
                                                context.emitter_angle * kDegreesToRadians);
    }

    PARTICLE_MAIN& particle = main[i];
    if (has_parent && source->main[Slot(source_slot)].IsWorldPlaced()) {
        const EmitterFrame& frame = Frame();
        const float parent_scale = render_position != nullptr ? render_position->parent_scale : 1.0f;
        const float scale = frame.scale * parent_scale;
        particle.x = (particle.x - frame.position.x) / scale;
        particle.y = (particle.y - frame.position.y) / scale;
        particle.z = (particle.z - frame.position.z) / scale;
    }
    if (type_3d) {
        if (inverse_turn_3d) {
            const CPointVector3 turned = TurnRow(inverse_turn, CPointVector3{particle.x, particle.y, particle.z});
            particle.x = turned.x;
            particle.y = turned.y;
            particle.z = turned.z;
        }
    } else {
        // Placement turns the place by the emitter's angle as it does a shape's birth place; the event's
        // place is turned already, so it is turned back first, as a 3D place is by the inverse quaternion.
        float s = 0.0f;
        float c = 1.0f;
        render_temp.GetSinCosFromAngle(-context.emitter_angle, s, c);
        const float x = particle.x;
        const float y = particle.y;
        particle.x = x * c - y * s;
        particle.y = x * s + y * c;
    }

    // Placement and the bookkeeping below must not touch the record the host may be walking.
    EmitterFrame& frame = Frame();
    KYREL_PARTICLE spawn_record{};
    KYREL_PARTICLE* const kept_iteration = frame.iteration;
    frame.iteration = &spawn_record;
    const bool kept_spawn_placement = spawn_placement;
    if (!interpolation.empty()) {
        spawn_placement = true;
    }

    RefreshOffsetForCreationOfParticles();
    const float inherited_angle = main[i].angle;
    const bool kept = AlignNewParticle(slot, 0.0f, 0.0f, 0.0f) && main[i].life_left != 0;
    int result = -1;
    if (!kept) {
        // The slot goes back to be handed out again: behind a refusing limiter a slot lost at every spawn
        // would grow the arrays until the next restart.
        RefuseNewParticle(slot);
    } else {
        PARTICLE_MAIN& placed = main[i];
        if (angle_inherited) {
            placed.angle = inherited_angle;
        }
        if (!orientation_direction.empty() && direction != nullptr) {
            orientation_direction[i] = CPointVector3{direction->x, direction->y, direction->z};
        }
        RENDER_LOCKER* locker = frame.active_locker;
        RENDER_LOCKER kept_locker;
        if (locker != nullptr) {
            kept_locker = *locker;
            locker->particle_index = slot;
            locker->particle = &placed;
            locker->particles = particles;
        }
        const bool copies_were_parked = created_copies_parked;
        TurnOffCreatedCopy();
        AddParticleToAliveList(static_cast<unsigned int>(slot));
        AddParticleToCreatedCopyList(slot);
        if (!copies_were_parked) {
            RestoreCreatedCopy();
        }
        if (locker != nullptr) {
            *locker = kept_locker;
        }
        result = slot;
    }

    frame.iteration = kept_iteration;
    spawn_placement = kept_spawn_placement;
    std::swap(children_for_creation, type.children_for_creation);
    return result;
}

}  // namespace Quenvaro
