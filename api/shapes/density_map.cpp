#include "shapes/density_map.h"

#include <algorithm>
#include <cstdint>

#include "foundation/random.h"
#include "foundation/stream.h"
#include "shapes/packed_block.h"

namespace Quenvaro {

namespace {

/// The weight of one cell of `value`.
constexpr uint32_t CellWeight(int value) {
    return static_cast<uint32_t>(EmiterImageSupportLib::kNoBirth - value);
}

}  // namespace

void Krds::SetMax(int max) {
    positions.assign(static_cast<size_t>(std::max(max, 0)), 0);
    count = 0;
}

void EmiterImageSupportLib::Clear(bool all) {
    cells_.clear();
    cells_.shrink_to_fit();
    if (all) {
        width_ = 0;
        height_ = 0;
    }
    weights_.fill(0);
    total_ = 0;
}

bool EmiterImageSupportLib::SetSize(int width, int height, unsigned char cell) {
    Clear(true);
    if (width < 1 || height < 1 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMostCells) {
        return false;
    }
    width_ = width;
    height_ = height;
    cells_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), cell);
    return true;
}

std::span<unsigned char> EmiterImageSupportLib::GetLine(int x) {
    if (cells_.empty() || x < 0 || x >= width_) {
        return {};
    }
    return std::span<unsigned char>(cells_).subspan(static_cast<size_t>(x) * height_, height_);
}

void EmiterImageSupportLib::CreateArrays() {
    std::array<int, kBucketCount> counts{};
    for (const unsigned char cell : cells_) {
        if (cell != kNoBirth) {
            ++counts[cell];
        }
    }
    for (int value = 0; value < kBucketCount; ++value) {
        buckets_[value].SetMax(counts[value]);
    }
}

void EmiterImageSupportLib::CreateSort(bool /*inverted_intensity*/) {
    if (cells_.empty()) {
        return;
    }
    for (Krds& bucket : buckets_) {
        bucket.count = 0;
    }
    size_t index = 0;
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            const unsigned char cell = cells_[index++];
            if (cell == kNoBirth) {
                continue;
            }
            Krds& bucket = buckets_[cell];
            // Buckets sized from another map take what fits; `CreateArrays` on these lines sizes them exactly.
            if (bucket.count < bucket.GetMax()) {
                bucket.positions[bucket.count++] = PackPosition(x, y);
            }
        }
    }
    // Running sums in 32-bit unsigned arithmetic, as stored effects draw from them.
    uint32_t sum = 0;
    for (int value = 0; value < kBucketCount; ++value) {
        sum += static_cast<uint32_t>(buckets_[value].count) * CellWeight(value);
        weights_[value] = sum;
    }
    total_ = sum;
    cells_.clear();
    cells_.shrink_to_fit();
}

uint64_t EmiterImageSupportLib::SelectPosition() const {
    constexpr uint64_t kEmpty = PackPosition(kEmptyMapX, kEmptyMapY);
    if (total_ == 0) {
        return kEmpty;
    }
    const uint32_t r = GetRndDword(0, total_ - 1);
    // Bisection over the running weights. A draw equal to a running weight goes to that value, not to the one
    // above. That hands one draw of the whole from the highest value with cells to the lowest, but effects
    // replay their births from their seeds, so the cells that stored effects have always drawn are kept.
    int low = 0;
    int high = kBucketCount - 1;
    int chosen = 0;
    int upper = kBucketCount - 1;
    if (weights_[0] <= r) {
        for (;;) {
            const int span = high - low;
            const int middle = low + span / 2;
            if (weights_[middle] <= r) {
                if (high - middle > 1) {
                    low = middle;
                    continue;
                }
                chosen = weights_[middle] < r ? high : middle;
                upper = high;
            } else {
                if (span > 3) {
                    high = middle;
                    continue;
                }
                chosen = weights_[low] < r ? middle : low;
                upper = middle;
            }
            break;
        }
    }
    // The value found need not have cells of its own (a run of empty values shares one running weight): the
    // nearest value with cells below it is taken, else the first one from the bisection's upper bound on.
    const Krds* bucket = nullptr;
    for (int value = chosen; value >= 0 && bucket == nullptr; --value) {
        if (buckets_[value].count > 0) {
            bucket = &buckets_[value];
        }
    }
    for (int value = upper; value < kBucketCount && bucket == nullptr; ++value) {
        if (buckets_[value].count > 0) {
            bucket = &buckets_[value];
        }
    }
    // Buckets emptied by sizing them again from a map without lines leave weights and nothing to draw.
    if (bucket == nullptr) {
        return kEmpty;
    }
    const uint32_t pick = GetRndDword(0, static_cast<uint32_t>(bucket->count - 1));
    return bucket->positions[pick];
}

std::vector<unsigned char> EmiterImageSupportLib::CellsForWriting() const {
    if (!cells_.empty()) {
        return cells_;
    }
    std::vector<unsigned char> cells(static_cast<size_t>(width_) * static_cast<size_t>(height_), kNoBirth);
    for (int value = 0; value < kBucketCount; ++value) {
        const Krds& bucket = buckets_[value];
        for (int i = 0; i < bucket.count; ++i) {
            const int64_t x = PositionX(bucket.positions[i]);
            const int64_t y = PositionY(bucket.positions[i]);
            if (x >= 0 && x < width_ && y >= 0 && y < height_) {
                cells[static_cast<size_t>(x * height_ + y)] = static_cast<unsigned char>(value);
            }
        }
    }
    return cells;
}

void EmiterImageSupportLib::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        int32_t marker = kPackedMarker;
        stream.Transfer(marker, reserved_, width_, height_);
        if (width_ >= 1 && height_ >= 1) {
            WritePackedBlock(stream, CellsForWriting());
        }
        reserved_ = 0;
        return;
    }

    Clear(true);
    incomplete_ = false;
    reserved_ = 0;
    int32_t first = 0;
    stream >> first;
    bool packed = true;
    if (first == kPackedMarkerWithoutReserved) {
        stream >> width_;
    } else if (first == kPackedMarker) {
        stream.Transfer(reserved_, width_);
    } else {
        // The oldest maps are stored raw, and their first word is the width.
        width_ = first;
        packed = false;
    }
    stream >> height_;
    reserved_ = 0;
    if (width_ < 1 || height_ < 1) {
        return;
    }
    // Both sizes are below 2^31, so the cell count cannot overflow in 64 bits.
    const uint64_t cell_count = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
    if (!packed) {
        // Stream positions are 32-bit: no stream holds more raw cells than that.
        if (cell_count > UINT32_MAX) {
            stream.MarkDamaged();
            return;
        }
        if (!stream.CanHold(static_cast<int64_t>(cell_count), 1)) {
            return;
        }
        if (cell_count > kMostCells) {
            SkipBytes(stream, cell_count);
            incomplete_ = true;
            return;
        }
        cells_.resize(cell_count);
        stream.Read(cells_.data(), static_cast<uint32_t>(cell_count));
        return;
    }
    std::vector<unsigned char> packed_cells;
    if (!ReadPackedBlock(stream, packed_cells)) {
        return;
    }
    if (cell_count <= kMostCells && CanUnpackTo(packed_cells.size(), cell_count)) {
        cells_.resize(cell_count);
        if (UnpackExactly(packed_cells, cells_)) {
            return;
        }
    }
    cells_.clear();
    cells_.shrink_to_fit();
    incomplete_ = true;
}

}  // namespace Quenvaro
