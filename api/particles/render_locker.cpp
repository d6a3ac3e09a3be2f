#include "particles/render_locker.h"

#include "particles/particle_set.h"

namespace Quenvaro {

void RENDER_LOCKER::Clear() {
    type_index = kNone;
    emitter = nullptr;
    dimension = nullptr;
    particles = nullptr;
    particle_index = -1;
    record_count = 0;
    particle = nullptr;
    interpolation = nullptr;
    first_sorted = -1;
    first_record = -1;
    mesh_particle_count = 0;
    render_part = nullptr;
    material_part = 0;
    mesh_group = false;
    mesh_vertex_count = 0;
    first_mesh_vertex = 0;
    mesh_list_slot = 0;
    unsorted = false;
    sorted = true;
    sort_layer = nullptr;
}

// The walk hands out the emitter's iteration record, which holds the public part of a particle as it is
// drawn; entries without a particle to show are passed over here, so no caller sees the skip marker.
KYREL_PARTICLE_EX* CDimension::GetNextParticle() {
    uintptr_t next = GetNextParticle2();
    while (next == kWalkSkip) {
        next = GetNextParticle2();
    }
    // The raw walk's marker is no record either: only the emitter's own moves walk that way.
    if (next == kWalkEnd || next == kWalkRaw) {
        return nullptr;
    }
    // Past the markers, what the raw walk answers is the record's address.
    return reinterpret_cast<KYREL_PARTICLE_EX*>(next);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace Quenvaro
