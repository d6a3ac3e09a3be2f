/*
 * Keeps the obstacles and winds under handles in two registries built alike, and makes the shapes
 * that obstacles stand on. Each registry puts itself in a shared pointer when constructed, and the
 * release hooks use that pointer to find it when an event-made object is let go. Destroying a held
 * object first walks the particle sets of the registered emitters so that they drop it. That walk
 * can come back through a hook into the same destroy method, so both destroy methods look at the
 * slot again before they empty it.
 */
#include "bridge/bridge_physics.h"

#include "bridge/api_data.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/result_codes.h"
#include "particles/particle_system.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {

namespace {

// Set by the constructors and reset by the destructors, so the hooks and particle sets reach a
// registry without going through its holder. Null means there is nothing to look up.
CBridgeObstacle* live_obstacles = nullptr;
CBridgeWind* live_winds = nullptr;

/// Every particle set of every registered emitter that has a template.
template <class Visit>
void ForEachParticleSet(Visit&& visit) {
    CBridgeEmitter* emitters = GetApiData().GetBridgeEmitter();
    if (emitters == nullptr) {
        return;
    }
    emitters->ForEach([&](int, CKyrelEmitter& emitter) {
        CDimensionSystem* sets = emitter.GetDimensionSystem();
        // A folder has no template and is passed over here; its children have slots of their own,
        // so the walk still reaches their sets.
        if (sets == nullptr || emitter.GetParticleSystem() == nullptr) {
            return;
        }
        for (int index = 0; index < sets->GetCount(); ++index) {
            if (CDimension* set = sets->GetDimension(index)) {
                visit(*set);
            }
        }
    });
}

template <class Object>
int FindInTable(const SlotTable<Object>& table, const Object* object) {
    // Handles start at 1, so 0 is free to mean none. The visit cannot be stopped early, hence the
    // test that keeps the first match.
    int found = 0;
    table.ForEach([&](int handle, const Object& candidate) {
        if (found == 0 && &candidate == object) {
            found = handle;
        }
    });
    return found;
}

template <class Object>
int FindIdInTable(const SlotTable<Object>& table, uint32_t id) {
    int found = 0;
    table.ForEach([&](int handle, const Object& candidate) {
        // An object without find data matches no ID, not even 0. When two objects carry the same
        // ID, the one visited first wins.
        const FIND_EDITOR_DATA* data = candidate.GetFindData();
        if (found == 0 && data != nullptr && data->id == id) {
            found = handle;
        }
    });
    return found;
}

// Runs when an obstacle has lost its last reference, possibly from inside a `DestroyObstacle`
// still busy detaching it. An obstacle that is not in the table gives handle 0 and is left alone.
void DestroyReleasedObstacle(CKyrelObstacle& obstacle) {
    if (live_obstacles != nullptr) {
        const int handle = live_obstacles->FindHandle(&obstacle);
        if (handle != 0) {
            live_obstacles->DestroyObstacle(handle);
        }
    }
}

void DestroyReleasedWind(CKyrelWind& wind) {
    if (live_winds != nullptr) {
        const int handle = live_winds->FindHandle(&wind);
        if (handle != 0) {
            live_winds->DestroyWind(handle);
        }
    }
}

}  // namespace

CBridgeObstacle* LiveObstacles() {
    return live_obstacles;
}

CBridgeWind* LiveWinds() {
    return live_winds;
}

void InstallPhysicsRegistries() {
    // The hooks read the live pointer at each call, so they need no new installation when a
    // registry is destroyed and another one built.
    physics_hooks.destroy_obstacle = &DestroyReleasedObstacle;
    physics_hooks.destroy_wind = &DestroyReleasedWind;
}

// ---------------------------------------------------------------------------------------------------------------
// Shapes

CObstacleObject* CreateObstacleParam(const KYREL_OBSTACLE* record, int cell) {
    // The record is read without a null test, so the caller must pass one. A sphere ignores
    // `cell`; a list of 0 triangles is accepted even with a null array.
    std::unique_ptr<CObstacleObject> shape;
    switch (record->type) {
        case KYREL_OBSTACLE_SPHERE:
            shape = std::make_unique<CObstacleSphere>(record->radius);
            break;
        case KYREL_OBSTACLE_TRIANGLES:
            // Only a triangle list is read for its triangles: a sphere's host need not set them.
            if (record->triangle_count < 0 || (record->triangle_count > 0 && record->triangles == nullptr)) {
                return nullptr;
            }
            // The size is taken as it comes: `IsObstacleCellAllowed` is the test for values such
            // as 5, which are neither 0 nor at least 8.
            if (cell != 0) {
                shape = std::make_unique<CObstacleTriangleCell>(record->triangle_count, record->triangles, cell);
            } else {
                shape = std::make_unique<CObstacleTriangle>(record->triangle_count, record->triangles);
            }
            break;
        default:
            return nullptr;
    }
    // Handed out as a raw pointer because shapes are shared by reference count: the caller must
    // give it to an obstacle or call `CObstacleObject::Release`.
    shape->Recalc();
    return shape.release();
}

// ---------------------------------------------------------------------------------------------------------------
// Obstacles

CBridgeObstacle::CBridgeObstacle() {
    live_obstacles = this;
}

CBridgeObstacle::~CBridgeObstacle() {
    Clear();
    // Another registry may have been constructed since and taken the pointer over; it must not be
    // cut off by the end of this one.
    if (live_obstacles == this) {
        live_obstacles = nullptr;
    }
}

