#include "resources/checksum.h"

#include <algorithm>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

/// The word count a checksum record is written with: the byte sum and the stepped sums.
constexpr int kWrittenWordCount = CRC::kStoredSumCount;
/// Words skipped per read when a record carries more sums than this library knows.
constexpr uint32_t kSkipChunkWords = 64;

}  // namespace

void CRC::Create(const unsigned char* data, unsigned int size) {
    length = size;
    byte_sum = 0;
    for (unsigned int i = 0; i < size; ++i) {
        byte_sum += data[i];
    }
    for (int step = 1; step <= kStepCount; ++step) {
        stepped_sums[step - 1] = CreateCRCWithStep(data, size, step);
    }
}

uint32_t CRC::CreateCRCWithStep(const unsigned char* data, unsigned int size, int step) {
    if (step < 1) {
        return 0;
    }
    // The zeros that pad the last block add nothing, so only the real bytes are walked: byte i is added when
    // it lies in the first half of its block of 2 x step and subtracted otherwise.
    const unsigned int half = static_cast<unsigned int>(step);
    uint32_t sum = 0;
    for (unsigned int block = 0; block < size; block += 2 * half) {
        const unsigned int added_end = std::min(size, block + half);
        for (unsigned int i = block; i < added_end; ++i) {
            sum += data[i];
        }
        const unsigned int subtracted_end = std::min(size, block + 2 * half);
        for (unsigned int i = added_end; i < subtracted_end; ++i) {
            sum -= data[i];
        }
    }
    return sum;
}

uint32_t CRC::ToInt() const {
    uint32_t value = length - byte_sum;
    for (const uint32_t sum : stepped_sums) {
        value -= sum;
    }
    return value;
}

void CRC::Serialize(CKyrelStream& stream) {
    int word_count = kWrittenWordCount;
    if (stream.IsLoading()) {
        *this = CRC{};
        word_count = 0;
    }
    stream.Transfer(word_count);
    if (stream.IsLoading()) {
        if (word_count < 0) {
            stream.MarkDamaged();
            return;
        }
        // The count covers the sums only; the length comes first whatever the count.
        if (word_count > kStoredSumCount && !stream.CanHold(int64_t{word_count} + 1, sizeof(uint32_t))) {
            return;
        }
    }
    stream.Transfer(length, byte_sum);
    for (uint32_t& sum : stepped_sums) {
        stream.Transfer(sum);
    }
    if (stream.IsLoading()) {
        // Sums this library does not know are skipped, so that the record after them is read correctly.
        uint32_t extra_words = word_count > kStoredSumCount ? static_cast<uint32_t>(word_count - kStoredSumCount) : 0;
        uint32_t skipped[kSkipChunkWords];
        while (extra_words > 0 && !stream.IsDamaged()) {
            const uint32_t chunk = std::min(extra_words, kSkipChunkWords);
            if (stream.Read(skipped, chunk * sizeof(uint32_t)) != chunk * sizeof(uint32_t)) {
                break;
            }
            extra_words -= chunk;
        }
    }
}

}  // namespace Quenvaro
