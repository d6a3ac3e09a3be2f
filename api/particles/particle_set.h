#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "particles/attachments.h"
#include "particles/beam_path.h"
#include "particles/dimension_render_temp.h"
#include "particles/motion.h"
#include "particles/particle.h"
#include "particles/particle_trail.h"
#include "shapes/birth_loop.h"

namespace Quenvaro {

class CCompi;
class CCompiSystem;
class CCompilatorArray;
class CCompilatorArrayColor;
class CCompilatorArraySize;
class CCompilatorArrayTrailAlpha;
class CCompilatorArrayVisible;
class CDimensionSystem;
class CKeyArrayPosition;
class CParamIntervalLib;
class CParamLib;
class CParticleSystemLib;
class CParticlesLib;
struct EmitterFrame;
struct RENDER_LOCKER;
struct RENDER_POSITION;

/// A list of slot indices with the growth rule of the particle lists: the first allocation holds 10 entries,
/// each growth adds max(10, count / 4). The entries past the count are capacity kept for reuse.
struct ParticleIndexList {
    static constexpr int kFirstCapacity = 10;

    std::vector<uint32_t> entries;
    int count = 0;

    int Capacity() const { return static_cast<int>(entries.size()); }
    void Push(uint32_t index);
    /// Empties the list and frees its entries.
    void Release() {
        entries = {};
        count = 0;
    }
};

/// The public records of newborn particles, handed out by the walk until the particle's next step, and the
/// indices of records that have been released.
struct CreatedCopyList {
    std::vector<KYREL_PARTICLE> records;
    int count = 0;
    ParticleIndexList free;
};

/// Numbers the newborn particles of the particle types that share one mix level, so that a sort can mix
/// them in birth order.
struct CMixer {
    /// The number the next newborn gets.
    uint32_t current = 0;
    /// The number of particle types that share the mixer.
    uint32_t period = 0;
    uint32_t highest = 0;
    uint32_t running = 0;
    uint32_t step = 0;

    /// After each newborn of one type.
    void Next();
    /// After the births of every type of the level.
    void End();
    /// Every field but the period 0.
    void Clear();
};

/// How the emitter's tail code has the set place new particles along a tail.
struct TailPlacement {
    enum Mode : int {
        kNone = 0,
        kInOrder = 1,
        kRandom = 2,
    };

    int mode = kNone;
    /// In steps.
    float length = 0.0f;
    CPointVector3 step_vector;
    bool keep_offsets = false;
    double step = 0.0;
    bool switch_to_random = false;
    int countdown = 0;
    int total = 0;
    /// The range of life already lived, in per cent.
    float elapsed_from = 0.0f;
    float elapsed_to = 0.0f;
    bool direction_from_tail = false;
    float size_at_head = 0.0f;
    float size_at_end = 0.0f;
    CPointVector3 offset;
};

/// The particles of one particle type of a live emitter, as a structure of arrays over one slot index: a
/// main record per slot and side arrays that exist only when a setting of the type needs them (an empty
/// vector is an absent array). A slot is free while its life left is 0; a particle keeps its slot for its
/// whole life. All arrays share one capacity.
class CDimension : public CBirthSink {
public:
    /// The walk's orders.
    enum WalkOrder : int {
        kWalkUnprepared = -1,
        kWalkSlots = 0,
        kWalkAliveBackwards = 1,
        kWalkAliveForwards = 2,
    };
    /// What `GetNextParticle2` answers besides a record.
    static constexpr uintptr_t kWalkEnd = 0;
    static constexpr uintptr_t kWalkSkip = 1;
    static constexpr uintptr_t kWalkRaw = 2;
    /// What `GetNextParticleIndex` answers besides a slot.
    static constexpr int kIndexWalkEnd = -2;
    static constexpr int kIndexWalkSkip = -1;

    static constexpr int kFirstCapacity = 10;
    static constexpr int kMinimumGrowth = 10;

    CDimension();
    CDimension(const CDimension&) = delete;
    CDimension& operator=(const CDimension&) = delete;
    virtual ~CDimension();

