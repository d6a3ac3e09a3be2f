#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "particles/event_queue.h"
#include "particles/limiter_zones.h"
#include "physics/collision_info.h"
#include "physics/visit_stamps.h"

namespace Quenvaro {

class CDimension;
class CKyrelEmitter;
struct RENDER_LOCKER;
struct CAMERA_DATA;
struct PARTICLE_MAIN;

/// Result buffer of a text conversion: grown to what a conversion needs, never shrunk, so a result stays
/// valid until the next conversion of the same width.
template <class Unit>
class ConversionBuffer {
public:
    /// Makes room for `units` code units and answers the start.
    Unit* Reserve(size_t units) {
        if (units_.size() < units) {
            units_.assign(units, 0);
        }
        return units_.data();
    }
    Unit* data() { return units_.data(); }
    size_t capacity() const { return units_.size(); }

private:
    std::vector<Unit> units_;
};

/// Scratch that a layer above particles keeps in the work context (render preparation's sorter and its
/// fields). The context only owns it.
class ContextExtension {
public:
    virtual ~ContextExtension() = default;
};

/// A byte array that only grows; its contents are not kept when it does.
class TemporaryArray {
public:
    uint8_t* Get(size_t bytes) {
        if (bytes_.size() < bytes) {
            bytes_ = std::vector<uint8_t>(bytes);
        }
        return bytes_.data();
    }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

/// The one work context of the library, shared by the simulation, render preparation and the interface,
/// because only one update, walk, preparation or conversion runs at a time.
///
/// The context created last is the one `GetContext` answers until it is destroyed.
class Context {
public:
    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    virtual ~Context();

    // Limiter zones.
    CBirthAlways birth_always;
    CBirthRectangle birth_rectangle;
    CBirthCircle birth_circle;
    CBirthParallelepiped birth_parallelepiped;
    CBirthSphere birth_sphere;
    CBirthNever birth_never;
    /// The zone asked about every new particle.
    CBirthAlways* current_zone = &birth_always;
    /// Makes the zone of `limiter_type` current (any type but 1 to 4 lets everything be born); answers it.
    CBirthAlways* SelectZone(int limiter_type);

    // The emitter being stepped, set by the emitter update before it steps each particle set.
    /// Degrees; spawning uses it.
    float emitter_angle = 0.0f;
    KYREL_QUATERNION emitter_direction{0.0f, 0.0f, 0.0f, 1.0f};
    int emitter_handle = 0;
    int particle_type_index = 0;

    // The direction children of a parent particle take (`CreateParentDirection`).
    /// Radians, 0 to 2 pi.
    float parent_direction_angle = 0.0f;
    /// Rows of four.
    float parent_direction_matrix[4][4] = {};
    /// The parent particle being served while its children are placed.
    PARTICLE_MAIN* parent_particle = nullptr;

    // Switches of the running update.
    /// Set while an interpolated step runs ahead of the host's time.
    bool interpolation_step = false;
    /// Set by the plain update: the step releases the created copies of the particles it steps.
    bool release_created_copies = false;
    /// Births outside the 2-D item's rectangle are refused (never for a template drawn in 3-D).
    bool rectangle_clip = false;
    /// Set while an emitter moves, turns or tail-moves its particles, and while trail data is destroyed: the
    /// walk then hands out slots, not records.
    bool raw_walk = false;

    /// The host's axis convention and its inverse, which events are converted by on their way out. The
    /// interface sets both whenever the host changes its convention.
    int axis = 0;
    int inverse_axis = 0;

    // The walk of render preparation and the interface.
    /// The locker of the particle type being walked; the same one the locked emitter holds.
    RENDER_LOCKER* active_locker = nullptr;
    /// The emitter being prepared for drawing, and its camera.
    CKyrelEmitter* render_emitter = nullptr;
    CAMERA_DATA* render_camera = nullptr;
    /// Makes `emitter` the one render preparation and the walk serve.
    void SetEmitter(CKyrelEmitter* emitter);
    std::unique_ptr<ContextExtension> render;

    // Text conversion results.
    ConversionBuffer<unsigned char> utf8;
    ConversionBuffer<uint16_t> utf16;
    ConversionBuffer<uint32_t> utf32;

    // Events.
    CEventQueue events;
    /// Appends an event of `kind` for the particle with the given descriptor parts; `positions` are in the
    /// library's axes and are converted here. A handle, type or slot that does not fit gives descriptor 0.
    void AddEvent(KYREL_EVENT_ENUM kind, int emitter_handle, int type_index, int slot, const KYREL_POSITION* positions);
    int GetNextEvent(KYREL_EVENT* out) { return events.GetNextEvent(out); }

    /// Finds the particle type with `type_id` for an action of a type of `searcher`; both results -1 when none.
    void GetParticlesID_Global(unsigned type_id, bool magnet, CDimension* searcher, int& emitter_handle,
                               int& type_index);

    // Collisions.
    /// The first contact of the current sweep, merged from every obstacle the particle meets.
    COLLISION_INFO collision;
    /// The marks of the triangles an obstacle grid has collected for the current query.
    ObstacleVisitStamps obstacle_visits;
    /// A fresh stamp for items numbered below `count`: an entry of `obstacle_visits.stamps` equal to it was
    /// visited in the current test.
    int CreateArrayForObstacle(int count) { return obstacle_visits.CreateArrayForObstacle(count); }

    // Grow-only scratch.
    /// At least `bytes` bytes; contents are not kept when it grows.
    uint8_t* CreateTemporaryArray(int bytes);
    TemporaryArray temporary;
    /// Render preparation's two: `temporary2`, which `CreateTemporaryArray2` makes at least `bytes` long
    /// (contents not kept when it grows), and the third.
    std::vector<unsigned char> temporary2;
    void CreateTemporaryArray2(int bytes);
    TemporaryArray render_temporary;

    /// Prepares the direction that the children of particle `index` of `parent_set` take.
    void CreateParentDirection(CDimension* parent_set, int index);
    /// A matrix of the same form from a particle's two direction angles; nothing in the library uses it.
    void CreateDirectionMatrix(PARTICLE_MAIN* particle);

private:
    struct NotInstalled {};
    explicit Context(NotInstalled);
    friend Context& GetContext();

    bool installed_ = false;
};

/// The current work context: the one created last and not yet destroyed, else one kept for the process.
Context& GetContext();

struct CPointVector3;
/// Three angles in degrees, reduced to 0..360, that turn the z axis onto `v`; nothing in the library uses it.
void VectorToAngles(CPointVector3& v, float* ax, float* ay, float* az);

}  // namespace Quenvaro
