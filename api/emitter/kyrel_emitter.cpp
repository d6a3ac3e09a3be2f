/*
 * Sets up, empties and takes apart an emitter, and answers questions about its tree and its
 * compiled particle parameters. An emitter with a template works on itself, while one without
 * passes work on to its children; GetEmitterCount and GetEmitter hide that difference from the
 * loops here. Particle sets and compiled parameters point into the reference-counted template, so
 * teardown drops them before it gives the reference back. The factor and addition accessors,
 * generated by one macro, work on whatever set current_compiled points at.
 */
#include "emitter/kyrel_emitter.h"

#include <cstring>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "particles/particle_system.h"

namespace Quenvaro {

CKyrelFile* current_kyrel_file = nullptr;
bool loading_static_atlas = false;
CameraSlotFinder camera_slot_finder = nullptr;

CKyrelEmitter::CKyrelEmitter() {
    // The locker's constructor leaves its fields as they are, so that render preparation can copy lockers
    // cheaply; the emitter's own starts from nothing.
    std::memset(static_cast<void*>(&render_locker), 0, sizeof(render_locker));
    render_locker.Clear();
    // Starting one behind makes the camera copy count as stale before its first use: with a stamp
    // of 5 this holds 4.
    camera_generation = camera_global.stamp - 1;
    RestartInterpolation();
}

CKyrelEmitter::~CKyrelEmitter() {
    CKyrelEmitter::Clear();
}

// Leaves the separate clock of interpolation mode alone and does not set restart_pending; a caller
// that wants a fresh start sets that itself, as Clear does.
void CKyrelEmitter::ResetClock() {
    percent = 0.0f;
    time = 0.0;
    export_base = -1.0;
    in_interval = false;
    template_colour = 0;
    finished = false;
    run_time = 0.0;
    warm_up_time = 0.0;
    creation_position = 0.0f;
    tint = {};
}

// Fields not assigned here, such as is_3d, interrupted, name and the host's tint settings, are not
// put back by these statements. A new field that must not outlive a clear needs its own line.
void CKyrelEmitter::Clear() {
    render_locker.Clear();
    // A caller may have lent its own locker; pointing back at the emitter's own keeps no address
    // of the lent one.
    current_locker = &render_locker;
    // The timeline lists the own track without owning it: take it off the list before it goes.
    timeline.Clear();
    own_track.reset();
    restart_pending = true;
    percent = 0.0f;
    // Before the children go: they take their own curves back from the levels.
    ClearDataLOD();
    // This class's own: the destructor clears too.
    if (particle_system != nullptr || CKyrelEmitter::IsEditor()) {
        // The qualified names bypass virtual dispatch, so an override in a derived class is not
        // reached from here.
        CKyrelEmitter::DestroyParticleSystem();
    }
    current_compiled = own_compiled.get();
    own_compiled.reset();
    current_compiled = nullptr;
    particle_sets.reset();
    ResetClock();
    fixed_seed = true;
    // Destroying a child runs its own Clear through its destructor, which also gives back the
    // template reference that child holds.
    children.clear();
    child_handles.clear();
    title = CKyrelString();
    parent = nullptr;
    attached = false;
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    sorting_mode = 0;
    angle = 0.0f;
    direction = {0.0f, 0.0f, 0.0f, 1.0f};
    scale = 1.0f;
    limiter = KYREL_LIMITER{};
    tail = nullptr;
    beam_objects.clear();
    beam_path_points.clear();
    beam_path_reversed.clear();
    beam_path_reversed_made = false;
    beam_path_length = 0.0f;
    uniforms.clear();
    uniform_cursor = 0;
    uniform_last = -1;
    diagram_constants.clear();
    diagram_time = -1.0;
    // The render-change records are shared with duplicates, which build them again at their next use.
    render_changes.reset();
    render_changes_post.reset();
    physics_controls.clear();
    for (std::unique_ptr<RENDER_POSITION>& position : render_positions) {
        position.reset();
    }
    camera_index = 0;
    active = true;
    level_weight = 1.0f;
    kind = kParticleEmitter;
}

void CKyrelEmitter::DestroyParticleSystem() {
    if (particle_system == nullptr) {
        return;
    }
    // The sets and compiled parameters point into the template: they go first, and the mesh beams laid on
    // the sets go with them.
    beam_objects.clear();
    particle_sets.reset();
    current_compiled = nullptr;
    own_compiled.reset();
    // The last holder deletes: a count of 2 drops to 1 and the template stays for the other
    // holder, while 1 drops to 0 and it goes. The pointer is forgotten in both cases.
    if (--particle_system->reference_count < 1) {
        delete particle_system;
    }
    particle_system = nullptr;
}

// Gives up every reference, not just this emitter's, so the template goes even when others hold
// it: a count of 3 runs down to 0 and then deletes. No other emitter may use the template
// afterwards. A count already below 1 skips the loop, and the template is only forgotten.
void CKyrelEmitter::DestroyParticleSystemIndirect() {
    if (particle_system == nullptr) {
        return;
    }
    beam_objects.clear();
    particle_sets.reset();
    current_compiled = nullptr;
    own_compiled.reset();
    while (particle_system->reference_count >= 1) {
        if (--particle_system->reference_count < 1) {
            delete particle_system;
            // Without this the loop condition would read the count of the deleted template.
            break;
        }
    }
    particle_system = nullptr;
}

int CKyrelEmitter::GetEmitterCount() const {
    return particle_system != nullptr ? 1 : static_cast<int>(children.size());
}

// The fallback is what lets loops treat both kinds alike: a leaf counts as 1 and has no children,
// so index 0 answers the leaf itself. On a compound a wrong index answers the compound, not null.
CKyrelEmitter* CKyrelEmitter::GetEmitter(int index) {
    if (index < 0 || index >= static_cast<int>(children.size())) {
        return this;
    }
    return children[static_cast<size_t>(index)].get();
}

// Follows first children only. If the first child is an empty compound the answer is null, even
// when the second child is a leaf.
CKyrelEmitter* CKyrelEmitter::GetFirstLeaf() {
    CKyrelEmitter* at = this;
    while (at->particle_system == nullptr) {
        if (at->children.empty()) {
            return nullptr;
        }
        at = at->children.front().get();
    }
    return at;
}

CParticleSystemLib* CKyrelEmitter::GetParticleSystem() {
    CKyrelEmitter* leaf = GetFirstLeaf();
    return leaf != nullptr ? leaf->particle_system : nullptr;
}

int CKyrelEmitter::GetCount() {
    return particle_system != nullptr ? particle_system->GetParticlesCount() : 0;
}

void CKyrelEmitter::RefreshConstants() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        if (CParticleSystemLib* system = emitter->GetParticleSystem()) {
            // Both flags describe the parent, so an emitter without one passes false twice,
            // whatever its own is_3d says.
            system->RefreshConstants(emitter->parent != nullptr, emitter->parent != nullptr && emitter->parent->Is3d());
        }
    }
}

