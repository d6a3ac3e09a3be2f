#pragma once

#include <memory>
#include <vector>

#include "foundation/stream.h"
#include "shapes/shape_base.h"

namespace Quenvaro {

/// The shape an emitter template, or a particle type, gives birth on. The holder keeps one slot per shape
/// kind, in id order, and the index of the current one. After `InitEmiter` every slot holds a fresh shape;
/// after a read or a switch of shape only the current slot does.
class CEmiterLib {
public:
    /// A holder that cannot take the shape its record names keeps a fresh one of this kind, so that its
    /// owner always finds a current shape.
    static constexpr int kFallbackIndex = kPointShape;
    /// The least a stored shape takes in a holder record: its id and the smallest shape record.
    static constexpr uint64_t kSmallestEntrySize = 4 + CEmiterTypeLib::kSmallestRecordSize;

    /// Empty: no slots and no current shape.
    CEmiterLib() = default;
    /// A deep copy: every shape is cloned with its maps and trees.
    CEmiterLib(const CEmiterLib& other);
    CEmiterLib& operator=(const CEmiterLib& other);
    virtual ~CEmiterLib() { Clear(); }

    /// Fresh shapes in all nine slots; the first is current.
    virtual void InitEmiter();
    /// Makes a fresh shape of slot `index` (0 to 8) the only one, unless it is current already; other
    /// indices change nothing.
    virtual void SetEmiterTypeIndex(int index);
    /// Drops every shape and the slots; the current index stays.
    void Clear();
    /// The first slot whose shape has `id`, or -1; empty slots are passed over.
    int GetIndexOnID(unsigned int id) const;
    /// The holder record. Reading (with `keep` false) starts from nine fresh shapes and keeps only the current
    /// one; with `keep` the slots present are read as they are. An unknown shape id, or a count that is
    /// negative or larger than the stream can hold, damages the stream. A holder read from a damaged stream, or
    /// whose current shape it cannot have, keeps a fresh point shape.
    void Serialize(CKyrelStream& stream, bool keep);

    int GetCurrentIndex() const { return current_index_; }
    /// The number of slots: 9 once initialised, 0 when empty.
    int GetCount() const { return static_cast<int>(table_.size()); }
    /// The shape in `slot`, or null.
    CEmiterTypeLib* GetShape(int slot) const;
    /// The shape of the current slot, or null.
    CEmiterTypeLib* GetCurrent() const { return GetShape(current_index_); }

private:
    /// Deletes every shape but the one in `slot`.
    void KeepOnly(int slot);

    int current_index_ = -1;
    std::vector<std::unique_ptr<CEmiterTypeLib>> table_;
};

/// A fresh shape of kind `id` owned by `owner`; null for an id of no kind.
std::unique_ptr<CEmiterTypeLib> CreateShape(unsigned int id, CEmiterLib* owner);

}  // namespace Quenvaro
