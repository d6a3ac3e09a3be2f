#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CKyrelStream;

/// What can happen to a particle.
enum EventKind : int {
    kEventCreation = 0,
    kEventDestruction = 1,
    kEventExistence = 2,
    /// Meeting an obstacle, named by the event's first path.
    kEventCollision = 3,
    /// Coming under a magnet, named by the third path.
    kEventMagnet = 4,
    /// Meeting a wind, named by the second path.
    kEventWind = 5,
};

/// What a particle then does, as far as its stored values go: action 3 scales a bounce or push (or sets a
/// magnet's pull), actions 4 and 5 give birth to particles in an emitter.
enum EventAction : int {
    kActionScaled = 3,
    /// Births in the emitter the event's target path names.
    kActionBirthInEmitter = 4,
    kActionBirth = 5,
};

/// The place of an item of the effect's tree that an event refers to, known by its ID.
class CTreePath {
public:
    /// The least a stored path takes: three words, an empty name and a folder count.
    static constexpr uint64_t kSmallestRecordSize = 4 + 4 + 4 + 1 + 4;

    CTreePath() = default;
    virtual ~CTreePath() = default;

    /// Reading drops the item's name and the folder names the record carries; a folder count that is negative
    /// or more than the stream holds marks the stream damaged. Writing stores an empty name and no folders.
    void Serialize(CKyrelStream& stream);
    /// Paths are the same when they name the same ID.
    bool operator==(const CTreePath& other) const { return id == other.id; }
    bool operator!=(const CTreePath& other) const { return !(*this == other); }

    /// Moves through the record; 0 afterwards.
    int leading = 0;
    uint32_t id = 0;
    int index = -1;
};

/// A value a born particle may take from the particle whose event gave birth to it.
struct HERITABLE_PROPERTY {
    bool operator==(const HERITABLE_PROPERTY&) const = default;

    bool on = false;
    float value = 0.0f;
};

/// How a magnet pulls.
struct MAGNET_PROPERTIES {
    static constexpr int kDefaultRadius = 9999;
    static constexpr float kDefaultStrength = 100.0f;

    /// The four fields in order, and nothing else.
    void Serialize(CKyrelStream& stream);
    bool operator==(const MAGNET_PROPERTIES&) const = default;

    int kind = 0;
    int radius = kDefaultRadius;
    float centre_strength = kDefaultStrength;
    float radius_strength = kDefaultStrength;
};

/// One event of a particle type and the action its particles take.
class EVENT {
public:
    static constexpr int kCurrentVersion = 2;
    static constexpr int kVersionWithHeritable = 1;
    static constexpr int kVersionWithLimited = 2;
    static constexpr int kHeritableCount = 8;
    static constexpr uint64_t kHeritableRecordSize = 1 + 4;
    /// The least a stored event of the oldest version takes.
    static constexpr uint64_t kSmallestRecordSize = 4 + 1 + 4 + 4 * CTreePath::kSmallestRecordSize + 4 + 4 + 4 + 16 + 4;
    /// The action of an event whose kind allows none.
    static constexpr int kNoAction = -1;

    EVENT() { ResetOptionalFields(); }
    virtual ~EVENT() = default;

    /// Reading keeps at most eight heritable properties and drops any further ones; a heritable count that
    /// is negative or more than the stream holds marks the stream damaged. The version is 2 afterwards.
    void Serialize(CKyrelStream& stream);
    bool operator==(const EVENT& other) const;
    bool operator!=(const EVENT& other) const { return !(*this == other); }

    /// The number of actions the kind allows; 0 for kinds outside 0..5.
    int GetActionCount() const;
    /// The `i`-th action the kind allows, or -1.
    int GetAction(int i) const;
    /// Changes the kind; an action the new kind does not allow becomes its first one (0, or 3 for a wind, or
    /// -1 for a kind that allows none).
    void SetEvent(int new_kind);

    bool IsFactor() const { return action == kActionScaled && kind != kEventMagnet; }
    float GetFactor() const;
    void SetFactor(float factor);
    bool IsMagnetProperties() const { return action == kActionScaled && kind == kEventMagnet; }
    /// The magnet's properties for a magnet event with action 3, else null.
    MAGNET_PROPERTIES* GetMagnetProperties();
    bool IsPathToEmitter() const { return action == kActionBirthInEmitter; }
    bool IsDirectionForEmitter() const { return action == kActionBirthInEmitter || action == kActionBirth; }
    /// The ID of the emitter births go to for action 4, else 0.
    uint32_t GetEmitterID() const { return IsPathToEmitter() ? target.id : 0; }
    bool IsPathToOperand() const { return kind == kEventCollision || kind == kEventMagnet || kind == kEventWind; }
    /// The obstacle, magnet or wind the kind refers to: 0 and -1 for the other kinds.
    uint32_t GetOperandID() const;
    int GetOperandIndex() const;

    /// The host's form of the action.
    void To_KYREL_ACTION(KYREL_ACTION* out) const;

    int version = kCurrentVersion;
    bool on = true;
    int kind = kEventDestruction;
    /// The obstacle, the wind and the magnet an event may refer to, in that order.
    std::array<CTreePath, 3> operands;
    int action = 0;
    float collision_factor = 1.0f;
    float wind_factor = 1.0f;
    MAGNET_PROPERTIES magnet;
    /// The emitter action 4 gives birth in.
    CTreePath target;
    /// How the born particles take their direction.
    int spawn_kind = 0;
    std::array<HERITABLE_PROPERTY, kHeritableCount> heritable;
    /// Copied into the spawn target's limited switch.
    bool limited = true;

private:
    /// What records older than the current version lack.
    void ResetOptionalFields();
    const CTreePath* Operand() const;
};

/// The events of a particle type.
class CEventList {
public:
    CEventList() = default;
    CEventList(const CEventList&) = default;
    CEventList& operator=(const CEventList&) = default;
    virtual ~CEventList() = default;

    /// No events, current index -1.
    void Clear();
    /// Reading starts with `Clear`; a count that is negative or more than the stream holds marks the stream
    /// damaged. The version is 0 afterwards.
    void Serialize(CKyrelStream& stream);
    bool operator==(const CEventList& other) const { return current == other.current && events == other.events; }
    bool operator!=(const CEventList& other) const { return !(*this == other); }

    /// Appends an event with the defaults and answers it.
    EVENT* Add();
    /// Removes event `index`; nothing outside the list.
    void Delete(int index);
    /// Swaps two events; nothing unless both are in the list.
    void Exchange(int first, int second);
    int GetCount() const { return static_cast<int>(events.size()); }

    int version = 0;
    int current = -1;
    std::vector<EVENT> events;
};

}  // namespace Quenvaro
