#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "render/sort_records.h"

namespace Quenvaro {

/// One bucket of the radix sort: a list of records that only grows.
struct RADIX_PARTICLES {
    static constexpr int kStartCapacity = 100;

    RADIX_PARTICLES() : records(kStartCapacity) {}
    virtual ~RADIX_PARTICLES() = default;

    /// Appends `record`; a full bucket grows by a quarter, keeping what it holds.
    void Add(KYREL_PARTICLE_SORT_BASE* record) {
        if (count == capacity()) {
            Grow();
        }
        records[static_cast<size_t>(count++)] = record;
    }
    void Clear() { count = 0; }
    int capacity() const { return static_cast<int>(records.size()); }

    int count = 0;
    std::vector<KYREL_PARTICLE_SORT_BASE*> records;

private:
    void Grow();
};

/// Orders records by their camera distance, farthest first, stably over a 16-bit key. The bucket passes of 4
/// bits are kept as operations; the sort itself runs two counting passes of a byte, which give the same order.
class CRadixSorter {
public:
    static constexpr int kBucketCount = 16;
    static constexpr int kBitsPerPass = 4;
    static constexpr int kPassCount = 4;

    /// Sorts the `count` records at `list` (nothing for fewer than one) by the magnitude of their stored
    /// distances. The keys span the finite magnitudes; a distance that is not a number sorts as the nearest, an
    /// infinite one as the farthest.
    void Sort(int count, KYREL_PARTICLE_SORT_BASE** list);
    /// Empties every bucket.
    void Clear();
    /// Reads the buckets back into `list`, from the last bucket to the first, each in its order, emptying them.
    void Exchange(KYREL_PARTICLE_SORT_BASE** list);
    /// Shifts every key right by one pass's bits, distributes by the low bits and reads the buckets back.
    void Pass(int count, KYREL_PARTICLE_SORT_BASE** list);

    std::array<RADIX_PARTICLES, kBucketCount> buckets;

private:
    void Distribute(int count, KYREL_PARTICLE_SORT_BASE** list);
    /// The other half of the sort's two passes; grow-only.
    std::vector<KYREL_PARTICLE_SORT_BASE*> scratch_;
};

}  // namespace Quenvaro
