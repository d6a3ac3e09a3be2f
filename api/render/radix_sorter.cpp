#include "render/radix_sorter.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

// The keys spread the distances' square roots over 16 bits. The constants are the library's own: a margin of
// 2 units below and above the range, and a tenth of a unit per step before the scale.
constexpr float kKeyRange = 65535.0f;
constexpr float kRangeMargin = 2.0f;
constexpr float kKeyStepsPerUnit = 10.0f;
constexpr int kHighestKey = 0xFFFF;
constexpr int kBucketMask = CRadixSorter::kBucketCount - 1;
constexpr int kKeyBits = 16;
constexpr int kByteBits = 8;
constexpr int kByteValues = 1 << kByteBits;
constexpr int kByteMask = kByteValues - 1;

// The magnitude of a stored distance: modes store it negated or not, and the order must be the same, so a
// negated distance never reaches a square root as a negative number.
float Magnitude(float distance) {
    return std::sqrt(std::fabs(distance));
}

}  // namespace

void RADIX_PARTICLES::Grow() {
    const int grown = capacity() + capacity() / 4;
    records.resize(static_cast<size_t>(std::max(grown, capacity() + 1)));
}

void CRadixSorter::Clear() {
    for (RADIX_PARTICLES& bucket : buckets) {
        bucket.Clear();
    }
}

void CRadixSorter::Distribute(int count, KYREL_PARTICLE_SORT_BASE** list) {
    for (int i = 0; i < count; ++i) {
        buckets[static_cast<size_t>(list[i]->radix_key & kBucketMask)].Add(list[i]);
    }
}

void CRadixSorter::Exchange(KYREL_PARTICLE_SORT_BASE** list) {
    KYREL_PARTICLE_SORT_BASE** out = list;
    for (int b = kBucketCount - 1; b >= 0; --b) {
        RADIX_PARTICLES& bucket = buckets[static_cast<size_t>(b)];
        out = std::copy_n(bucket.records.data(), bucket.count, out);
        bucket.Clear();
    }
}

void CRadixSorter::Pass(int count, KYREL_PARTICLE_SORT_BASE** list) {
    for (int i = 0; i < count; ++i) {
        list[i]->radix_key >>= kBitsPerPass;
    }
    Distribute(count, list);
    Exchange(list);
}

void CRadixSorter::Sort(int count, KYREL_PARTICLE_SORT_BASE** list) {
    if (count < 1 || list == nullptr) {
        return;
    }
    float nearest = std::fabs(list[0]->distance);
    float farthest = nearest;
    for (int i = 1; i < count; ++i) {
        const float d = std::fabs(list[i]->distance);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    const float low = std::sqrt(nearest);
    const float high = std::sqrt(farthest);
    const float scale = kKeyRange / ((high - low + kRangeMargin) * kKeyStepsPerUnit);
    for (int i = 0; i < count; ++i) {
        const float steps = (Magnitude(list[i]->distance) - low) * kKeyStepsPerUnit * scale;
        // Distances that are not numbers, or too far to scale, still get a key the passes can hold.
        list[i]->radix_key = std::clamp(TruncateToInt(steps), 0, kHighestKey);
    }
    // Two stable counting passes over a byte each give the order of the four 4-bit bucket passes (largest key
    // first, equal keys in list order) at half the cost.
    if (scratch_.size() < static_cast<size_t>(count)) {
        scratch_.resize(static_cast<size_t>(count) + static_cast<size_t>(count) / 4);
    }
    KYREL_PARTICLE_SORT_BASE** from = list;
    KYREL_PARTICLE_SORT_BASE** to = scratch_.data();
    for (int shift = 0; shift < kKeyBits; shift += kByteBits) {
        std::array<int, kByteValues + 1> start{};
        for (int i = 0; i < count; ++i) {
            ++start[static_cast<size_t>((from[i]->radix_key >> shift) & kByteMask)];
        }
        // Largest byte first: each value starts after the records of every larger one.
        int place = 0;
        for (int b = kByteValues - 1; b >= 0; --b) {
            const int n = start[static_cast<size_t>(b)];
            start[static_cast<size_t>(b)] = place;
            place += n;
        }
        for (int i = 0; i < count; ++i) {
            to[start[static_cast<size_t>((from[i]->radix_key >> shift) & kByteMask)]++] = from[i];
        }
        std::swap(from, to);
    }
}

}  // namespace Quenvaro
