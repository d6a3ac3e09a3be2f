#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CDimension;
struct ACTION_EMITTER;

/// The actions a particle type can take, by event. An event allows the actions of its row, listed in this
/// order; every other pairing is refused.
inline constexpr int kActionEventKinds = 6;
/// Action kinds.
enum ActionKind : int {
    kActionReport = 0,
    kActionDestroy = 1,
    kActionStop = 2,
    /// Obstacle: bounce factor; wind: push factor; magnet: the magnet's properties.
    kActionFactor = 3,
    kActionSpawn = 4,
    /// A particle of the magnet's source type is born where the particle arrives.
    kActionSpawnAtSource = 5,
};
/// The second spawn of a magnet holds this particle type while its arrival spawn is on.
inline constexpr int kSpawnAtSourceMarker = 1000000;

/// An inherited value that the host's record leaves out.
inline constexpr float kNotInherited = -1.0f;
/// The host record's defaults: a creation report with nothing else set, no source type, no spawn, nothing
/// inherited.
void FillActionIdentity(KYREL_ACTION* out);

/// How many actions event `event_kind` allows (0 for a kind that is no event).
int GetEventActionCount(int event_kind);
/// The `index`-th action event `event_kind` allows, or -1.
int GetEventAction(int event_kind, int index);

/// The 3-D flag an action's obstacle, wind or magnet source must have: the set's emitter's own.
inline constexpr int kEmitterOwn3d = -1;

/// Validates `action` and installs it on the particle set `set`, which is the set's own emitter's: the file's
/// events install through here as the host's actions do, and neither touches the host's particle-type lock.
/// Answers -1 when installed, -2 when refused (nothing changes then). `target`, when not null, receives the
/// spawn record the action filled (spawn actions) or null. `objects_3d` (0 or 1) is the 3-D flag the
/// action's obstacle or wind must have when it is not the emitter's own: the file's events match them by the
/// flag the effect had when it was first bound.
int CreateAction(CDimension* set, const KYREL_ACTION* action, ACTION_EMITTER** target, int objects_3d = kEmitterOwn3d);

/// The number of actions present on `set`, in the order `GetAction` lists them.
int GetActionCount(CDimension* set);
/// Fills `out` with the `index`-th present action of `set`: -1, or -2 for an index outside the list.
int GetAction(CDimension* set, int index, KYREL_ACTION* out);
/// Removes the `index`-th present action of `set`, detaching an obstacle or magnet that is then left with
/// nothing to do and a wind at once: -1, or -2 for an index outside the list.
int DestroyAction(CDimension* set, int index);

}  // namespace Quenvaro