    // Making, emptying, copying.
    /// Binds the set to particle type `type` of `system`'s template, with its compiled parameters.
    void Create(CDimensionSystem* system, CParticlesLib* type, CCompi* compi);
    void Clear();
    /// Removes every particle at once, without events, and shrinks the set.
    void Stop();
    /// Becomes a copy of `source`'s particles, moved by (dx, dy) (or back by it when `subtract`); parent
    /// pointers are rebased onto `parent_copy`.
    void Copy(CDimension* source, CDimensionSystem* owner, CDimension* parent_copy, bool subtract, float dx, float dy);
    /// Empties the set for a new run; the arrays keep their capacity.
    void Restart();

    // Slots.
    /// A slot for a new particle: the one freed last, else the next unused one, growing the arrays.
    int GetIndexOfNewParticle();
    /// The slot the next birth would get, without taking it (the arrays may grow all the same).
    int GetTemporaryIndexOfNewParticle();
    int GetCapacity() const { return capacity; }
    int GetUsedCount() const { return used; }

    // Side arrays made on demand, at the current capacity.
    void CreateUserArray();
    void CreateMagnetArray();
    void CreateVisibleArray();
    void CreateSpinArray();
    void CreateWeightArray();
    void CreateAngularVelocityArray();
    void CreateMotionRandArray();
    void CreateDiagramArray();
    void CreateOffsetEmitterArray();
    void CreateChildPositionForObstacleArray(RENDER_POSITION* position);
    /// Numbers newborns with `mixer` (null stops numbering).
    void SetMixer(CMixer* mixer);

    // Lists.
    /// Appends to the next alive list.
    void AddParticleToAliveList(unsigned int index) override;
    /// The next list becomes the current one; the old current list is reused, empty, as the next.
    void ExchangeAliveList();
    void ClearInterpolation();
    /// A new interpolated step begins: the live particles, in the walk order of the set, become the ring.
    void CopyParticlesToInterpolation();
    /// Appends live particle `index` to the interpolation ring.
    void ParticleToInterpolation(int index);
    void AddParticleToCreatedCopyList(int index) override;
    void DeleteParticleFromCreatedCopyList(KYREL_PARTICLE_EX* particle);
    /// Parks the created-copy list (spawned particles get no copies) and brings it back.
    void TurnOffCreatedCopy();
    void RestoreCreatedCopy();

    // Birth and death.
    /// A new particle at (0, 0, 0), its life and factors drawn, counted in the set and the emitter.
    int AddNewParticle() override;
    /// The death of the particle in `slot`: its destruction event, its limits and its slot back on the deleted
    /// list.
    void AddParticleToDeletedList(unsigned int slot, bool counted);
    /// Steps every particle of the current alive list once; answers how many live on (0 when none is left).
    int Update(unsigned int ms, float seconds);
    /// The creation offset for the births of this update, turned by the emitter's angle or rotation.
    void RefreshOffsetForCreationOfParticles();

    // The walk and the public records.
    /// One step of the walk: `kWalkEnd`, `kWalkSkip`, `kWalkRaw` (raw walk) or the particle's record.
    uintptr_t GetNextParticle2();
    /// The same walk by slot: `kIndexWalkEnd`, `kIndexWalkSkip` or a slot.
    int GetNextParticleIndex();
    /// The host's walk: the next particle's full record, or null at the end.
    KYREL_PARTICLE_EX* GetNextParticle();
    /// The public record of particle `index`, as the walk hands it out; `kWalkSkip` for one not drawn.
    uintptr_t GetParticle(int index);
    uintptr_t GetParticle2(int index);
    uintptr_t FillParticle(int index);
    /// The host's walk in blocks: up to `capacity` particles from the cursor on, the records and the cursor,
    /// locker and iteration record exactly as that many `GetNextParticle` calls leave them. The records go to
    /// `records`, their slots to `slots`; answers how many, fewer than `capacity` only at the end of the walk.
    int GetNextParticles(KYREL_PARTICLE* records, int* slots, int capacity);
    /// The particle's public position, whether or not it is drawn.
    void GetParticlePosition(int index, CPointVector3* out);
    /// The particle's world position in the library's axes, for events.
    KYREL_POSITION GetEventPosition(int index);

