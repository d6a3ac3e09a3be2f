#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"

namespace Quenvaro {

int CDimension::Update(unsigned int ms, float seconds) {
    if (!existence_events) {
        return StepAliveParticles(ms, seconds);
    }
    int accumulator = 0;
    // The count is read at every step: particles appended to the current list while it is stepped are
    // stepped too.
    for (int position = 0; position < alive.count; ++position) {
        const int slot = static_cast<int>(alive.entries[static_cast<size_t>(position)]);
        PARTICLE_MAIN& before = main[static_cast<size_t>(slot)];
        const float x = before.x;
        const float y = before.y;
        const float z = before.z;
        KYREL_PARTICLE_EX* const parent = before.parent;
        if (!UpdateParticle(slot, ms, seconds, accumulator)) {
            continue;
        }
        // The event carries where the particle was and where it is now; the arrays may have moved.
        PARTICLE_MAIN& particle = main[static_cast<size_t>(slot)];
        KYREL_POSITION positions[2];
        positions[1] = GetEventPosition(slot);
        const float stepped_x = particle.x;
        const float stepped_y = particle.y;
        const float stepped_z = particle.z;
        KYREL_PARTICLE_EX* const stepped_parent = particle.parent;
        particle.x = x;
        particle.y = y;
        particle.z = z;
        particle.parent = parent;
        positions[0] = GetEventPosition(slot);
        particle.x = stepped_x;
        particle.y = stepped_y;
        particle.z = stepped_z;
        particle.parent = stepped_parent;
        RaiseEvent(KYREL_EVENT_EXISTENCE, slot, positions);
    }
    return accumulator;
}

void CDimension::UpdateNewParticle(int index, unsigned int advance, float step_factor) {
    int counter = 0;
    UpdateParticle(index, advance, step_factor, counter);
}

}  // namespace Quenvaro
