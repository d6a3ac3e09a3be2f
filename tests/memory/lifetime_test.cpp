// A host that plays effects for hours: open, load, play, unload and Kyrel_DestroyAll, over and over, must
// end each time with the memory it began with.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>
#include <malloc.h>

#include <cstdint>

#include "memory/allocation_hook.h"
#include "memory/scene_host.h"

namespace {

constexpr int kWarmUpPlays = 3;
constexpr int kPlays = 1000;
// The C allocator keeps freed blocks in per-size caches that it counts as in use, and those fill over the
// first hundred plays or so; after that the bytes in use may move by no more than this. The blocks themselves
// are counted one by one.
constexpr size_t kHeapSlack = 16 * 1024;

TEST(Lifetime, AThousandPlaysEachEndWithTheBlocksTheyBeganWith) {
    memory_scene::Host host;
    memory_scene::Outcome first;
    for (int play = 0; play < kWarmUpPlays; ++play) {
        first = host.Play();
    }
    ASSERT_TRUE(first.completed);
    ASSERT_GT(first.particles, 0);
    ASSERT_GT(first.indices, 0);
    const uint64_t attempts = allocation_hook::Attempts();
    const int64_t live = allocation_hook::Live();
    size_t in_use = 0;

    int64_t worst = 0;
    for (int play = 0; play < kPlays; ++play) {
        const memory_scene::Outcome outcome = host.Play();
        ASSERT_TRUE(outcome.completed) << "play " << play;
        ASSERT_EQ(outcome.digest, first.digest) << "play " << play << " shows another effect";
        if (play == kPlays / 2) {
            in_use = mallinfo2().uordblks;
        }
        const int64_t left = allocation_hook::Live() - live;
        if (left != 0) {
            worst = left;
            ADD_FAILURE() << "play " << play << " leaves " << left << " blocks";
            break;
        }
    }
    EXPECT_EQ(worst, 0);
    // The plays did allocate: the count above watched the library, not an idle hook.
    EXPECT_GT(allocation_hook::Attempts() - attempts, static_cast<uint64_t>(kPlays));
    if (allocation_hook::CountsCAllocations()) {
        const size_t now = mallinfo2().uordblks;
        EXPECT_LE(now, in_use + kHeapSlack) << "the heap grew from " << in_use << " bytes half-way to " << now;
    }
}

}  // namespace