    // The birth loop's requests.
    void GetBirthParameters(BIRTH_PARAMETERS& parameters) override;
    BIRTH_COUNTERS& GetBirthCounters() override { return birth_counters; }
    BIRTH_PARENT GetBirthParent(int position) override;
    void PrepareParentDirection(uint32_t parent) override;
    int64_t GetEmitterParticleCount() override;
    void SetBirthRecord(int index, const BIRTH_RECORD& record) override;
    void RefuseNewParticle(int index) override;
    void UpdateNewParticle(int index, unsigned int advance, float step_factor) override;

    // Who the set belongs to.
    EmitterFrame& Frame() const;
    /// The set's particle-type index, which with the emitter's handle names its particles in events and
    /// descriptors.
    int GetTypeIndex() const;

    // ---- step, motion and alignment ----
    // (members of the per-particle step, the motion model and the placement of new particles)
    /// Completes the birth of a placed particle whose parent is at (px, py, pz): its frame, start angle and
    /// orientation, the emitter's turn of its place, the clip and the limiter zone, and the children born on
    /// it. False when it is refused; its life left is then 0.
    bool AlignNewParticle(int index, float px, float py, float pz) override;
    /// Advances one particle by `advance` ms (`step_factor` seconds). True when it lives on: it is then on the
    /// next alive list and counted in `counter`; false when it died.
    bool UpdateParticle(int index, unsigned int advance, float step_factor, int& counter);
    /// Steps the current alive list when no existence events are raised; answers the number of survivors.
    int StepAliveParticles(unsigned int ms, float seconds);
    /// Turns the particle to face along `move`, or for a type turned in 3-D takes `move` as its rotation axis.
    void AlignParticle(int index, const KYREL_POSITION& move);
    /// Frees an attached particle at its absolute position (and its ring entry with `interpolation`).
    void DetachChildParticle(int index, bool interpolation);
    /// The particle's move over `seconds` at life point `frame`, in its own coordinates. On entry `move.x`
    /// holds the step in ms, which a path reads.
    void GetParticleMove(int index, int frame, float seconds, KYREL_POSITION& move);
    /// The same for a step of 0 ms.
    KYREL_POSITION GetParticleMove(int index, int frame, float seconds);
    /// The first move of a new particle: what it would move over 0.01 s, or along its path over the first
    /// frame that moves it.
    void GetParticleMoveFirst(int index, KYREL_POSITION& move);
    KYREL_POSITION GetParticleMoveFirst(int index);
    /// The particle's direction of motion, scaled by 0.3.
    void GetParticleDirectionFirst(int index, KYREL_POSITION& direction);
    /// Adds the pull of the particle's magnet and the push of its wind to `move`, which is in the particle's
    /// frame already. `reach` is the emitter's absolute scale for a world-placed particle, else 1.
    void GetParticleMovePhysics(int index, float seconds, KYREL_POSITION& move, float reach);
    /// Turns particle `index` to leave along `leaving` (world units), as after a bounce: by heading and
    /// elevation for a 3-D type, by its heading in the plane otherwise.
    void TakeLeavingDirection(int index, const CPointVector3& leaving);

    /// The simulation's own cache of orientation matrices, apart from the render scratch.
    MotionMatrixCache motion_matrices;
    /// Each particle's direction while nothing turns its heading.
    DirectionCache directions;

private:
    struct StepSettings;
    StepSettings PrepareStep(bool cached_directions);
    FreeMotion PrepareFreeMotion(DirectionCache* cache);
    bool IsPlainStep(const StepSettings& settings) const;
    template <bool kGeneral>
    void StepAll(unsigned int ms, float seconds, int& counter, const StepSettings& prepared);
    template <bool kGeneral>
    bool StepParticle(int index, unsigned int ms, float seconds, int& counter, const StepSettings& settings);
    bool KillParticle(int index, bool interpolation_step);
    void MoveParticle(int index, int frame, float seconds, KYREL_POSITION& move, const FreeMotion& motion);
    /// The path part of the motion model; false when the particle moves freely after all.
    bool MoveAlongPath(int index, int frame, float seconds, KYREL_POSITION& move, const FreeMotion& motion);
    void CreateChildrenOnParticle(int index);
    /// The start-angle range new particles draw from.
    void GetStartAngleRange(float& low, float& high) const;
    /// Set while the first move of a path particle is searched for, which keeps a looping path from wrapping.
    bool searching_first_move_ = false;
    /// The one-entry alive list of a particle that its children are born on.
    ParticleIndexList lone_parent_;
    /// Set while children are born on one of this set's particles: the set then takes no births from them.
    bool bearing_children_ = false;

