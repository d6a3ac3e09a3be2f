/*
 * Hands out the particles of a set one at a time as public records, and fills the interpolation
 * ring and the created-copy list that the walk reads. GetNextParticle2 picks a slot, GetParticle2
 * takes its created copy or has FillParticle work out colour and shape, and PlaceRecord moves the
 * result into the world. A ring that is not empty decides the order; otherwise `walk_order` does,
 * over the alive list or the slots. The records share one iteration record, so a caller must be
 * done with one before asking for the next.
 */
#include <algorithm>
#include <cmath>

#include "animation/colour_life_table.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "particles/record_blend.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "particles/walk_constants.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

using namespace walk_constants;

uintptr_t RecordResult(KYREL_PARTICLE& record) {
    // The address goes out as an integer so that one return type can carry a record or one of the
    // walk codes for skip, end and raw.
    return reinterpret_cast<uintptr_t>(&record);
}

// Life lived, in per cent.
double LifePercent(const PARTICLE_MAIN& particle) {
    const uint32_t total = particle.TotalLife();
    // With a total of 2000 and 500 left the result is 75. A total of zero counts as fully lived,
    // which also avoids a division by zero.
    if (total == 0) {
        return 100.0;
    }
    return 100.0 - static_cast<double>(particle.life_left) * 100.0 / static_cast<double>(total);
}

}  // namespace

KYREL_PARTICLE& CDimension::IterationRecord() {
    // Without a system, or when the frame names no record, the set's own fallback is used.
    // Repeated calls in one frame give the same object, which is why GetParticlePosition can read
    // back what GetParticle filled.
    KYREL_PARTICLE* record = system != nullptr ? Frame().iteration : nullptr;
    return record != nullptr ? *record : fallback_record_;
}

// The parent chain and the render position move a stored position into the world; a world-placed particle
// is in world units already.
void CDimension::PlaceRecord(const PARTICLE_MAIN& particle, KYREL_PARTICLE& record) const {
    // The stored position and size replace whatever the record held, so a shape blended for an
    // earlier moment does not show in a world-placed particle's position or size.
    if (particle.IsWorldPlaced()) {
        record.x = particle.x;
        record.y = particle.y;
        record.z = particle.z;
        record.size = particle.size;
        record.size_factor = particle.size_factor;
        return;
    }
    for (const KYREL_PARTICLE_EX* parent = particle.parent; parent != nullptr; parent = parent->parent) {
        record.x += parent->x;
        record.y += parent->y;
        record.z += parent->z;
    }
    if (render_position == nullptr) {
        return;
    }
    // The parents are added before the scaling, so their distances scale too. With x 3, a parent
    // at x 2, scale 2 and origin 10 the record lands at 20; without the parent it would be 16 plus
    // the offset.
    const RENDER_POSITION& placement = *render_position;
    record.size = record.size * placement.second_scale;
    record.x = record.x * placement.scale + placement.origin_x;
    record.y = record.y * placement.scale + placement.origin_y;
    record.z = record.z * placement.scale + placement.origin_z;
    if (particle.parent == nullptr) {
        record.x += placement.offset_x;
        record.y += placement.offset_y;
        record.z += placement.offset_z;
    }
}

// Writes the worked-out colour back into the particle as well as into the record, and
// AddParticleToCreatedCopyList relies on that. A skip result means transparent or without size,
// but the record has been filled all the same.
uintptr_t CDimension::FillParticle(int index) {
    const size_t slot = static_cast<size_t>(index);
    PARTICLE_MAIN& particle = main[slot];
    const EmitterFrame& frame = Frame();
    const double percent = LifePercent(particle);
    // The index into the life tables: 200 life points at 75 per cent lived give 150, and any
    // fraction is cut off.
    const int life_point = TruncateToInt(life_points * 0.01 * percent);

    uint32_t channels = kWhiteChannels;
    if (frame.colour_mode != kColourModeWhite && colour_table != nullptr) {
        const float place = ColourPlace(particles->colour_switches[0], particles->colour_switches[1], percent,
                                        colour_phase.empty() ? nullptr : colour_phase.data(), slot, life_point, index,
                                        frame.position_percent, used);
        const uint32_t blend = colour_blend.empty() ? 0u : colour_blend[slot];
        // The mask keeps only the colour channels of the table's result, so the alpha can be or-ed
        // in below without mixing with other bits.
        channels = colour_table->GetYColor(place, blend, &particles->life_tables, frame.tint) & kColourChannels;
    }

    // A missing array counts as 100 per cent and a missing placement or curve as 1, so an absent
    // factor leaves the others unchanged.
    const float own_visibility = visibility.empty() ? 100.0f : visibility[slot];
    const float placement_factor = render_position != nullptr ? render_position->factor : 1.0f;
    const float curve = visibility_table != nullptr ? visibility_table->GetYFromArray(life_point) : 1.0f;
    // A negative visibility would wrap round to a visible particle: the alpha is held to a byte.
    const int alpha = std::clamp(
        TruncateToInt(curve * own_visibility * placement_factor * frame.visibility * kPercentToByte), 0, kMaxAlpha);
    particle.colour = channels | static_cast<uint32_t>(alpha) << kAlphaShift;

    KYREL_PARTICLE& record = IterationRecord();
    const RENDER_LOCKER* locker = frame.active_locker;
    // The locker's entry is used only when it was set for this very slot; otherwise the particle
    // would be blended with another one's earlier state.
    const PARTICLE_INTERPOLATION* entry =
        locker != nullptr && locker->particle_index == index ? locker->interpolation : nullptr;
    float t = 0.0f;
    if (entry != nullptr) {
        // Share of the step that has passed: from 100 to 120 with the emitter at 110, t is 0.5. A
        // step without length takes a tiny span in place of a division by zero.
        double span = frame.step_time - frame.previous_time;
        if (span == 0.0) {
            span = kTinyStep;
        }
        t = static_cast<float>((frame.emitter_time - frame.previous_time) / span);
    }
    ShownShape(particle, entry, t, record);
    record.colour = particle.colour;
    PlaceRecord(particle, record);
    if ((record.colour >> kAlphaShift) != 0 && record.size + record.size_factor != 0.0f) {
        return RecordResult(record);
    }
    return kWalkSkip;
}

