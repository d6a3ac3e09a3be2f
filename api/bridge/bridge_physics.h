#pragma once

#include <kyrel/kyrel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bridge/slot_table.h"
#include "physics/obstacle.h"
#include "physics/wind.h"

namespace Quenvaro {

class CObstacleObject;

/// The smallest grid cell a host may ask for; 0 asks for no grid.
inline constexpr int kMinimalObstacleCell = 8;

/// Whether `cell` asks for no grid (0) or a usable one.
inline bool IsObstacleCellAllowed(int cell) {
    return cell == 0 || cell >= kMinimalObstacleCell;
}

/// A new shape of the host's description, prepared for tests, with one reference; null for a type other than
/// sphere and triangle list, and for a triangle list with a negative count or a null array of triangles. The
/// triangles are copied, and with a `cell` other than 0 sorted into a grid of that size.
CObstacleObject* CreateObstacleParam(const KYREL_OBSTACLE* record, int cell);

/// The obstacles the host and the effect files' events made, by handle.
class CBridgeObstacle {
public:
    CBridgeObstacle();
    virtual ~CBridgeObstacle();
    CBridgeObstacle(const CBridgeObstacle&) = delete;
    CBridgeObstacle& operator=(const CBridgeObstacle&) = delete;

    /// Makes the shape (`CreateObstacleParam`) and an obstacle of it at `position`, as given (no axes
    /// converted, no mark set): its handle, or -2 when no shape is made.
    int CreateObstacle(const KYREL_OBSTACLE* record, const KYREL_POSITION* position, int cell);
    /// Registers an obstacle in the first empty slot and answers its handle.
    int AddObstacle(std::unique_ptr<CKyrelObstacle> obstacle);
    /// Detaches a held obstacle from every particle set, then deletes it: -1, or -2 for a bad handle.
    int DestroyObstacle(int handle);
    void DestroyAllObstacle();
    /// A copy on the same shape, with the source's 3D mark, attached to nothing: its handle, or -2.
    int DuplicateObstacle(int handle);
    CKyrelObstacle* GetObstacle(int handle) const { return obstacles_.Get(handle); }
    /// The handle of `obstacle`, or 0.
    int FindHandle(const CKyrelObstacle* obstacle) const;
    /// The handle of the obstacle made from the file item with `id`, or 0.
    int FindById(uint32_t id) const;
    /// Destroys every obstacle and frees the slots.
    void Clear();
    /// Empties the registry and starts again with its first capacity.
    void Reinit();
    int GetCapacity() const { return obstacles_.GetCapacity(); }

    /// The triangles `Kyrel_GetObstacleData` hands out, kept until the next reading.
    std::vector<KYREL_TRIANGLE> triangles_out;

private:
    SlotTable<CKyrelObstacle> obstacles_;
};

/// The winds the host and the effect files' events made, by handle.
class CBridgeWind {
public:
    CBridgeWind();
    virtual ~CBridgeWind();
    CBridgeWind(const CBridgeWind&) = delete;
    CBridgeWind& operator=(const CBridgeWind&) = delete;

    /// Makes a wind of the record's direction and velocity, as given: its handle.
    int CreateWind(const KYREL_WIND* record);
    int AddWind(std::unique_ptr<CKyrelWind> wind);
    /// Detaches a held wind from every particle set, then deletes it: -1, or -2 for a bad handle.
    int DestroyWind(int handle);
    void DestroyAllWind();
    /// A copy with the source's 3D mark, attached to nothing: its handle, or -2.
    int DuplicateWind(int handle);
    CKyrelWind* GetWind(int handle) const { return winds_.Get(handle); }
    int FindHandle(const CKyrelWind* wind) const;
    int FindById(uint32_t id) const;
    void Clear();
    void Reinit();
    int GetCapacity() const { return winds_.GetCapacity(); }

private:
    SlotTable<CKyrelWind> winds_;
};

/// The registries the physics objects and the particle sets reach: the live ones, or null while there are
/// none (the holder is being torn down or built).
CBridgeObstacle* LiveObstacles();
CBridgeWind* LiveWinds();

/// Lets released objects made from events leave their registries.
void InstallPhysicsRegistries();

}  // namespace Quenvaro
