#include "shapes/density_map.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/random.h"
#include "shapes/shape_bytes.h"

namespace Quenvaro {
namespace {

using testing::Reader;
using testing::ShapeBytes;

/// Three lines of two cells: line x holds cells (x, 0) and (x, 1).
const std::vector<unsigned char> kCells{0, 254, 255, 7, 7, 255};  // NOLINT(cert-err58-cpp): a fixture

TEST(DensityMap, ReadsEveryLayoutToItsLastByte) {
    const auto packed = testing::Deflate(kCells);
    const uint32_t packed_size = static_cast<uint32_t>(packed.size());
    struct Case {
        const char* what;
        ShapeBytes bytes;
    };
    const Case cases[] = {
        {"packed", ShapeBytes().I32(-2).I32(99).I32(3).I32(2).U32(packed_size).Bytes(packed)},
        {"packed without the reserved word", ShapeBytes().I32(-1).I32(3).I32(2).U32(packed_size).Bytes(packed)},
        {"raw", ShapeBytes().I32(3).I32(2).Bytes(kCells)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EmiterImageSupportLib map;
        Reader reader(test.bytes);
        map.Serialize(*reader);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_FALSE(map.IsIncomplete());
        ASSERT_EQ(map.GetWidth(), 3);
        ASSERT_EQ(map.GetHeight(), 2);
        for (int x = 0; x < 3; ++x) {
            const auto line = map.GetLine(x);
            ASSERT_EQ(line.size(), 2u);
            EXPECT_EQ(line[0], kCells[2 * static_cast<size_t>(x)]);
            EXPECT_EQ(line[1], kCells[2 * static_cast<size_t>(x) + 1]);
        }
    }

    // A map without cells ends after its height.
    EmiterImageSupportLib empty;
    Reader reader(ShapeBytes().I32(-2).I32(0).I32(0).I32(5));
    empty.Serialize(*reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(empty.HasLines());
}

TEST(DensityMap, SortingWeighsEachCellBy255MinusItsValue) {
    EmiterImageSupportLib map;
    map.SetSize(3, 2);
    for (int x = 0; x < 3; ++x) {
        map.GetLine(x)[0] = kCells[2 * static_cast<size_t>(x)];
        map.GetLine(x)[1] = kCells[2 * static_cast<size_t>(x) + 1];
    }
    map.CreateArrays();
    map.CreateSort(false);
    EXPECT_FALSE(map.HasLines());
    EXPECT_EQ(map.GetWidth(), 3);
    EXPECT_EQ(map.GetHeight(), 2);
    EXPECT_EQ(map.GetWeight(0), 255u);
    EXPECT_EQ(map.GetWeight(6), 255u);
    EXPECT_EQ(map.GetWeight(7), 255u + 2 * 248u);
    EXPECT_EQ(map.GetWeight(253), 751u);
    EXPECT_EQ(map.GetWeight(254), 752u);
    EXPECT_EQ(map.GetTotal(), 752u);
    ASSERT_EQ(map.GetBucket(7).count, 2);
    EXPECT_EQ(map.GetBucket(7).positions[0], EmiterImageSupportLib::PackPosition(1, 1));
    EXPECT_EQ(map.GetBucket(7).positions[1], EmiterImageSupportLib::PackPosition(2, 0));

    // Without lines a second sort computes nothing.
    map.CreateSort(false);
    EXPECT_EQ(map.GetTotal(), 752u);
}

std::map<uint64_t, int> Draw(const EmiterImageSupportLib& map, int draws) {
    std::map<uint64_t, int> seen;
    SetRndIndex(12345);
    for (int i = 0; i < draws; ++i) {
        ++seen[map.SelectPosition()];
    }
    return seen;
}

EmiterImageSupportLib Sorted(int width, int height, const std::vector<unsigned char>& cells) {
    EmiterImageSupportLib map;
    map.SetSize(width, height);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            map.GetLine(x)[y] = cells[x * height + y];
        }
    }
    map.CreateArrays();
    map.CreateSort(false);
    return map;
}

/// A generator state whose next draw over [0, total - 1] is `r`.
unsigned int StateDrawing(uint32_t r, uint32_t total) {
    for (unsigned int state = 0; state < (1u << 24); ++state) {
        SetRndIndex(state);
        if (GetRndDword(0, total - 1) == r) {
            return state;
        }
    }
    ADD_FAILURE() << "no state draws " << r;
    return 0;
}

TEST(DensityMap, ADrawEqualToARunningWeightGoesToThatValue) {
    // Weights 255, 250 and 1 run to 255, 505 and 506. A draw goes to the first value whose running weight it
    // does not exceed, so the lowest value takes one draw more and the highest one less: the lone sparsest
    // cell of this map is never drawn.
    const EmiterImageSupportLib three = Sorted(3, 1, {0, 5, 254});
    // Two values with empty values between them: running weights 155 and 210.
    const EmiterImageSupportLib gap = Sorted(2, 1, {100, 200});
    // Only the sparsest value: every value below it has no cells, so the cell comes from the upper bound.
    const EmiterImageSupportLib sparse = Sorted(2, 1, {254, 254});
    struct Case {
        const EmiterImageSupportLib* map;
        uint32_t r;
        int x;
    };
    const Case cases[] = {
        {&three, 0, 0}, {&three, 254, 0}, {&three, 255, 0}, {&three, 256, 1}, {&three, 505, 1}, {&gap, 0, 0},
        {&gap, 154, 0}, {&gap, 155, 0},   {&gap, 156, 1},   {&gap, 209, 1},   {&sparse, 0, -1}, {&sparse, 1, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "total " << test.map->GetTotal() << ", draw " << test.r);
        SetRndIndex(StateDrawing(test.r, test.map->GetTotal()));
        const uint64_t position = test.map->SelectPosition();
        EXPECT_EQ(EmiterImageSupportLib::PositionY(position), 0);
        if (test.x >= 0) {
            EXPECT_EQ(EmiterImageSupportLib::PositionX(position), test.x);
        } else {
            EXPECT_GE(EmiterImageSupportLib::PositionX(position), 0);
            EXPECT_LE(EmiterImageSupportLib::PositionX(position), 1);
        }
    }
}

TEST(DensityMap, CellsAreDrawnByWeight) {
    // Value 200 weighs 55 of the 310, less the one draw the tie rule gives to value 0.
    const auto seen = Draw(Sorted(2, 1, {0, 200}), 62000);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen.at(EmiterImageSupportLib::PackPosition(1, 0)), 62000.0 / 310.0 * 54.0, 400);

