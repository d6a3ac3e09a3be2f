#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

/// What the placement of particles reads of an emitter and of the parent it is attached to. The emitter fills
/// it, so that particles need not know emitters.
struct RENDER_PLACEMENT {
    KYREL_POSITION position{};
    float scale = 1.0f;
    /// The emitter's factor that follows its scale.
    float factor = 1.0f;
    /// The template's scale, times the parent's scale when attached (the emitter's `GetEmitterScaleAbsolute`).
    float absolute_scale = 1.0f;
    bool has_parent = false;
    KYREL_POSITION parent_position{};
    float parent_scale = 1.0f;
    float parent_factor = 1.0f;
};

/// The transform from a particle's stored position to the world: a particle is stored relative to its emitter
/// (or to the particle it is attached to) and in the emitter's units, so the world position is the stored one
/// scaled and moved by the emitter's, and for an emitter attached to a parent, by the parent's placement.
/// Fifteen floats, in this order.
struct RENDER_POSITION {
    /// Where particles are placed from: the emitter's position, or its parent's when it is attached.
    float origin_x;
    float origin_y;
    float origin_z;
    /// The emitter's position relative to its parent; 0 without one.
    float relative_x;
    float relative_y;
    float relative_z;
    float parent_scale;
    /// The relative position in world units (times the parent's scale): where a free particle starts.
    float offset_x;
    float offset_y;
    float offset_z;
    /// Set only by `Clear`.
    float spare;
    float scale;
    float second_scale;
    float factor;
    /// The template's scale, times the parent's when attached.
    float absolute_scale;

    /// The first six floats 0, the next eight 1.0; the absolute scale keeps its value.
    void Clear();
    /// Places the record for an emitter. `mode` names the record's use (0 for the emitter's first two
    /// records, 4 for its third); it changes nothing in the result.
    void Calculate(const RENDER_PLACEMENT& emitter, int mode);
    /// The world position of a particle that follows its emitter: its position plus those of the chain of
    /// particles it is attached to, scaled and moved; the offset counts only for a particle attached to none.
    void GetParticlePosition(const KYREL_PARTICLE_EX* particle, KYREL_POSITION* out) const;
    /// The world position of any particle. A world-placed one is in world units already: its position, plus
    /// its entry of the set's emitter-offset array where the set keeps one (`emitter_offset`, three floats, or
    /// null).
    void GetParticlePosition(const KYREL_PARTICLE_EX* particle, bool world_placed, const float* emitter_offset,
                             KYREL_POSITION* out) const;
};

static_assert(sizeof(RENDER_POSITION) == 15 * sizeof(float), "fifteen floats");

}  // namespace Quenvaro
