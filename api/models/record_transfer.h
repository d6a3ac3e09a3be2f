#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::record_transfer {

// Counted lists of the older mesh form: a stored count, then the records one after another.

/// Reads a stored count and sizes `records` for it, when the stream holds that many; false otherwise.
template <class Record>
bool ReadCount(CKyrelStream& stream, std::vector<Record>& records, uint64_t record_size) {
    int count = 0;
    stream.Transfer(count);
    if (!stream.CanHold(count, record_size)) {
        records.clear();
        return false;
    }
    records.resize(static_cast<size_t>(count));
    return true;
}

/// Writes or reads a count and that many records, each by its own `Serialize`.
template <class Record>
void TransferRecords(CKyrelStream& stream, std::vector<Record>& records, uint64_t record_size) {
    if (stream.IsStoring()) {
        int count = static_cast<int>(records.size());
        stream.Transfer(count);
    } else if (!ReadCount(stream, records, record_size)) {
        return;
    }
    for (Record& record : records) {
        record.Serialize(stream);
    }
}

/// Writes or reads a count and that many plain values.
template <class Value>
void TransferValues(CKyrelStream& stream, std::vector<Value>& values) {
    if (stream.IsStoring()) {
        int count = static_cast<int>(values.size());
        stream.Transfer(count);
    } else if (!ReadCount(stream, values, sizeof(Value))) {
        return;
    }
    for (Value& value : values) {
        if constexpr (requires { value.Serialize(stream); }) {
            value.Serialize(stream);
        } else {
            stream.Transfer(value);
        }
    }
}

}  // namespace Quenvaro::record_transfer
