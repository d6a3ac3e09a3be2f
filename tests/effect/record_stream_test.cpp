#include "effect/record_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/stream.h"

namespace Quenvaro {
namespace {

constexpr uint32_t kLength = 10;

// The bytes left under a view are those of its source, wherever the view or the source moves: the check of a
// count against the rest of the stream depends on it.
TEST(CRecordStream, AnswersTheBytesLeftAsItsSourceDoes) {
    const std::vector<uint8_t> data{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string path = ::testing::TempDir() + "record_stream_bytes_left.bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), out), data.size());
    std::fclose(out);

    CKyrelStreamFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kStreamRead));
    CKyrelStreamMemory block;
    block.Open(reinterpret_cast<const char*>(data.data()), kLength, kStreamRead);
    for (CKyrelStream* source : {static_cast<CKyrelStream*>(&file), static_cast<CKyrelStream*>(&block)}) {
        CRecordStream view(*source, 3);
        EXPECT_EQ(view.Remaining(), std::optional<uint32_t>(kLength - 3));
        for (uint32_t position = 0; position <= kLength; ++position) {
            view.SetPosition(position);
            EXPECT_EQ(view.Remaining(), std::optional<uint32_t>(kLength - position)) << position;
        }
        // Reading through the view and moving the source itself are both seen.
        view.SetPosition(2);
        uint32_t word = 0;
        view >> word;
        EXPECT_EQ(view.Remaining(), std::optional<uint32_t>(kLength - 6));
        source->SetPosition(9);
        EXPECT_EQ(view.Remaining(), std::optional<uint32_t>(1));
        // A count that the rest cannot hold marks the view, not the source.
        EXPECT_TRUE(view.CanHold(1, 1));
        EXPECT_FALSE(view.CanHold(2, 1));
        EXPECT_TRUE(view.IsDamaged());
        EXPECT_FALSE(source->IsDamaged());
    }
    file.Close();
    std::remove(path.c_str());

    // A block of unknown size has no end to check against, through a view as well.
    CKyrelStreamMemory unbounded;
    unbounded.Open(reinterpret_cast<const char*>(data.data()), 0, kStreamRead);
    CRecordStream view(unbounded, 4);
    EXPECT_EQ(view.Remaining(), std::nullopt);
}

}  // namespace
}  // namespace Quenvaro