uintptr_t CDimension::GetParticle2(int index) {
    PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    const uint32_t copy = particle.CopyIndex();
    if (copy < kNoCreatedCopy && created_copies != nullptr && copy < created_copies->records.size()) {
        KYREL_PARTICLE& record = IterationRecord();
        // The copy is placed in the iteration record and not in the list, so the stored one keeps
        // its own units and can be placed afresh on the next walk.
        record = created_copies->records[copy];
        PlaceRecord(particle, record);
        particle.flags |= kCopyHandedOut;
        return RecordResult(record);
    }
    return FillParticle(index);
}

uintptr_t CDimension::GetParticle(int index) {
    RENDER_LOCKER* locker = Frame().active_locker;
    if (locker != nullptr) {
        PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
        // The locker must name this slot before GetParticle2 runs, because FillParticle looks
        // there for the earlier state to blend with.
        locker->particle_index = index;
        locker->particle = &particle;
        const int entry = particle.interpolation_index;
        // A particle without an entry while the ring exists is shown as it is now.
        locker->interpolation =
            entry >= 0 && entry < interpolation_count ? &interpolation[static_cast<size_t>(entry)] : nullptr;
    }
    return GetParticle2(index);
}

// A skip means that the cursor has moved on but there is nothing to show, so the caller should ask
// again; only kWalkEnd finishes the walk. At the end the locker lets go of its particle.
uintptr_t CDimension::GetNextParticle2() {
    RENDER_LOCKER* locker = Frame().active_locker;
    auto end = [&]() {
        if (locker != nullptr) {
            locker->particle = nullptr;
        }
        return kWalkEnd;
    };
    if (walk_position >= walk_limit) {
        return end();
    }
    int slot;
    PARTICLE_INTERPOLATION* entry = nullptr;
    if (!interpolation.empty()) {
        if (interpolation_count <= 0) {
            return end();
        }
        // With start and count both 6, as CopyParticlesToInterpolation leaves them, position 0
        // gives entry 0 and position 5 gives entry 5.
        entry = &interpolation[static_cast<size_t>((interpolation_start + walk_position) % interpolation_count)];
        ++walk_position;
        if (entry->slot < 0) {
            return kWalkSkip;
        }
        slot = entry->slot;
    } else if (walk_order == kWalkAliveForwards || walk_order == kWalkAliveBackwards) {
        // Backwards with a limit of 5 gives positions 4 down to 0. If the alive list has become
        // shorter since the limit was set, positions beyond its end are skipped.
        const int position = walk_order == kWalkAliveForwards ? walk_position : walk_limit - 1 - walk_position;
        ++walk_position;
        if (position < 0 || position >= alive.count) {
            return kWalkSkip;
        }
        slot = static_cast<int>(alive.entries[static_cast<size_t>(position)]);
    } else {
        const int limit = std::min(walk_limit, used);
        int position = walk_position;
        while (position < limit && main[static_cast<size_t>(position)].life_left == 0) {
            ++position;
        }
        if (position >= limit) {
            // The cursor is pushed to the limit, which may lie beyond `used`, so that later calls
            // end at once instead of searching again.
            walk_position = std::max(position, walk_limit);
            return end();
        }
        slot = position;
        walk_position = slot + 1;
    }
    if (slot >= used) {
        return kWalkSkip;
    }
    PARTICLE_MAIN& particle = main[static_cast<size_t>(slot)];
    if (locker != nullptr) {
        locker->particle_index = slot;
        locker->particle = &particle;
        locker->interpolation = entry;
    }
    if (!GetContext().raw_walk) {
        return GetParticle2(slot);
    }
    // A raw walk fills no record; the slot and entry are left in the locker for the caller to
    // read.
    return particle.IsWorldPlaced() ? kWalkSkip : kWalkRaw;
}

