#include "render/radix_sorter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quenvaro {

namespace {

// The keys spread the distances' square roots over 16 bits. The constants are the library's own: a margin of
// 2 units below and above the range, and a tenth of a unit per step before the scale.
constexpr float kKeyRange = 65535.0f;
constexpr float kRangeMargin = 2.0f;
constexpr float kKeyStepsPerUnit = 10.0f;
constexpr int kHighestKey = 0xFFFF;
constexpr int kBucketMask = CRadixSorter::kBucketCount - 1;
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
    // The range spans the finite magnitudes only: one distance that is not a number, or an infinite one, must
    // not turn every key into 0 and leave the rest unsorted. Such a distance is clamped to an end of the keys.
    constexpr float kLargestFinite = std::numeric_limits<float>::max();
    float nearest = kLargestFinite;
    float farthest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = std::fabs(list[i]->distance);
        if (d <= kLargestFinite) {
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    }
    // Nothing finite at all: the range starts at 0.
    nearest = std::min(nearest, farthest);
    const float low = std::sqrt(nearest);
    const float high = std::sqrt(farthest);
    const float scale = kKeyRange / ((high - low + kRangeMargin) * kKeyStepsPerUnit);
    // The keys are made and both bytes counted in one go: counting is blind to the order, so the high byte's
    // counts hold for the list as the low pass leaves it.
    std::array<int, kByteValues> low_counts{};
    std::array<int, kByteValues> high_counts{};
    for (int i = 0; i < count; ++i) {
        const float steps = (Magnitude(list[i]->distance) - low) * kKeyStepsPerUnit * scale;
        // Truncated and held to the key range as one step: a distance that is not a number counts as the
        // nearest, an infinite one as the farthest, and neither leaves the keys the passes can hold.
        const int key = steps > 0.0f ? (steps < kKeyRange ? static_cast<int>(steps) : kHighestKey) : 0;
        list[i]->radix_key = key;
        ++low_counts[static_cast<size_t>(key & kByteMask)];
        ++high_counts[static_cast<size_t>(key >> kByteBits)];
    }
    // Two stable counting passes over a byte each give the order of the four 4-bit bucket passes (largest key
    // first, equal keys in list order) at half the cost. A pass in which every key has the same byte would
    // keep the order as it is, and is left out.
    if (scratch_.size() < static_cast<size_t>(count)) {
        scratch_.resize(static_cast<size_t>(count) + static_cast<size_t>(count) / 4);
    }
    KYREL_PARTICLE_SORT_BASE** from = list;
    KYREL_PARTICLE_SORT_BASE** to = scratch_.data();
    std::array<int, kByteValues>* const counts[] = {&low_counts, &high_counts};
    for (int pass = 0; pass < 2; ++pass) {
        std::array<int, kByteValues>& start = *counts[pass];
        const int shift = pass * kByteBits;
        // Largest byte first: each value starts after the records of every larger one.
        int place = 0;
        bool one_value = false;
        for (int b = kByteValues - 1; b >= 0; --b) {
            const int n = start[static_cast<size_t>(b)];
            one_value = one_value || n == count;
            start[static_cast<size_t>(b)] = place;
            place += n;
        }
        if (one_value) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            KYREL_PARTICLE_SORT_BASE* record = from[i];
            to[start[static_cast<size_t>((record->radix_key >> shift) & kByteMask)]++] = record;
        }
        std::swap(from, to);
    }
    if (from != list) {
        std::copy_n(from, count, list);
    }
}

}  // namespace Quenvaro
