/*
 * Stores particle events, keeps each event's action among those its kind allows when the kind
 * changes, and translates events into the host's action structure. The kind decides which actions
 * are open and which path names the operand; the action decides whether a factor, magnet
 * properties or birth settings apply. `CEventList` holds the events by value and stores them one
 * after another behind a count. Loading fills in defaults for whatever an older event record
 * lacks.
 */
#include "items/events.h"

#include <utility>

#include "foundation/kyrel_string.h"
#include "foundation/stream.h"

namespace Quenvaro {

namespace {

constexpr int kEventKindCount = 6;
// Indexed by `EventKind`, so the order must match that enum. Collision, with 5, allows actions 0
// to 4, and magnet, with 6, allows 0 to 5.
constexpr std::array<int, kEventKindCount> kActionCounts{1, 2, 1, 5, 6, 1};
/// Collisions and magnets allow the first actions of this list, as many as their count says.
constexpr std::array<int, 6> kActionsInOrder{0, 1, 2, 3, 4, 5};
constexpr std::array<int, 2> kDestructionActions{0, kActionBirthInEmitter};
/// The value the host reads for a property that is not inherited.
constexpr float kNotInherited = -1.0f;
constexpr int kNoParticleType = -1;

bool IsKnownKind(int kind) {
    return kind >= 0 && kind < kEventKindCount;
}

}  // namespace

void CTreePath::Serialize(CKyrelStream& stream) {
    CKyrelString item_name;
    int folder_count = 0;
    stream.Transfer(leading, id, index, item_name, folder_count);
    leading = 0;
    // Writing is finished here, since it stored a count of 0. In reading, each folder name takes
    // at least one byte, so a count the rest of the stream cannot hold is turned away before the
    // loop.
    if (stream.IsStoring() || folder_count == 0 || !stream.CanHold(folder_count, 1)) {
        return;
    }
    for (int i = 0; i < folder_count && !stream.IsDamaged(); ++i) {
        CKyrelString folder;
        stream.Transfer(folder);
    }
}

void MAGNET_PROPERTIES::Serialize(CKyrelStream& stream) {
    stream.Transfer(kind, radius, centre_strength, radius_strength);
}

void EVENT::ResetOptionalFields() {
    // The defaults leave each property switched off with value 1, except the first, whose value is
    // 0.
    heritable.fill(HERITABLE_PROPERTY{false, 1.0f});
    heritable[0].value = 0.0f;
    limited = true;
}

void EVENT::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    }
    stream.Transfer(version, on, kind);
    for (CTreePath& operand : operands) {
        operand.Serialize(stream);
    }
    stream.Transfer(action, collision_factor, wind_factor);
    magnet.Serialize(stream);
    target.Serialize(stream);
    stream.Transfer(spawn_kind);
    // The defaults have to be in place before the version tests below: a version 0 record reads
    // neither group, and a version 1 record lacks `limited`.
    if (stream.IsLoading()) {
        ResetOptionalFields();
    }
    if (version >= kVersionWithHeritable) {
        int count = kHeritableCount;
        stream.Transfer(count);
        if (stream.IsLoading() && count != 0 && !stream.CanHold(count, kHeritableRecordSize)) {
            count = 0;
        }
        for (int i = 0; i < count && !stream.IsDamaged(); ++i) {
            HERITABLE_PROPERTY extra;
            // Properties past the eighth are read into `extra` so that the stream still moves over
            // them. With a stored count of 10, the first eight fill the array and the last two are
            // dropped.
            HERITABLE_PROPERTY& property = i < kHeritableCount ? heritable[static_cast<size_t>(i)] : extra;
            stream.Transfer(property.on, property.value);
        }
    }
    if (version >= kVersionWithLimited) {
        stream.Transfer(limited);
    }
    // This must stay last, because the tests above need the version that was stored.
    version = kCurrentVersion;
}

bool EVENT::operator==(const EVENT& other) const {
    return on == other.on && kind == other.kind && operands == other.operands && action == other.action &&
           collision_factor == other.collision_factor && wind_factor == other.wind_factor && magnet == other.magnet &&
           target == other.target && spawn_kind == other.spawn_kind && heritable == other.heritable;
}

int EVENT::GetActionCount() const {
    return IsKnownKind(kind) ? kActionCounts[static_cast<size_t>(kind)] : 0;
}

int EVENT::GetAction(int i) const {
    if (i < 0 || i >= GetActionCount()) {
        return kNoAction;
    }
    switch (kind) {
        case kEventDestruction:
            return kDestructionActions[static_cast<size_t>(i)];
        case kEventCollision:
        case kEventMagnet:
            return kActionsInOrder[static_cast<size_t>(i)];
        case kEventWind:
            return kActionScaled;
        // Creation and existence get here, each with 0 as its one action. Unknown kinds were
        // turned away above, since their action count is 0.
        default:
            return 0;
    }
}