    // Magnets, winds, obstacles and spawns in the step.
    /// Looks the sources of the magnets and the winds up for the moves that follow.
    void FindMovePhysics();
    /// The move of a particle at `frame` over `seconds` as the spawn at death measures it: a step of 0 ms,
    /// no obstacle and no magnet.
    KYREL_POSITION MoveWithoutPulls(int index, int frame, float seconds);
    /// The spawn when particle `index` dies, by the death action.
    void SpawnAtDeath(int index);
    /// Spawns in `target` for particle `index`; a particle that `dies` makes room in its own set first.
    /// Answers whether a particle was born; one born in this set, or of a dying particle in a set of this
    /// emitter, is counted in `counter`.
    bool SpawnFromStep(CDimension* target, int index, const KYREL_POSITION& position, const ACTION_EMITTER& action,
                       const KYREL_POSITION& direction, const KYREL_POSITION& reverse, bool dies, int& counter);
    /// Sweeps particle `index` along `move` against its obstacles and answers the contact. False when the
    /// particle died; `hit` tells whether an obstacle was met.
    bool CollideParticle(int index, int frame, unsigned int ms, float seconds, KYREL_POSITION& move, int& counter,
                         bool& hit, bool interpolation_step);
    /// What a magnet does when particle `index` has reached it. False when the particle died.
    bool ArriveAtMagnet(int index, KYREL_POSITION& move, int& counter, bool interpolation_step);
    /// Picks where the magnet of new particle `index` pulls it: a birth of its source, recorded, not made.
    void TakeMagnetTarget(int index);
    /// Frees the particle's slot in the interpolation ring.
    void UnlinkInterpolation(int index);
    std::vector<MAGNET_PULL> magnet_pulls_;
    std::vector<WIND_PUSH> wind_pushes_;
    /// Particles born of deaths in this set's step into a set of the same emitter: they live on into the
    /// next update, which the step's count of survivors must tell the emitter.
    int death_births_ = 0;

public:
    // ---- end of step, motion and alignment ----

    // ---- events, attachments and spawning ----
    /// Builds the type's events that stay within its own template: the event switches, the death action and
    /// the obstacles and winds. Runs when the set is bound and after a state load.
    void CreateEvent();
    /// Builds the events that reach other emitters: magnets and spawns into other emitters' sets. Runs once
    /// every emitter of the effect exists, and after a state load.
    void CreateMagnetEvent();
    /// The record of the obstacle or wind with `handle`, made (and the object's reference raised) when
    /// missing. The pointer holds until the next attach or detach on this set.
    PHYSIC_ATTACHED* AttachObstacle(int handle);
    WIND_ATTACHED* AttachWind(int handle);
    /// The record of the magnet made of particle type `particle_type` of emitter `emitter_handle`, made (and
    /// the source emitter's magnet links raised) when missing.
    MAGNET_ATTACHED* AttachMagnet(int emitter_handle, int particle_type);
    /// Remove the record with `handle`, or every record for handle 0. With `release` the object loses this
    /// emitter's reference (an object made from a file's events goes with its last one); without, only the
    /// emitter's control of it goes. False when no record matches.
    bool DetachObstacle(int handle, bool release);
    bool DetachWind(int handle, bool release);
    /// The same for magnets; `particle_type` -1 matches any source type.
    bool DetachMagnet(int emitter_handle, int particle_type, bool release);
    /// Called on the target set: a particle born of particle `source_slot` of `source` at `position` (in the
    /// source's coordinates), started as `action` says; `direction` and `reverse` are the directions the
    /// event hands over (either may be null for a random start). Answers the new slot, or -1 when nothing
    /// was born (the limits or the placement refused it).
    int CreateParticleEvent(CDimension* source, int source_slot, const KYREL_POSITION* position,
                            const ACTION_EMITTER* action, const KYREL_POSITION* direction,
                            const KYREL_POSITION* reverse);

private:
    /// Installs one host action made from an event of the type; the obstacles, winds and magnet sources it
    /// names must have the 3-D flag `objects_3d` (-1: the emitter's own).
    void InstallEventAction(KYREL_ACTION& action, bool limited, int objects_3d);
    /// Drops the reference of an obstacle or wind, or only this emitter's control of it.
    void ReleasePhysicObject(bool obstacle, int handle, bool release);

public:
    // ---- end of events, attachments and spawning ----

