// The walk in blocks: what `GetNextParticle` hands out one call at a time, for many particles in one loop,
// with everything that stays the same for the whole set worked out once. Render preparation walks every
// particle of every drawn set each frame, which makes the per-particle calls and look-ups of the plain walk
// its largest cost. The arithmetic is the plain walk's, operation for operation, so both hand out the same
// bits.

#include <algorithm>
#include <cmath>

#include "animation/colour_life_table.h"
#include "animation/life_table.h"
#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

constexpr uint32_t kColourChannels = 0x00FFFFFF;
constexpr uint32_t kWhiteChannels = 0x00FFFFFF;
constexpr int kAlphaShift = 24;
constexpr int kMaxAlpha = 255;
constexpr float kPercentToByte = 2.55f;
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;
constexpr double kTinyStep = 1e-8;
constexpr uint32_t kJumpFrameFactor = 657341;
constexpr uint32_t kJumpSlotFactor = 456;
constexpr double kJumpPositionFactor = 123.0;
constexpr uint32_t kJumpUsedFactor = 789;
constexpr int kJumpPlaces = 101;

/// How the cursor finds the next slot.
enum class WalkKind { kRing, kAliveForwards, kAliveBackwards, kSlots };

}  // namespace

/// What the colour, alpha and placement of every particle of the set share during one block.
struct CDimension::BLOCK_SETTINGS {
    const EmitterFrame* frame = nullptr;
    bool coloured = false;
    bool first_switch = false;
    bool second_switch = false;
    float placement_factor = 1.0f;
    /// The blend fraction of an interpolated walk.
    float blend = 0.0f;
    bool interpolated = false;
    /// The set's render position, which moves records into the world (none: they stay as stored).
    const RENDER_POSITION* placement = nullptr;
};

