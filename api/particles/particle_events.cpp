#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "items/events.h"
#include "particles/action_install.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

/// What `CreateAction` answers for an installed action.
constexpr int kActionInstalled = -1;
/// Lets `CreateAction` match obstacles, winds and magnet sources by the set's own emitter.
constexpr int kOwnEmitter3d = -1;

// A 2D template inside a 3D emitter takes none of its file's events: they were authored for a flat scene.
bool ExcludedFromEvents(CParticleSystemLib& owner, bool top_3d) {
    return top_3d && !owner.Is3d(false);
}

}  // namespace

void CDimension::InstallEventAction(KYREL_ACTION& action, bool limited, int objects_3d) {
    ACTION_EMITTER* target = nullptr;
    if (CreateAction(this, &action, &target, objects_3d) == kActionInstalled && target != nullptr) {
        target->limited = limited;
    }
}

void CDimension::CreateEvent() {
    if (particles == nullptr || particle_system == nullptr || system == nullptr) {
        return;
    }
    // The flag the top emitter had when this leaf was first bound: a 2D effect converted to 3D since then
    // keeps the events it got at load, in a state load and in a duplicate alike.
    const EmitterFrame& frame = Frame();
    const bool remembered = frame.events_3d >= 0;
    const bool top_3d = remembered ? frame.events_3d != 0 : frame.is_3d;
    if (ExcludedFromEvents(*particle_system, top_3d)) {
        return;
    }
    EmitterWorld* world = GetEmitterWorld();
    for (const EVENT& event : particles->events.events) {
        if (!event.on || event.kind == kEventMagnet) {
            continue;
        }
        KYREL_ACTION action;
        event.To_KYREL_ACTION(&action);
        if (event.IsPathToEmitter()) {
            const int index = particle_system->GetParticlesIndexID(event.GetEmitterID());
            if (index < 0) {
                continue;
            }
            action.spawn_type = index;
        }
        if (event.IsPathToOperand()) {
            const bool obstacle = event.kind == kEventCollision;
            int handle = 0;
            if (world != nullptr) {
                handle = obstacle ? world->FindObstacleById(event.GetOperandID())
                                  : world->FindWindById(event.GetOperandID());
                if (handle == 0) {
                    handle = world->CreatePhysicFromEvent(obstacle, event.GetOperandIndex(), top_3d);
                }
            }
            if (handle == 0) {
                continue;
            }
            action.source = handle;
        }
        InstallEventAction(action, event.limited, remembered ? frame.events_3d : kOwnEmitter3d);
    }
}

void CDimension::CreateMagnetEvent() {
    if (particles == nullptr || particle_system == nullptr || system == nullptr) {
        return;
    }
    // This pass runs after a 2D effect has been converted, by the top emitter's flag as it is now.
    const EmitterFrame& frame = Frame();
    if (ExcludedFromEvents(*particle_system, frame.top_is_3d)) {
        return;
    }
    Context& context = GetContext();
    for (const EVENT& event : particles->events.events) {
        if (!event.on) {
            continue;
        }
        const bool magnet = event.kind == kEventMagnet;
        KYREL_ACTION action;
        event.To_KYREL_ACTION(&action);
        if (event.IsPathToEmitter()) {
            const int index = particle_system->GetParticlesIndexID(event.GetEmitterID());
            if (index >= 0) {
                // Found at home: the first pass installed everything but a magnet's spawn.
                CParticlesLib* target = particle_system->GetParticles(index);
                if (!magnet || target == nullptr || target->MaybeEmitter(particle_system) != 0) {
                    continue;
                }
                action.spawn_type = index;
            } else {
                int emitter_handle = -1;
                int type_index = -1;
                context.GetParticlesID_Global(event.GetEmitterID(), false, this, emitter_handle, type_index);
                if (type_index < 0) {
                    continue;
                }
                action.spawn_emitter = emitter_handle;
                action.spawn_type = type_index;
            }
        }
        if (magnet) {
            int emitter_handle = -1;
            int type_index = -1;
            context.GetParticlesID_Global(event.GetOperandID(), true, this, emitter_handle, type_index);
            if (type_index < 0) {
                continue;
            }
            action.source = emitter_handle;
            action.magnet_source_type = type_index;
        }
        InstallEventAction(action, event.limited, kOwnEmitter3d);
    }
}

}  // namespace Quenvaro
