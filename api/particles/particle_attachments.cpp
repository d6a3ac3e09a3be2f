/*
 * Keeps the lists of obstacles, winds and magnets attached to a particle set, and tells the
 * emitter world when a record comes or goes. Attaching looks for an existing record first, so a
 * duplicate raises no second reference or link. Each list has a separate count that must follow
 * its size, since other code of the set reads the count. Detaching updates list and count before
 * it reports to the world, because the world may call back into the same set.
 */
#include <algorithm>
#include <utility>

#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// What the registries above the sets do when an attachment comes or goes. Without an installed world the
// lists still work; there is then no object to hold a reference to.
void RaiseReference(bool obstacle, int handle, CDimensionSystem* sets) {
    if (EmitterWorld* world = GetEmitterWorld()) {
        world->IncPhysicReference(obstacle, handle, sets);
    }
}

void DropReference(bool obstacle, int handle, CDimensionSystem* sets) {
    if (EmitterWorld* world = GetEmitterWorld()) {
        world->DecPhysicReference(obstacle, handle, sets);
    }
}

void DropControl(bool obstacle, int handle, CDimensionSystem* sets) {
    if (EmitterWorld* world = GetEmitterWorld()) {
        world->DeletePhysicControl(obstacle, handle, sets);
    }
}

void ChangeMagnetLinks(int emitter_handle, int delta) {
    if (EmitterWorld* world = GetEmitterWorld()) {
        world->ChangeMagnetLinks(emitter_handle, delta);
    }
}

// The pointer leads into the vector's own storage, so it is good only until the next record is
// added or removed.
template <class Record>
Record* FindByHandle(std::vector<Record>& list, int handle) {
    for (Record& record : list) {
        if (record.handle == handle) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

// Finds or makes the record for the handle; a new one holds default values apart from the handle.
// Do not keep the returned pointer across another attach or detach, as the vector may move its
// records.
PHYSIC_ATTACHED* CDimension::AttachObstacle(int handle) {
    if (PHYSIC_ATTACHED* found = FindByHandle(obstacles, handle)) {
        return found;
    }
    obstacles.emplace_back();
    obstacles.back().handle = handle;
    RaiseReference(true, handle, system);
    obstacle_count = static_cast<int>(obstacles.size());
    return &obstacles.back();
}

WIND_ATTACHED* CDimension::AttachWind(int handle) {
    if (WIND_ATTACHED* found = FindByHandle(winds, handle)) {
        return found;
    }
    winds.emplace_back();
    winds.back().handle = handle;
    RaiseReference(false, handle, system);
    wind_count = static_cast<int>(winds.size());
    return &winds.back();
}

// A magnet is known by emitter and particle type together, so two types of one emitter make two
// records and raise that emitter's link count twice.
MAGNET_ATTACHED* CDimension::AttachMagnet(int emitter_handle, int particle_type) {
    for (MAGNET_ATTACHED& record : magnets) {
        if (record.handle == emitter_handle && record.source_type == particle_type) {
            return &record;
        }
    }
    magnets.emplace_back();
    magnets.back().handle = emitter_handle;
    magnets.back().source_type = particle_type;
    ChangeMagnetLinks(emitter_handle, 1);
    magnet_count = static_cast<int>(magnets.size());
    return &magnets.back();
}

// With `release` one reference is dropped; without it the world is told to delete its control of
// the object for this set.
void CDimension::ReleasePhysicObject(bool obstacle, int handle, bool release) {
    if (release) {
        DropReference(obstacle, handle, system);
    } else {
        DropControl(obstacle, handle, system);
    }
}

// The records leave the list before their objects hear of it: an object that goes with its last reference
// may detach itself from every set it knows, this one included.

bool CDimension::DetachObstacle(int handle, bool release) {
    if (handle == 0) {
        // The records move to a local list and the member is left empty, so a detach that comes
        // back during the loop cannot disturb the iteration.
        const std::vector<PHYSIC_ATTACHED> removed = std::exchange(obstacles, {});
        obstacle_count = 0;
        if (release) {
            for (const PHYSIC_ATTACHED& record : removed) {
                ReleasePhysicObject(true, record.handle, true);
            }
        }
        // Handle 0 means all records and succeeds even on an empty list. Without `release` the
        // world is told nothing here, unlike in the single-handle case below.
        return true;
    }
    const auto found = std::find_if(obstacles.begin(), obstacles.end(),
                                    [handle](const PHYSIC_ATTACHED& record) { return record.handle == handle; });
    if (found == obstacles.end()) {
        return false;
    }
    obstacles.erase(found);
    obstacle_count = static_cast<int>(obstacles.size());
    ReleasePhysicObject(true, handle, release);
    return true;
}

bool CDimension::DetachWind(int handle, bool release) {
    if (handle == 0) {
        const std::vector<WIND_ATTACHED> removed = std::exchange(winds, {});
        wind_count = 0;
        if (release) {
            for (const WIND_ATTACHED& record : removed) {
                ReleasePhysicObject(false, record.handle, true);
            }
        }
        return true;
    }
    const auto found = std::find_if(winds.begin(), winds.end(),
                                    [handle](const WIND_ATTACHED& record) { return record.handle == handle; });
    if (found == winds.end()) {
        return false;
    }
    winds.erase(found);
    wind_count = static_cast<int>(winds.size());
    ReleasePhysicObject(false, handle, release);
    return true;
}

// Handle 0 clears the whole list whatever the particle type. The links change only with `release`,
// by one for each record removed.
bool CDimension::DetachMagnet(int emitter_handle, int particle_type, bool release) {
    if (emitter_handle == 0) {
        const std::vector<MAGNET_ATTACHED> removed = std::exchange(magnets, {});
        magnet_count = 0;
        if (release) {
            for (const MAGNET_ATTACHED& record : removed) {
                ChangeMagnetLinks(record.handle, -1);
            }
        }
        return true;
    }
    const auto found = std::find_if(magnets.begin(), magnets.end(), [&](const MAGNET_ATTACHED& record) {
        // A type of -1 matches any type of the emitter, but only the first match goes: with types
        // 0 and 2 attached in that order, one call removes type 0 and leaves type 2.
        return record.handle == emitter_handle && (particle_type == -1 || record.source_type == particle_type);
    });
    if (found == magnets.end()) {
        return false;
    }
    magnets.erase(found);
    magnet_count = static_cast<int>(magnets.size());
    if (release) {
        ChangeMagnetLinks(emitter_handle, -1);
    }
    return true;
}

}  // namespace Quenvaro