// Moves the same cursor as GetNextParticle2, so mixing the two in one walk divides the particles
// between them. It fills no record and leaves the locker alone.
int CDimension::GetNextParticleIndex() {
    if (walk_position >= walk_limit) {
        return kIndexWalkEnd;
    }
    if (!interpolation.empty()) {
        if (interpolation_count <= 0) {
            return kIndexWalkEnd;
        }
        const PARTICLE_INTERPOLATION& entry =
            interpolation[static_cast<size_t>((interpolation_start + walk_position) % interpolation_count)];
        ++walk_position;
        return entry.slot < 0 ? kIndexWalkSkip : entry.slot;
    }
    if (walk_order == kWalkAliveForwards || walk_order == kWalkAliveBackwards) {
        const int position = walk_order == kWalkAliveForwards ? walk_position : walk_limit - 1 - walk_position;
        ++walk_position;
        if (position < 0 || position >= alive.count) {
            return kIndexWalkSkip;
        }
        return static_cast<int>(alive.entries[static_cast<size_t>(position)]);
    }
    const int limit = std::min(walk_limit, used);
    int position = walk_position;
    while (position < limit && main[static_cast<size_t>(position)].life_left == 0) {
        ++position;
    }
    if (position >= limit) {
        walk_position = std::max(position, walk_limit);
        return kIndexWalkEnd;
    }
    walk_position = position + 1;
    return position;
}

// Has side effects: the iteration record is overwritten and an active locker is turned to this
// slot, so a record still in use from a walk is lost.
void CDimension::GetParticlePosition(int index, CPointVector3* out) {
    // The record is filled whether or not the particle is drawn: a particle that fades in is tested by the
    // limiter at birth, fully transparent.
    GetParticle(index);
    const KYREL_PARTICLE& record = IterationRecord();
    const PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    if (particles != nullptr && particles->flags.centre_position && particle.IsWorldPlaced() &&
        !emitter_offset.empty()) {
        *out = emitter_offset[static_cast<size_t>(index)];
        return;
    }
    *out = {record.x, record.y, record.z};
}

// Works from the particle's present fields and leaves the iteration record alone. Update depends
// on this when it puts the earlier position and parent back for a moment and asks a second time.
KYREL_POSITION CDimension::GetEventPosition(int index) {
    const PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    KYREL_POSITION position{particle.x, particle.y, particle.z};
    if (render_position != nullptr) {
        const float* offset = particle.IsWorldPlaced() && !emitter_offset.empty()
                                  ? &emitter_offset[static_cast<size_t>(index)].x
                                  : nullptr;
        render_position->GetParticlePosition(&particle, particle.IsWorldPlaced(), offset, &position);
    } else {
        for (const KYREL_PARTICLE_EX* parent = particle.parent; parent != nullptr; parent = parent->parent) {
            position.x += parent->x;
            position.y += parent->y;
            position.z += parent->z;
        }
    }
    return position;
}

void CDimension::ParticleToInterpolation(int index) {
    PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    if (particle.life_left == 0) {
        return;
    }
    if (interpolation.empty()) {
        interpolation.resize(static_cast<size_t>(std::max(capacity, 1)));
    } else if (interpolation_count >= static_cast<int>(interpolation.size())) {
        // A quarter of a ring below four entries is nothing: grow by one at least.
        const size_t size = interpolation.size();
        // A full ring of 40 grows to 50, and one of 3 grows to 4. Resizing may move the entries,
        // so a pointer to an entry taken earlier, such as the locker's, no longer holds.
        interpolation.resize(size + std::max<size_t>(1, size / 4));
    }
    interpolation[static_cast<size_t>(interpolation_count)] = {
        particle.x, particle.y, particle.z, particle.size, particle.size_factor, particle.angle, index};
    particle.interpolation_index = interpolation_count;
    ++interpolation_count;
}