    // ---- collisions ----
    /// Sweeps a sphere of `radius` from `start` by `move` (world units) against every attached obstacle. The
    /// merged first contact is left in the work context's collision record; the answer is the attachment of
    /// the last obstacle that reported a contact, or null. The set has at least one obstacle attached.
    PHYSIC_ATTACHED* TestCollision(const KYREL_POSITION* start, const KYREL_POSITION* move, float radius,
                                   bool report_leaving);
    /// Looks for a way out for `particle`, one of this set's, stuck against an obstacle at the context's hit
    /// point: up to 12
    /// directions of the length of `direction` are tried, the first the context's hit direction (or a random
    /// one with `random`); the part of a trial that is free, divided by `scale`, is added to `move`. The
    /// particle keeps its touching mark while no trial succeeds.
    void RandomMoveInObstacle(PARTICLE_MAIN* particle, float radius, KYREL_POSITION& direction, bool random,
                              float scale, KYREL_POSITION& move);
    /// `v` becomes a random unit vector (z 0 unless `three_d`), drawn from the generator's state moved by
    /// `offset`; the generator is left as it was.
    static void SelectRandomVector(KYREL_POSITION& v, int offset, bool three_d);
    // ---- end of collisions ----

    // ---- trails ----
    /// One step of particle `index`'s trail, made before `move` is applied to the particle: `elapsed` ms
    /// (0 does nothing; `kTrailFollowOnly` follows the move without any cut by time).
    void UpdateParticleTrail(int index, unsigned int elapsed, const KYREL_POSITION* move);
    /// Returns the segments of every slot's trail to the pool.
    void DestroyTrailData();
    /// Ends every world-placed particle at once: colour and life left 0. Nothing in the library calls it.
    void DestroyTail();
    /// (Re)makes the trail array at the current capacity, every trail cleared; none at capacity 0.
    void CreateTrailArray();
    /// Destroys every trail's segments and frees the array.
    void DestroyTrailArray();
    /// The segments of the trails of the particles in the current alive list. Nothing in the library calls it.
    int GetCountOfTrailSegments() const;
    /// The beam path's points once for each particle of the current alive list, as the sorter counts a beam's
    /// records; 0 without a beam path. Nothing in the library calls it.
    int GetCountOfBeamSegments() const;
    /// The elapsed time of a trail step that only follows a move.
    static constexpr unsigned int kTrailFollowOnly = 0xFFFFFFFF;
    /// One trail per slot in trail mode; empty when the set keeps no trails.
    std::vector<PARTICLE_TRAIL> trails;
    /// Shifts the trails attached, at any depth, to the particles the current step of this set has moved,
    /// with one pass over each set of attached children however many parents moved.
    void OffsetAttachedTrails();

private:
    /// A parent's move in the current step, for the children that hang on it.
    struct TrailOffset {
        CPointVector3 move;
        /// The pass of `trail_offset_stamp_` that wrote the move.
        uint32_t stamp = 0;
    };
    /// Remembers particle `index`'s move for its attached children; a new `trail_offset_stamp_` forgets
    /// every earlier one.
    void RecordTrailOffset(int index, const KYREL_POSITION& move);
    /// The trail settings of the particle type.
    PARTICLE_TRAIL::Settings TrailSettings() const;
    std::vector<TrailOffset> trail_offsets_;
    uint32_t trail_offset_stamp_ = 0;

public:
    // ---- end of trails ----

