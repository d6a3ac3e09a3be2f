// The start of drawing an emitter: gathering its particles and laying out the arrays the host allocates.
// Defined beside the sorter, since only the interface calls it and the emitter cannot see render preparation.

#include "emitter/kyrel_emitter.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {

void CKyrelEmitter::PrepareVertexBuffer(KYREL_RENDERING_START* start, bool second, int alignment,
                                        int extra_position_floats, int maximal_arrays, int colour_order,
                                        bool four_byte_indices) {
    CParticleSorter& sorter = GetSorter(GetContext());
    // Nothing of the last preparation survives: its walk goes here, its layout and host memory at gathering.
    sorter.ResetPortions();
    sorter.CreateParticleList(this, second);
    if (sorter.quad_count + sorter.mesh_particle_count != 0) {
        start->arrays = sorter.CalculateBuffers(&start->format, alignment, extra_position_floats, maximal_arrays,
                                                colour_order, four_byte_indices);
        start->particles = sorter.particle_count;
        start->vertices = sorter.position_descriptor.count;
        start->indices = sorter.index_descriptor.count;
        start->stages = sorter.program != nullptr ? sorter.program->maximal_stage_count : 0;
    } else {
        sorter.laid_out = false;
        start->particles = 0;
        start->arrays = 0;
        start->vertices = 0;
        start->indices = 0;
        start->stages = 0;
    }
    sorter.emitter_generation = render_generation;
    sorter.program_generation = sorter.program != nullptr ? sorter.program->generation : 0;
    sorter.lock_stamp = render_lock_stamp;
}

}  // namespace Quenvaro
