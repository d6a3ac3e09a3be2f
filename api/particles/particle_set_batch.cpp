// The walk in blocks: what `GetNextParticle` hands out one call at a time, for many particles in one loop,
// with everything that stays the same for the whole set worked out once. Render preparation walks every
// particle of every drawn set each frame, which makes the per-particle calls and look-ups of the plain walk
// its largest cost. The arithmetic is the plain walk's, operation for operation, so both hand out the same
// bits.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "animation/colour_life_table.h"
#include "animation/life_table.h"
#include "effect/particle_type.h"
#include "foundation/fast_trig.h"
#include "foundation/numeric.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/record_blend.h"
#include "particles/render_locker.h"
#include "particles/render_position.h"
#include "particles/walk_constants.h"
#include "particles/work_context.h"

namespace Quenvaro {

namespace {

using namespace walk_constants;
using fast_trig_detail::Lanes;
using fast_trig_detail::Splat;

// The place and width of a particle or a ring entry, which lead both records, as lanes x, y, z and size.
static_assert(offsetof(KYREL_PARTICLE_EX, x) == 0 && offsetof(KYREL_PARTICLE_EX, size) == 3 * sizeof(float));
static_assert(offsetof(PARTICLE_INTERPOLATION, x) == 0 && offsetof(PARTICLE_INTERPOLATION, size) == 3 * sizeof(float));
static_assert(offsetof(KYREL_PARTICLE, x) == 0 && offsetof(KYREL_PARTICLE, size) == 3 * sizeof(float));

template <typename Record>
[[gnu::always_inline]] inline Lanes LoadShape(const Record& record) {
    Lanes shape;
    std::memcpy(&shape, &record, sizeof(shape));
    return shape;
}

// Three lanes of a position and, in the size lane, -0: the one number whose sum with any other leaves that
// other's bits, so that the size passes through the additions of a move untouched.
[[gnu::always_inline]] inline Lanes Move(float x, float y, float z) {
    return Lanes{x, y, z, -0.0f};
}

// The angle of `ShownShape`, blended by `t` the short way round. A change of at most half a turn, as nearly
// every step makes, leaves the wrapping nothing to do but turn -0 into +0, which adding 0 does as well.
[[gnu::always_inline]] inline float BlendedAngle(float from, float to, float t) {
    float d = to - from;
    if (std::fabs(d) <= kHalfTurn) [[likely]] {
        d = d + 0.0f;
    } else {
        d = d - kFullTurn * std::trunc(d / kFullTurn);
        if (std::fabs(d) > kHalfTurn) {
            d = d > 0.0f ? d - kFullTurn : d + kFullTurn;
        }
    }
    return from + t * d;
}

// `TruncateToInt`: inside the int range the plain conversion gives its answer, and only values outside it (or
// NaN) take the checked road.
[[gnu::always_inline]] inline int TruncateInRange(double value) {
    // Values in (-2^31 - 1, -2^31] take the checked road as well, which gives them INT_MIN as a cast would: one
    // comparison in place of two.
    constexpr double kPastHighest = 2147483648.0;
    return std::fabs(value) < kPastHighest ? static_cast<int>(value) : TruncateToInt(value);
}

// `std::clamp(TruncateToInt(value), 0, highest)` as one step: NaN and everything up to 0 give 0.
[[gnu::always_inline]] inline int TruncateHeld(float value, int highest) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value < static_cast<float>(highest) ? static_cast<int>(value) : highest;
}

/// How the cursor finds the next slot.
enum class WalkKind { kRing, kAliveForwards, kAliveBackwards, kSlots };

/// How the loop colours a particle: by the general read; by the life alone from the packed colours; or so, with
/// the settings that every ordinary set has (a colour table of entries, a visibility of each particle and over
/// the life, a render position, no colour phase) known when the loop is compiled, which leaves their tests out
/// of the loop.
enum class BlockColour { kGeneral, kLife, kLifeLean };

}  // namespace