    // ---- snapshot ----
    /// Writes the set's counts, every slot of every present array up to the capacity (slots never used as
    /// zeros), its lists and its path; `with_interpolation` also writes the interpolation ring.
    void SaveToStream(CKyrelStream& stream, bool with_interpolation);
    /// Replaces the particles with those of a saved set of the same particle type. False when the stream is
    /// cut short, foreign or inconsistent: the stream is then marked damaged and the set left empty and usable.
    /// A parent slot is resolved at once when the parent's set loads earlier in the system; otherwise the
    /// system resolves it with `LinkLoadedParents` once every set is in.
    bool LoadFromStream(CKyrelStream& stream, bool with_interpolation);
    /// Attaches the loaded particles to the parent slots the last load read: false for a slot outside the
    /// parent set's array. The slots are forgotten either way.
    bool LinkLoadedParents();
    /// Empty again, as when the set was bound: the arrays the type needs at the first capacity, no particles.
    void ResetAfterFailedLoad();

private:
    bool ReadSnapshot(CKyrelStream& stream, bool with_interpolation);
    /// The parent slot of each loaded particle (-1 for none) while the parent's set has still to load.
    std::vector<int> loaded_parent_slots_;

public:
    // ---- end of snapshot ----

    // ---- levels ----
    /// Reads the per-life tables of `type` from now on: a level of detail shows a set with the tables of its
    /// variant's template.
    void SetRedCompi(CParticlesLib* type);
    // ---- end of levels ----

    // The particle type and its tables.
    CDimensionSystem* system = nullptr;
    /// The set of the type this type's particles are attached to; null for a root type.
    CDimension* parent_set = nullptr;
    CParticleSystemLib* particle_system = nullptr;
    CParticlesLib* particles = nullptr;
    CCompi* compi = nullptr;
    const CCompilatorArrayColor* colour_table = nullptr;
    const CCompilatorArraySize* size_table = nullptr;
    const CCompilatorArray* velocity_table = nullptr;
    const CCompilatorArray* weight_table = nullptr;
    const CCompilatorArray* spin_table = nullptr;
    const CCompilatorArray* angular_velocity_table = nullptr;
    const CCompilatorArray* motion_randomness_table = nullptr;
    const CCompilatorArrayVisible* visibility_table = nullptr;
    const CCompilatorArrayTrailAlpha* trail_alpha_table = nullptr;
    /// The number of life points of the type's tables.
    int life_points = 0;

    // Counts.
    int alive_count = 0;
    /// The fraction of a particle the emitter's creation carries to the next update.
    float birth_remainder = 0.0f;
    int capacity = 0;
    /// The high-water mark of slots handed out.
    int used = 0;
    /// 0 for none.
    int type_limit = 0;
    /// Particles the emitter's creation has made in this set during the current update.
    int created_this_update = 0;
    BIRTH_COUNTERS birth_counters;

    // The main array and the side arrays, one element per slot (the user diagrams `user_diagram_count` per
    // slot). An empty side array is one the set does not keep.
    std::vector<PARTICLE_MAIN> main;
    std::vector<PARTICLE_MOTION_RAND> motion_rand;
    std::vector<PARTICLE_ANGULAR_VELOCITY> angular_velocity;
    std::vector<PARTICLE_PATH> path;
    std::vector<ROTATER> rotation;
    std::vector<float> base_size;
    std::vector<float> weight;
    std::vector<float> spin;
    /// Per cent.
    std::vector<float> visibility;
    /// Per cent.
    std::vector<float> colour_phase;
    /// Low byte the blend weight, then three colour bytes.
    std::vector<uint32_t> colour_blend;
    std::vector<CPointVector3> orientation_direction;
    std::vector<CPointVector3> emitter_offset;
    std::vector<float> diagram_values;
    int user_diagram_count = 0;
    /// The host's value per particle.
    std::vector<void*> user_data;
    std::vector<PARTICLE_MAGNET> magnet;
    std::vector<CPointVector3> child_position;
    std::vector<float> depth_size;
    /// The mixer's number of each particle.
    std::vector<uint32_t> mixer_order;
    CMixer* mixer = nullptr;

    // The interpolation ring: the particles as the previous interpolated step left them. Its size is its
    // capacity; empty when there is none.
    std::vector<PARTICLE_INTERPOLATION> interpolation;
    int interpolation_count = 0;
    int interpolation_start = 0;

    // Lists.
    std::unique_ptr<CreatedCopyList> created_copies;
    std::unique_ptr<CreatedCopyList> parked_created_copies;
    bool created_copies_parked = false;
    /// Free slots below the used count, the one freed last at the end.
    ParticleIndexList deleted;
    /// The particles stepped in this update, and those that live on into the next.
    ParticleIndexList alive;
    ParticleIndexList next_alive;