// `PlaceRecord` with the set's render position taken once per block.
inline void CDimension::PlaceBlockRecord(const BLOCK_SETTINGS& s, const PARTICLE_MAIN& particle,
                                         KYREL_PARTICLE& record) const {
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
    if (s.placement == nullptr) {
        return;
    }
    const RENDER_POSITION& placement = *s.placement;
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

inline bool CDimension::FillBlockRecord(const BLOCK_SETTINGS& s, int index, const PARTICLE_INTERPOLATION* entry,
                                        KYREL_PARTICLE& record) {
    CDimension& set = *this;
    const size_t slot = static_cast<size_t>(index);
    PARTICLE_MAIN& particle = set.main[slot];
    const EmitterFrame& frame = *s.frame;
    const uint32_t total = particle.TotalLife();
    const double percent =
        total == 0 ? 100.0 : 100.0 - static_cast<double>(particle.life_left) * 100.0 / static_cast<double>(total);
    const int life_point = TruncateToInt(set.life_points * 0.01 * percent);

    uint32_t channels = kWhiteChannels;
    if (s.coloured) {
        float place;
        if (!s.first_switch) {
            place = static_cast<float>(percent);
            if (!set.colour_phase.empty()) {
                place += set.colour_phase[slot];
            }
            while (place > 100.0f) {
                place -= 100.0f;
            }
        } else if (s.second_switch) {
            place = set.colour_phase.empty() ? 0.0f : set.colour_phase[slot];
        } else {
            const uint32_t h = static_cast<uint32_t>(life_point) * kJumpFrameFactor +
                               static_cast<uint32_t>(index) * kJumpSlotFactor +
                               static_cast<uint32_t>(TruncateToInt(frame.position_percent * kJumpPositionFactor)) +
                               static_cast<uint32_t>(set.used) * kJumpUsedFactor;
            place = static_cast<float>(static_cast<int32_t>(h) % kJumpPlaces);
        }
        const uint32_t blend = set.colour_blend.empty() ? 0u : set.colour_blend[slot];
        channels = set.colour_table->GetYColor(place, blend, &set.particles->life_tables, frame.tint) & kColourChannels;
    }

    const float own_visibility = set.visibility.empty() ? 100.0f : set.visibility[slot];
    const float curve = set.visibility_table != nullptr ? set.visibility_table->GetYFromArray(life_point) : 1.0f;
    const int alpha = std::clamp(
        TruncateToInt(curve * own_visibility * s.placement_factor * frame.visibility * kPercentToByte), 0, kMaxAlpha);
    particle.colour = channels | static_cast<uint32_t>(alpha) << kAlphaShift;

    if (entry == nullptr) {
        record.x = particle.x;
        record.y = particle.y;
        record.z = particle.z;
        record.size = particle.size;
        record.size_factor = particle.size_factor;
        record.angle = particle.angle;
    } else {
        const float t = s.blend;
        record.x = entry->x + t * (particle.x - entry->x);
        record.y = entry->y + t * (particle.y - entry->y);
        record.z = entry->z + t * (particle.z - entry->z);
        record.size = entry->size + t * (particle.size - entry->size);
        record.size_factor = entry->size_factor + t * (particle.size_factor - entry->size_factor);
        float d = particle.angle - entry->angle;
        d = d - kFullTurn * std::trunc(d / kFullTurn);
        if (std::fabs(d) > kHalfTurn) {
            d = d > 0.0f ? d - kFullTurn : d + kFullTurn;
        }
        record.angle = entry->angle + t * d;
    }
    record.colour = particle.colour;
    PlaceBlockRecord(s, particle, record);
    return (record.colour >> kAlphaShift) != 0 && record.size + record.size_factor != 0.0f;
}

template <int Kind>
int CDimension::WalkBlock(KYREL_PARTICLE* records, int* slots, int capacity) {
    constexpr auto kind = static_cast<WalkKind>(Kind);
    const EmitterFrame& frame = Frame();
    RENDER_LOCKER* locker = frame.active_locker;
    BLOCK_SETTINGS s;
    s.frame = &frame;
    s.coloured = frame.colour_mode != kColourModeWhite && colour_table != nullptr;
    s.first_switch = particles->colour_switches[0];
    s.second_switch = particles->colour_switches[1];
    s.placement = render_position;
    s.placement_factor = render_position != nullptr ? render_position->factor : 1.0f;
    // The ring's entries blend the particles only while a locker names them, as in the plain walk.
    s.interpolated = kind == WalkKind::kRing && locker != nullptr;
    if (s.interpolated) {
        double span = frame.step_time - frame.previous_time;
        if (span == 0.0) {
            span = kTinyStep;
        }
        s.blend = static_cast<float>((frame.emitter_time - frame.previous_time) / span);
    }

    int count = 0;
    int last_slot = -1;
    PARTICLE_INTERPOLATION* last_entry = nullptr;
    bool processed = false;
    bool ended = false;
    while (count < capacity) {
        if (walk_position >= walk_limit) {
            ended = true;
            break;
        }
        int slot;
        PARTICLE_INTERPOLATION* entry = nullptr;
        if constexpr (kind == WalkKind::kRing) {
            if (interpolation_count <= 0) {
                ended = true;
                break;
            }
            entry = &interpolation[static_cast<size_t>((interpolation_start + walk_position) % interpolation_count)];
            ++walk_position;
            if (entry->slot < 0) {
                continue;
            }
            slot = entry->slot;
        } else if constexpr (kind == WalkKind::kAliveForwards || kind == WalkKind::kAliveBackwards) {
            const int position = kind == WalkKind::kAliveForwards ? walk_position : walk_limit - 1 - walk_position;
            ++walk_position;
            if (position < 0 || position >= alive.count) {
                continue;
            }
            slot = static_cast<int>(alive.entries[static_cast<size_t>(position)]);
        } else {
            const int limit = std::min(walk_limit, used);
            int position = walk_position;
            while (position < limit && main[static_cast<size_t>(position)].life_left == 0) {
                ++position;
            }
            if (position >= limit) {
                walk_position = std::max(position, walk_limit);
                ended = true;
                break;
            }
            slot = position;
            walk_position = slot + 1;
        }
        if (slot >= used) {
            continue;
        }
        processed = true;
        last_slot = slot;
        last_entry = entry;

        PARTICLE_MAIN& particle = main[static_cast<size_t>(slot)];
        KYREL_PARTICLE& record = records[count];
        const uint32_t copy = particle.CopyIndex();
        bool drawn;
        if (copy < kNoCreatedCopy && created_copies != nullptr && copy < created_copies->records.size()) {
            record = created_copies->records[copy];
            PlaceRecord(particle, record);
            particle.flags |= kCopyHandedOut;
            drawn = true;
        } else {
            drawn = FillBlockRecord(s, slot, s.interpolated ? entry : nullptr, record);
        }
        if (drawn) {
            slots[count++] = slot;
        }
    }

    // The cursor, the locker and the iteration record end as the plain walk leaves them.
    if (processed) {
        if (locker != nullptr) {
            locker->particle_index = last_slot;
            locker->particle = &main[static_cast<size_t>(last_slot)];
            locker->interpolation = last_entry;
        }
        // A particle that was not drawn leaves its record after the last one handed out.
        const bool last_drawn = count > 0 && slots[count - 1] == last_slot;
        IterationRecord() = records[last_drawn ? count - 1 : count];
    }
    if (ended && locker != nullptr) {
        locker->particle = nullptr;
    }
    return count;
}

int CDimension::GetNextParticles(KYREL_PARTICLE* records, int* slots, int capacity) {
    if (capacity <= 0) {
        return 0;
    }
    if (GetContext().raw_walk || particles == nullptr) {
        // The emitter's own moves walk slots, not records; the plain walk knows that road.
        int count = 0;
        while (count < capacity) {
            // The plain walk's record holds the seven public fields only, whatever its pointer's type.
            const auto* next = reinterpret_cast<const KYREL_PARTICLE*>(GetNextParticle());
            if (next == nullptr) {
                break;
            }
            RENDER_LOCKER* locker = Frame().active_locker;
            records[count] = *next;
            slots[count++] = locker != nullptr ? locker->particle_index : -1;
        }
        return count;
    }
    if (!interpolation.empty()) {
        return WalkBlock<static_cast<int>(WalkKind::kRing)>(records, slots, capacity);
    }
    if (walk_order == kWalkAliveForwards) {
        return WalkBlock<static_cast<int>(WalkKind::kAliveForwards)>(records, slots, capacity);
    }
    if (walk_order == kWalkAliveBackwards) {
        return WalkBlock<static_cast<int>(WalkKind::kAliveBackwards)>(records, slots, capacity);
    }
    return WalkBlock<static_cast<int>(WalkKind::kSlots)>(records, slots, capacity);
}

}  // namespace Quenvaro
