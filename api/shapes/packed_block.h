#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Quenvaro {

class CKyrelStream;

// Blocks of cells packed with zlib inside shape records: a u32 packed size, then the packed bytes.

/// The most bytes one packed byte can unpack to: a deflate stream spends at least two bits on a run of 258.
inline constexpr uint64_t kMostUnpackedPerPackedByte = 1032;

/// Whether `packed_size` packed bytes could unpack to `unpacked_size` bytes at all; a size beyond that is
/// refused before anything is allocated for it.
constexpr bool CanUnpackTo(uint64_t packed_size, uint64_t unpacked_size) {
    return unpacked_size <= packed_size * kMostUnpackedPerPackedByte;
}

/// Reads a packed size and that many bytes into `packed`; false, with the stream marked damaged, for a size
/// the rest of the stream cannot hold. A stream that ends early gives what it had.
bool ReadPackedBlock(CKyrelStream& stream, std::vector<unsigned char>& packed);
/// Packs `bytes` and writes the packed size and the packed bytes; a block that cannot be packed is written
/// empty, which unpacks to nothing.
void WritePackedBlock(CKyrelStream& stream, std::span<const unsigned char> bytes);
/// Reads past `count` bytes, or to the end of a stream that ends first.
void SkipBytes(CKyrelStream& stream, uint64_t count);
/// Unpacks `packed` into `out`; true only when it unpacks without error to exactly `out.size()` bytes.
bool UnpackExactly(std::span<const unsigned char> packed, std::span<unsigned char> out);

}  // namespace Quenvaro
