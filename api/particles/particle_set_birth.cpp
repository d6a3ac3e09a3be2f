/*
 * Births and deaths of the particles in a set, with the requests a birth loop puts to the set.
 * AddNewParticle takes a slot, draws its starting values from the compiled ranges and clears its
 * place and parent, so SetBirthRecord has to run after it; RefuseNewParticle undoes it instead. A
 * dying particle goes through AddParticleToDeletedList, which may raise an event and spawn into
 * another set before the slot is given back. The set's alive_count and the emitter's live_count
 * move together at births and counted deaths. Optional per-slot arrays are empty when the set does
 * not use them, hence the tests before they are written.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/fast_trig.h"
#include "foundation/matrix.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "particles/compiled_params.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

// The number of modes PickSign accepts as an index into function_inversion.
constexpr int kSignModeCount = 3;
// A draw of 50 keeps the sign and a draw of 51 turns it.
constexpr int kSignFlipDraw = 51;
constexpr int kSignDrawHigh = 100;
constexpr double kMillisecondsPerSecond = 1000.0;
/// How many times the spawn at death raises the speed of a particle that does not move at its end.
constexpr int kDeathSpeedRaises = 8;
/// The turn below which a rotation is taken for none.
constexpr float kNoOffsetTurnW = 0.9999999f;

// A value drawn from a range takes no draw when the range is a single value: effects replay by their
// sequence of draws.
float Draw(const ParamRange& range) {
    if (range.min == range.max) {
        return range.min;
    }
    return GetRndFloat(range.min, range.max);
}

// Changes the value in place through the table entry for the curve's mode. A mode outside 0 to 2
// uses entry 0, so the index stays inside the three entries. Where the entry is
// InversionPlusMinus, the sign takes a random draw of its own, after the one for the value.
void PickSign(const CParamLib& curve, float* value) {
    const int mode = curve.GetLastSetting();
    function_inversion[mode >= 0 && mode < kSignModeCount ? mode : 0](value);
}

// A set without compiled parameters gets a default range, so the callers need no null test.
ParamRange RangeOf(const CCompi* compi, int param) {
    return compi != nullptr ? compi->Range(param) : ParamRange{};
}

}  // namespace

// Does nothing, but has the signature of the other two, so that one call through a pointer can
// reach any of them.
void InversionPlus(float*) {}

void InversionMinus(float* value) {
    *value = -*value;
}

// Takes one draw on each call, even when the value is 0, so the sequence of draws does not depend
// on the value.
void InversionPlusMinus(float* value) {
    if (GetRndInt(0, kSignDrawHigh) >= kSignFlipDraw) {
        *value = -*value;
    }
}

// Moves both ends of a range towards a target: k = 0 leaves them, k = 1 reaches it. The ends move
// separately and can cross: 0 and 10 with targets 20 and 5 at k = 1 become 20 and 5, and the swap
// restores 5 and 20.
void InterpolationFastParams(float& min, float& max, float target_min, float target_max, float k) {
    min += (target_min - min) * k;
    max += (target_max - max) * k;
    if (min > max) {
        std::swap(min, max);
    }
}

// An attached particle stores its place relative to its parent, so the place is the sum along the
// whole chain of parents. The chain has to end in null, or the loop would not.
void Particle_GetPosition(KYREL_PARTICLE_EX* particle, float& x, float& y, float& z) {
    x = particle->x;
    y = particle->y;
    z = particle->z;
    for (const KYREL_PARTICLE_EX* parent = particle->parent; parent != nullptr; parent = parent->parent) {
        x += parent->x;
        y += parent->y;
        z += parent->z;
    }
}

int CDimension::GetTypeIndex() const {
    return particles != nullptr ? particles->index : -1;
}

void CDimension::RaiseEvent(KYREL_EVENT_ENUM kind, int slot, const KYREL_POSITION* positions) {
    // An event names the set that holds the particle, whatever set the update is serving: children born with
    // their parent and spawned particles live in other sets.
    GetContext().AddEvent(kind, Frame().handle, GetTypeIndex(), slot, positions);
}

// Returns the slot of the new particle. The order of the draws is part of the result: moving a
// block, or drawing for an array that is empty, would shift the values of all draws that follow
// and change how an effect replays.
int CDimension::AddNewParticle() {
    // The slot is fetched before any reference into main is taken, as a birth can grow the arrays
    // and leave older references dangling.
    const int slot = GetIndexOfNewParticle();
    const size_t i = static_cast<size_t>(slot);
    ++alive_count;
    ++system->live_count;
    PARTICLE_MAIN& particle = main[i];
    CParticlesLib& type = *particles;
    const float factor =
        system->compi != nullptr ? system->compi->GetResult(CParticleSystemLib::kColourTakeOverFactor) : 1.0f;

    // A reused slot still holds its last particle. The place and the parent are cleared here and
    // filled in later by SetBirthRecord.
    particle.interpolation_index = -1;
    particle.parent = nullptr;
    particle.x = 0.0f;
    particle.y = 0.0f;
    particle.z = 0.0f;
    particle.direction1 = 0.0f;

    // A life that does not fit its 29 bits (negative, not a number, too long) would spill into the marks.
    const int64_t drawn_life = TruncateToInt64(Draw(RangeOf(compi, CCompi::kLife)) * kMillisecondsPerSecond);
    // The lowest life is 1, because a life_left of 0 marks an empty slot: 0.0004 seconds gives
    // 0.4, truncates to 0 and is raised to 1 millisecond.
    const uint32_t life = static_cast<uint32_t>(std::clamp<int64_t>(drawn_life, 1, kTotalLifeMask));
    particle.life_left = life;
    // Storing the bare number also clears the marks that share this word, so a reused slot does
    // not start out as world placed or released.
    particle.total_life = life;

    // The factor scales size, speed and angular velocity; life, weight and spin are taken as
    // drawn.
    const float s = Draw(RangeOf(compi, CCompi::kSize)) * factor;
    // The size before the life table is applied, so that the table's value at birth is not baked
    // into it.
    if (!base_size.empty()) {
        base_size[i] = s;
    }
    if (size_table != nullptr && size_table->IsEnabled()) {
        const float a = size_table->GetYFromArray(0);
        const float b = size_table->Interval().GetYFromArray(0);
        const float c = size_table->Third().GetYFromArray(0);
        particle.size = a * s;
        // The second size is held as a ratio to the first. With a = 2, b = 1 and s = 3 the size is
        // 6 and the factor 0.5. A first value of 0 gives a factor of 0 in place of a division by
        // zero.
        particle.size_factor = a == 0.0f ? 0.0f : b / a;
        if (!depth_size.empty()) {
            depth_size[i] = s * c;
        }
    } else {
        particle.size = s;
        particle.size_factor = 1.0f;
        if (!depth_size.empty()) {
            depth_size[i] = s;
        }
    }

    particle.speed = Draw(RangeOf(compi, CCompi::kVelocity)) * factor;
    PickSign(type.velocity, &particle.speed);
    if (!weight.empty()) {
        weight[i] = Draw(RangeOf(compi, CCompi::kWeight));
        PickSign(type.weight, &weight[i]);
    }
    if (!spin.empty()) {
        spin[i] = Draw(RangeOf(compi, CCompi::kSpin));
        PickSign(type.spin, &spin[i]);
    }
    if (!orientation_direction.empty()) {
        orientation_direction[i] =
            type.flags.shape_3d ? CPointVector3{0.0f, 1.0f, 0.0f} : CPointVector3{1.0f, 0.0f, 0.0f};
    }
    if (!angular_velocity.empty()) {
        float speed = Draw(RangeOf(compi, CCompi::kAngularVelocity));
        PickSign(type.angular_velocity, &speed);
        angular_velocity[i] = {0.0f, factor * speed};
    }
    if (!rotation.empty()) {
        rotation[i].Identity();
    }
    particle.angle = 0.0f;
    if (!visibility.empty()) {
        visibility[i] = Draw(RangeOf(compi, CCompi::kVisibility));
    }
    if (!colour_phase.empty()) {
        // The third switch alone, or the first two together, ask for a random phase. Otherwise 0
        // is stored and no draw is taken.
        const bool random_phase = type.colour_switches[2] || (type.colour_switches[0] && type.colour_switches[1]);
        colour_phase[i] = random_phase ? GetRndFloat(0.0f, 100.0f) : 0.0f;
    }
    if (!motion_rand.empty()) {
        const float r = Draw(RangeOf(compi, CCompi::kMotionRandomness));
        motion_rand[i] = {0.0f, r, r, 0.0f};
        if (type.motion_randomness_mode != 0) {
            motion_rand[i].SelectMotionRand(type);
            // Set after SelectMotionRand, so the timer starts at 0 whatever that call left in it.
            motion_rand[i].timer = 0.0f;
        }
    }
    if (!colour_blend.empty()) {
        colour_blend[i] = 0;
    }
    if (!mixer_order.empty() && mixer != nullptr) {
        // Hands out evenly spaced numbers in order of birth: from 10 with a period of 5, the next
        // particles get 10, 15 and 20.
        mixer_order[i] = mixer->current;
        mixer->current += mixer->period;
    }
    if (type.type_mode == CParticlesLib::kModePath && !path.empty()) {
        PARTICLE_PATH& entry = path[i];
        entry.start_time = 0.0f;
        entry.key_cursor = 0;
        entry.key_index = 0;
        // The move is measured from the stored path position, which a reused slot still holds.
        entry.x = 0.0f;
        entry.y = 0.0f;
        entry.z = 0.0f;
        // The first path point is where the path starts, whichever way the particle then faces.
        const bool follows = type.path_follows_direction;
        type.path_follows_direction = false;
        const KYREL_POSITION start = GetParticleMove(slot, 0, 0.0f);
        // The flag belongs to the type, not to this particle, so it is put back at once; leaving
        // between the two assignments would change the motion of the type's other particles.
        type.path_follows_direction = follows;
        // With the stored position at zero the move is the path point itself. Once it is stored,
        // the next move counts from there.
        entry.x = start.x;
        entry.y = start.y;
        entry.z = start.z;
    }
    if (user_diagram_count > 0 && !diagram_values.empty()) {
        // The values of one slot lie side by side: with 3 diagrams, slot 2 owns entries 6 to 8.
        float* values = &diagram_values[i * static_cast<size_t>(user_diagram_count)];
        for (int j = 0; j < user_diagram_count; ++j) {
            values[j] = Draw(compi->user_diagrams[static_cast<size_t>(j)].range);
        }
    }
    if (creation_events) {
        const KYREL_POSITION position = GetEventPosition(slot);
        RaiseEvent(KYREL_EVENT_CREATION, slot, &position);
    }
    if (!trails.empty()) {
        // Clearing alone would do for a slot whose particle died; destroying also covers one never emptied.
        trails[i].DestroyTrailData();
    }
    if (!user_data.empty()) {
        user_data[i] = nullptr;
    }
    return slot;
}

// Works out a move with the obstacle and magnet counts set to 0 for the length of the call, so
// those lists look empty. The counts are members of the set, so they must be restored before
// anything else reads them.
KYREL_POSITION CDimension::MoveWithoutPulls(int index, int frame, float seconds) {
    const int kept_obstacles = obstacle_count;
    const int kept_magnets = magnet_count;
    obstacle_count = 0;
    magnet_count = 0;
    KYREL_POSITION move{0.0f, 0.0f, 0.0f};
    GetParticleMove(index, frame, seconds, move);
    obstacle_count = kept_obstacles;
    magnet_count = kept_magnets;
    return move;
}

void CDimension::SpawnAtDeath(int index) {
    CDimension* target = death_action.GetDimension(this);
    if (target == nullptr) {
        return;
    }
    const size_t i = static_cast<size_t>(index);
    // Copied into a local, since the spawn below may grow main when the target is this same set.
    KYREL_POSITION position;
    Particle_GetPosition(&main[i], position.x, position.y, position.z);

    // The parent carries its children along: its move over a second joins the particle's own.
    KYREL_POSITION parent_move{0.0f, 0.0f, 0.0f};
    const PARTICLE_MAIN* parent =
        main[i].parent != nullptr ? static_cast<const PARTICLE_MAIN*>(main[i].parent) : nullptr;
    // The subtraction below gives an index only if the parent lies inside parent_set's own array.
    // Any other parent adds no move.
    if (parent != nullptr && parent_set != nullptr && !parent_set->main.empty() && parent >= parent_set->main.data() &&
        parent < parent_set->main.data() + parent_set->main.size()) {
        const int parent_index = static_cast<int>(parent - parent_set->main.data());
        // With 250 of 1000 milliseconds left this is -25, so percent is 75; with 200 life points
        // the frame is 150. A total life of 0 is taken as 1 to avoid dividing by zero.
        const float lived = static_cast<float>(static_cast<double>(parent->life_left) * -100.0 /
                                               std::max<uint32_t>(parent->TotalLife(), 1));
        const float percent = 100.0f + lived;
        const int parent_frame = TruncateToInt(static_cast<float>(parent_set->life_points) * 0.01f * percent);
        parent_move = parent_set->MoveWithoutPulls(parent_index, parent_frame, 1.0f);
    }
    const auto direction_of_motion = [&] {
        // Taken at the last life point and over one second, the same span as the parent's move, so
        // the two add up in proportion. The length of the sum drops out when it is normalised.
        const KYREL_POSITION own = MoveWithoutPulls(index, life_points, 1.0f);
        return KYREL_POSITION{own.x + parent_move.x, own.y + parent_move.y, own.z + parent_move.z};
    };
    KYREL_POSITION sum = direction_of_motion();
    // A particle that stands still at its end goes faster until it moves; one that no speed moves leaves
    // along its first direction.
    for (int raise = 0; raise < kDeathSpeedRaises && sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f; ++raise) {
        // The raised speed is not put back: AddParticleToDeletedList gives the slot away right
        // after the spawn.
        main[i].speed += 1.0f;
        sum = direction_of_motion();
    }
    if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) {
        GetParticleDirectionFirst(index, sum);
    }
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // A sum of (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A zero sum gives a zero direction
    // instead of NaN.
    const KYREL_POSITION direction = length > 0.0f ? KYREL_POSITION{sum.x / length, sum.y / length, sum.z / length}
                                                   : KYREL_POSITION{0.0f, 0.0f, 0.0f};
    const KYREL_POSITION reverse{-direction.x, -direction.y, -direction.z};
    // A negative result means that nothing was born. Births in another emitter are not counted
    // here.
    if (target->CreateParticleEvent(this, index, &position, &death_action, &direction, &reverse) >= 0 &&
        target->system == system) {
        ++death_births_;
    }
}

// The event and the spawn come first, while the slot still holds the particle. The slot is pushed
// only afterwards; pushed earlier, a spawn into this same set could be handed the slot it is
// spawning from. With counted false, both counts are left as they are.
void CDimension::AddParticleToDeletedList(unsigned int slot, bool counted) {
    const uint32_t marks = main[slot].total_life;
    const bool world_placed = (marks & kLifeWorldPlaced) != 0;
    const bool released = (marks & kLifeReleased) != 0;
    // A particle an obstacle or magnet action destroyed has had its say: no event, no spawn.
    if (world_placed || !released) {
        if (destruction_events) {
            const KYREL_POSITION position = GetEventPosition(static_cast<int>(slot));
            RaiseEvent(KYREL_EVENT_DESTRUCTION, static_cast<int>(slot), &position);
        }
        if (death_action.IsSpawn()) {
            SpawnAtDeath(static_cast<int>(slot));
        }
    }
    // The spawn may have grown the arrays.
    PARTICLE_MAIN& particle = main[slot];
    deleted.Push(slot);
    if (slot < trails.size()) {
        trails[slot].DestroyTrailData();
    }
    DeleteParticleFromCreatedCopyList(&particle);
    if (counted) {
        --alive_count;
        --system->live_count;
    }
    if (world_placed && !released) {
        // The emitter raised both limits when it placed the particle as part of a tail.
        --system->particle_limit;
        if (type_limit > 0) {
            --type_limit;
        }
    }
}

// Forgets the particles by setting the counts to 0 and keeps the arrays for the next run. The
// emitter's live_count and particle_limit are not touched here.
void CDimension::Restart() {
    DestroyTrailData();
    // A limit of 0 means that the set has none of its own, as GetBirthParameters reads it.
    type_limit = particles != nullptr ? (particles->single_particle ? 1 : particles->particle_limit) : 0;
    if (!main.empty()) {
        main[0].life_left = 0;
    }
    interpolation_count = 0;
    interpolation_start = 0;
    used = 0;
    deleted.count = 0;
    alive.count = 0;
    next_alive.count = 0;
    alive_count = 0;
    birth_remainder = 0.0f;
    birth_counters = {};
    // The created copies belong to the particles just forgotten; kept, the list would grow with every run.
    for (CreatedCopyList* list : {created_copies.get(), parked_created_copies.get()}) {
        if (list != nullptr) {
            list->count = 0;
            list->free.count = 0;
        }
    }
    if (mixer != nullptr) {
        mixer->Clear();
    }
    emitter_offset = {};
}

// Turns the type's birth offset by the emitter's present direction and keeps the result, which
// goes stale when that direction changes.
void CDimension::RefreshOffsetForCreationOfParticles() {
    const CPointVector3& birth_offset = particles->birth_offset;
    const EmitterFrame& frame = Frame();
    CPointVector3 offset{birth_offset.x, birth_offset.y, 0.0f};
    if (!particles->flags.shape_3d) {
        const float a = frame.angle;
        if (offset.x * offset.x + offset.y * offset.y != 0.0f && a != 0.0f) {
            const float radians = a * static_cast<float>(kPi) / 180.0f;
            const float s = sinf_fast(radians);
            const float c = cosf_fast(radians);
            // Both components are worked out from the old offset before it is replaced. At 90
            // degrees, (1, 0) becomes about (0, -1).
            offset = {s * offset.y + c * offset.x, c * offset.y - s * offset.x, 0.0f};
        }
    } else {
        offset.z = birth_offset.z;
        const KYREL_QUATERNION& q = frame.direction;
        if ((offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) && q.w < kNoOffsetTurnW) {
            // Negating x, y and z reverses a unit rotation; the normalising that follows takes out
            // any drift in its length.
            KYREL_QUATERNION inverse{-q.x, -q.y, -q.z, q.w};
            KyrelQuaternionNormalize(&inverse);
            KyrelQuaternionRotateVector(&inverse, &offset);
        }
    }
    creation_offset = offset;
}

// ---- The birth loop's requests ----

void CDimension::GetBirthParameters(BIRTH_PARAMETERS& parameters) {
    CParticleSystemLib& owner_template = *particle_system;
    CCompiSystem* compi_system = system->compi;
    // Starts from defaults, which stay in the size and direction fields when there are no compiled
    // parameters.
    parameters = {};
    if (parent_set != nullptr && parent_set->particles != nullptr) {
        // A type born on another type's particles is born on that type's own shape.
        const CParticlesLib& parent = *parent_set->particles;
        const CCompi* parent_compi = parent_set->compi;
        if (parent_compi != nullptr) {
            parameters.size_a = parent_compi->shape_size_result[0];
            parameters.size_b = parent_compi->shape_size_result[1];
            parameters.direction_min = parent_compi->direction.min;
            parameters.direction_max = parent_compi->direction.max;
        }
        parameters.elevation_min = parent.own_elevation_range[0];
        parameters.elevation_max = parent.own_elevation_range[1];
        parameters.angle_step_count = parent.own_angle_step_count;
        parameters.elevation_step_count = parent.own_elevation_step_count;
        parameters.directed = parent.own_directed;
        parameters.has_parent_set = true;
        // The same count bounds the positions that GetBirthParent accepts.
        parameters.parent_count = parent_set->alive.count;
    } else {
        if (compi_system != nullptr) {
            parameters.size_a = compi_system->shape_size_result[0];
            parameters.size_b = compi_system->shape_size_result[1];
            parameters.direction_min = compi_system->direction.min;
            parameters.direction_max = compi_system->direction.max;
        }
        parameters.elevation_min = owner_template.elevation_range[0];
        parameters.elevation_max = owner_template.elevation_range[1];
        parameters.angle_step_count = owner_template.angle_step_count;
        parameters.elevation_step_count = owner_template.elevation_step_count;
        parameters.directed = owner_template.directed;
        parameters.has_parent_set = false;
        // Without a parent set, the emitter itself stands as the one parent.
        parameters.parent_count = 1;
    }
    parameters.birth_shape_3d = particles->flags.shape_3d;
    parameters.parent_direction = particles->IsBirthChildren();
    parameters.attach_to_parent = particles->has_parent;
    parameters.drawn_in_3d = owner_template.drawn_in_3d;
    // The loops compare the limit with the emitter's count, so the set's own limit becomes room left in it.
    int64_t limit = system->particle_limit;
    if (type_limit > 0) {
        // With 100 live in the emitter and 15 of this set's 20 in use, the limit is 100 + 20 - 15
        // = 105, which leaves room for 5 more. The emitter's own limit still wins when it is
        // lower. The sum is made in 64 bits so that it cannot overflow an int.
        limit = std::min<int64_t>(limit, static_cast<int64_t>(system->live_count) + type_limit - alive_count);
    }
    parameters.particle_limit = limit;
}

// The position counts through the parent set's alive list; the slot it leads to is returned as the
// index. A position outside the list gives a default record. The place is the one stored in the
// parent, without that parent's own parents added.
BIRTH_PARENT CDimension::GetBirthParent(int position) {
    BIRTH_PARENT parent;
    if (parent_set == nullptr || position < 0 || position >= parent_set->alive.count) {
        return parent;
    }
    parent.index = parent_set->alive.entries[static_cast<size_t>(position)];
    const PARTICLE_MAIN& particle = parent_set->main[parent.index];
    parent.detached = particle.IsWorldPlaced();
    parent.x = particle.x;
    parent.y = particle.y;
    parent.z = particle.z;
    return parent;
}

// The count of the whole emitter, not of this set; the limit from GetBirthParameters is expressed
// in the same terms.
int64_t CDimension::GetEmitterParticleCount() {
    return system->live_count;
}

void CDimension::SetBirthRecord(int index, const BIRTH_RECORD& record) {
    const size_t i = static_cast<size_t>(index);
    PARTICLE_MAIN& particle = main[i];
    particle.x = record.position.x;
    particle.y = record.position.y;
    particle.z = record.position.z;
    particle.direction1 = record.direction;
    particle.direction2 = record.elevation;
    PARTICLE_MAIN* parent = nullptr;
    // An index at or past the parent set's used slots is treated as no parent.
    if (record.parent != BIRTH_RECORD::kNoParent && parent_set != nullptr &&
        record.parent < static_cast<uint32_t>(parent_set->used)) {
        // Points into the parent set's own array, which is what lets SpawnAtDeath turn it back
        // into an index.
        parent = &parent_set->main[record.parent];
    }
    particle.parent = record.attached ? parent : nullptr;
    // The parent is noted even when the particle is not attached to it, and null is noted when
    // there is none.
    if (record.note_parent) {
        GetContext().parent_particle = parent;
    }
    if (!colour_blend.empty()) {
        constexpr uint32_t kAlphaByte = 0xFF;
        constexpr uint32_t kColourBytes = 0xFFFFFF;
        constexpr int kColourShift = 8;
        // The low byte comes from the tint in either case; a colour of the record's own replaces
        // the upper three. Tint 0x11223344 with colour 0xAABBCC gives 0xAABBCC44.
        const uint32_t tint = Frame().particle_tint;
        colour_blend[i] =
            record.use_tint_colour ? (tint & kAlphaByte) | (record.tint_colour & kColourBytes) << kColourShift : tint;
    }
}

// Takes back the two counts AddNewParticle raised, so it may run only once for a birth: a second
// call would list the slot twice and lower the counts again.
void CDimension::RefuseNewParticle(int index) {
    // The slot goes back to be handed out again: behind a limiter the arrays would otherwise grow without
    // end. A refused birth raises no destruction event.
    main[static_cast<size_t>(index)].life_left = 0;
    deleted.Push(static_cast<uint32_t>(index));
    --alive_count;
    --system->live_count;
}

}  // namespace Quenvaro
