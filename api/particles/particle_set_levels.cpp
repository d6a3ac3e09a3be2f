/*
 * Points a set's table pointers straight into the given type object, copying nothing, so that
 * object must outlive their use; a null type leaves the earlier pointers in place.
 */
#include "effect/particle_type.h"
#include "particles/particle_set.h"

namespace Quenvaro {

void CDimension::SetRedCompi(CParticlesLib* type) {
    if (type == nullptr) {
        return;
    }
    colour_table = &type->colour_table;
    size_table = &type->size_table;
    velocity_table = &type->over_life_tables[0];
    weight_table = &type->over_life_tables[1];
    spin_table = &type->over_life_tables[2];
    angular_velocity_table = &type->over_life_tables[3];
    motion_randomness_table = &type->over_life_tables[4];
    visibility_table = &type->visibility_table;
    trail_alpha_table = &type->trail_alpha_table;
}

}  // namespace Quenvaro