/// What the colour, alpha and placement of every particle of the set share during one block, read once: the
/// loop's stores into the particles could otherwise alias the set's own fields and have them read again.
struct CDimension::BLOCK_SETTINGS {
    const EmitterFrame* frame = nullptr;
    bool coloured = false;
    bool first_switch = false;
    bool second_switch = false;
    /// The colour blends with nothing: one read of the packed colours gives it.
    bool plain_colour = false;
    CCompilatorArrayColor::PLAIN_READ plain;
    /// The plain read's last entry, converted once.
    float plain_last_float = 0.0f;
    double plain_last_double = 0.0;
    float placement_factor = 1.0f;
    /// The blend fraction of an interpolated walk.
    float blend = 0.0f;
    bool interpolated = false;
    /// The set's render position, which moves records into the world (none: they stay as stored).
    const RENDER_POSITION* placement = nullptr;
    /// The render position as lanes: the scales, the origin and the offset of a particle without a parent.
    Lanes placement_scale = Splat(1.0f);
    Lanes placement_origin = Move(0.0f, 0.0f, 0.0f);
    Lanes placement_offset = Move(0.0f, 0.0f, 0.0f);
    /// The set's life points in hundredths, as the life point of a per cent is worked out.
    double life_scale = 0.0;
    double position_percent = 0.0;
    float emitter_visibility = 1.0f;
    int used = 0;
    const float* colour_phase = nullptr;
    const uint32_t* colour_blend = nullptr;
    const float* visibility = nullptr;
    const CCompilatorArrayVisible* visibility_table = nullptr;
    const CCompilatorArrayColor* colour_table = nullptr;
    const LifeTableSource* life_tables = nullptr;
    PARTICLE_MAIN* main = nullptr;
};

namespace {

// `PlaceRecord` with the set's render position taken once per block, on the record's place and size in lanes
// and its height while they are still in registers: the same operations in the same order, so the same bits.
template <bool kPlaced, typename Settings>
[[gnu::always_inline]] inline void PlaceBlockShape(const Settings& s, const PARTICLE_MAIN& particle, Lanes& shape,
                                                   float& size_factor) {
    if (particle.IsWorldPlaced()) {
        shape = LoadShape(particle);
        size_factor = particle.size_factor;
        return;
    }
    const KYREL_PARTICLE_EX* const first_parent = particle.parent;
    for (const KYREL_PARTICLE_EX* parent = first_parent; parent != nullptr; parent = parent->parent) {
        shape = shape + Move(parent->x, parent->y, parent->z);
    }
    if (!kPlaced && s.placement == nullptr) {
        return;
    }
    shape = shape * s.placement_scale + s.placement_origin;
    if (first_parent == nullptr) {
        shape = shape + s.placement_offset;
    }
}

}  // namespace

// `CCompilatorArrayColor::ReadPlain` of a table of entries, step for step, with its last entry converted once.
[[gnu::always_inline]] inline uint32_t ReadPlainEntries(const CCompilatorArrayColor::PLAIN_READ& read, float last_float,
                                                        double last_double, float percent) {
    const float scaled = percent * read.repeat;
    const double turns = scaled * 0.01;
    const int whole = TruncateInRange(turns);
    const float wrapped = scaled - 100.0f * static_cast<float>(whole);
    const double place = static_cast<double>(last_float * wrapped) * 0.01;
    int entry = 0;
    if (place > 0.0) {
        entry = place < last_double ? static_cast<int>(place) : read.last;
    }
    return read.colours[entry];
}

