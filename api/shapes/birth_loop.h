#pragma once

#include <cstdint>

namespace Quenvaro {

// The birth loops of the shapes create particles in a particle set they cannot see: the set sits far above the
// shapes. The set hands its loop a birth-parameters value once per call and answers a few requests per parent
// and per particle through `CBirthSink`. A loop is re-entered (a newborn can give birth at once to particles of
// its child types) and the set's arrays grow while it runs, so it holds particle indices, never pointers.

/// The start of a particle record: the position that a shape's placement writes.
struct KYREL_PARTICLE2 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// What a birth loop reads once per call, from the particle set, its particle type, the parent type (for a
/// type born on another type's particles) or the template, and the compiled parameters.
struct BIRTH_PARAMETERS {
    /// The two values of the birthing shape's size curve at the current time.
    float size_a = 0.0f;
    float size_b = 0.0f;
    /// The evaluated direction range, in degrees.
    float direction_min = 0.0f;
    float direction_max = 0.0f;
    /// The elevation range, in quarter turns (times pi/2 gives radians).
    float elevation_min = 0.0f;
    float elevation_max = 0.0f;
    /// Even steps round the shape and in elevation; 0 for random angles and elevations. The elevation steps
    /// are the stored ones even in 2-D: the loop itself ignores them there.
    int angle_step_count = 0;
    int elevation_step_count = 0;
    /// The template's (or parent type's) directed flag: positions follow the birth direction.
    bool directed = false;
    /// The particle type's birthing shape places in 3-D.
    bool birth_shape_3d = false;
    /// The particle type prepares each parent's direction for its children.
    bool parent_direction = false;
    /// Newborns stay attached to their parent, their positions relative to it.
    bool attach_to_parent = false;
    /// The template is drawn in 3-D, which turns y over.
    bool drawn_in_3d = false;
    /// True for a type born on the particles of a parent set; false for a root type, which has one parent that
    /// stands for none.
    bool has_parent_set = false;
    /// The live particles of the parent set, read through `CBirthSink::GetBirthParent`.
    int parent_count = 0;
    /// The most particles the emitter may hold during this call: the emitter's maximum, lowered by the set's
    /// own limit when it has one.
    int64_t particle_limit = 0;
};

/// The two counters of a particle set that continue even steps from call to call; they start again when the
/// set restarts. They wrap rather than overflow in a long-running effect.
struct BIRTH_COUNTERS {
    uint32_t angle = 0;
    uint32_t elevation = 0;
};

/// One parent particle, as its children need it.
struct BIRTH_PARENT {
    /// Its slot in the parent set.
    uint32_t index = 0;
    /// A world-placed particle gives birth to nothing.
    bool detached = false;
    /// Its position, which children are born relative to.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// What a birth loop has worked out for one new particle, for the set to store in the particle's record.
struct BIRTH_RECORD {
    static constexpr uint32_t kNoParent = UINT32_MAX;

    /// The position: placed, turned over when drawn in 3-D, and moved by the parent unless attached.
    KYREL_PARTICLE2 position;
    /// The first direction angle and the elevation, in radians.
    float direction = 0.0f;
    float elevation = 0.0f;
    /// The parent's slot in the parent set, or `kNoParent`.
    uint32_t parent = kNoParent;
    /// The record points to the parent, whose position it is relative to.
    bool attached = false;
    /// The work context notes the parent as the one being served (every loop but the model's does).
    bool note_parent = false;
    /// When set and the set keeps tints, the particle's tint is the emitter's with its three colour bytes
    /// replaced by `tint_colour` (low byte first, in the emitter tint's byte order); otherwise the emitter's
    /// tint as it is.
    bool use_tint_colour = false;
    uint32_t tint_colour = 0;
};

/// A particle set, as the birth loops of the shapes use it.
class CBirthSink {
public:
    /// Fills the values a loop reads once per call.
    virtual void GetBirthParameters(BIRTH_PARAMETERS& parameters) = 0;
    /// The set's even-step counters, which live as long as the set.
    virtual BIRTH_COUNTERS& GetBirthCounters() = 0;
    /// Live particle `position` (0 to parent count - 1) of the parent set.
    virtual BIRTH_PARENT GetBirthParent(int position) = 0;
    /// Prepares the given parent's direction and direction matrix for its children.
    virtual void PrepareParentDirection(uint32_t parent) = 0;
    /// The particles of all sets of the emitter, now.
    virtual int64_t GetEmitterParticleCount() = 0;

    /// A new particle at (0, 0, 0) with its life and factors drawn, counted in the set and the emitter.
    virtual int AddNewParticle() = 0;
    /// Stores the birth values of new particle `index` (and its tint when the set keeps tints).
    virtual void SetBirthRecord(int index, const BIRTH_RECORD& record) = 0;
    /// Completes the birth of a placed particle whose parent is at (px, py, pz); false when the particle is
    /// refused, its slot already marked free.
    virtual bool AlignNewParticle(int index, float px, float py, float pz) = 0;
    /// Takes back a refused particle: uncounts it in the set and the emitter and hands its slot out again,
    /// without a destruction event.
    virtual void RefuseNewParticle(int index) = 0;
    /// Steps an accepted particle by the part of the step after its birth, which lists it when it survives.
    virtual void UpdateNewParticle(int index, unsigned int advance, float step_factor) = 0;
    /// Lists an accepted particle that is not stepped at birth.
    virtual void AddParticleToAliveList(unsigned int index) = 0;
    /// Records an accepted particle for the interface's created-particle reports.
    virtual void AddParticleToCreatedCopyList(int index) = 0;

protected:
    ~CBirthSink() = default;
};

}  // namespace Quenvaro
