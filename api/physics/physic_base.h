#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CKyrelEmitter;
class CKyrelObstacle;
class CKyrelWind;
class CPhysicBase;
class CTimeline;
class CTrack;

/// What an authoring tool finds an object by: the ID and name of the item it was made from.
struct FIND_EDITOR_DATA {
    uint32_t id = 0;
    CKyrelString name;
};

/// The animation an object made from an effect file follows, with the emitters that use it. The first
/// emitter of the list drives it: its time moves the object's timeline on.
struct TIMELINE_PHYSIC_DATA {
    struct Driver {
        uint32_t stamp = 0;
        CKyrelEmitter* emitter = nullptr;
    };

    TIMELINE_PHYSIC_DATA();
    ~TIMELINE_PHYSIC_DATA();
    TIMELINE_PHYSIC_DATA(const TIMELINE_PHYSIC_DATA&) = delete;
    TIMELINE_PHYSIC_DATA& operator=(const TIMELINE_PHYSIC_DATA&) = delete;

    /// Appends `emitter` with the next stamp; answers its index.
    int Add(CKyrelEmitter* emitter);
    /// The index of `emitter` in the list, or -1.
    int Find(const CKyrelEmitter* emitter) const;
    /// Makes `track` the timeline's first track and keeps it: a timeline does not own tracks handed to it.
    /// Makes an empty timeline when there is none.
    void TakeTrack(std::unique_ptr<CTrack> track);
    /// The timeline's first track, whose keys move the object; null when there is none.
    CTrack* GetFirstTrack() const;

    /// Seconds: the driving emitter's time when the object last moved on.
    double current_time = 0.0;
    std::unique_ptr<CTimeline> timeline;
    /// The track handed over with `TakeTrack`; a copied timeline owns the tracks it made itself.
    std::unique_ptr<CTrack> own_track;
    std::vector<Driver> emitters;
    uint32_t next_stamp = 0;
};

/// What the physics objects need of the emitters that use them and of the registries that hold them. The
/// emitter layer fills the emitter side, the interface the registry side; a hook left empty does nothing
/// (no control, time 0, releasing on, nothing destroyed).
struct PhysicsHooks {
    /// The emitter starts or stops driving the object's timeline.
    void (*add_physic_control)(CKyrelEmitter& emitter, CPhysicBase& object) = nullptr;
    void (*delete_physic_control)(CKyrelEmitter& emitter, CPhysicBase& object) = nullptr;
    /// The emitter's time in milliseconds.
    double (*emitter_time)(CKyrelEmitter& emitter) = nullptr;
    /// Whether a released object made from events may leave its registry: not while the emitter reads its
    /// particle sets back from a saved state, which makes them again from the same objects.
    bool (*releases_physics)(const CKyrelEmitter& emitter) = nullptr;
    /// Destroys a released object in its registry (which deletes it).
    void (*destroy_obstacle)(CKyrelObstacle& obstacle) = nullptr;
    void (*destroy_wind)(CKyrelWind& wind) = nullptr;
};

inline PhysicsHooks physics_hooks;

/// What obstacles and winds share: how many attachments hold them, whether they belong to 3D emitters, and
/// the animation that objects made from an effect file follow.
class CPhysicBase {
public:
    CPhysicBase();
    CPhysicBase(const CPhysicBase&) = delete;
    CPhysicBase& operator=(const CPhysicBase&) = delete;
    virtual ~CPhysicBase();

    /// One more attachment holds the object; an animated object is driven by `emitter` from now on.
    void IncReferences(CKyrelEmitter* emitter);
    /// One attachment lets go; `emitter` stops driving the object. True when that was the last reference of
    /// an object made from events. The obstacle and the wind also destroy such an object in its registry:
    /// after a true answer of theirs the object may be gone.
    virtual bool DecReferences(CKyrelEmitter* emitter);
    /// Moves the timeline on by the driving emitter's time since the last call.
    virtual void UpdatePhysics();
    /// Takes the object's values from its timeline's first track at the timeline's time.
    virtual void UpdatePhysicData() = 0;

    /// Called for each object an emitter drives, before the emitter steps its particles.
    void SetTimelineEmitter(CKyrelEmitter* emitter);

    void SetFindData(const FIND_EDITOR_DATA* data);
    const FIND_EDITOR_DATA* GetFindData() const { return find_data.get(); }
    void CreateTimelineData();
    void DestroyTimelineData();
    TIMELINE_PHYSIC_DATA* GetTimelineData() const { return timeline_data.get(); }

    int GetReferences() const { return references; }
    bool Is3d() const { return is_3d; }

    std::unique_ptr<FIND_EDITOR_DATA> find_data;
    int references = 0;
    /// Set for objects made from an effect file's events.
    bool destroy_when_unreferenced = false;
    /// An action attaches the object only to particle types of emitters of the same dimensionality.
    bool is_3d = false;
    std::unique_ptr<TIMELINE_PHYSIC_DATA> timeline_data;

protected:
    /// The copy's own animation: a new timeline made from the source's (see `CTimeline`'s copy), at the
    /// source's time, driven by nobody yet.
    void CopyTimelineFrom(const CPhysicBase& source);
};

}  // namespace Quenvaro
