/*
 * Installs, lists and removes the actions a particle set takes on creation, destruction,
 * existence, obstacles, magnets and winds. No list of actions is kept: each one lives as a flag, a
 * factor or a spawn record on the set or on one of its attachments, and the listing is worked out
 * by visiting those places in a fixed order. CreateAction validates the whole request before it
 * changes anything. GetAction and DestroyAction turn an index into an action by that same visit,
 * so an index holds only until the set's actions change.
 */
#include "particles/action_install.h"

#include <algorithm>
#include <array>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/result_codes.h"
#include "particles/attachments.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"
#include "physics/obstacle.h"
#include "physics/physic_base.h"
#include "physics/wind.h"

namespace Quenvaro {

namespace {

// These numbers pick the row in kEventActions and kEventActionCounts, so the rows have to stay in
// this numbering.
constexpr int kEventCreation = KYREL_EVENT_CREATION;
constexpr int kEventDestruction = KYREL_EVENT_DESTRUCTION;
constexpr int kEventExistence = KYREL_EVENT_EXISTENCE;
constexpr int kEventObstacle = KYREL_EVENT_COLLISION;
constexpr int kEventMagnet = KYREL_EVENT_MAGNET;
constexpr int kEventWind = KYREL_EVENT_WIND;

/// The actions each event allows, in listing order; -1 past the row's end.
constexpr int kMostActions = 6;
constexpr std::array<std::array<int, kMostActions>, kActionEventKinds> kEventActions = {{
    {kActionReport, -1, -1, -1, -1, -1},
    {kActionReport, kActionSpawn, -1, -1, -1, -1},
    {kActionReport, -1, -1, -1, -1, -1},
    {kActionReport, kActionDestroy, kActionStop, kActionFactor, kActionSpawn, -1},
    {kActionReport, kActionDestroy, kActionStop, kActionFactor, kActionSpawn, kActionSpawnAtSource},
    {kActionFactor, -1, -1, -1, -1, -1},
}};
// The entries of each row before its -1 padding, to be changed together with the rows: the
// obstacle row has five kinds and one -1, hence 5.
constexpr std::array<int, kActionEventKinds> kEventActionCounts = {1, 2, 1, 5, 6, 1};

/// The listing's slots on the set itself, before the attachments.
constexpr int kSetSlots = 4;
// The visit uses slot numbers 0 to 4 and 0 to 5 as action kinds, so these counts depend on the
// kinds being numbered without gaps from 0.
constexpr int kObstacleSlots = 5;
constexpr int kWindSlots = 1;
constexpr int kMagnetSlots = 6;

/// The magnet factor an installed property record switches on.
constexpr float kMagnetFactorOn = 1.0f;

bool IsEventKind(int kind) {
    return kind >= 0 && kind < kActionEventKinds;
}

bool Allows(int event_kind, int action_kind) {
    if (!IsEventKind(event_kind)) {
        return false;
    }
    const auto& row = kEventActions[static_cast<size_t>(event_kind)];
    // The padding is -1, so a find alone would accept an action kind of -1; the second test rules
    // it out.
    return std::find(row.begin(), row.end(), action_kind) != row.end() && action_kind >= 0;
}

// Entries below 0 mean not inherited, so an entry of exactly 0 counts as set.
bool Inherits(const KYREL_ACTION& action) {
    return std::any_of(std::begin(action.inherited), std::end(action.inherited),
                       [](float value) { return value >= 0.0f; });
}

bool HasMagnetProperties(const KYREL_ACTION& action) {
    return action.magnet_kind != 0 || action.magnet_radius != 0 || action.magnet_centre_strength != 0.0f ||
           action.magnet_radius_strength != 0.0f;
}

/// A template marked 3-D whose content is all 2-D takes no actions and is no magnet.
bool IsHollow3d(CParticleSystemLib& system) {
    return system.IsMarked3d() && !system.Is3d(false);
}

/// The source of an obstacle or wind action exists and belongs to emitters of the set's dimensionality.
bool AcceptsObject(const CPhysicBase* object, bool emitter_3d) {
    return object != nullptr && object->Is3d() == emitter_3d;
}

// The source emitter must exist, match the set's emitter in dimensionality, and have the particle
// type named: with 3 types, 0 to 2 pass. MaybeMagnet is a check whose 0 means the type is
// accepted.
bool AcceptsMagnetSource(const KYREL_ACTION& action, bool emitter_3d) {
    if (action.magnet_source_type < 0) {
        return false;
    }
    // A folder's magnet is its first leaf's, as the step finds it.
    EmitterWorld* world = GetEmitterWorld();
    CDimensionSystem* source = world != nullptr ? world->FindMagnetSource(action.source) : nullptr;
    if (source == nullptr || source->particle_system == nullptr || source->frame.is_3d != emitter_3d) {
        return false;
    }
    CParticleSystemLib& system = *source->particle_system;
    if (source->frame.is_3d && IsHollow3d(system)) {
        return false;
    }
    if (action.magnet_source_type >= system.GetParticlesCount()) {
        return false;
    }
    CParticlesLib* type = system.GetParticles(action.magnet_source_type);
    return type != nullptr && type->MaybeMagnet() == 0;
}

// The set's own events have no outside source, so they must come with source 0 and magnet type -1.
// Obstacles and winds are matched to objects_3d, which stands for the emitter's own dimensionality
// when it is kEmitterOwn3d; magnets are matched to the emitter in either case.
bool AcceptsSource(const CDimension& set, const KYREL_ACTION& action, int objects_3d) {
    const bool emitter_3d = set.system->frame.is_3d;
    const bool match_3d = objects_3d == kEmitterOwn3d ? emitter_3d : objects_3d != 0;
    EmitterWorld* world = GetEmitterWorld();
    switch (action.event) {
        case kEventCreation:
        case kEventDestruction:
        case kEventExistence:
            return action.source == 0 && action.magnet_source_type == -1;
        case kEventObstacle:
            return action.magnet_source_type == -1 && world != nullptr &&
                   AcceptsObject(world->FindObstacle(action.source), match_3d);
        case kEventWind:
            return action.magnet_source_type == -1 && world != nullptr &&
                   AcceptsObject(world->FindWind(action.source), match_3d);
        case kEventMagnet:
            return AcceptsMagnetSource(action, emitter_3d);
        default:
            return false;
    }
}

/// The template the spawn of `action` gives birth in: the set's own for a handle below 1, else the template
/// of the emitter with that handle, looked up now; null when that emitter has none.
CParticleSystemLib* SpawnTemplate(const CDimension& set, const KYREL_ACTION& action) {
    if (action.spawn_emitter < 1) {
        return set.particle_system;
    }
    EmitterWorld* world = GetEmitterWorld();
    CDimensionSystem* target = world != nullptr ? world->FindParticleSets(action.spawn_emitter) : nullptr;
    return target != nullptr ? target->particle_system : nullptr;
}

// Refuses fields that the chosen action would not use, so a caller learns of a misfilled request
// instead of having part of it dropped: a destroy action with factor 0.5 fails.
bool AcceptsFields(const CDimension& set, const KYREL_ACTION& action) {
    const bool plain_spawn = action.spawn_type == -1 && action.spawn_kind == 0;
    switch (action.action) {
        case kActionReport:
        case kActionDestroy:
        case kActionStop:
            return action.factor == 0.0f && plain_spawn && !Inherits(action) && !HasMagnetProperties(action);
        case kActionFactor:
            // Magnet properties belong to the factor action of a magnet and to no other.
            return plain_spawn && !Inherits(action) && (action.event == kEventMagnet || !HasMagnetProperties(action));
        case kActionSpawn: {
            if (action.factor != 0.0f || HasMagnetProperties(action)) {
                return false;
            }
            CParticleSystemLib* target = SpawnTemplate(set, action);
            // The type index is checked against the template that will give birth, which may be
            // another emitter's, before it is used to fetch the type.
            if (target == nullptr || action.spawn_type < 0 || action.spawn_type >= target->GetParticlesCount()) {
                return false;
            }
            CParticlesLib* type = target->GetParticles(action.spawn_type);
            return type != nullptr && type->MaybeEmitter(set.particle_system) == 0;
        }
        case kActionSpawnAtSource:
            // The type has to stay -1 here, because installing stores a marker in its place. A
            // direction and inherited values are allowed.
            return action.factor == 0.0f && !HasMagnetProperties(action) && action.spawn_type == -1;
        default:
            return false;
    }
}

// The order of tests matters: the first condition makes sure of set.system and
// set.particle_system, which the source and field checks read without testing.
bool Validate(const CDimension& set, const KYREL_ACTION& action, int objects_3d) {
    if (set.system == nullptr || set.particle_system == nullptr || set.system->frame.kind != kParticleEmitterKind ||
        IsHollow3d(*set.particle_system)) {
        return false;
    }
    return Allows(action.event, action.action) && AcceptsSource(set, action, objects_3d) && AcceptsFields(set, action);
}

void FillSpawn(ACTION_EMITTER& spawn, const KYREL_ACTION& action, int particle_type, int emitter) {
    spawn.emitter = emitter;
    spawn.particle_type = particle_type;
    spawn.direction_mode = action.spawn_kind;
    spawn.CreateHeritable(&action);
}

/// The actions an obstacle or magnet record shares, by action kind; false for the ones it has not.
bool SetSimpleAction(PHYSIC_ATTACHED& record, int action_kind, bool on) {
    // Used with `on` true to install and false to clear; an answer of false leaves factor and
    // spawn to the caller.
    switch (action_kind) {
        case kActionReport:
            record.report = on;
            return true;
        case kActionDestroy:
            record.destroy = on;
            return true;
        case kActionStop:
            record.stop = on;
            return true;
        default:
            return false;
    }
}

ACTION_EMITTER* InstallOnObstacle(PHYSIC_ATTACHED& record, const KYREL_ACTION& action) {
    if (SetSimpleAction(record, action.action, true)) {
        return nullptr;
    }
    if (action.action == kActionFactor) {
        record.factor = action.factor;
        return nullptr;
    }
    // Only a spawn arrives here: Allows has kept other kinds out for obstacles, and
    // InstallOnMagnet has dealt with its own.
    FillSpawn(record.Spawn(), action, action.spawn_type, action.spawn_emitter);
    return &record.Spawn();
}

ACTION_EMITTER* InstallOnMagnet(MAGNET_ATTACHED& record, const KYREL_ACTION& action) {
    switch (action.action) {
        case kActionFactor:
            // On a magnet the factor is a switch that says the properties are in force;
            // action.factor is not stored.
            record.factor = kMagnetFactorOn;
            record.properties.kind = action.magnet_kind;
            record.properties.radius = action.magnet_radius;
            record.properties.centre_strength = action.magnet_centre_strength;
            record.properties.radius_strength = action.magnet_radius_strength;
            return nullptr;
        case kActionSpawnAtSource:
            // The marker takes the place of a particle type and is what IsPresentOnMagnet looks
            // for when it lists this action.
            record.second_spawn.particle_type = kSpawnAtSourceMarker;
            record.second_spawn.direction_mode = action.spawn_kind;
            record.second_spawn.CreateHeritable(&action);
            return &record.second_spawn;
        default:
            return InstallOnObstacle(record, action);
    }
}

// Expects a validated action. The set's own report events are single flags, so installing one
// twice still gives one action in the listing.
ACTION_EMITTER* Install(CDimension& set, const KYREL_ACTION& action) {
    switch (action.event) {
        case kEventCreation:
            set.creation_events = true;
            return nullptr;
        case kEventDestruction:
            if (action.action == kActionReport) {
                set.destruction_events = true;
                return nullptr;
            }
            // A set has one death_action, so a second destruction spawn takes the place of the
            // first.
            FillSpawn(set.death_action, action, action.spawn_type, action.spawn_emitter);
            return &set.death_action;
        case kEventExistence:
            set.existence_events = true;
            return nullptr;
        case kEventWind:
            if (WIND_ATTACHED* wind = set.AttachWind(action.source)) {
                wind->factor = action.factor;
            }
            return nullptr;
        case kEventObstacle: {
            PHYSIC_ATTACHED* obstacle = set.AttachObstacle(action.source);
            return obstacle != nullptr ? InstallOnObstacle(*obstacle, action) : nullptr;
        }
        case kEventMagnet: {
            if (set.magnet.empty()) {
                set.CreateMagnetArray();
            }
            MAGNET_ATTACHED* magnet = set.AttachMagnet(action.source, action.magnet_source_type);
            return magnet != nullptr ? InstallOnMagnet(*magnet, action) : nullptr;
        }
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The listing. Every slot of the fixed layout is visited in order; a slot is present when its action is on.

/// One present action: its event, its action, and the attachment it belongs to (-1 for the set's own).
struct ActionSlot {
    int event = 0;
    int action = 0;
    // An index into set.obstacles, set.winds or set.magnets, whichever `event` calls for.
    int attachment = -1;
};

bool HasSpawn(const ACTION_EMITTER& spawn) {
    return spawn.particle_type != ACTION_EMITTER::kNoSpawn;
}

bool IsPresentOnObstacle(const PHYSIC_ATTACHED& record, int action_kind) {
    switch (action_kind) {
        case kActionReport:
            return record.report;
        case kActionDestroy:
            return record.destroy;
        case kActionStop:
            return record.stop;
        case kActionFactor:
            return record.factor != 0.0f;
        case kActionSpawn:
            return HasSpawn(record.Spawn());
        default:
            return false;
    }
}

bool IsPresentOnMagnet(const MAGNET_ATTACHED& record, int action_kind) {
    if (action_kind == kActionSpawnAtSource) {
        // Tested apart, because this spawn lives in second_spawn and not in the record that
        // Spawn() returns.
        return record.second_spawn.particle_type == kSpawnAtSourceMarker;
    }
    return IsPresentOnObstacle(record, action_kind);
}

/// Calls `visit` for each present action in listing order until it answers true; answers whether it did.
template <class Visit>
bool VisitActions(const CDimension& set, Visit&& visit) {
    // Paired by index with own_present below; the two arrays must keep the same order.
    const std::array<ActionSlot, kSetSlots> own = {{
        {kEventCreation, kActionReport, -1},
        {kEventDestruction, kActionReport, -1},
        {kEventDestruction, kActionSpawn, -1},
        {kEventExistence, kActionReport, -1},
    }};
    const std::array<bool, kSetSlots> own_present = {set.creation_events, set.destruction_events,
                                                     HasSpawn(set.death_action), set.existence_events};
    for (int i = 0; i < kSetSlots; ++i) {
        // The presence test comes first, so `visit` sees present slots only and can count them.
        // With creation reports on, one obstacle that only reports, and one wind, the listing is 0
        // creation, 1 obstacle, 2 wind.
        if (own_present[static_cast<size_t>(i)] && visit(own[static_cast<size_t>(i)])) {
            return true;
        }
    }
    for (int o = 0; o < static_cast<int>(set.obstacles.size()); ++o) {
        for (int a = 0; a < kObstacleSlots; ++a) {
            if (IsPresentOnObstacle(set.obstacles[static_cast<size_t>(o)], a) &&
                visit(ActionSlot{kEventObstacle, a, o})) {
                return true;
            }
        }
    }
    // A wind has its one slot, its factor, always present.
    static_assert(kWindSlots == 1);
    for (int w = 0; w < static_cast<int>(set.winds.size()); ++w) {
        if (visit(ActionSlot{kEventWind, kActionFactor, w})) {
            return true;
        }
    }
    for (int m = 0; m < static_cast<int>(set.magnets.size()); ++m) {
        for (int a = 0; a < kMagnetSlots; ++a) {
            if (IsPresentOnMagnet(set.magnets[static_cast<size_t>(m)], a) && visit(ActionSlot{kEventMagnet, a, m})) {
                return true;
            }
        }
    }
    return false;
}

// Counts present slots until `index` is reached: index 2 passes over two and takes the third. Past
// the end the visit runs out and `found` keeps its old value.
bool FindSlot(const CDimension& set, int index, ActionSlot& found) {
    if (index < 0) {
        return false;
    }
    int position = 0;
    return VisitActions(set, [&](const ActionSlot& slot) {
        if (position++ == index) {
            found = slot;
            return true;
        }
        return false;
    });
}

void ReportSpawn(const ACTION_EMITTER& spawn, KYREL_ACTION& out) {
    out.spawn_emitter = spawn.emitter;
    out.spawn_type = spawn.particle_type;
    out.spawn_kind = spawn.direction_mode;
    spawn.GetHeritable(&out);
}

void Report(const CDimension& set, const ActionSlot& slot, KYREL_ACTION& out) {
    // Starts from neutral values, so fields the action does not use read as unset. DestroyAction
    // relies on the source and magnet type filled in below to find the attachment again.
    FillActionIdentity(&out);
    out.event = slot.event;
    out.action = slot.action;
    // For the set's own events this turns -1 into a huge number; only the attachment cases index
    // with it.
    const size_t attachment = static_cast<size_t>(slot.attachment);
    switch (slot.event) {
        case kEventDestruction:
            if (slot.action == kActionSpawn) {
                ReportSpawn(set.death_action, out);
            }
            return;
        case kEventWind:
            out.source = set.winds[attachment].handle;
            out.factor = set.winds[attachment].factor;
            return;
        case kEventObstacle: {
            const PHYSIC_ATTACHED& record = set.obstacles[attachment];
            out.source = record.handle;
            if (slot.action == kActionFactor) {
                out.factor = record.factor;
            } else if (slot.action == kActionSpawn) {
                ReportSpawn(record.Spawn(), out);
            }
            return;
        }
        case kEventMagnet: {
            const MAGNET_ATTACHED& record = set.magnets[attachment];
            out.source = record.handle;
            out.magnet_source_type = record.source_type;
            // The factor field is left out, since on a magnet it only switches the properties on.
            if (slot.action == kActionFactor) {
                out.magnet_kind = record.properties.kind;
                out.magnet_radius = record.properties.radius;
                out.magnet_centre_strength = record.properties.centre_strength;
                out.magnet_radius_strength = record.properties.radius_strength;
            } else if (slot.action == kActionSpawn) {
                ReportSpawn(record.Spawn(), out);
            } else if (slot.action == kActionSpawnAtSource) {
                out.spawn_emitter = 0;
                out.spawn_type = -1;
                out.spawn_kind = record.second_spawn.direction_mode;
                record.second_spawn.GetHeritable(&out);
            }
            return;
        }
        default:
            return;
    }
}

void ClearSpawn(ACTION_EMITTER& spawn) {
    // The type alone decides whether a spawn is present, so the emitter and inherited values can
    // stay behind.
    spawn.particle_type = ACTION_EMITTER::kNoSpawn;
    spawn.direction_mode = ACTION_EMITTER::kDirectionRandom;
}

/// Whether an obstacle or magnet record still does anything that keeps it attached. A magnet's spawn in its
/// source set alone does not.
bool KeepsAttached(const PHYSIC_ATTACHED& record) {
    // second_spawn is not part of this test. When a magnet reports and also spawns in its source
    // set, removing the report detaches it, and the other spawn goes with it.
    return record.report || record.destroy || record.stop || record.factor != 0.0f || HasSpawn(record.Spawn());
}

void ClearOnObstacle(PHYSIC_ATTACHED& record, int action_kind) {
    if (SetSimpleAction(record, action_kind, false)) {
        return;
    }
    if (action_kind == kActionFactor) {
        record.factor = 0.0f;
    } else if (action_kind == kActionSpawn) {
        ClearSpawn(record.Spawn());
    }
}

void ClearOnMagnet(MAGNET_ATTACHED& record, int action_kind) {
    if (action_kind == kActionFactor) {
        record.factor = 0.0f;
        record.properties = MAGNET_PROPERTIES{};
    } else if (action_kind == kActionSpawnAtSource) {
        record.second_spawn.particle_type = ACTION_EMITTER::kNoSpawn;
        record.second_spawn.direction_mode = ACTION_EMITTER::kDirectionRandom;
    } else {
        ClearOnObstacle(record, action_kind);
    }
}

// Undoes one action as GetAction described it, found by event, kind and source, and not by index.
// An obstacle or magnet that is not attached is passed over.
void Remove(CDimension& set, const KYREL_ACTION& action) {
    switch (action.event) {
        case kEventCreation:
            set.creation_events = false;
            return;
        case kEventDestruction:
            if (action.action == kActionReport) {
                set.destruction_events = false;
            } else {
                ClearSpawn(set.death_action);
            }
            return;
        case kEventExistence:
            set.existence_events = false;
            return;
        case kEventWind:
            // A wind carries nothing but its factor, so removing that action is detaching the
            // wind.
            set.DetachWind(action.source, true);
            return;
        case kEventObstacle: {
            const auto found =
                std::find_if(set.obstacles.begin(), set.obstacles.end(),
                             [&](const PHYSIC_ATTACHED& record) { return record.handle == action.source; });
            if (found == set.obstacles.end()) {
                return;
            }
            ClearOnObstacle(*found, action.action);
            // Tested after the clearing, so that the last action to go takes the attachment with
            // it. `found` must not be used after the detach, which changes the list it points
            // into.
            if (!KeepsAttached(*found)) {
                set.DetachObstacle(action.source, true);
            }
            return;
        }
        case kEventMagnet: {
            // Two magnets of one emitter differ only by their source type.
            const auto found = std::find_if(set.magnets.begin(), set.magnets.end(), [&](const MAGNET_ATTACHED& record) {
                return record.handle == action.source && record.source_type == action.magnet_source_type;
            });
            if (found == set.magnets.end()) {
                return;
            }
            ClearOnMagnet(*found, action.action);
            if (!KeepsAttached(*found)) {
                set.DetachMagnet(action.source, action.magnet_source_type, true);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

// Zeroing alone would not mean unset: 0 is a valid particle type, and an inherited entry of 0
// counts as inherited. `out` must not be null.
void FillActionIdentity(KYREL_ACTION* out) {
    *out = KYREL_ACTION{};
    out->magnet_source_type = -1;
    out->spawn_type = -1;
    std::fill(std::begin(out->inherited), std::end(out->inherited), kNotInherited);
}

// An unknown event has 0 actions, and GetEventAction leans on that: with a count of 0 it refuses
// any index before touching the table.
int GetEventActionCount(int event_kind) {
    return IsEventKind(event_kind) ? kEventActionCounts[static_cast<size_t>(event_kind)] : 0;
}

int GetEventAction(int event_kind, int index) {
    if (index < 0 || index >= GetEventActionCount(event_kind)) {
        return -1;
    }
    return kEventActions[static_cast<size_t>(event_kind)][static_cast<size_t>(index)];
}

// A refused action leaves the set as it was. `target` is cleared first and stays null on failure
// and for actions without a spawn. The pointer leads to a record the set works with, so do not
// keep it past a change to the set's actions.
int CreateAction(CDimension* set, const KYREL_ACTION* action, ACTION_EMITTER** target, int objects_3d) {
    if (target != nullptr) {
        *target = nullptr;
    }
    if (set == nullptr || action == nullptr || !Validate(*set, *action, objects_3d)) {
        return kResultError;
    }
    ACTION_EMITTER* filled = Install(*set, *action);
    if (target != nullptr) {
        *target = filled;
    }
    return kResultSuccess;
}

int GetActionCount(CDimension* set) {
    if (set == nullptr) {
        return 0;
    }
    int count = 0;
    VisitActions(*set, [&](const ActionSlot&) {
        ++count;
        return false;
    });
    return count;
}

// `out` is written only on success. An index past the end is an error, so a caller can also list
// the actions by counting up until the call fails.
int GetAction(CDimension* set, int index, KYREL_ACTION* out) {
    ActionSlot slot;
    if (set == nullptr || out == nullptr || !FindSlot(*set, index, slot)) {
        return kResultError;
    }
    Report(*set, slot, *out);
    return kResultSuccess;
}

// Reads the action first, because Remove works by event, kind and source. Later actions move down,
// so after index 0 is destroyed the next remaining action is found at 0 again.
int DestroyAction(CDimension* set, int index) {
    KYREL_ACTION action;
    if (GetAction(set, index, &action) != kResultSuccess) {
        return kResultError;
    }
    Remove(*set, action);
    return kResultSuccess;
}

}  // namespace Quenvaro
