/*
 * Stores and loads the records that tie winds, obstacles, magnets and spawns to a particle set,
 * and converts inherited properties between the host's fixed slots and a compact list. Each
 * Serialize serves both saving and loading, so the order of its Transfer calls is the stored
 * layout. Derived records pass their base parts through first, then their own fields. A spawn
 * keeps just an emitter handle and a type number, which GetDimension resolves afresh on each call.
 */
#include "particles/attachments.h"

#include "foundation/stream.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// The host's value that marks a property as not inherited.
constexpr float kNotInherited = -1.0f;

}  // namespace

void HERITABLE_DATA::Serialize(CKyrelStream& stream) {
    stream.Transfer(property, value);
}

void ACTION_EMITTER::Serialize(CKyrelStream& stream) {
    int count = static_cast<int>(heritable.size());
    stream.Transfer(direction_mode, count);
    if (stream.IsLoading()) {
        heritable.clear();
        // The count comes from the stream, so it is checked before it sizes the list. On refusal
        // the list stays empty and the fields after it keep their earlier values.
        if (!stream.CanHold(count, HERITABLE_DATA::kStoredSize)) {
            return;
        }
        heritable.resize(static_cast<size_t>(count));
    }
    for (HERITABLE_DATA& entry : heritable) {
        entry.Serialize(stream);
    }
    stream.Transfer(emitter, particle_type, limited);
}

CDimension* ACTION_EMITTER::GetDimension(CDimension* own) const {
    if (particle_type < 0) {
        return nullptr;
    }
    CDimensionSystem* sets = nullptr;
    if (emitter < 1) {
        sets = own != nullptr ? own->system : nullptr;
    } else if (EmitterWorld* world = GetEmitterWorld(); world != nullptr) {
        sets = world->FindParticleSets(emitter);
    }
    return sets != nullptr ? sets->GetDimension(particle_type) : nullptr;
}

void ACTION_EMITTER::CreateHeritable(const KYREL_ACTION* action) {
    heritable.clear();
    for (int i = 0; i < HERITABLE_DATA::kPropertyCount; ++i) {
        // Zero counts as inherited: 0.5, -1, 0 in the first three slots give entries {0, 0.5} and
        // {2, 0}.
        if (action->inherited[i] >= 0.0f) {
            heritable.push_back(HERITABLE_DATA{i, action->inherited[i]});
        }
    }
}

void ACTION_EMITTER::GetHeritable(KYREL_ACTION* action) const {
    for (float& value : action->inherited) {
        value = kNotInherited;
    }
    for (const HERITABLE_DATA& entry : heritable) {
        // A loaded property index can hold any number; one outside the range would write past the
        // host's array.
        if (entry.property >= 0 && entry.property < HERITABLE_DATA::kPropertyCount) {
            action->inherited[entry.property] = entry.value;
        }
    }
}

void ACTION_SIMPLE::Serialize(CKyrelStream& stream) {
    stream.Transfer(report, destroy, stop);
}

void WIND_ATTACHED::Serialize(CKyrelStream& stream) {
    stream.Transfer(handle, factor);
}

void PHYSIC_ATTACHED::Serialize(CKyrelStream& stream) {
    WIND_ATTACHED::Serialize(stream);
    ACTION_SIMPLE::Serialize(stream);
    ACTION_EMITTER::Serialize(stream);
}

void MAGNET_ATTACHED::Serialize(CKyrelStream& stream) {
    PHYSIC_ATTACHED::Serialize(stream);
    stream.Transfer(source_type);
    properties.Serialize(stream);
    second_spawn.Serialize(stream);
}

}  // namespace Quenvaro