    // Cells of one value are all reached, and nothing else.
    std::vector<unsigned char> cells(40, 255);
    std::set<uint64_t> expected;
    for (int cell : {3, 8, 17, 29, 30}) {
        cells[cell] = 90;
        expected.insert(EmiterImageSupportLib::PackPosition(cell / 5, cell % 5));
    }
    std::set<uint64_t> reached;
    for (const auto& [position, count] : Draw(Sorted(8, 5, cells), 2000)) {
        reached.insert(position);
    }
    EXPECT_EQ(reached, expected);

    // A map without a cell that gives births draws the empty-map position.
    const uint64_t none = Sorted(2, 2, {255, 255, 255, 255}).SelectPosition();
    EXPECT_EQ(EmiterImageSupportLib::PositionX(none), -1000000);
    EXPECT_EQ(EmiterImageSupportLib::PositionY(none), 1000000);
    EXPECT_EQ(EmiterImageSupportLib().SelectPosition(), none);
}

TEST(DensityMap, SizesThatTheStoredBytesCannotYieldLeaveNoLines) {
    const auto packed = testing::Deflate(kCells);
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"width times height overflows 32 bits", 0x7FFFFFFF, 0x7FFFFFFF},
        {"more cells than the bytes can unpack to", 100000, 100000},
        {"more cells than the bytes hold", 3, 3},
        {"fewer cells than the bytes hold", 5, 1},
        {"more cells than a map can draw from", 4200, 4200},
    };
    // The cells of the last case, really packed, so that only their number stands in the way.
    const auto large = testing::Deflate(std::vector<unsigned char>(size_t{4200} * 4200, 0));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto& bytes = test.width == 4200 ? large : packed;
        EmiterImageSupportLib map;
        Reader reader(ShapeBytes()
                          .I32(-2)
                          .I32(0)
                          .I32(test.width)
                          .I32(test.height)
                          .U32(static_cast<uint32_t>(bytes.size()))
                          .Bytes(bytes));
        map.Serialize(*reader);
        // The packed bytes are passed over, so the record after the map is read in step.
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_TRUE(map.IsIncomplete());
        EXPECT_FALSE(map.HasLines());
    }

    struct Damaged {
        const char* what;
        ShapeBytes bytes;
    };
    const Damaged damaged[] = {
        {"packed size beyond the stream", ShapeBytes().I32(-2).I32(0).I32(3).I32(2).U32(1000).Bytes(packed)},
        {"raw cells beyond the stream", ShapeBytes().I32(3000).I32(3000).Bytes(kCells)},
        {"raw cells beyond any stream", ShapeBytes().I32(0x7FFFFFFF).I32(0x7FFFFFFF).Bytes(kCells)},
    };
    for (const Damaged& test : damaged) {
        SCOPED_TRACE(test.what);
        EmiterImageSupportLib map;
        Reader reader(test.bytes);
        map.Serialize(*reader);
        EXPECT_TRUE(reader->IsDamaged());
        EXPECT_FALSE(map.HasLines());
    }
}

TEST(DensityMap, WritesThePackedLayoutFromLinesOrBuckets) {
    EmiterImageSupportLib map = Sorted(3, 2, kCells);
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        EmiterImageSupportLib unsorted;
        unsorted.SetSize(3, 2);
        for (int x = 0; x < 3; ++x) {
            std::copy(kCells.begin() + 2 * static_cast<ptrdiff_t>(x),
                      kCells.begin() + 2 * static_cast<ptrdiff_t>(x) + 2, unsorted.GetLine(x).begin());
        }
        EmiterImageSupportLib& written_map = sorted ? map : unsorted;
        CKyrelStreamMemory stream;
        stream.Open(nullptr, 0, kStreamWrite);
        written_map.Serialize(stream);
        const std::vector<unsigned char> written = testing::Written(stream);
        const ShapeBytes head = ShapeBytes().I32(-2).I32(0).I32(3).I32(2);
        ASSERT_GT(written.size(), head.size() + 4);
        EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.begin() + head.size()), head.bytes());
        uint32_t packed_size = 0;
        std::memcpy(&packed_size, &written[head.size()], sizeof(packed_size));
        ASSERT_EQ(written.size(), head.size() + 4 + packed_size);
        const std::vector<unsigned char> packed(written.begin() + head.size() + 4, written.end());
        EXPECT_EQ(testing::Inflate(packed, kCells.size()), kCells);
    }
}

}  // namespace
}  // namespace Quenvaro
