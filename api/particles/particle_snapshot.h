#pragma once

#include <kyrel/kyrel.h>

#include <cstddef>

#include "particles/particle.h"

namespace Quenvaro {

class CKyrelStream;

// The records of a particle snapshot. Each writer does nothing on a stream that is reading and each reader
// nothing on one that is writing, so that a mix-up can never turn a save into a load.

/// float x, y, z, size, second size factor, angle; u32 colour; u32 life left; float rotation about the
/// emitter; u32 flags word; the quaternion. The parent pointer is not part of the record; a read leaves it
/// as it was.
void Particle_SaveToStream(KYREL_PARTICLE_EX* particle, CKyrelStream& stream);
void Particle_LoadFromStream(KYREL_PARTICLE_EX* particle, CKyrelStream& stream);
/// float x, y, z, size, second size factor, angle; u32 colour.
void Particle_SaveToStream(KYREL_PARTICLE* particle, CKyrelStream& stream);
void Particle_LoadFromStream(KYREL_PARTICLE* particle, CKyrelStream& stream);

/// The public part, then, when the particle's set is attached to a parent set (`parents` not null), the
/// parent's slot among the `parent_count` records at `parents` (-1 when the particle hangs on none of them),
/// then the total-life word, the heading, the elevation and the speed.
void SaveToStream(CKyrelStream& stream, PARTICLE_MAIN& particle, const PARTICLE_MAIN* parents, size_t parent_count);
/// Reads what `SaveToStream` wrote; `with_parent` says whether the parent's slot is there, and it is handed
/// back in `parent_slot` (-1 without one). The parent pointer becomes null and the interpolation index -1.
void LoadFromStream(CKyrelStream& stream, PARTICLE_MAIN& particle, bool with_parent, int& parent_slot);

/// Four floats.
void SaveToStream(CKyrelStream& stream, PARTICLE_MOTION_RAND& record);
void LoadFromStream(CKyrelStream& stream, PARTICLE_MOTION_RAND& record);
/// Four floats, two ints.
void SaveToStream(CKyrelStream& stream, PARTICLE_PATH& record);
void LoadFromStream(CKyrelStream& stream, PARTICLE_PATH& record);
/// Seven floats (the target, then the source's frame) and the arrival byte.
void SaveToStream(CKyrelStream& stream, PARTICLE_MAGNET& record);
void LoadFromStream(CKyrelStream& stream, PARTICLE_MAGNET& record);
/// Six floats and the slot.
void SaveToStream(CKyrelStream& stream, PARTICLE_INTERPOLATION& record);
void LoadFromStream(CKyrelStream& stream, PARTICLE_INTERPOLATION& record);

}  // namespace Quenvaro
