#pragma once

#include <kyrel/kyrel.h>

#include "animation/colour_life_table.h"
#include "foundation/matrix.h"

namespace Quenvaro {

class CDimensionSystem;
class CTrack;
struct RENDER_LOCKER;
struct RENDER_POSITION;

/// The emitter's kinds as its particle sets tell them apart.
enum EmitterKind : int {
    /// An emitter of particles.
    kParticleEmitterKind = 1,
};

/// Emitter colour mode in which every particle is drawn white.
inline constexpr int kColourModeWhite = 2;

/// What the particle sets read of their emitter. Particles sit below the live emitter, so the emitter writes
/// these values before it steps its sets (and whenever they change between updates), and the sets never
/// reach into the emitter itself.
struct EmitterFrame {
    // Identity.
    /// The emitter's handle; particle descriptors and events carry it.
    int handle = 0;
    /// 1 for a particle emitter; the item kind for one made from a picture, text or model.
    int kind = kParticleEmitterKind;
    /// The emitter is 3-D.
    bool is_3d = false;

    // Placement.
    KYREL_POSITION position{0.0f, 0.0f, 0.0f};
    /// The position through the emitter's parents (the limiter zones measure from it).
    KYREL_POSITION absolute_position{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    /// Degrees.
    float angle = 0.0f;
    KYREL_QUATERNION direction = kIdentityQuaternion;

    // Time.
    /// Milliseconds.
    double emitter_time = 0.0;
    /// The current position in per cent of the duration (0 to 100).
    double position_percent = 0.0;
    /// The ends of the current interpolated step: particles are blended by
    /// (emitter_time - previous_time) / (step_time - previous_time).
    double step_time = 0.0;
    double previous_time = 0.0;
    bool interpolation_mode = false;
    /// The walk order of each particle type, as the emitter chooses it (0 slots, 1 alive list backwards, 2
    /// forwards); a new interpolated step copies the particles in this order.
    int walk_orders[32] = {};

    // Look.
    /// 2 draws every particle white.
    int colour_mode = 0;
    UserTint tint;
    /// The tint as a particle's colour blend word takes it: the tint's alpha in the low byte, then its three
    /// colour bytes (what the emitter's `SetTintToParticle` writes).
    uint32_t particle_tint = 0;
    /// The emitter's visibility factor (1 = as authored).
    float visibility = 1.0f;

    // Births.
    KYREL_LIMITER limiter{};

    // Render state the emitter owns.
    /// Where particles are placed from; the emitter's own render position.
    RENDER_POSITION* render_position = nullptr;
    /// The locker that walks and particle operations report their current particle to.
    RENDER_LOCKER* active_locker = nullptr;
    /// The record the walk fills and hands out; the emitter points it at its current iteration record.
    KYREL_PARTICLE* iteration = nullptr;

    // ---- motion ----
    /// The emitter's own track: particles on a path run by its timeline's frames and its position search.
    CTrack* track = nullptr;
    // ---- end of motion ----
};

/// What particles need of the registries above them. The interface layer implements it and installs it with
/// `SetEmitterWorld`; without one, lookups find nothing.
class EmitterWorld {
public:
    virtual ~EmitterWorld() = default;
    /// The particle sets of the emitter with `handle`, or null.
    virtual CDimensionSystem* FindParticleSets(int handle) = 0;
    /// Finds the particle type with `type_id` for an action of a type of `searcher`: in its own emitter, then
    /// its parent, then every registered emitter of the same dimensionality. Both results stay -1 when none
    /// may be used.
    virtual void FindParticleTypeById(CDimensionSystem* searcher, unsigned type_id, bool magnet, int& emitter_handle,
                                      int& type_index) = 0;
};

EmitterWorld* GetEmitterWorld();
void SetEmitterWorld(EmitterWorld* world);

}  // namespace Quenvaro
