#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Quenvaro {

class CKyrelStream;

/// The cells of a density map that share one value, by packed position.
struct Krds {
    /// Room for `max` positions, all zero, and none used yet.
    void SetMax(int max);
    int GetMax() const { return static_cast<int>(positions.size()); }

    int count = 0;
    std::vector<uint64_t> positions;
};

/// A density map: a grid of cells, each a byte from 0 (densest) to 254 (sparsest), or 255 for no births,
/// from which cells are drawn with a probability proportional to 255 minus their byte.
///
/// The map is held as lines: line x holds the `height` cells of x index x, so cell (x, y) is byte y of line
/// x. Once sorted into buckets by value the lines are dropped; the buckets and their running weights are all
/// a drawing needs.
class EmiterImageSupportLib {
public:
    /// The byte of a cell that gives no births.
    static constexpr unsigned char kNoBirth = 255;
    static constexpr int kBucketCount = 255;
    /// The most cells a map can have. Draws run over 32-bit sums of cell weights, and the densest cell weighs
    /// 255, so a larger map cannot be drawn from; one is taken as no map rather than allocated for.
    static constexpr uint64_t kMostCells = UINT32_MAX / kNoBirth;
    /// First words of the packed record layouts, with and without the reserved word.
    static constexpr int32_t kPackedMarker = -2;
    static constexpr int32_t kPackedMarkerWithoutReserved = -1;
    /// The position drawn from a map without a cell to give birth: far outside any picture.
    static constexpr int32_t kEmptyMapX = -1000000;
    static constexpr int32_t kEmptyMapY = 1000000;

    /// Positions pack the y index in the high word and the x index in the low one.
    static constexpr uint64_t PackPosition(int32_t x, int32_t y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
    }
    static constexpr int32_t PositionX(uint64_t position) { return static_cast<int32_t>(position & 0xFFFFFFFFu); }
    static constexpr int32_t PositionY(uint64_t position) { return static_cast<int32_t>(position >> 32); }

    /// Drops the lines, and with `all` the width and height; the weights always. The buckets stay.
    void Clear(bool all);
    /// Sizes each bucket for the cells of its value in the lines.
    void CreateArrays();
    /// Sorts the cells of the lines into the buckets that `CreateArrays` sized, x by x and within each x by
    /// y, works out the weights and drops the lines. Nothing happens without lines. The flag, the shape's
    /// inverted-intensity switch, does not change the result.
    void CreateSort(bool inverted_intensity);
    /// Draws a cell by weight and gives its packed position; the empty-map position when nothing can be born.
    uint64_t SelectPosition() const;
    /// The map record. A map that does not unpack to its size, or has more cells than `kMostCells`, is left
    /// without lines (see `IsIncomplete`); its width and height stay, so that what follows it in a record can
    /// still be read.
    void Serialize(CKyrelStream& stream);

    /// Replaces the map by `width` x `height` cells of `cell`; false, with an empty map, when that is no cells
    /// or more than `kMostCells`.
    bool SetSize(int width, int height, unsigned char cell = kNoBirth);
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool HasLines() const { return !cells_.empty(); }
    /// Line `x`; empty once the lines are dropped.
    std::span<unsigned char> GetLine(int x);
    /// True after a read whose packed map did not unpack to its width times its height.
    bool IsIncomplete() const { return incomplete_; }

    const Krds& GetBucket(int value) const { return buckets_[value]; }
    /// The sum of the weights of values 0 to `value`; a weight is the count of a value's cells times 255
    /// minus the value.
    uint32_t GetWeight(int value) const { return weights_[value]; }
    /// The sum of all weights; 0 when no cell gives births.
    uint32_t GetTotal() const { return total_; }

private:
    /// The cells as the lines held them, from the lines or, once they are dropped, from the buckets.
    std::vector<unsigned char> CellsForWriting() const;

    /// Travels with the record and means nothing once read.
    int32_t reserved_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    /// The lines end to end; empty when there are none.
    std::vector<unsigned char> cells_;
    std::array<Krds, kBucketCount> buckets_{};
    std::array<uint32_t, kBucketCount> weights_{};
    uint32_t total_ = 0;
    bool incomplete_ = false;
};

}  // namespace Quenvaro