int CBridgeObstacle::CreateObstacle(const KYREL_OBSTACLE* record, const KYREL_POSITION* position, int cell) {
    CObstacleObject* shape = CreateObstacleParam(record, cell);
    if (shape == nullptr) {
        return kResultError;
    }
    std::unique_ptr<CKyrelObstacle> obstacle;
    try {
        obstacle = std::make_unique<CKyrelObstacle>(position, shape);
    } catch (...) {
        // The shape was made for this obstacle alone: with no obstacle to take it, it goes.
        CObstacleObject::Release(shape);
        throw;
    }
    return AddObstacle(std::move(obstacle));
}

int CBridgeObstacle::AddObstacle(std::unique_ptr<CKyrelObstacle> obstacle) {
    return obstacles_.Add(std::move(obstacle));
}

int CBridgeObstacle::DestroyObstacle(int handle) {
    // Say an event-made obstacle has handle 3 and one set holds it. Detaching drops the last
    // reference, the hook calls this method again for 3, and the inner call finds no references
    // and empties the slot. The outer call then sees that the slot no longer holds its obstacle,
    // releases nothing and still answers -1.
    CKyrelObstacle* obstacle = obstacles_.Get(handle);
    if (obstacle == nullptr) {
        return kResultError;
    }
    // With no references there is no set to detach from, which saves the walk over the emitters.
    if (obstacle->GetReferences() > 0) {
        ForEachParticleSet([&](CDimension& set) { set.DetachObstacle(handle, false); });
    }
    // Detaching may have let an object made from events go already; the slot says whether it is still there.
    if (obstacles_.Get(handle) == obstacle) {
        obstacles_.Release(handle);
    }
    return kResultSuccess;
}

// Goes through `DestroyObstacle`, so unlike `Clear` it detaches and may run while emitters still
// hold obstacles.
void CBridgeObstacle::DestroyAllObstacle() {
    for (int handle = 1; handle < obstacles_.GetCapacity(); ++handle) {
        if (obstacles_.Get(handle) != nullptr) {
            DestroyObstacle(handle);
        }
    }
}

int CBridgeObstacle::DuplicateObstacle(int handle) {
    const CKyrelObstacle* source = obstacles_.Get(handle);
    if (source == nullptr) {
        return kResultError;
    }
    std::unique_ptr<CKyrelObstacle> copy = source->Duplicate();
    // Without its source's mark no action of any emitter would accept the copy.
    copy->is_3d = source->is_3d;
    return AddObstacle(std::move(copy));
}

int CBridgeObstacle::FindHandle(const CKyrelObstacle* obstacle) const {
    return FindInTable(obstacles_, obstacle);
}

int CBridgeObstacle::FindById(uint32_t id) const {
    return FindIdInTable(obstacles_, id);
}

void CBridgeObstacle::Clear() {
    // Only at teardown, when no emitter is left to hold an obstacle: nothing to detach.
    obstacles_.Clear();
    triangles_out.clear();
    // `clear` alone would keep the vector's memory, so it is asked to give that back too.
    triangles_out.shrink_to_fit();
}

void CBridgeObstacle::Reinit() {
    Clear();
    obstacles_ = SlotTable<CKyrelObstacle>();
}

// ---------------------------------------------------------------------------------------------------------------
// Winds

CBridgeWind::CBridgeWind() {
    live_winds = this;
}

CBridgeWind::~CBridgeWind() {
    Clear();
    if (live_winds == this) {
        live_winds = nullptr;
    }
}

int CBridgeWind::CreateWind(const KYREL_WIND* record) {
    // The record's x, y and z give the direction alone; the strength is passed separately as the
    // velocity.
    const KYREL_POSITION direction{record->x, record->y, record->z};
    return AddWind(std::make_unique<CKyrelWind>(&direction, record->velocity));
}

int CBridgeWind::AddWind(std::unique_ptr<CKyrelWind> wind) {
    return winds_.Add(std::move(wind));
}

int CBridgeWind::DestroyWind(int handle) {
    CKyrelWind* wind = winds_.Get(handle);
    if (wind == nullptr) {
        return kResultError;
    }
    if (wind->GetReferences() > 0) {
        ForEachParticleSet([&](CDimension& set) { set.DetachWind(handle, false); });
    }
    // As with obstacles, the detaching may already have emptied this slot through
    // `DestroyReleasedWind`, and a second release must not hit whatever is there now.
    if (winds_.Get(handle) == wind) {
        winds_.Release(handle);
    }
    return kResultSuccess;
}

void CBridgeWind::DestroyAllWind() {
    for (int handle = 1; handle < winds_.GetCapacity(); ++handle) {
        if (winds_.Get(handle) != nullptr) {
            DestroyWind(handle);
        }
    }
}

int CBridgeWind::DuplicateWind(int handle) {
    const CKyrelWind* source = winds_.Get(handle);
    if (source == nullptr) {
        return kResultError;
    }
    std::unique_ptr<CKyrelWind> copy = source->Duplicate();
    // The mark is set by hand, as for obstacles, so that the copy counts for the same
    // dimensionality as its source.
    copy->is_3d = source->is_3d;
    return AddWind(std::move(copy));
}

int CBridgeWind::FindHandle(const CKyrelWind* wind) const {
    return FindInTable(winds_, wind);
}

int CBridgeWind::FindById(uint32_t id) const {
    return FindIdInTable(winds_, id);
}

void CBridgeWind::Clear() {
    // Deletes without detaching, so no particle set may still hold a wind; `DestroyAllWind` is the
    // way while emitters live.
    winds_.Clear();
}

void CBridgeWind::Reinit() {
    Clear();
    winds_ = SlotTable<CKyrelWind>();
}

}  // namespace Quenvaro
