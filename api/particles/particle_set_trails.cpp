/*
 * Steps, counts and frees the trails a set keeps in `trails`, one per slot beside `main`.
 * UpdateParticleTrail turns a move into two points and hands them to the slot's trail. Moves can
 * also be noted with RecordTrailOffset under the current stamp; OffsetAttachedTrails then carries
 * them to particles of child sets whose parent pointer falls in this set's used slots, and goes on
 * down through the children. Entries with an older stamp are passed over, so the notes need no
 * clearing between passes.
 */
#include <cstddef>
#include <cstdint>

#include "effect/particle_type.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"

namespace Quenvaro {

PARTICLE_TRAIL::Settings CDimension::TrailSettings() const {
    PARTICLE_TRAIL::Settings settings;
    if (particles != nullptr) {
        const TRAILS_PROPERTIES& trail = particles->trail;
        settings.segment_length = trail.segment_length;
        settings.maximum_length = trail.maximum_length;
        settings.shrink_speed = trail.shrink_speed;
        settings.minimum_length = trail.minimum_length;
        settings.continuous = particles->surface.continuous;
    }
    return settings;
}

// A null or all-zero move still reaches the trail, with null points, so time also passes for a
// particle that stands still. An elapsed time of 0 does nothing at all.
void CDimension::UpdateParticleTrail(int index, unsigned int elapsed, const KYREL_POSITION* move) {
    if (elapsed == 0 || index < 0 || static_cast<size_t>(index) >= trails.size()) {
        return;
    }
    PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    CPointVector3 before;
    CPointVector3 after;
    const bool moved = move != nullptr && (move->x != 0.0f || move->y != 0.0f || move->z != 0.0f);
    if (moved) {
        // The trail lies where the particle is drawn from, but at the scale of its own moves and whatever it
        // hangs on: the position of the particle's own stored state, at a placement scale of 1.
        const bool world_placed = particle.IsWorldPlaced();
        auto position = [&](float x, float y, float z) {
            if (world_placed) {
                if (!emitter_offset.empty()) {
                    return emitter_offset[static_cast<size_t>(index)];
                }
                return CPointVector3{x, y, z};
            }
            if (render_position == nullptr) {
                return CPointVector3{x, y, z};
            }
            const RENDER_POSITION& placement = *render_position;
            constexpr float kOwnScale = 1.0f;
            return CPointVector3{x * kOwnScale + placement.origin_x + placement.offset_x,
                                 y * kOwnScale + placement.origin_y + placement.offset_y,
                                 z * kOwnScale + placement.origin_z + placement.offset_z};
        };
        before = position(particle.x, particle.y, particle.z);
        after = position(particle.x + move->x, particle.y + move->y, particle.z + move->z);
    }
    trails[static_cast<size_t>(index)].Update(TrailSettings(), elapsed, moved ? &before : nullptr,
                                              moved ? &after : nullptr, particle.life_left);
}

void CDimension::DestroyTrailData() {
    // Every slot directly: a walk would pass over the particles it does not draw, and their segments would
    // never go back to the pool.
    for (PARTICLE_TRAIL& trail : trails) {
        trail.DestroyTrailData();
    }
}

// Ends the world-placed particles where they lie: life 0 makes the slot walk pass over them and
// colour 0 makes them transparent. The alive and deleted lists are not touched here.
void CDimension::DestroyTail() {
    for (int i = 0; i < used; ++i) {
        PARTICLE_MAIN& particle = main[static_cast<size_t>(i)];
        if (particle.IsWorldPlaced()) {
            particle.colour = 0;
            particle.life_left = 0;
        }
    }
}

void CDimension::CreateTrailArray() {
    // The old trails must give their segments back before the assignment discards them.
    DestroyTrailData();
    trails = capacity > 0 ? std::vector<PARTICLE_TRAIL>(static_cast<size_t>(capacity)) : std::vector<PARTICLE_TRAIL>{};
}

void CDimension::DestroyTrailArray() {
    DestroyTrailData();
    trails = {};
}

int CDimension::GetCountOfTrailSegments() const {
    if (trails.empty()) {
        return 0;
    }
    int segments = 0;
    for (int i = 0; i < alive.count; ++i) {
        // Only slots on the alive list count; segments still held by other slots are left out.
        segments += trails[alive.entries[static_cast<size_t>(i)]].count;
    }
    return segments;
}

int CDimension::GetCountOfBeamSegments() const {
    // Each live particle counts the whole path: 12 points and 5 live particles give 60.
    return beam_path ? beam_path->point_count * alive.count : 0;
}

void CDimension::RecordTrailOffset(int index, const KYREL_POSITION& move) {
    // The array grows to the capacity, not to the index, so `index` must be a slot below
    // `capacity`. A second move noted for a slot replaces the first.
    if (trail_offsets_.size() < static_cast<size_t>(capacity)) {
        trail_offsets_.resize(static_cast<size_t>(capacity));
    }
    TrailOffset& entry = trail_offsets_[static_cast<size_t>(index)];
    entry.move = {move.x, move.y, move.z};
    entry.stamp = trail_offset_stamp_;
}

void CDimension::OffsetAttachedTrails() {
    if (particles == nullptr || system == nullptr || trail_offsets_.empty()) {
        return;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(main.data());
    const uintptr_t end = base + static_cast<uintptr_t>(used) * sizeof(PARTICLE_MAIN);
    for (int child_type : particles->attached_trail_children) {
        CDimension* child = system->GetDimension(child_type);
        // Taking itself as a child would advance this set's own stamp below and make the moves it
        // is about to read look stale.
        if (child == nullptr || child == this) {
            continue;
        }
        const bool follows = !child->trails.empty();
        const bool passes_on = !child->particles->attached_trail_children.empty();
        if (passes_on) {
            // A new pass: the moves of the child's own step are forgotten, and so are those of the last pass.
            ++child->trail_offset_stamp_;
        }
        bool passed = false;
        for (int i = 0; i < child->used; ++i) {
            PARTICLE_MAIN& particle = child->main[static_cast<size_t>(i)];
            const uintptr_t parent = reinterpret_cast<uintptr_t>(particle.parent);
            // A parent pointer may lead into some other set's array, so the addresses are compared
            // as integers against the used part of `main`; a null parent fails the same test.
            if (particle.life_left == 0 || parent < base || parent >= end) {
                continue;
            }
            const size_t parent_slot = (parent - base) / sizeof(PARTICLE_MAIN);
            if (parent_slot >= trail_offsets_.size()) {
                continue;
            }
            const TrailOffset& offset = trail_offsets_[parent_slot];
            if (offset.stamp != trail_offset_stamp_) {
                continue;
            }
            const KYREL_POSITION move{offset.move.x, offset.move.y, offset.move.z};
            if (follows) {
                // The particle moves with its parent, and its trail is drawn behind it, without a cut by time.
                child->trails[static_cast<size_t>(i)].shrinking = false;
                // The constant goes in as the elapsed time and must not be zero, or
                // UpdateParticleTrail would return before following the move.
                child->UpdateParticleTrail(i, kTrailFollowOnly, &move);
            }
            if (passes_on) {
                child->RecordTrailOffset(i, move);
                passed = true;
            }
        }
        // The recursion goes down only when a child particle took over a move, and it reads the
        // entries just noted under the child's new stamp.
        if (passed) {
            child->OffsetAttachedTrails();
        }
    }
}

}  // namespace Quenvaro
