#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CDimension;
class CKyrelEmitter;
class CMaterial;
class CMaterialLink;
class CParticlesLib;
struct KYREL_TEXTURE;
struct PARTICLE_INTERPOLATION;
struct PARTICLE_MAIN;
struct RENDER_PART;
struct SORT_LAYER;

/// The cursor through which everything that visits the live particles of one particle type goes: the
/// emitter's own moves, the per-particle step, render preparation and the host's walk. Locking a type fills
/// it; the walk writes the particle it returned last into it. Render preparation copies lockers into its
/// table of pass groups, which is why the record also carries the fields of a group.
struct RENDER_LOCKER {
    /// The type index that marks an empty locker.
    static constexpr int kNone = -1;

    /// Empties the cursor and the group fields. The material link, the texture fields and the material keep
    /// their values, as do the ribbon-length start.
    void Clear();
    bool IsLocked() const { return type_index != kNone; }

    int type_index = kNone;
    CKyrelEmitter* emitter = nullptr;
    CDimension* dimension = nullptr;
    CParticlesLib* particles = nullptr;
    /// The particle the walk returned last: its slot (-1 for none), main record and interpolation entry.
    int particle_index = -1;
    PARTICLE_MAIN* particle = nullptr;
    PARTICLE_INTERPOLATION* interpolation = nullptr;
    /// The particle type's way to its material, which lives in the particle type.
    CMaterialLink* material_link = nullptr;
    /// The first frame record of the type's first texture group, and the number of frames in it.
    KYREL_TEXTURE* textures = nullptr;
    int texture_frame_count = 0;
    CMaterial* material = nullptr;

    // The group fields of render preparation.
    /// Sort records gathered for this type; 0 after every lock.
    int record_count = 0;
    /// First place of this group in the sorted list, and its first quad or triangle record; -1 when cleared.
    int first_sorted = -1;
    int first_record = -1;
    int mesh_particle_count = 0;
    RENDER_PART* render_part = nullptr;
    int material_part = 0;
    /// The group's records are triangles of 3D meshes, not quads.
    bool mesh_group = false;
    int mesh_vertex_count = 0;
    int first_mesh_vertex = 0;
    int mesh_list_slot = 0;
    /// Drawn first: the group's records go to the front of the list and are not sorted by distance.
    bool unsorted = false;
    /// The fill writes the group's camera distances and the sort orders them.
    bool sorted = true;
    /// First entry of the type's ribbon lengths in the work context's ribbon-length array.
    int first_ribbon_length = 0;
    SORT_LAYER* sort_layer = nullptr;
};

}  // namespace Quenvaro
