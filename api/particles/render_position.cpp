/*
 * Places particles in the world from a summary of their emitter's placement. Calculate folds the
 * emitter, and its parent if it has one, into an origin, an offset and a scale, which the position
 * methods then only read. Calculate therefore has to run again after the emitter or its parent
 * moves or changes scale.
 */
#include "particles/render_position.h"

namespace Quenvaro {

void RENDER_POSITION::Clear() {
    origin_x = origin_y = origin_z = 0.0f;
    relative_x = relative_y = relative_z = 0.0f;
    parent_scale = 1.0f;
    offset_x = offset_y = offset_z = 1.0f;
    spare = 1.0f;
    scale = second_scale = factor = 1.0f;
}

void RENDER_POSITION::Calculate(const RENDER_PLACEMENT& emitter, int /*mode*/) {
    relative_x = relative_y = relative_z = 0.0f;
    origin_x = emitter.position.x;
    origin_y = emitter.position.y;
    origin_z = emitter.position.z;
    parent_scale = 1.0f;
    factor = emitter.factor;
    if (emitter.has_parent) {
        relative_x = emitter.position.x - emitter.parent_position.x;
        relative_y = emitter.position.y - emitter.parent_position.y;
        relative_z = emitter.position.z - emitter.parent_position.z;
        origin_x = emitter.parent_position.x;
        origin_y = emitter.parent_position.y;
        origin_z = emitter.parent_position.z;
        parent_scale = emitter.parent_scale;
        factor *= emitter.parent_factor;
    }
    // The offset takes the parent's scale only, while stored positions take both scales. With the
    // parent at x 10 and scale 2, and the emitter at x 13 and scale 0.5, the offset is 6 and the
    // scale 1, so a free particle stored at x 4 lands at 4 + 10 + 6 = 20.
    offset_x = relative_x * parent_scale;
    offset_y = relative_y * parent_scale;
    offset_z = relative_z * parent_scale;
    scale = parent_scale * emitter.scale;
    second_scale = scale;
    absolute_scale = emitter.absolute_scale;
}

void RENDER_POSITION::GetParticlePosition(const KYREL_PARTICLE_EX* particle, KYREL_POSITION* out) const {
    float x = particle->x;
    float y = particle->y;
    float z = particle->z;
    // The chain is summed before scaling, since each link is stored in the same unscaled units.
    for (const KYREL_PARTICLE_EX* parent = particle->parent; parent != nullptr; parent = parent->parent) {
        x += parent->x;
        y += parent->y;
        z += parent->z;
    }
    out->x = x * scale + origin_x;
    out->y = y * scale + origin_y;
    out->z = z * scale + origin_z;
    // An attached particle hangs on its parent, which has taken the emitter's offset from its parent already.
    if (particle->parent == nullptr) {
        out->x += offset_x;
        out->y += offset_y;
        out->z += offset_z;
    }
}

void RENDER_POSITION::GetParticlePosition(const KYREL_PARTICLE_EX* particle, bool world_placed,
                                          const float* emitter_offset, KYREL_POSITION* out) const {
    // A world-placed particle uses no field of this record, so neither scale nor origin may be
    // applied to it.
    if (!world_placed) {
        GetParticlePosition(particle, out);
        return;
    }
    out->x = particle->x;
    out->y = particle->y;
    out->z = particle->z;
    if (emitter_offset != nullptr) {
        out->x += emitter_offset[0];
        out->y += emitter_offset[1];
        out->z += emitter_offset[2];
    }
}

}  // namespace Quenvaro