    TailPlacement tail;

    // Events and attachments.
    bool creation_events = false;
    bool destruction_events = false;
    bool existence_events = false;
    /// What is born when a particle dies; its particle type is -1 when nothing is.
    ACTION_EMITTER death_action;
    /// The attached obstacles, winds and magnets. The counts are how many of each the step looks at: the
    /// size of the list, except while placement hides the magnets for one birth.
    std::vector<PHYSIC_ATTACHED> obstacles;
    std::vector<WIND_ATTACHED> winds;
    std::vector<MAGNET_ATTACHED> magnets;
    int obstacle_count = 0;
    int wind_count = 0;
    int magnet_count = 0;

    /// Where the particles are placed from: the emitter's render position.
    RENDER_POSITION* render_position = nullptr;

    // The walk, which the particle-type lock drives.
    int walk_position = 0;
    int walk_limit = 0;
    int walk_order = kWalkUnprepared;
    /// Set by the emitter update; placement clears it when it prepares the first particle.
    bool first_placement = true;
    /// Set while a spawn places a particle into a set with an interpolation ring.
    bool spawn_placement = false;

    DIMENSION_RENDER_TEMP render_temp;

    /// The path the particles follow (path and beam types); the set owns it.
    std::unique_ptr<CKeyArrayPosition> path_keys;
    // ---- beams ----
    /// The divided path of a beam type; null for other types.
    std::unique_ptr<BEAM_PATH> beam_path;
    /// Rebuilds the beam path from the path keys, seen through the template's track of its own dimension.
    void RefreshBeamPath();
    // ---- end of beams ----
    /// Added to every new particle's place, turned with the emitter.
    CPointVector3 creation_offset;

private:
    /// Resizes the main array and every present side array to `new_capacity`.
    void ResizeArrays(int new_capacity);
    /// Shifts the parent pointers of the sets whose type is attached to this one after the main array
    /// moved from `old_base`.
    void RebaseChildren(const PARTICLE_MAIN* old_base);
    void FreeArrays();
    void MakeTypeArrays(int size);
    KYREL_PARTICLE& IterationRecord();
    // The block walk's loop, compiled per way of walking, and what it shares for a set.
    struct BLOCK_SETTINGS;
    template <int Kind>
    int WalkBlock(KYREL_PARTICLE* records, int* slots, int capacity);
    template <int Kind, int Colour>
    int WalkLoop(const BLOCK_SETTINGS& settings, KYREL_PARTICLE* records, int* slots, int capacity);
    template <int Colour>
    bool FillBlockRecord(const BLOCK_SETTINGS& settings, int index, const PARTICLE_INTERPOLATION* entry,
                         KYREL_PARTICLE& record);
    template <bool kPlaced>
    void PlaceBlockRecord(const BLOCK_SETTINGS& settings, const PARTICLE_MAIN& particle, KYREL_PARTICLE& record) const;
    /// Moves a record of the particle into the world by its parent chain and the render position.
    void PlaceRecord(const PARTICLE_MAIN& particle, KYREL_PARTICLE& record) const;
    void RaiseEvent(KYREL_EVENT_ENUM kind, int slot, const KYREL_POSITION* positions);

    /// The record the walk fills while the emitter has given none.
    KYREL_PARTICLE fallback_record_{};
};

/// The particle's position plus those of the chain of particles it is attached to.
void Particle_GetPosition(KYREL_PARTICLE_EX* particle, float& x, float& y, float& z);
/// Whether a pair of curves (value at birth, value over life) has any effect.
bool IsParamExisting(CParamIntervalLib* at_birth, CParamLib* over_life);

/// The sign pickers of a curve's sign mode: keep, negate, or negate when a draw of 0..100 gives 51 or more.
void InversionPlus(float* value);
void InversionMinus(float* value);
void InversionPlusMinus(float* value);
using InversionFunction = void (*)(float*);
inline constexpr InversionFunction function_inversion[3] = {&InversionPlus, &InversionMinus, &InversionPlusMinus};

/// Moves min and max towards the targets by the fraction k and orders them; nothing in the library uses it.
void InterpolationFastParams(float& min, float& max, float target_min, float target_max, float k);

}  // namespace Quenvaro
