#include <algorithm>

#include "emitter/emitter_physics.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"
#include "physics/physic_base.h"

namespace Quenvaro {

namespace {

// Installed before any emitter exists, also where no interface installs them; an allocation that fails this
// early ends the program however it is reported.
const bool physics_controls_installed = [] {  // NOLINT(cert-err58-cpp)
    InstallPhysicControls();
    return true;
}();

/// The particle sets of each emitter of `emitter` (itself for a leaf, else its children), in order.
template <class Visit>
void ForEachParticleSet(CKyrelEmitter& emitter, Visit&& visit) {
    const int count = emitter.GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* leaf = emitter.GetEmitter(i);
        CDimensionSystem* sets = leaf != nullptr ? leaf->GetDimensionSystem() : nullptr;
        if (sets == nullptr) {
            continue;
        }
        for (int type = 0; type < sets->GetCount(); ++type) {
            if (CDimension* set = sets->GetDimension(type)) {
                visit(*leaf, *set);
            }
        }
    }
}

}  // namespace

void InstallPhysicControls() {
    physics_hooks.add_physic_control = [](CKyrelEmitter& emitter, CPhysicBase& object) {
        emitter.AddPhysicControl(&object);
    };
    physics_hooks.delete_physic_control = [](CKyrelEmitter& emitter, CPhysicBase& object) {
        emitter.DeletePhysicControl(&object);
    };
    physics_hooks.emitter_time = [](CKyrelEmitter& emitter) { return emitter.GetPositionUni(); };
    physics_hooks.releases_physics = [](const CKyrelEmitter& emitter) { return emitter.particle_set_load; };
}

// ---------------------------------------------------------------------------------------------------------
// The physics objects the emitter drives. A list of a few entries, searched in order: an object is attached
// rarely and the update walks them all.

void CKyrelEmitter::AddPhysicControl(CPhysicBase* object) {
    const auto found = std::find_if(physics_controls.begin(), physics_controls.end(),
                                    [object](const PhysicControl& control) { return control.object == object; });
    if (found != physics_controls.end()) {
        ++found->references;
        return;
    }
    physics_controls.push_back(PhysicControl{object, 1});
}

bool CKyrelEmitter::DeletePhysicControl(CPhysicBase* object) {
    const auto found = std::find_if(physics_controls.begin(), physics_controls.end(),
                                    [object](const PhysicControl& control) { return control.object == object; });
    if (found == physics_controls.end()) {
        return false;
    }
    if (found->references > 1) {
        --found->references;
        return false;
    }
    physics_controls.erase(found);
    if (physics_controls.empty()) {
        physics_controls = {};
    }
    return true;
}

int CKyrelEmitter::GetPhysicControlReferences(const CPhysicBase* object) const {
    for (const PhysicControl& control : physics_controls) {
        if (control.object == object) {
            return control.references;
        }
    }
    return 0;
}

void CKyrelEmitter::ClearPhysicControl() {
    physics_controls = {};
}

void CKyrelEmitter::DrivePhysicControls() {
    for (const PhysicControl& control : physics_controls) {
        if (control.object != nullptr) {
            control.object->SetTimelineEmitter(this);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Magnets and the second event pass.

void CKyrelEmitter::DetachMagnetLink(int source_handle) {
    // Handle 0 would mean every magnet of a set; no emitter has it.
    if (source_handle < 1) {
        return;
    }
    // Every leaf is searched even when the link count says no magnet follows: a magnet left behind would
    // follow whatever emitter gets the handle next. A set may hold several magnets of this emitter, one per
    // source type; all of them go.
    const auto detach = [](CKyrelEmitter& emitter, void* context) {
        const int handle = *static_cast<const int*>(context);
        CDimensionSystem* sets = emitter.GetDimensionSystem();
        if (sets == nullptr) {
            return;
        }
        for (int type = 0; type < sets->GetCount(); ++type) {
            CDimension* set = sets->GetDimension(type);
            while (set != nullptr && set->DetachMagnet(handle, -1, false)) {
            }
        }
    };
    if (visit_registered_emitters != nullptr) {
        visit_registered_emitters(detach, &source_handle);
    } else {
        detach(*this, &source_handle);
    }
}

void CKyrelEmitter::CreateMagnetEvent() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter* emitter = GetEmitter(i);
        if (emitter == nullptr || !emitter->magnet_events_pending || emitter->particle_sets == nullptr) {
            continue;
        }
        emitter->magnet_events_pending = false;
        CDimensionSystem& sets = *emitter->particle_sets;
        emitter->PrepareEventFrame();
        for (int type = 0; type < sets.GetCount(); ++type) {
            if (CDimension* set = sets.GetDimension(type)) {
                set->CreateMagnetEvent();
            }
        }
    }
}

void CKyrelEmitter::RebuildParticleEvents() {
    const int count = GetEmitterCount();
    for (int i = 0; i < count; ++i) {
        if (CKyrelEmitter* emitter = GetEmitter(i)) {
            emitter->PrepareEventFrame();
        }
    }
    ForEachParticleSet(*this, [](CKyrelEmitter&, CDimension& set) {
        set.CreateEvent();
        set.CreateMagnetEvent();
    });
}

void CKyrelEmitter::PrepareEventFrame() {
    if (particle_sets == nullptr) {
        return;
    }
    // The passes may run before the first update fills the frame.
    EmitterFrame& frame = particle_sets->frame;
    frame.handle = handle;
    frame.kind = kind;
    frame.is_3d = is_3d;
    frame.top_is_3d = GetRoot()->is_3d;
    frame.events_3d = events_3d;
}

}  // namespace Quenvaro