void CDimension::CopyParticlesToInterpolation() {
    interpolation_count = 0;
    const int type_index = GetTypeIndex();
    const EmitterFrame& frame = Frame();
    constexpr int kOrderTypes = static_cast<int>(sizeof(frame.walk_orders) / sizeof(frame.walk_orders[0]));
    // A type index outside the table falls back to slot order. The entries are laid down in the
    // chosen order because a walk over the ring follows the ring and does not look at
    // `walk_order`.
    const int order = type_index >= 0 && type_index < kOrderTypes ? frame.walk_orders[type_index] : kWalkSlots;
    if (order == kWalkSlots) {
        for (int i = 0; i < used; ++i) {
            if (main[static_cast<size_t>(i)].life_left != 0) {
                ParticleToInterpolation(i);
            }
        }
    } else if (order == kWalkAliveForwards) {
        for (int i = 0; i < alive.count; ++i) {
            ParticleToInterpolation(static_cast<int>(alive.entries[static_cast<size_t>(i)]));
        }
    } else {
        for (int i = alive.count - 1; i >= 0; --i) {
            ParticleToInterpolation(static_cast<int>(alive.entries[static_cast<size_t>(i)]));
        }
    }
    interpolation_start = interpolation_count;
}

void CDimension::AddParticleToCreatedCopyList(int index) {
    PARTICLE_MAIN& particle = main[static_cast<size_t>(index)];
    if (particle.IsWorldPlaced()) {
        return;
    }
    if (particle_system != nullptr && particle_system->no_created_copy) {
        particle.flags |= kCopiesOffHold;
        return;
    }
    if (created_copies == nullptr) {
        return;
    }
    // The colour is worked out as the walk would, but with the particle where it stands.
    EmitterFrame& frame = Frame();
    RENDER_LOCKER* locker = frame.active_locker;
    int kept_index = 0;
    PARTICLE_MAIN* kept_particle = nullptr;
    PARTICLE_INTERPOLATION* kept_interpolation = nullptr;
    if (locker != nullptr) {
        kept_index = locker->particle_index;
        kept_particle = locker->particle;
        kept_interpolation = locker->interpolation;
        locker->particle_index = index;
        locker->particle = &particle;
        // Without an entry FillParticle does not blend with an earlier state. The locker's fields
        // are put back afterwards, as this call may come while a walk is using them.
        locker->interpolation = nullptr;
    }
    RENDER_POSITION kept_placement{};
    if (render_position != nullptr) {
        kept_placement = *render_position;
        // At a scale of 1 the particle's own size decides whether it is skipped, not the size of
        // the placement. The placement must be restored before the early return below.
        render_position->scale = 1.0f;
        render_position->second_scale = 1.0f;
        render_position->offset_x = render_position->relative_x;
        render_position->offset_y = render_position->relative_y;
        render_position->offset_z = render_position->relative_z;
    }
    const uintptr_t result = FillParticle(index);
    if (render_position != nullptr) {
        *render_position = kept_placement;
    }
    if (locker != nullptr) {
        locker->particle_index = kept_index;
        locker->particle = kept_particle;
        locker->interpolation = kept_interpolation;
    }
    if (result == kWalkSkip) {
        return;
    }
    CreatedCopyList& list = *created_copies;
    uint32_t copy;
    // Released indices are used up first, the last one released going out first, so the record
    // array grows only when none is left.
    if (list.free.count > 0) {
        --list.free.count;
        copy = list.free.entries[static_cast<size_t>(list.free.count)];
    } else {
        if (list.count >= static_cast<int>(list.records.size())) {
            const int size = static_cast<int>(list.records.size());
            list.records.resize(
                static_cast<size_t>(size == 0 ? kFirstCapacity : size + std::max(kMinimumGrowth, list.count / 4)));
        }
        copy = static_cast<uint32_t>(list.count);
        ++list.count;
    }
    // The stored position is copied, not the placed one in the iteration record: GetParticle2
    // places the copy when handing it out, and placing it here too would apply parents and scale
    // twice.
    list.records[copy] = {particle.x,           particle.y,     particle.z,     particle.size,
                          particle.size_factor, particle.angle, particle.colour};
    const bool interpolated = particle_system != nullptr && particle_system->interpolation_mode;
    // The new index replaces the old one, and the mark that a copy was handed out is dropped,
    // since this one has not been handed out yet.
    particle.flags = copy | (particle.flags & kCopiesOffHold) | (interpolated ? kCopyInInterpolation : 0u);
}

void CDimension::DeleteParticleFromCreatedCopyList(KYREL_PARTICLE_EX* particle) {
    const uint32_t copy = particle->flags & kCopyIndexMask;
    if (copy >= kNoCreatedCopy) {
        return;
    }
    if (created_copies != nullptr) {
        created_copies->free.Push(copy);
    }
    // With the index gone from the flags a second call returns at the top, so the same record is
    // not put on the free list twice.
    particle->flags = kNoCreatedCopy | (particle->flags & (kCopyInInterpolation | kCopiesOffHold));
}

}  // namespace Quenvaro
