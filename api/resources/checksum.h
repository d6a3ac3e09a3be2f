#pragma once

#include <array>
#include <cstdint>

namespace Quenvaro {

class CKyrelStream;

/// The identity of a block of bytes: its length, the sum of its bytes and eight stepped sums. Pictures and
/// mesh files are told apart and named by it, so two blocks with equal words are the same file whatever
/// their names. It is a key, not a protection.
struct CRC {
    /// The stepped sums use steps 1 to this.
    static constexpr int kStepCount = 8;
    /// Sums a record stores after the length: the byte sum and the stepped sums.
    static constexpr int kStoredSumCount = 1 + kStepCount;

    uint32_t length = 0;
    uint32_t byte_sum = 0;
    /// Entry s - 1 holds the sum of step s.
    std::array<uint32_t, kStepCount> stepped_sums{};

    /// Computes all ten words for `size` bytes at `data`.
    void Create(const unsigned char* data, unsigned int size);
    /// The stepped sum of step `step` (1 to 8): the bytes, padded with zeros to whole blocks of 2 x step, add
    /// the first half of every block and subtract the second, in 32-bit unsigned arithmetic.
    static uint32_t CreateCRCWithStep(const unsigned char* data, unsigned int size, int step);
    /// The one number the host knows a picture by: the length minus the nine sums, wrapping.
    uint32_t ToInt() const;

    /// The record is a word count (9 when written), the length and the sums. A reader skips words beyond the
    /// nine sums; a negative count damages the stream.
    void Serialize(CKyrelStream& stream);

    bool operator==(const CRC&) const = default;
};

}  // namespace Quenvaro
