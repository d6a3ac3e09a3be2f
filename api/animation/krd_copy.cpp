/*
 * Sizes, empties and streams a table of key values kept as twelve columns of equal length. Reading
 * goes through Create, so all rows exist before the shared row loop fills them.
 */
#include "animation/krd_copy.h"

#include <algorithm>

#include "foundation/stream.h"

namespace Quenvaro {

void KRD_COPY::Create(int key_kind, int rows) {
    Clear();
    kind = key_kind;
    capacity = std::max(rows, 0);
    for (auto& column : columns) {
        column.assign(static_cast<size_t>(capacity), 0.0);
    }
    columns[kFrameColumn].assign(static_cast<size_t>(capacity), kNoFrame);
}

void KRD_COPY::Clear() {
    for (auto& column : columns) {
        column.clear();
        column.shrink_to_fit();
    }
    capacity = 0;
    used_rows = 0;
}

void KRD_COPY::SetInit(double x, double y, double z, const KYREL_QUATERNION* q) {
    initial = {x, y, z};
    if (q != nullptr) {
        initial_quaternion = *q;
    }
    initial_set = true;
}

void KRD_COPY::Serialize(CKyrelStream& stream) {
    int stored_kind = kind;
    int stored_capacity = capacity;
    int stored_used = used_rows;
    stream.Transfer(stored_kind, stored_capacity, stored_used);
    if (stream.IsLoading()) {
        if (!stream.CanHold(stored_capacity, kRowSize)) {
            // Only the table is emptied here: kind and the initial values keep what they held
            // before the read.
            Clear();
            return;
        }
        Create(stored_kind, stored_capacity);
        // Rows past the capacity do not exist; a stored count beyond it is cut to it.
        used_rows = std::clamp(stored_used, 0, capacity);
    }
    stream.Transfer(initial_set, initial.x, initial.y, initial.z);
    KyrelQuaternionSerialize(&initial_quaternion, stream);
    // The record runs row by row although memory is column by column, and unused rows are stored
    // too: a capacity of 2 gives 24 doubles, the twelve of row 0 first.
    for (int row = 0; row < capacity; ++row) {
        for (auto& column : columns) {
            stream.Transfer(column[static_cast<size_t>(row)]);
        }
    }
}

}  // namespace Quenvaro