void CKyrelEmitter::PrepareEmitter() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        if (CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem()) {
            system->PrepareEmiter();
        }
    }
}

// CreateMixer takes no mode, so the field is set before the call. A mode set on a child does not
// affect GetOrderData, which reads the parent's.
void CKyrelEmitter::SetSortingMode(int mode) {
    sorting_mode = mode;
    CreateMixer();
}

// ---------------------------------------------------------------------------------------------------------
// Particle sets and compiled parameters.

int CKyrelEmitter::GetOrderData(CParticlesLib* type) {
    if (type != nullptr && particle_sets != nullptr) {
        const CDimension* set = particle_sets->GetDimension(type->index);
        // An index alone could match a type of another template, so the set must also simulate
        // this very type.
        if (set != nullptr && set->particles == type && set->mixer != nullptr) {
            return CDimension::kWalkAliveForwards;
        }
    }
    const CKyrelEmitter* owner = parent != nullptr ? parent : this;
    if (owner->is_3d && owner->sorting_mode != 0) {
        return CDimension::kWalkAliveBackwards;
    }
    if (type == nullptr || !type->order_flags[0]) {
        return CDimension::kWalkSlots;
    }
    return type->order_flags[1] ? CDimension::kWalkAliveForwards : CDimension::kWalkAliveBackwards;
}

int CKyrelEmitter::GetMaxParticleCount(int type) {
    if (particle_sets == nullptr) {
        return 0;
    }
    const CDimension* set = particle_sets->GetDimension(type);
    if (set == nullptr) {
        return 0;
    }
    if (IsInterpolationMode()) {
        return set->interpolation_count;
    }
    // The count has to fit the walk that GetOrderData chooses: slots for a slot walk, entries of
    // the alive list otherwise.
    if (GetOrderData(set->particles) == CDimension::kWalkSlots) {
        return set->GetUsedCount();
    }
    return set->alive.count;
}

