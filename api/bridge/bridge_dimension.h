#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bridge/slot_table.h"

namespace Quenvaro {

class CDimensionSystem;

/// A snapshot of the particles of every leaf of one emitter, with each leaf's direction angle and time.
struct CDimensionCopy {
    struct Leaf {
        /// Null for a leaf without particle sets.
        std::unique_ptr<CDimensionSystem> particles;
        /// The IDs of the leaf's particle types, in order: the particles go back only to sets of these types.
        std::vector<uint32_t> type_ids;
        /// Degrees.
        float angle = 0.0f;
        /// ms.
        double time = 0.0;
    };

    CDimensionCopy();
    ~CDimensionCopy();

    int GetCount() const { return static_cast<int>(leaves.size()); }

    std::vector<Leaf> leaves;
};

/// The registry of particle snapshots: an emitter's particles put aside and later given back to it.
class CBridgeDimension {
public:
    virtual ~CBridgeDimension() = default;

    /// Takes a snapshot of the emitter's leaves: its handle, or -2 for a bad emitter handle.
    int CopyDimensionTo(int emitter);
    /// Gives the emitter's leaves the particles, direction angles and times of a snapshot, in leaf order and as
    /// far as both have leaves: -1, or -2 for a bad handle of either and when a leaf's particle types are not
    /// those of the snapshot (that leaf is left as it was).
    int CopyDimensionFrom(int snapshot, int emitter);
    CDimensionCopy* GetDimension(int handle) const { return copies_.Get(handle); }
    /// Deletes a snapshot: -1, or -2 for a bad handle.
    int DestroyDimension(int handle) { return copies_.Release(handle) ? -1 : -2; }
    int GetCapacity() const { return copies_.GetCapacity(); }

private:
    SlotTable<CDimensionCopy> copies_;
};

}  // namespace Quenvaro
