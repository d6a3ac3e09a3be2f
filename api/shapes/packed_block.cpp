#include "shapes/packed_block.h"

#include <zlib.h>

#include <new>

#include "foundation/stream.h"

namespace Quenvaro {

bool ReadPackedBlock(CKyrelStream& stream, std::vector<unsigned char>& packed) {
    uint32_t packed_size = 0;
    stream >> packed_size;
    packed.clear();
    if (!stream.CanHold(packed_size, 1)) {
        return false;
    }
    packed.resize(packed_size);
    packed.resize(stream.Read(packed.data(), packed_size));
    return true;
}

void WritePackedBlock(CKyrelStream& stream, std::span<const unsigned char> bytes) {
    uLongf packed_size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> packed(packed_size);
    const int result = compress(packed.data(), &packed_size, bytes.data(), static_cast<uLong>(bytes.size()));
    // Out of memory inside zlib is out of memory: a block written empty would be a lost record saved as done.
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    if (result != Z_OK) {
        packed_size = 0;
    }
    uint32_t stored_size = static_cast<uint32_t>(packed_size);
    stream << stored_size;
    stream.Write(packed.data(), stored_size);
}

void SkipBytes(CKyrelStream& stream, uint64_t count) {
    constexpr uint32_t kChunk = 4096;
    unsigned char scratch[kChunk];
    while (count > 0) {
        const uint32_t step = count < kChunk ? static_cast<uint32_t>(count) : kChunk;
        if (stream.Read(scratch, step) != step) {
            return;
        }
        count -= step;
    }
}

bool UnpackExactly(std::span<const unsigned char> packed, std::span<unsigned char> out) {
    if (packed.empty() || out.empty()) {
        return false;
    }
    uLongf unpacked_size = static_cast<uLongf>(out.size());
    const int result = uncompress(out.data(), &unpacked_size, packed.data(), static_cast<uLong>(packed.size()));
    // zlib running out of memory says nothing about the bytes: the load fails as any other allocation would,
    // rather than read the block as damaged and go on without it.
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    return result == Z_OK && unpacked_size == out.size();
}

}  // namespace Quenvaro
