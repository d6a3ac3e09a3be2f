/*
 * Takes the living particles of an emitter's first particle set and lays them out in the world on
 * the lines from where they are to a target point. The sorter gathers the records, their distances
 * to the target become the sort keys, and a particle's rank decides how far from the target it
 * ends up. The emitter's sorting mode and the parent's scale are changed on the way and put back
 * before the count of placed particles is returned. Emitters reach this through a hook that has to
 * be installed first.
 */
#include "render/tail_spread.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"

namespace Quenvaro {

namespace {

float DistanceBetween(const CPointVector3& a, const CPointVector3& b) {
    const CPointVector3 v = a - b;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The point `distance` away from `target` on the line towards `from`.
CPointVector3 TowardsAt(const CPointVector3& target, const CPointVector3& from, float distance) {
    const float length = DistanceBetween(from, target);
    // Coinciding points give no direction and would divide by zero. Written as a negation, the
    // test catches a NaN length too.
    if (!(length > 0.0f)) {
        return target;
    }
    return target + (from - target) * (distance / length);
}

// The particles of the one type the emitter's sets show, farthest from the end of the way first, are laid along it
// at even distances up to that of the nearest one; they stay in the world from then on.
int SpreadAlongTail(CKyrelEmitter& emitter, const CPointVector3& target, bool flat) {
    CDimensionSystem* sets = emitter.GetDimensionSystem();
    CDimension* set = sets != nullptr ? sets->GetDimension(0) : nullptr;
    if (set == nullptr) {
        return 0;
    }
    CParticleSorter& sorter = GetSorter();
    const int saved_mode = emitter.sorting_mode;
    // The list is gathered with mode 0 whatever the emitter uses; the order needed here is made
    // further down from the distances to the target.
    emitter.sorting_mode = 0;
    sorter.CreateParticleList(&emitter, false);
    emitter.sorting_mode = saved_mode;

    // Place and scale are read before the parent's scale is set to 1 below, so that change cannot
    // affect them.
    CPointVector3 place;
    emitter.GetEmitterPositionAbsolute(&place);
    const float s = emitter.GetEmitterScaleAbsolute();
    CKyrelEmitter* parent = emitter.parent;
    const float parent_scale = parent != nullptr ? parent->scale : 1.0f;
    if (parent != nullptr && parent_scale != 1.0f) {
        parent->scale = 1.0f;
        parent->RefreshRenderPosition();
    }

    // What was drawn of the type, once per particle (a ribbon gives a record per piece), each of a particle that a
    // tail has not laid out before: the quads and the mesh particles the sorter gathered.
    std::vector<KYREL_PARTICLE_SORT_BASE*> records;
    std::vector<CPointVector3> world(static_cast<size_t>(set->capacity));
    std::vector<bool> taken(static_cast<size_t>(set->capacity), false);
    // Mesh particles get keys of their own to carry a distance. The vector is filled before a
    // pointer to a key is taken, since growing it later would leave the pointers in `records`
    // dangling.
    std::vector<KYREL_PARTICLE_SORT_2D> mesh_keys;
    mesh_keys.reserve(static_cast<size_t>(sorter.mesh_particle_count));
    for (int r = 0; r < sorter.mesh_particle_count; ++r) {
        mesh_keys.emplace_back().particle_index = sorter.mesh_particles[static_cast<size_t>(r)].particle_index;
    }
    records.reserve(static_cast<size_t>(sorter.quad_count) + mesh_keys.size());
    auto take = [&](KYREL_PARTICLE_SORT_BASE& record) {
        const int slot = record.particle_index;
        if (slot < 0 || slot >= set->used || taken[static_cast<size_t>(slot)]) {
            return;
        }
        const PARTICLE_MAIN& p = set->main[static_cast<size_t>(slot)];
        if (p.life_left == 0 || p.IsWorldPlaced()) {
            return;
        }
        taken[static_cast<size_t>(slot)] = true;
        CPointVector3 w;
        if (flat && static_cast<size_t>(slot) < set->emitter_offset.size()) {
            w = set->emitter_offset[static_cast<size_t>(slot)] * s + place;
            record.distance = DistanceBetween(w, target);
        } else {
            const KYREL_POSITION at = set->GetEventPosition(slot);
            w = CPointVector3(at.x, at.y, at.z);
            const CPointVector3 v = w - target;
            // The square orders particles just as the distance does, so no root is needed for the
            // key.
            record.distance = v.x * v.x + v.y * v.y + v.z * v.z;
        }
        world[static_cast<size_t>(slot)] = w;
        records.push_back(&record);
    };
    for (int r = 0; r < sorter.quad_count; ++r) {
        take(sorter.quads[static_cast<size_t>(r)]);
    }
    for (KYREL_PARTICLE_SORT_2D& key : mesh_keys) {
        take(key);
    }
    const int n = static_cast<int>(records.size());
    if (n > 0) {
        sorter.radix.Sort(n, records.data());
        const CPointVector3& nearest = world[static_cast<size_t>(records.back()->particle_index)];
        const float far = DistanceBetween(nearest, target);
        // With five particles and the nearest 8 away, the spacing is 2 and the wanted distances
        // are 0, 2, 4, 6 and 8: the farthest particle lands on the target and the nearest stays
        // put. A single particle gets 0; the test keeps n - 1 from dividing by zero.
        const float spacing = n > 1 ? far / static_cast<float>(n - 1) : far;
        for (int j = 0; j < n; ++j) {
            const size_t slot = static_cast<size_t>(records[static_cast<size_t>(j)]->particle_index);
            PARTICLE_MAIN& p = set->main[slot];
            const float wanted = static_cast<float>(j) * spacing;
            const CPointVector3& w = world[slot];
            const float distance = DistanceBetween(w, target);
            // The mark shares a word with the lifetime, so it is added with an or that keeps the
            // other bits.
            p.total_life |= kLifeWorldPlaced;
            if (flat && slot < set->emitter_offset.size()) {
                // The emitter's scale is worked into the particle's own offset, and the emitter
                // offset now holds a world position instead of an unscaled one.
                p.x *= s;
                p.y *= s;
                p.z *= s;
                set->emitter_offset[slot] = wanted < distance ? TowardsAt(target, w, wanted) : w;
            } else {
                // Particles are only ever pulled towards the target, never pushed away from it.
                const CPointVector3 placed = distance <= wanted ? w : TowardsAt(target, w, wanted);
                p.x = placed.x;
                p.y = placed.y;
                p.z = placed.z;
            }
            p.size *= s;
            if (slot < set->base_size.size()) {
                set->base_size[slot] *= s;
            }
            p.parent = nullptr;
        }
    }

    if (parent != nullptr && parent_scale != 1.0f) {
        // No path may return between the change of the parent's scale and this point, or the
        // parent would stay at scale 1.
        parent->scale = parent_scale;
        parent->RefreshRenderPosition();
    }
    return n;
}

}  // namespace

void InstallTailSpreading() {
    CKyrelEmitter::tail_hooks.spread = &SpreadAlongTail;
}

}  // namespace Quenvaro