template <int Colour>
[[gnu::always_inline]] inline bool CDimension::FillBlockRecord(const BLOCK_SETTINGS& s, int index,
                                                               const PARTICLE_INTERPOLATION* entry,
                                                               KYREL_PARTICLE& record) {
    const size_t slot = static_cast<size_t>(index);
    PARTICLE_MAIN& particle = s.main[slot];
    const uint32_t total = particle.TotalLife();
    const double percent =
        total == 0 ? 100.0 : 100.0 - static_cast<double>(particle.life_left) * 100.0 / static_cast<double>(total);
    const int life_point = TruncateInRange(s.life_scale * percent);

    constexpr auto colouring = static_cast<BlockColour>(Colour);
    constexpr bool kLean = colouring == BlockColour::kLifeLean;
    uint32_t channels = kWhiteChannels;
    if constexpr (kLean) {
        // Without a phase the place is the life lived, never above 100 (the life left is not negative), so it
        // needs no wrapping.
        const float place = static_cast<float>(percent);
        channels = ReadPlainEntries(s.plain, s.plain_last_float, s.plain_last_double, place) & kColourChannels;
    } else if constexpr (colouring == BlockColour::kLife) {
        // The colour follows the life, blended with nothing: the set chose this road for all its particles.
        const float place = LifeColourPlace(percent, s.colour_phase, slot);
        channels = CCompilatorArrayColor::ReadPlain(s.plain, place) & kColourChannels;
    } else if (s.coloured) {
        const float place = ColourPlace(s.first_switch, s.second_switch, percent, s.colour_phase, slot, life_point,
                                        index, s.position_percent, s.used);
        if (s.plain_colour) {
            channels = CCompilatorArrayColor::ReadPlain(s.plain, place) & kColourChannels;
        } else {
            const uint32_t blend = s.colour_blend == nullptr ? 0u : s.colour_blend[slot];
            channels = s.colour_table->GetYColor(place, blend, s.life_tables, s.frame->tint) & kColourChannels;
        }
    }

    const float own_visibility = kLean || s.visibility != nullptr ? s.visibility[slot] : 100.0f;
    const float curve = kLean || s.visibility_table != nullptr ? s.visibility_table->GetYFromArray(life_point) : 1.0f;
    const int alpha =
        TruncateHeld(curve * own_visibility * s.placement_factor * s.emitter_visibility * kPercentToByte, kMaxAlpha);
    const uint32_t colour = channels | static_cast<uint32_t>(alpha) << kAlphaShift;
    particle.colour = colour;

    // `ShownShape`, with the place and size blended in lanes, then placed; the record is stored once.
    Lanes shape = LoadShape(particle);
    float size_factor = particle.size_factor;
    float angle = particle.angle;
    if (entry != nullptr) {
        const Lanes from = LoadShape(*entry);
        shape = from + Splat(s.blend) * (shape - from);
        size_factor = entry->size_factor + s.blend * (particle.size_factor - entry->size_factor);
        angle = BlendedAngle(entry->angle, particle.angle, s.blend);
    }
    PlaceBlockShape<kLean>(s, particle, shape, size_factor);
    KYREL_PARTICLE built;
    std::memcpy(&built, &shape, sizeof(shape));
    built.size_factor = size_factor;
    built.angle = angle;
    built.colour = colour;
    record = built;
    return (colour >> kAlphaShift) != 0 && built.size + built.size_factor != 0.0f;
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
    if (render_position != nullptr) {
        const RENDER_POSITION& p = *render_position;
        s.placement_scale = Lanes{p.scale, p.scale, p.scale, p.second_scale};
        s.placement_origin = Move(p.origin_x, p.origin_y, p.origin_z);
        s.placement_offset = Move(p.offset_x, p.offset_y, p.offset_z);
    }
    s.life_scale = life_points * 0.01;
    s.position_percent = frame.position_percent;
    s.emitter_visibility = frame.visibility;
    s.used = used;
    s.colour_phase = colour_phase.empty() ? nullptr : colour_phase.data();
    s.colour_blend = colour_blend.empty() ? nullptr : colour_blend.data();
    s.visibility = visibility.empty() ? nullptr : visibility.data();
    s.visibility_table = visibility_table;
    s.colour_table = colour_table;
    s.life_tables = &particles->life_tables;
    s.main = main.data();
    // Without blend words or a tint a particle's colour is the table's packed word.
    s.plain_colour = s.coloured && s.colour_blend == nullptr && !(frame.tint.strength != 0.0f);
    if (s.plain_colour) {
        s.plain = colour_table->GetPlainRead(s.life_tables);
        s.plain_last_float = static_cast<float>(s.plain.last);
        s.plain_last_double = static_cast<double>(s.plain.last);
    }
    // The ring's entries blend the particles only while a locker names them, as in the plain walk.
    s.interpolated = kind == WalkKind::kRing && locker != nullptr;
    if (s.interpolated) {
        double span = frame.step_time - frame.previous_time;
        if (span == 0.0) {
            span = kTinyStep;
        }
        s.blend = static_cast<float>((frame.emitter_time - frame.previous_time) / span);
    }

    if (s.plain_colour && !s.first_switch) {
        if (s.plain.colours != nullptr && s.colour_phase == nullptr && s.visibility != nullptr &&
            s.visibility_table != nullptr && s.placement != nullptr) {
            return WalkLoop<Kind, static_cast<int>(BlockColour::kLifeLean)>(s, records, slots, capacity);
        }
        return WalkLoop<Kind, static_cast<int>(BlockColour::kLife)>(s, records, slots, capacity);
    }
    return WalkLoop<Kind, static_cast<int>(BlockColour::kGeneral)>(s, records, slots, capacity);
}

