/*
 * Builds, copies, switches and streams a holder's shapes. InitEmiter fills the table through
 * CreateShape, using the slot number as the id, and dropping a shape only nulls its slot, so an
 * index keeps its meaning. Switching refills the table and then drops all but the chosen shape;
 * reading ends in the same drop once the current shape is settled.
 */
#include "shapes/shape_holder.h"

#include "shapes/circle_shapes.h"
#include "shapes/image_shape.h"
#include "shapes/line_shape.h"
#include "shapes/model_shape.h"
#include "shapes/point_shape.h"
#include "shapes/text_shape.h"

namespace Quenvaro {

std::unique_ptr<CEmiterTypeLib> CreateShape(unsigned int id, CEmiterLib* owner) {
    switch (id) {
        case kPointShape:
            return std::make_unique<CEmiterTypePointLib>(owner);
        case kLineShape:
            return std::make_unique<CEmiterTypeLineLib>(owner);
        case kCircleShape:
            return std::make_unique<CEmiterTypeCircleLib>(owner);
        case kElipseShape:
            return std::make_unique<CEmiterTypeElipseLib>(owner);
        case kSquareShape:
            return std::make_unique<CEmiterTypeSquareLib>(owner);
        case kRectangleShape:
            return std::make_unique<CEmiterTypeRectangleLib>(owner);
        case kImageShape:
            return std::make_unique<CEmiterTypeImageLib>(owner);
        case kTextShape:
            return std::make_unique<CEmiterTypeFontLib>(owner);
        case kModelShape:
            return std::make_unique<CEmiterTypeModelLib>(owner);
        default:
            return nullptr;
    }
}

CEmiterLib::CEmiterLib(const CEmiterLib& other) {
    *this = other;
}

CEmiterLib& CEmiterLib::operator=(const CEmiterLib& other) {
    if (this == &other) {
        return *this;
    }
    // Clearing first makes the resize below yield only null slots, so a slot empty in the source
    // is empty here too.
    Clear();
    current_index_ = other.current_index_;
    table_.resize(other.table_.size());
    for (size_t slot = 0; slot < table_.size(); ++slot) {
        if (other.table_[slot]) {
            // The clone is given this holder as its owner, not the one it is copied from.
            table_[slot] = other.table_[slot]->Clone(this);
        }
    }
    return *this;
}

void CEmiterLib::InitEmiter() {
    Clear();
    current_index_ = 0;
    table_.resize(kShapeKindCount);
    for (int slot = 0; slot < kShapeKindCount; ++slot) {
        table_[slot] = CreateShape(static_cast<unsigned int>(slot), this);
    }
}

void CEmiterLib::SetEmiterTypeIndex(int index) {
    // Choosing the current index again returns before the rebuild, so that shape keeps its
    // settings.
    if (index == current_index_ || index < 0 || index >= kShapeKindCount) {
        return;
    }
    // An earlier switch may have left the wanted slot null, so the table is refilled before the
    // others are dropped.
    InitEmiter();
    KeepOnly(index);
    current_index_ = index;
}

void CEmiterLib::Clear() {
    table_.clear();
}

int CEmiterLib::GetIndexOnID(unsigned int id) const {
    for (int slot = 0; slot < GetCount(); ++slot) {
        if (table_[slot] && table_[slot]->GetID() == id) {
            return slot;
        }
    }
    return -1;
}

CEmiterTypeLib* CEmiterLib::GetShape(int slot) const {
    if (slot < 0 || slot >= GetCount()) {
        return nullptr;
    }
    return table_[slot].get();
}

void CEmiterLib::KeepOnly(int slot) {
    for (int other = 0; other < GetCount(); ++other) {
        if (other != slot) {
            // The slot itself stays: after KeepOnly(4) a table of nine still counts nine, with
            // slot 4 filled.
            table_[other].reset();
        }
    }
}

void CEmiterLib::Serialize(CKyrelStream& stream, bool keep) {
    if (stream.IsStoring()) {
        // Only the shapes present are written, so that the count always matches the records behind it.
        uint32_t reserved = 0;
        const CEmiterTypeLib* current = GetCurrent();
        // Without a current shape the point id is written, so the header has an id either way.
        uint32_t current_id = current != nullptr ? current->GetID() : kPointShape;
        int32_t count = 0;
        for (const auto& shape : table_) {
            count += shape ? 1 : 0;
        }
        stream.Transfer(reserved, current_id, count);
        for (const auto& shape : table_) {
            if (shape) {
                uint32_t id = shape->GetID();
                stream << id;
                shape->Serialize(stream, keep);
            }
        }
        return;
    }

    if (!keep) {
        // With `keep` the table is not refilled, so a record whose slot is null ends in the damage
        // branch below.
        InitEmiter();
    }
    uint32_t reserved = 0;
    uint32_t current_id = kPointShape;
    int32_t count = 0;
    stream.Transfer(reserved, current_id, count);
    if (stream.CanHold(count, kSmallestEntrySize)) {
        for (int32_t i = 0; i < count && !stream.IsDamaged(); ++i) {
            uint32_t id = 0;
            stream >> id;
            // Records carry no length: one that no slot can read cannot be stepped over.
            const int slot = GetIndexOnID(id);
            if (slot < 0) {
                stream.MarkDamaged();
                break;
            }
            // The slot cannot be null here, because GetIndexOnID passes over empty ones.
            table_[slot]->Serialize(stream, keep);
        }
    }
    // A damaged record may have stopped inside the current shape's own record, so none of it is kept.
    current_index_ = stream.IsDamaged() ? -1 : GetIndexOnID(current_id);
    // This also catches an intact stream whose current id matches no filled slot. The refill
    // guarantees that the fallback slot holds a shape before KeepOnly runs.
    if (current_index_ < 0) {
        stream.MarkDamaged();
        InitEmiter();
        current_index_ = kFallbackIndex;
    }
    KeepOnly(current_index_);
}

}  // namespace Quenvaro
