/*
 * Builds the particle sets of one emitter, links child sets to parent sets, and passes restarts,
 * stops, copies and interpolation calls on to them in list order. `owned_` holds the sets'
 * lifetime, while `sets` is the list of plain pointers that the calls walk, which can be narrowed
 * for a while to one chosen set. Create and Copy both start from Clear, so neither adds to sets
 * from an earlier binding.
 */
#include "particles/particle_system.h"

#include <algorithm>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "particles/compiled_params.h"

namespace Quenvaro {

CDimensionSystem::~CDimensionSystem() {
    Clear();
}

void CDimensionSystem::Create(CKyrelEmitter* owner, CParticleSystemLib* first_leaf_template, CCompiSystem* compiled,
                              int kind) {
    Clear();
    emitter = owner;
    compi = compiled;
    particle_system = first_leaf_template;
    frame.kind = kind;
    if (first_leaf_template == nullptr) {
        return;
    }
    const int count = first_leaf_template->GetParticlesCount();
    owned_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        owned_.push_back(std::make_unique<CDimension>());
        sets.push_back(owned_.back().get());
    }
    // Binding starts once `sets` has its full size, so the list is complete while a set's own
    // Create runs.
    for (int i = 0; i < count; ++i) {
        CCompi* type_compi = compiled != nullptr ? compiled->GetCompi(i) : nullptr;
        sets[static_cast<size_t>(i)]->Create(this, first_leaf_template->GetParticles(i), type_compi);
    }
    // Linking needs `particles` of all sets, hence a pass of its own: a parent type is found even
    // where it follows its child in the template.
    for (CDimension* set : sets) {
        CParticlesLib* parent = set->particles->GetParentParticles();
        if (parent == nullptr) {
            continue;
        }
        for (CDimension* candidate : sets) {
            if (candidate->particles == parent) {
                set->parent_set = candidate;
                break;
            }
        }
    }
}

void CDimensionSystem::Clear() {
    // The full list comes back first, so that the flag is down and the next temporary choice saves
    // its own list.
    if (chosen_alone_) {
        RestoreDimensionAfterChooseAlone();
    }
    sets.clear();
    owned_.clear();
    saved_.clear();
    emitter = nullptr;
    particle_system = nullptr;
    live_count = 0;
}

void CDimensionSystem::Restart() {
    particle_limit = particle_system != nullptr ? particle_system->particle_limit : 0;
    live_count = 0;
    for (CDimension* set : sets) {
        set->Restart();
    }
}

void CDimensionSystem::Stop() {
    Restart();
    for (CDimension* set : sets) {
        set->Stop();
    }
}

void CDimensionSystem::Copy(CDimensionSystem* source, bool subtract, float dx, float dy) {
    // `source` must be another system, since this call would empty it. If `source` has a set
    // chosen alone, just that set is copied.
    Clear();
    frame = source->frame;
    for (size_t i = 0; i < source->sets.size(); ++i) {
        const CDimension* source_set = source->sets[i];
        // Only a parent set copied before this one can be linked: a parent type that follows its child is not.
        CDimension* parent_copy = nullptr;
        for (size_t j = 0; j < i; ++j) {
            if (source->sets[j] == source_set->parent_set) {
                parent_copy = sets[j];
                break;
            }
        }
        owned_.push_back(std::make_unique<CDimension>());
        sets.push_back(owned_.back().get());
        sets.back()->Copy(source->sets[i], this, parent_copy, subtract, dx, dy);
    }
    emitter = source->emitter;
    particle_system = source->particle_system;
    compi = source->compi;
    particle_limit = source->particle_limit;
    live_count = source->live_count;
}

void CDimensionSystem::ChooseAloneDimensionTemporary(CDimension* set) {
    // Choosing again while a set is chosen swaps the set but keeps the first saved list, so one
    // restore brings back all the sets.
    if (!chosen_alone_) {
        saved_ = sets;
        chosen_alone_ = true;
    }
    sets.assign(1, set);
}

void CDimensionSystem::RestoreDimensionAfterChooseAlone() {
    if (!chosen_alone_) {
        return;
    }
    sets = std::move(saved_);
    saved_.clear();
    chosen_alone_ = false;
}

void CDimensionSystem::CopyParticlesToInterpolation() {
    for (CDimension* set : sets) {
        set->CopyParticlesToInterpolation();
    }
}

void CDimensionSystem::TurnOffCreatedCopy() {
    for (CDimension* set : sets) {
        set->TurnOffCreatedCopy();
    }
}

void CDimensionSystem::RestoreCreatedCopy() {
    for (CDimension* set : sets) {
        set->RestoreCreatedCopy();
    }
}

int CDimensionSystem::IndexOf(const CDimension* set) const {
    // While a set is chosen alone its index is 0, and the others give -1.
    const auto found = std::find(sets.begin(), sets.end(), set);
    return found == sets.end() ? -1 : static_cast<int>(found - sets.begin());
}

}  // namespace Quenvaro
