#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro::testing {

/// Where a reader stopped, and whether it found the record damaged.
struct RecordEnd {
    uint32_t position = 0;
    bool damaged = false;
};

/// Runs `read` on a stream over the first `length` bytes (all of them by default). The bytes are copied into
/// a block of exactly that size, so that the sanitizers see any read beyond the record.
template <class Read>
RecordEnd ReadFrom(const std::vector<uint8_t>& bytes, Read&& read, size_t length = SIZE_MAX) {
    const size_t used = length < bytes.size() ? length : bytes.size();
    std::vector<char> block(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    CKyrelStreamMemory stream;
    stream.Open(block.empty() ? nullptr : block.data(), static_cast<uint32_t>(block.size()), kStreamRead);
    read(static_cast<CKyrelStream&>(stream));
    return {stream.GetPosition(), stream.IsDamaged()};
}

/// The bytes `write` puts into a fresh writing stream.
template <class Write>
std::vector<uint8_t> WrittenBy(Write&& write) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    write(static_cast<CKyrelStream&>(stream));
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetLength()};
}

}  // namespace Quenvaro::testing