void EVENT::SetEvent(int new_kind) {
    if (new_kind == kind) {
        return;
    }
    // The kind has to change before the loop, which asks for the actions of the new kind. Going
    // from destruction to collision keeps action 4, while going from magnet to collision turns
    // action 5 into 0, as collision stops at 4.
    kind = new_kind;
    for (int i = 0; i < GetActionCount(); ++i) {
        if (GetAction(i) == action) {
            return;
        }
    }
    if (kind == kEventWind) {
        action = kActionScaled;
    } else if (IsKnownKind(kind)) {
        action = 0;
    } else {
        action = kNoAction;
    }
}

float EVENT::GetFactor() const {
    if (action != kActionScaled) {
        return 0.0f;
    }
    if (kind == kEventCollision) {
        return collision_factor;
    }
    if (kind == kEventWind) {
        return wind_factor;
    }
    return 0.0f;
}

void EVENT::SetFactor(float factor) {
    if (action != kActionScaled) {
        return;
    }
    if (kind == kEventCollision) {
        collision_factor = factor;
    } else if (kind == kEventWind) {
        wind_factor = factor;
    }
}

MAGNET_PROPERTIES* EVENT::GetMagnetProperties() {
    return IsMagnetProperties() ? &magnet : nullptr;
}

// The paths are not in the order of the kinds: collision (3) uses place 0, magnet (4) place 2 and
// wind (5) place 1.
const CTreePath* EVENT::Operand() const {
    switch (kind) {
        case kEventCollision:
            return &operands[0];
        case kEventWind:
            return &operands[1];
        case kEventMagnet:
            return &operands[2];
        default:
            return nullptr;
    }
}

uint32_t EVENT::GetOperandID() const {
    const CTreePath* operand = Operand();
    return operand != nullptr ? operand->id : 0;
}

int EVENT::GetOperandIndex() const {
    const CTreePath* operand = Operand();
    return operand != nullptr ? operand->index : -1;
}

void EVENT::To_KYREL_ACTION(KYREL_ACTION* out) const {
    out->event = kind;
    out->source = 0;
    out->action = action;
    out->factor = 0.0f;
    out->magnet_source_type = kNoParticleType;
    // The pull starts as zeros, not as the defaults of `MAGNET_PROPERTIES`, so events that are not
    // a scaled magnet hand the host no pull.
    MAGNET_PROPERTIES pull{0, 0, 0.0f, 0.0f};
    if (action == kActionScaled) {
        if (kind == kEventCollision) {
            out->factor = collision_factor;
        } else if (kind == kEventWind) {
            out->factor = wind_factor;
        } else if (kind == kEventMagnet) {
            pull = magnet;
        }
    }
    out->magnet_kind = pull.kind;
    out->magnet_radius = pull.radius;
    out->magnet_centre_strength = pull.centre_strength;
    out->magnet_radius_strength = pull.radius_strength;
    // The target's ID is not passed on here; `GetEmitterID` gives it.
    out->spawn_emitter = 0;
    out->spawn_type = kNoParticleType;
    const bool gives_birth = IsDirectionForEmitter();
    out->spawn_kind = gives_birth ? spawn_kind : 0;
    for (size_t i = 0; i < heritable.size(); ++i) {
        // A value goes out only if the action gives birth and the property is on. With action 4, a
        // property that is on with 0.5 gives 0.5, and one that is off gives -1.
        out->inherited[i] = gives_birth && heritable[i].on ? heritable[i].value : kNotInherited;
    }
}

void CEventList::Clear() {
    events.clear();
    current = -1;
}

void CEventList::Serialize(CKyrelStream& stream) {
    int count = GetCount();
    if (stream.IsLoading()) {
        // `Clear` has to come before the transfer, which then sets `current` from the record; the
        // other way round the index read would be lost.
        Clear();
        count = 0;
    }
    stream.Transfer(version, current, count);
    if (stream.IsLoading() && count != 0 && stream.CanHold(count, EVENT::kSmallestRecordSize)) {
        // Creates default events for the loop below to fill. If the count is turned away the list
        // stays empty and the loop does nothing.
        events.resize(static_cast<size_t>(count));
    }
    for (EVENT& event : events) {
        event.Serialize(stream);
    }
    version = 0;
}

EVENT* CEventList::Add() {
    events.emplace_back();
    // The pointer leads into the vector, so adding another event, deleting one or loading the list
    // can make it invalid.
    return &events.back();
}

void CEventList::Delete(int index) {
    if (index >= 0 && index < GetCount()) {
        events.erase(events.begin() + index);
    }
}

void CEventList::Exchange(int first, int second) {
    if (first >= 0 && first < GetCount() && second >= 0 && second < GetCount()) {
        std::swap(events[static_cast<size_t>(first)], events[static_cast<size_t>(second)]);
    }
}

}  // namespace Quenvaro
