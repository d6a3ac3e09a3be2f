#pragma once

#include <kyrel/kyrel.h>

#include "animation/colour_life_table.h"
#include "foundation/matrix.h"

namespace Quenvaro {

class CDimensionSystem;
class CKyrelObstacle;
class CKyrelWind;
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

    // ---- physics objects ----
    /// The 3-D flag the top emitter had when the leaf was first bound to its template (its parent's, when it
    /// has one); -1 until the emitter sets it. The file's events are installed, and their obstacles and
    /// winds matched, by this flag, so a 2D effect converted to 3D keeps the events it got at load.
    int events_3d = -1;
    /// The top emitter's 3-D flag now (its parent's, when it has one); the emitter writes it before the
    /// second event pass, which leaves out 2D templates of a 3D top emitter by it.
    bool top_is_3d = false;
    // ---- end of physics objects ----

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

    // ---- physics objects ----
    // A world that does not override these has no obstacles, winds or magnets: lookups find nothing.
    /// The obstacle or wind with `handle`, or null.
    virtual CKyrelObstacle* FindObstacle(int /*handle*/) { return nullptr; }
    virtual CKyrelWind* FindWind(int /*handle*/) { return nullptr; }
    /// The handle of the obstacle or wind made from the file item with `id`, or 0.
    virtual int FindObstacleById(unsigned /*id*/) { return 0; }
    virtual int FindWindById(unsigned /*id*/) { return 0; }
    /// Makes the obstacle (`obstacle`) or wind of entry `operand_index` of the physics table of the file
    /// being loaded, animated as its item is, marked with the item's 3D flag and ID, and destroyed with its
    /// last reference. 0, making nothing, when no file is being loaded, the table has no such entry, the
    /// item's 3D flag is not `top_3d`, or it is a 2D obstacle.
    virtual int CreatePhysicFromEvent(bool /*obstacle*/, int /*operand_index*/, bool /*top_3d*/) { return 0; }
    /// The emitter of `sets` takes or drops a reference of the obstacle or wind with `handle` (an object made
    /// from events goes with its last one), or only stops driving it; nothing for a handle that names none.
    virtual void IncPhysicReference(bool /*obstacle*/, int /*handle*/, CDimensionSystem* /*sets*/) {}
    virtual void DecPhysicReference(bool /*obstacle*/, int /*handle*/, CDimensionSystem* /*sets*/) {}
    virtual void DeletePhysicControl(bool /*obstacle*/, int /*handle*/, CDimensionSystem* /*sets*/) {}
    /// The particle sets whose particles attract for a magnet on emitter `emitter_handle`: its own, or
    /// those of its first leaf; null when there are none.
    virtual CDimensionSystem* FindMagnetSource(int /*emitter_handle*/) { return nullptr; }
    /// Adds `delta` to the number of magnets that follow emitter `emitter_handle`; a raise also makes it
    /// recompute its parameters at its current position. Nothing when that emitter is gone.
    virtual void ChangeMagnetLinks(int /*emitter_handle*/, int /*delta*/) {}
    // ---- end of physics objects ----
};

EmitterWorld* GetEmitterWorld();
void SetEmitterWorld(EmitterWorld* world);

}  // namespace Quenvaro
