// The particle-type lock of an emitter: the cursor every walk over one type's particles goes through.

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

int CKyrelEmitter::BeginRender(int type, RENDER_LOCKER* locker) {
    // Only a leaf has particle types of its own; a folder is locked through its children.
    CDimensionSystem* sets = particle_sets.get();
    if (particle_system == nullptr || sets == nullptr || type < 0 || type >= particle_system->GetParticlesCount() ||
        type >= sets->GetCount()) {
        return kFailed;
    }
    // Any lock ends a host's walk over the portions of a preparation.
    ++render_lock_stamp;
    RENDER_LOCKER& active = locker != nullptr ? *locker : render_locker;
    current_locker = &active;
    // A lock over a lock refills the cursor; the record in use before the first one is what comes back.
    if (!locked) {
        saved_iteration = sets->frame.iteration;
    }
    locked = true;
    sets->frame.iteration = &iteration_record;
    sets->frame.active_locker = &active;

    CDimension* set = sets->GetDimension(type);
    CParticlesLib* particles = particle_system->GetParticles(type);
    active.type_index = type;
    active.emitter = this;
    active.dimension = set;
    active.particles = particles;
    active.record_count = 0;
    active.material_link = &particles->material;
    active.textures = particles->material.GetTexturePtr(0);
    active.texture_frame_count = particles->material.GetFrameCount(0);
    active.material = particles->material.GetMaterial();

    if (render_position_dirty) {
        RefreshRenderPosition();
    }
    if (orientation_dirty || IsCameraBehind()) {
        RefreshRenderOrientation();
    }
    GetContext().active_locker = &active;

    set->walk_order = GetOrderData(particles);
    set->walk_limit = GetMaxParticleCount(type);
    set->walk_position = 0;
    active.particle = nullptr;
    active.interpolation = nullptr;
    return kDone;
}

int CKyrelEmitter::EndRender(int /*type*/) {
    if (!locked) {
        return kFailed;
    }
    locked = false;
    if (CDimensionSystem* sets = particle_sets.get()) {
        sets->frame.iteration = saved_iteration;
    }
    saved_iteration = nullptr;
    current_locker->Clear();
    // A lent locker may be a caller's local: never keep pointing at it once the lock is over.
    current_locker = &render_locker;
    return kDone;
}

float CKyrelEmitter::GetEmitterScaleAbsolute() {
    CParticleSystemLib* system = GetParticleSystem();
    if (system == nullptr) {
        return scale;
    }
    float absolute = system->GetScale();
    if (parent != nullptr) {
        absolute *= parent->scale;
    }
    return absolute;
}

RENDER_PLACEMENT CKyrelEmitter::GetRenderPlacement() {
    RENDER_PLACEMENT placement;
    placement.position = {x, y, z};
    placement.scale = scale;
    placement.factor = opacity;
    placement.absolute_scale = GetEmitterScaleAbsolute();
    if (parent != nullptr) {
        placement.has_parent = true;
        placement.parent_position = {parent->x, parent->y, parent->z};
        placement.parent_scale = parent->scale;
        placement.parent_factor = parent->opacity;
    }
    return placement;
}

void Context::SetEmitter(CKyrelEmitter* emitter) {
    render_emitter = emitter;
    render_camera = emitter != nullptr ? emitter->GetCamera() : nullptr;
}

}  // namespace Quenvaro
