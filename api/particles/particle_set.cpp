/*
 * Holds the particles of one emitter leaf as parallel arrays indexed by slot, and manages their
 * making, growth, reset and copying. Side arrays exist only where the particle type needs them,
 * and an empty array means the feature is off, a state that growth and reset both preserve. Slots
 * come from a stack of freed ones first and from the end of the used range after that. Particles
 * of child sets point straight into the parent's main array, so whenever that array moves or is
 * copied those pointers have to be carried over by their byte offset. Create binds the set to its
 * owner, type and template before it sizes the arrays, and installs the file's events last.
 */
#include "particles/particle_set.h"

#include <algorithm>
#include <cmath>

#include "animation/key_array.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "particles/compiled_params.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"

namespace Quenvaro {

namespace {

// The orientation setting of quads that face along their particle's direction.
constexpr int kOrientationByDirection = 9;

// The next capacity of a growing set or list: at least ten more, or a quarter of what is in use.
int GrownCapacity(int capacity, int count) {
    // The larger of the two steps is taken: a full set of 100 grows by 25 to 125, while a full set
    // of 20 grows by the minimum.
    return capacity + std::max(CDimension::kMinimumGrowth, count / 4);
}

// The set grows its capacity by its own measure, so an array holds exactly that many elements and not the
// vector's own margin on top.
template <class T>
void ResizeExactly(std::vector<T>& array, size_t size) {
    array.reserve(size);
    array.resize(size);
}

template <class T>
void ResizePresent(std::vector<T>& array, size_t size) {
    // An empty array stays empty, because emptiness is what marks an unused feature; resizing it
    // here would switch the feature on.
    if (!array.empty()) {
        ResizeExactly(array, size);
    }
}

template <class T>
void Remake(std::vector<T>& array, size_t size, const T& value) {
    // Old contents are dropped, so each element starts at `value`, which a resize would give only
    // to added ones.
    array = std::vector<T>(size, value);
}

bool IsConstantZero(CParamLib& curve) {
    return curve.IsParamConst() && curve.GetParamConst() == 0.0f;
}

bool IsConstantHundred(CParamLib& curve) {
    constexpr float kFull = 100.0f;
    return curve.IsParamConst() && curve.GetParamConst() == kFull;
}

}  // namespace

// Adds at `count`, which is kept apart from the size of `entries`: slots past it are spare room.
// Duplicates are not filtered out.
void ParticleIndexList::Push(uint32_t index) {
    if (count >= Capacity()) {
        entries.resize(static_cast<size_t>(entries.empty() ? kFirstCapacity : GrownCapacity(Capacity(), count)));
    }
    entries[static_cast<size_t>(count)] = index;
    ++count;
}

// Moves on to the next start position. Inside a period the new start is one above the previous
// start, held in `running`, whatever `current` has reached since; that reach is first kept in
// `highest`. When the period is full, the next start is `highest` itself and the step count begins
// again.
void CMixer::Next() {
    ++step;
    if (step >= period) {
        running = highest;
        current = highest;
        step = 0;
        return;
    }
    if (highest < current) {
        highest = current;
    }
    ++running;
    current = running;
}

// Closes a period early: the next positions start from `highest`, as they do when the period runs
// full.
void CMixer::End() {
    running = highest;
    current = highest;
    step = 0;
}

// The period itself is a setting and is left alone.
void CMixer::Clear() {
    current = 0;
    highest = 0;
    running = 0;
    step = 0;
}

CDimension::CDimension() = default;

CDimension::~CDimension() {
    Clear();
}

// Dereferences `system` without a test, so the set must be bound to an owner by Create or Copy
// before this is called.
EmitterFrame& CDimension::Frame() const {
    return system->frame;
}

// Leaves `trails`, `capacity` and `used` untouched; Clear deals with the trails before this call
// and with the two numbers after it.
void CDimension::FreeArrays() {
    main = {};
    motion_rand = {};
    angular_velocity = {};
    path = {};
    rotation = {};
    base_size = {};
    weight = {};
    spin = {};
    visibility = {};
    colour_phase = {};
    colour_blend = {};
    orientation_direction = {};
    emitter_offset = {};
    diagram_values = {};
    user_data = {};
    magnet = {};
    child_position = {};
    depth_size = {};
    mixer_order = {};
    interpolation = {};
    interpolation_count = 0;
    interpolation_start = 0;
    created_copies.reset();
    parked_created_copies.reset();
    created_copies_parked = false;
    deleted.Release();
    alive.Release();
    next_alive.Release();
}

// Runs in the destructor and at the start of both Create and Copy, so it has to work on a set that
// was never bound. The links to owner, type and template stay as they are; the callers that reuse
// the set overwrite them.
void CDimension::Clear() {
    DestroyTrailArray();
    beam_path.reset();
    path_keys.reset();
    creation_events = false;
    destruction_events = false;
    existence_events = false;
    death_action = ACTION_EMITTER{};
    // With release: objects made from the file's events go with the last set that holds them.
    DetachObstacle(0, true);
    DetachWind(0, true);
    DetachMagnet(0, -1, true);
    FreeArrays();
    capacity = 0;
    used = 0;
}

// The side arrays a particle type asks for, made at `size` elements.
void CDimension::MakeTypeArrays(int size) {
    const size_t n = static_cast<size_t>(size);
    CParticlesLib& type = *particles;
    CParticleSystemLib& owner_template = *particle_system;
    if (type.colour_switches[1] || type.colour_switches[2]) {
        Remake(colour_phase, n, 0.0f);
    }
    // A take-over that is constantly zero never blends anything, so no array is made for it.
    if (!IsConstantZero(owner_template.colour_take_over)) {
        Remake(colour_blend, n, 0u);
    }
    // The size at birth has to be remembered only if the size changes over life.
    if (!type.size_over_life.IsParamConst()) {
        Remake(base_size, n, 0.0f);
    }
    if (IsParamExisting(&type.motion_randomness, &type.motion_randomness_over_life)) {
        Remake(motion_rand, n, PARTICLE_MOTION_RAND{});
    }
    if (IsParamExisting(&type.angular_velocity, &type.angular_velocity_over_life)) {
        Remake(angular_velocity, n, PARTICLE_ANGULAR_VELOCITY{});
    }
    if (IsParamExisting(&type.weight, &type.weight_over_life)) {
        Remake(weight, n, 0.0f);
    }
    if (IsParamExisting(&type.spin, &type.spin_over_life) && type.IsSpinEnabled() && !type.IsSpinOff()) {
        Remake(spin, n, 0.0f);
    }
    // Three factors of one hundred per cent change nothing together, so the array is left out. If
    // one of them varies or is constant at 99, the array is needed, provided visibility is
    // enabled.
    const bool all_full = IsConstantHundred(type.visibility) && IsConstantHundred(type.visibility_over_life) &&
                          IsConstantHundred(owner_template.visibility_factor);
    if (type.visibility.IsEnabled() && !all_full) {
        // Starts at full visibility, where the other numeric arrays start at zero.
        Remake(visibility, n, 100.0f);
    }
    if (type.IsDirectionSwitch() || type.orientation == kOrientationByDirection ||
        (type.type_mode == CParticlesLib::kModeBeam && type.IsBeamDirection())) {
        Remake(orientation_direction, n, CPointVector3{});
    }
}

// `type` must not be null. The order matters: the links are set before Frame and the helpers read
// them, and `capacity` is fixed before an array is sized from it.
void CDimension::Create(CDimensionSystem* owner, CParticlesLib* type, CCompi* compiled) {
    Clear();
    system = owner;
    particles = type;
    particle_system = type->GetOwner();
    compi = compiled;
    SetRedCompi(type);
    life_points = type->life_tables.sample_count;
    // Records the type's position in its template's list; a type not found there keeps the index
    // it had.
    for (int i = 0; i < particle_system->GetParticlesCount(); ++i) {
        if (particle_system->GetParticles(i) == type) {
            type->index = i;
            break;
        }
    }

    const bool particle_emitter = Frame().kind == kParticleEmitterKind;
    // An emitter made from a picture, text or model item shows a single particle.
    capacity = particle_emitter ? kFirstCapacity : 1;
    const size_t n = static_cast<size_t>(capacity);
    main.assign(n, PARTICLE_MAIN{});
    used = 0;
    if (!particle_system->no_created_copy) {
        created_copies = std::make_unique<CreatedCopyList>();
        created_copies->records.resize(n);
        created_copies->free.entries.resize(n);
    }
    if (type->Is3dRotation()) {
        Remake(rotation, n, ROTATER{});
        Remake(depth_size, n, 0.0f);
    }
    if (particle_emitter) {
        type->GetParentParticles();
        MakeTypeArrays(capacity);
        if (type->type_mode == CParticlesLib::kModePath || type->type_mode == CParticlesLib::kModeBeam) {
            // The set follows a copy of the type's path: the type keeps its own, so that every emitter bound
            // to the template later (a duplicate, a reload) still finds it.
            path_keys = std::make_unique<CKeyArrayPosition>();
            if (type->path != nullptr) {
                path_keys->CopyChannel(*type->path);
            }
            path_keys->is_path = true;
        }
        if (type->type_mode == CParticlesLib::kModePath) {
            Remake(path, n, PARTICLE_PATH{});
        }
        if (type->type_mode == CParticlesLib::kModeBeam) {
            RefreshBeamPath();
        }
    }
    // Reads `compi` and `capacity`, so both have to be set by now.
    CreateDiagramArray();
    if (type->type_mode == CParticlesLib::kModeTrail) {
        CreateTrailArray();
    }
    deleted.Release();
    alive.Release();
    next_alive.Release();
    // CreateEvent returns at once if the owner, the type or the template is missing, so it can
    // only follow the binding above.
    CreateEvent();
}

// Grows `main` and the side arrays that are in use, so that one slot index fits them all. This can
// move `main`: pointers into it are stale afterwards, and RebaseChildren must mend those held by
// child sets.
void CDimension::ResizeArrays(int new_capacity) {
    const size_t n = static_cast<size_t>(new_capacity);
    // New slots start zeroed: a descriptor may name a slot that never held a particle, and a zero total life
    // is how such a slot tells.
    ResizeExactly(main, n);
    ResizePresent(motion_rand, n);
    ResizePresent(angular_velocity, n);
    ResizePresent(path, n);
    ResizePresent(rotation, n);
    ResizePresent(base_size, n);
    ResizePresent(weight, n);
    ResizePresent(spin, n);
    ResizePresent(visibility, n);
    ResizePresent(colour_phase, n);
    ResizePresent(colour_blend, n);
    ResizePresent(orientation_direction, n);
    ResizePresent(emitter_offset, n);
    // This array holds one value per slot and user diagram: 60 slots with 3 diagrams need 180
    // values.
    ResizePresent(diagram_values, n * static_cast<size_t>(user_diagram_count));
    ResizePresent(user_data, n);
    ResizePresent(magnet, n);
    ResizePresent(child_position, n);
    ResizePresent(depth_size, n);
    ResizePresent(mixer_order, n);
    // New trails start empty.
    ResizePresent(trails, n);
    capacity = new_capacity;
}

// Moves the parent pointers of child sets over to the new `main` after it was reallocated. The old
// storage is gone by then, so `old_base` serves only as a number and is never read through. Call
// it before `used` changes, because `used` gives the length of the old range.
void CDimension::RebaseChildren(const PARTICLE_MAIN* old_base) {
    if (system == nullptr || particles == nullptr) {
        return;
    }
    const uintptr_t old_address = reinterpret_cast<uintptr_t>(old_base);
    const uintptr_t old_end = old_address + static_cast<uintptr_t>(used) * sizeof(PARTICLE_MAIN);
    for (CDimension* child : system->sets) {
        CParticlesLib* child_type = child->particles;
        // Only sets whose type names this set's type as its parent can hold such pointers.
        if (child_type == nullptr || !child_type->has_parent || child_type->parent_id != particles->id) {
            continue;
        }
        for (int i = 0; i < child->used; ++i) {
            KYREL_PARTICLE_EX*& parent = child->main[static_cast<size_t>(i)].parent;
            const uintptr_t address = reinterpret_cast<uintptr_t>(parent);
            if (parent != nullptr && address >= old_address && address < old_end) {
                // The byte offset is kept. If a record took 100 bytes, a pointer 300 bytes past
                // the old base would name slot 3, and 300 bytes past the new base is slot 3 again.
                parent = reinterpret_cast<KYREL_PARTICLE_EX*>(reinterpret_cast<unsigned char*>(main.data()) +
                                                              (address - old_address));
            }
        }
    }
}

// Tells which slot the next particle will get without claiming it, so repeated calls give the same
// answer until GetIndexOfNewParticle runs. It may grow the arrays, so fetch pointers to particles
// after this call and not before. With `used` and `capacity` both 20, the set grows and the answer
// is 20.
int CDimension::GetTemporaryIndexOfNewParticle() {
    if (deleted.count > 0) {
        return static_cast<int>(deleted.entries[static_cast<size_t>(deleted.count - 1)]);
    }
    if (used >= capacity) {
        const PARTICLE_MAIN* old_base = main.data();
        ResizeArrays(GrownCapacity(capacity, used));
        if (main.data() != old_base) {
            RebaseChildren(old_base);
        }
    }
    return used;
}

// Claims the slot that the temporary call would name. The slot freed last is reused first, and
// `used` rises only when no freed slot is left; it therefore bounds the slots ever handed out and
// does not count living particles.
int CDimension::GetIndexOfNewParticle() {
    if (deleted.count > 0) {
        --deleted.count;
        return static_cast<int>(deleted.entries[static_cast<size_t>(deleted.count)]);
    }
    const int slot = GetTemporaryIndexOfNewParticle();
    ++used;
    return slot;
}

void CDimension::Stop() {
    // The segments go back to the pool before their particles are forgotten.
    DestroyTrailData();
    // An emitter of particles drops back to its first capacity, so the memory of a large burst is
    // not kept. Arrays in use are made afresh and unused ones stay empty.
    if (Frame().kind == kParticleEmitterKind) {
        const size_t n = kFirstCapacity;
        auto remake = [n](auto& array) {
            if (!array.empty()) {
                using Element = typename std::decay_t<decltype(array)>::value_type;
                array = std::vector<Element>(n);
            }
        };
        capacity = kFirstCapacity;
        used = 0;
        main = std::vector<PARTICLE_MAIN>(n);
        remake(motion_rand);
        remake(angular_velocity);
        remake(path);
        remake(rotation);
        remake(base_size);
        remake(weight);
        remake(spin);
        remake(visibility);
        remake(colour_phase);
        remake(colour_blend);
        remake(orientation_direction);
        remake(emitter_offset);
        remake(user_data);
        remake(magnet);
        remake(child_position);
        remake(depth_size);
        remake(mixer_order);
        remake(trails);
        // Sized apart from the others, since its length is a multiple of the slot count.
        if (!diagram_values.empty()) {
            diagram_values = std::vector<float>(n * static_cast<size_t>(user_diagram_count));
        }
        interpolation = {};
        interpolation_count = 0;
        interpolation_start = 0;
        // The list may be in either place, depending on whether it is parked. Whichever exists is
        // renewed where it is, so the parked state survives a stop.
        for (std::unique_ptr<CreatedCopyList>* list : {&created_copies, &parked_created_copies}) {
            if (*list != nullptr) {
                *list = std::make_unique<CreatedCopyList>();
                (*list)->records.resize(n);
                (*list)->free.entries.resize(n);
            }
        }
        deleted.Release();
        alive.Release();
        next_alive.Release();
    } else {
        // The single particle of a picture, text or model emitter keeps its arrays; a zero life
        // marks the slot as dead.
        if (!main.empty()) {
            main[0].life_left = 0;
        }
        used = 0;
        deleted.count = 0;
        interpolation_count = 0;
    }
    walk_limit = 0;
}

// Makes this set a copy of `source` under another owner, with x and y shifted by `dx` and `dy`.
// `source` must be a different set, because this one is cleared first. A parent set has to be
// copied before its children: their pointers are moved into `parent_copy`, whose `main` must
// already have its final size.
void CDimension::Copy(CDimension* source, CDimensionSystem* owner, CDimension* parent_copy, bool subtract, float dx,
                      float dy) {
    Clear();
    system = owner;
    particles = source->particles;
    particle_system = source->particle_system;
    compi = source->compi;
    colour_table = source->colour_table;
    size_table = source->size_table;
    velocity_table = source->velocity_table;
    weight_table = source->weight_table;
    spin_table = source->spin_table;
    angular_velocity_table = source->angular_velocity_table;
    motion_randomness_table = source->motion_randomness_table;
    visibility_table = source->visibility_table;
    trail_alpha_table = source->trail_alpha_table;
    life_points = source->life_points;
    type_limit = source->type_limit;
    alive_count = source->alive_count;
    birth_remainder = source->birth_remainder;
    capacity = source->capacity;
    used = source->used;
    birth_counters = source->birth_counters;
    walk_position = source->walk_position;
    walk_limit = source->walk_limit;
    walk_order = source->walk_order;
    first_placement = source->first_placement;
    spawn_placement = source->spawn_placement;
    user_diagram_count = source->user_diagram_count;

    main = source->main;
    // Without a parent set both ends of the range are zero, so no pointer falls inside it.
    const PARTICLE_MAIN* source_parents = source->parent_set != nullptr ? source->parent_set->main.data() : nullptr;
    const uintptr_t source_base = reinterpret_cast<uintptr_t>(source_parents);
    const uintptr_t source_end =
        source_base + (source->parent_set != nullptr ? source->parent_set->main.size() * sizeof(PARTICLE_MAIN) : 0);
    for (PARTICLE_MAIN& particle : main) {
        if (subtract) {
            // With `dx` 10, a particle at x 50 lands at 40 when subtracting and at 60 otherwise.
            particle.x -= dx;
            particle.y -= dy;
        } else {
            particle.x += dx;
            particle.y += dy;
        }
        // The interpolation records are not copied, so an index into the source's list would name
        // nothing here.
        particle.interpolation_index = -1;
        if (particle.parent == nullptr) {
            continue;
        }
        const uintptr_t address = reinterpret_cast<uintptr_t>(particle.parent);
        if (parent_copy != nullptr && address >= source_base && address < source_end) {
            particle.parent = reinterpret_cast<KYREL_PARTICLE_EX*>(
                reinterpret_cast<unsigned char*>(parent_copy->main.data()) + (address - source_base));
        } else {
            // Without a copy of the parent set there is nothing to attach to; a pointer into the source's
            // arrays would outlive them.
            particle.parent = nullptr;
        }
    }
    parent_set = parent_copy;
    motion_rand = source->motion_rand;
    angular_velocity = source->angular_velocity;
    path = source->path;
    rotation = source->rotation;
    base_size = source->base_size;
    weight = source->weight;
    spin = source->spin;
    visibility = source->visibility;
    colour_phase = source->colour_phase;
    colour_blend = source->colour_blend;
    orientation_direction = source->orientation_direction;
    emitter_offset = source->emitter_offset;
    diagram_values = source->diagram_values;
    // The elements are plain pointers, so both sets now refer to the same user objects.
    user_data = source->user_data;
    magnet = source->magnet;
    child_position = source->child_position;
    depth_size = source->depth_size;
    mixer_order = source->mixer_order;
    // The copy owns chains of its own.
    trails.resize(source->trails.size());
    for (size_t i = 0; i < trails.size(); ++i) {
        trails[i].CopyFrom(source->trails[i]);
    }
    // A copy is a snapshot the host restores through the stream, whose reader refuses a path or beam set
    // without its keys. It needs no beam path: the restore divides the keys again.
    if (source->path_keys != nullptr) {
        path_keys = std::make_unique<CKeyArrayPosition>();
        path_keys->CopyChannel(*source->path_keys);
        path_keys->is_path = true;
    }
    if (source->created_copies != nullptr) {
        created_copies = std::make_unique<CreatedCopyList>(*source->created_copies);
    }
    deleted = source->deleted;
    alive = source->alive;
    next_alive = source->next_alive;
    tail = source->tail;
    creation_offset = source->creation_offset;
}

// Slots start as null. The set stores these pointers without freeing what they point to.
void CDimension::CreateUserArray() {
    user_data = capacity > 0 ? std::vector<void*>(static_cast<size_t>(capacity), nullptr) : std::vector<void*>{};
}

void CDimension::CreateMagnetArray() {
    magnet = capacity > 0 ? std::vector<PARTICLE_MAGNET>(static_cast<size_t>(capacity), PARTICLE_MAGNET{})
                          : std::vector<PARTICLE_MAGNET>{};
}

void CDimension::CreateVisibleArray() {
    visibility = capacity > 0 ? std::vector<float>(static_cast<size_t>(capacity), 100.0f) : std::vector<float>{};
}

void CDimension::CreateSpinArray() {
    spin = std::vector<float>(static_cast<size_t>(capacity), 0.0f);
}

void CDimension::CreateWeightArray() {
    weight = std::vector<float>(static_cast<size_t>(capacity), 0.0f);
}

void CDimension::CreateAngularVelocityArray() {
    angular_velocity = std::vector<PARTICLE_ANGULAR_VELOCITY>(static_cast<size_t>(capacity));
}

void CDimension::CreateMotionRandArray() {
    motion_rand = std::vector<PARTICLE_MOTION_RAND>(static_cast<size_t>(capacity));
}

void CDimension::CreateDiagramArray() {
    // Emptied first, so that without compiled parameters there are no diagrams, and so that the
    // later resize zeroes each value instead of keeping old ones.
    diagram_values = {};
    user_diagram_count = 0;
    if (compi == nullptr) {
        return;
    }
    // The list of diagrams has to be built before its length is read.
    compi->CreateUserDiagram();
    user_diagram_count = static_cast<int>(compi->user_diagrams.size());
    if (user_diagram_count > 0 && capacity > 0) {
        diagram_values.resize(static_cast<size_t>(capacity) * static_cast<size_t>(user_diagram_count));
    }
}

void CDimension::CreateOffsetEmitterArray() {
    emitter_offset = std::vector<CPointVector3>(static_cast<size_t>(capacity));
}

// Stores a world position for each living child that is placed relative to its parent. Dead,
// parentless and world-placed particles keep the default value. With a null `position` the array
// is still made, but nothing is worked out.
void CDimension::CreateChildPositionForObstacleArray(RENDER_POSITION* position) {
    child_position = std::vector<CPointVector3>(static_cast<size_t>(capacity));
    if (position == nullptr) {
        return;
    }
    for (int i = 0; i < used; ++i) {
        const PARTICLE_MAIN& particle = main[static_cast<size_t>(i)];
        if (particle.life_left == 0 || particle.parent == nullptr || particle.IsWorldPlaced()) {
            continue;
        }
        KYREL_POSITION world;
        position->GetParticlePosition(&particle, &world);
        child_position[static_cast<size_t>(i)] = {world.x, world.y, world.z};
    }
}

// A null mixer also empties the order array, so later growth skips it.
void CDimension::SetMixer(CMixer* new_mixer) {
    mixer = new_mixer;
    mixer_order =
        new_mixer != nullptr ? std::vector<uint32_t>(static_cast<size_t>(capacity), 0u) : std::vector<uint32_t>{};
}

void CDimension::AddParticleToAliveList(unsigned int index) {
    next_alive.Push(index);
}

// Makes the list gathered through AddParticleToAliveList the current one. Swapping and then
// zeroing the count keeps the storage of both lists for reuse, so nothing is copied.
void CDimension::ExchangeAliveList() {
    std::swap(alive, next_alive);
    next_alive.count = 0;
}

void CDimension::ClearInterpolation() {
    interpolation = {};
    interpolation_count = 0;
}

// The flag is needed because the list itself may rightly be null. Without this test a second call
// would move the now empty pointer over the parked list and lose it. Calls do not nest: one
// restore undoes several of them.
void CDimension::TurnOffCreatedCopy() {
    if (created_copies_parked) {
        return;
    }
    parked_created_copies = std::move(created_copies);
    created_copies_parked = true;
}

void CDimension::RestoreCreatedCopy() {
    if (!created_copies_parked) {
        return;
    }
    created_copies = std::move(parked_created_copies);
    created_copies_parked = false;
}

// Tells whether a parameter can have an effect, and so whether its array is worth making. An
// over-life curve that is constantly zero cancels any birth value. A birth value that varies
// counts as present without a look at its numbers.
bool IsParamExisting(CParamIntervalLib* at_birth, CParamLib* over_life) {
    if (over_life->IsParamConst() && over_life->GetParamConst() == 0.0f) {
        return false;
    }
    if (!at_birth->IsParamConst()) {
        return true;
    }
    constexpr double kNoEffect = 0.02;
    double c = at_birth->GetParamConst();
    if (at_birth->IsMinMax()) {
        const CParamMinMax* range = static_cast<const CParamMinMax*>(at_birth);
        // For a range the constant is a percentage between the two ends: min 2, max 6 and 50 give
        // 4.
        c = range->min + (static_cast<double>(range->max) - range->min) * c * 0.01;
    }
    // The sign does not matter, only the size: -4 counts as present, while 0.01 is too small to.
    return std::fabs(c) > kNoEffect;
}

}  // namespace Quenvaro
