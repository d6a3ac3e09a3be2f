#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "shapes/circle_shapes.h"
#include "shapes/fake_birth_sink.h"

namespace Quenvaro {
namespace {

using testing::FakeBirthSink;

// A refused newborn leaves its cell used and the emitter no fuller, so the grid goes on to the next cell: only a
// full emitter ends the call early, and the result counts every cell tried.
TEST(GridRefusals, RefusedCellsAreTriedAndCountedUntilTheEmitterIsFull) {
    struct Case {
        int count;
        int limit;
        // Newborns 0, 2, 4, ... are kept and the others refused.
        int64_t attempts;
        int64_t live;
        int result;
    };
    // Four columns and, taken from them, four rows: sixteen cells a count.
    const Case cases[] = {
        // Half the cells refused leave the emitter short of its limit: all sixteen are tried.
        {1, 10, 16, 8, 16},
        // The fifth kept newborn fills the emitter: the next cell finds it full and is not tried.
        {1, 5, 9, 5, 9},
        // The second count stops in its fourth cell: sixteen and three.
        {2, 10, 19, 10, 19},
        // Room for every kept newborn of three counts.
        {3, 100, 48, 24, 48},
    };
    for (const Case& c : cases) {
        CEmiterTypeRectangleLib rectangle(nullptr);
        rectangle.columns = 4;
        FakeBirthSink set;
        set.params.particle_limit = c.limit;
        set.refuse = [](int birth) { return birth % 2 == 1; };
        EXPECT_EQ(rectangle.CreateParticles(set, c.count, 0.0f, 0, 0.0f), c.result) << c.count << " " << c.limit;
        EXPECT_EQ(static_cast<int64_t>(set.newborns.size()), c.attempts) << c.count << " " << c.limit;
        EXPECT_EQ(static_cast<int64_t>(set.Accepted().size()), c.live) << c.count << " " << c.limit;
        EXPECT_EQ(set.emitter_count, c.live);
        // The angle counter numbers the cells tried, refused ones included.
        EXPECT_EQ(set.counters.angle, static_cast<uint32_t>(c.attempts));
    }
}

// Refusals in 3D: the kept newborns of a later layer still lie in that layer.
TEST(GridRefusals, LayersGoOnPastRefusedCells) {
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.columns = 2;
    rectangle.SetDepth(8.0f);
    FakeBirthSink set;
    set.params.birth_shape_3d = true;
    set.params.particle_limit = 6;
    set.refuse = [](int birth) { return birth % 4 != 0; };
    // Two by two by two cells; one in four kept, so the emitter never fills.
    EXPECT_EQ(rectangle.CreateParticles(set, 1, 0.0f, 0, 0.0f), 8);
    const auto kept = set.Accepted();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].record.position.y, -8.0f);
    EXPECT_EQ(kept[1].record.position.y, 8.0f);
}

/// A set that refuses every newborn and keeps nothing of them, so that a call of many attempts stays cheap.
class RefusingSink final : public CBirthSink {
public:
    BIRTH_PARAMETERS params;
    BIRTH_COUNTERS counters;
    int64_t attempts = 0;

    void GetBirthParameters(BIRTH_PARAMETERS& parameters) override { parameters = params; }
    BIRTH_COUNTERS& GetBirthCounters() override { return counters; }
    BIRTH_PARENT GetBirthParent(int position) override {
        return {static_cast<uint32_t>(position), false, 0.0f, 0.0f, 0.0f};
    }
    void PrepareParentDirection(uint32_t /*parent*/) override {}
    int64_t GetEmitterParticleCount() override { return 0; }
    int AddNewParticle() override {
        ++attempts;
        return 0;
    }
    void SetBirthRecord(int /*index*/, const BIRTH_RECORD& /*record*/) override {}
    bool AlignNewParticle(int /*index*/, float /*px*/, float /*py*/, float /*pz*/) override { return false; }
    void RefuseNewParticle(int /*index*/) override {}
    void UpdateNewParticle(int /*index*/, unsigned int /*advance*/, float /*step_factor*/) override {}
    void AddParticleToAliveList(unsigned int /*index*/) override {}
    void AddParticleToCreatedCopyList(int /*index*/) override {}
};

TEST(GridRefusals, AZoneThatRefusesEverythingStillEndsTheCall) {
    // The most cells one call tries, whatever the file's counts and however many parents there are.
    constexpr int64_t kMostAttempts = int64_t{1} << 24;
    CEmiterTypeRectangleLib rectangle(nullptr);
    rectangle.columns = INT_MAX;
    rectangle.rows = INT_MAX;
    rectangle.layers = INT_MAX;
    RefusingSink set;
    set.params.birth_shape_3d = true;
    set.params.particle_limit = 100;
    set.params.has_parent_set = true;
    set.params.parent_count = 3;
    EXPECT_EQ(rectangle.CreateParticles(set, INT_MAX, 0.0f, 0, 0.0f), kMostAttempts);
    EXPECT_EQ(set.attempts, kMostAttempts);
    EXPECT_EQ(set.counters.angle, static_cast<uint32_t>(kMostAttempts));
}

}  // namespace
}  // namespace Quenvaro