template <int Kind, int Colour>
int CDimension::WalkLoop(const BLOCK_SETTINGS& settings, KYREL_PARTICLE* records, int* slots, int capacity) {
    constexpr auto kind = static_cast<WalkKind>(Kind);
    // A copy of the settings that no store of the loop can reach, so that they stay in registers and what is
    // worked out of them is worked out once.
    const BLOCK_SETTINGS s = settings;
    RENDER_LOCKER* locker = s.frame->active_locker;
    int count = 0;
    int last_slot = -1;
    PARTICLE_INTERPOLATION* last_entry = nullptr;
    bool processed = false;
    bool ended = false;
    // The cursor and the set's counts live in locals during the loop, for the same reason as the settings.
    int position = walk_position;
    const int limit = walk_limit;
    const int used_slots = used;
    const unsigned alive_span = alive.count > 0 ? static_cast<unsigned>(alive.count) : 0u;
    const uint32_t* const alive_slots = alive.entries.data();
    PARTICLE_INTERPOLATION* const ring = interpolation.data();
    const int ring_count = interpolation_count;
    // The ring entry under the cursor, stepped along with it rather than found by a division for every particle.
    int ring_at = kind == WalkKind::kRing && ring_count > 0 ? (interpolation_start + position) % ring_count : 0;
    PARTICLE_MAIN* const mains = main.data();
    const KYREL_PARTICLE* const copies = created_copies != nullptr ? created_copies->records.data() : nullptr;
    const size_t copy_count = created_copies != nullptr ? created_copies->records.size() : 0;
    // Where the next record goes: records[count], stepped along rather than worked out for every particle.
    KYREL_PARTICLE* next_record = records;
    while (count < capacity) {
        if (position >= limit) {
            ended = true;
            break;
        }
        int slot;
        PARTICLE_INTERPOLATION* entry = nullptr;
        if constexpr (kind == WalkKind::kRing) {
            if (ring_count <= 0) {
                ended = true;
                break;
            }
            entry = &ring[static_cast<size_t>(ring_at)];
            ++position;
            if (++ring_at == ring_count) {
                ring_at = 0;
            }
            if (entry->slot < 0) {
                continue;
            }
            slot = entry->slot;
        } else if constexpr (kind == WalkKind::kAliveForwards || kind == WalkKind::kAliveBackwards) {
            const int at = kind == WalkKind::kAliveForwards ? position : limit - 1 - position;
            ++position;
            // One unsigned comparison catches both ends.
            if (static_cast<unsigned>(at) >= alive_span) {
                continue;
            }
            slot = static_cast<int>(alive_slots[static_cast<size_t>(at)]);
        } else {
            const int end = std::min(limit, used_slots);
            int at = position;
            while (at < end && mains[static_cast<size_t>(at)].life_left == 0) {
                ++at;
            }
            if (at >= end) {
                position = std::max(at, limit);
                ended = true;
                break;
            }
            slot = at;
            position = slot + 1;
        }
        if (slot >= used_slots) {
            continue;
        }
        processed = true;
        last_slot = slot;
        last_entry = entry;

        PARTICLE_MAIN& particle = mains[static_cast<size_t>(slot)];
        KYREL_PARTICLE& record = *next_record;
        const uint32_t copy = particle.CopyIndex();
        bool drawn;
        if (copy < kNoCreatedCopy && copy < copy_count) {
            record = copies[copy];
            PlaceRecord(particle, record);
            particle.flags |= kCopyHandedOut;
            drawn = true;
        } else {
            drawn = FillBlockRecord<Colour>(s, slot, s.interpolated ? entry : nullptr, record);
        }
        if (drawn) {
            slots[count++] = slot;
            ++next_record;
        }
    }
    walk_position = position;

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