// The pointer leads into the compiled parameters and dangles once they are dropped, for instance
// by DestroyParticleSystem.
CFastCompilatorMinMax* CKyrelEmitter::GetFastParamMinMax(int type, int param) {
    CCompi* compi = current_compiled != nullptr ? current_compiled->GetCompi(type) : nullptr;
    if (compi == nullptr || param < 0 || param >= CCompi::kParticleParamCount) {
        return nullptr;
    }
    if (param > CCompi::kVelocity) {
        // Weight and the later parameters are kept per particle only by sets that need them; a set without
        // that array has nothing for the host to change.
        const CDimension* set = particle_sets != nullptr ? particle_sets->GetDimension(type) : nullptr;
        if (set == nullptr) {
            return nullptr;
        }
        bool kept = false;
        switch (param) {
            case CCompi::kWeight:
                kept = !set->weight.empty();
                break;
            case CCompi::kSpin:
                kept = !set->spin.empty();
                break;
            case CCompi::kAngularVelocity:
                kept = !set->angular_velocity.empty();
                break;
            case CCompi::kMotionRandomness:
                kept = !set->motion_rand.empty();
                break;
            // Takes visibility, and also any parameter above kVelocity that has no case of its
            // own.
            default:
                kept = !set->visibility.empty();
                break;
        }
        if (!kept) {
            return nullptr;
        }
    }
    return &compi->Param(param);
}

AdditionFactor* CKyrelEmitter::GetEmitterAdditionData(int type, bool second) {
    if (current_compiled == nullptr) {
        return nullptr;
    }
    // Type -1 means the emitter as a whole and is caught before the lookup by type.
    if (type == -1) {
        return current_compiled->GetEmitterAdditionData(second);
    }
    CCompi* compi = current_compiled->GetCompi(type);
    return compi != nullptr ? compi->GetEmitterAdditionData(second) : nullptr;
}

AdditionFactor* CKyrelEmitter::GetDirectionAdditionData(int type) {
    if (current_compiled == nullptr) {
        return nullptr;
    }
    if (type == -1) {
        return current_compiled->GetDirectionAdditionData();
    }
    CCompi* compi = current_compiled->GetCompi(type);
    return compi != nullptr ? compi->GetDirectionAdditionData() : nullptr;
}

// Writes to the set in use only: while a level-of-detail variant is current, own_compiled does not
// get the value. Children are not visited, and without a compiled set nothing happens.
template <class Apply>
void CKyrelEmitter::ForEachCompi(Apply apply) {
    if (current_compiled == nullptr) {
        return;
    }
    for (const std::unique_ptr<CCompi>& compi : current_compiled->types) {
        apply(*compi);
    }
}

// Type 0 speaks for all types, which holds after a setter has written them alike. A change made to
// another type through GetFastParamMinMax does not show here.
template <class Read>
float CKyrelEmitter::ReadFirstCompi(Read read, float neutral) {
    CCompi* first = current_compiled != nullptr ? current_compiled->GetCompi(0) : nullptr;
    return first != nullptr ? read(*first) : neutral;
}

// Name is pasted into the method names, so Life yields SetFactorLife, GetFactorLife,
// SetAdditionLife and GetAdditionLife, and the class must declare all four.
#define KYREL_FACTOR_ACCESSORS(Name, param)                                                     \
    void CKyrelEmitter::SetFactor##Name(float value) {                                          \
        ForEachCompi([value](CCompi& compi) { compi.Param(param).factor = value; });            \
    }                                                                                           \
    float CKyrelEmitter::GetFactor##Name() {                                                    \
        return ReadFirstCompi([](CCompi& compi) { return compi.Param(param).factor; }, 1.0f);   \
    }                                                                                           \
    void CKyrelEmitter::SetAddition##Name(float value) {                                        \
        ForEachCompi([value](CCompi& compi) { compi.Param(param).addition = value; });          \
    }                                                                                           \
    float CKyrelEmitter::GetAddition##Name() {                                                  \
        return ReadFirstCompi([](CCompi& compi) { return compi.Param(param).addition; }, 0.0f); \
    }

// Unlike GetFastParamMinMax, these accessors do not ask whether a set keeps the parameter per
// particle.
KYREL_FACTOR_ACCESSORS(Life, CCompi::kLife)
KYREL_FACTOR_ACCESSORS(Number, CCompi::kNumber)
KYREL_FACTOR_ACCESSORS(Size, CCompi::kSize)
KYREL_FACTOR_ACCESSORS(Velocity, CCompi::kVelocity)
KYREL_FACTOR_ACCESSORS(Weight, CCompi::kWeight)
KYREL_FACTOR_ACCESSORS(Spin, CCompi::kSpin)
KYREL_FACTOR_ACCESSORS(AngularVelocity, CCompi::kAngularVelocity)
KYREL_FACTOR_ACCESSORS(MotionRand, CCompi::kMotionRandomness)
KYREL_FACTOR_ACCESSORS(Visibility, CCompi::kVisibility)

#undef KYREL_FACTOR_ACCESSORS

}  // namespace Quenvaro
