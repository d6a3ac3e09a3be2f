#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/stream.h"
#include "particles/auxiliary_data.h"
#include "particles/particle_trail.h"
#include "particles/work_context.h"

namespace Quenvaro {
namespace {

constexpr float kTolerance = 1e-4f;

class ParticleTrail : public ::testing::Test {
protected:
    // Every test starts from an empty pool and must give back all it took.
    void SetUp() override { auximilary_data.InitTrailsData(); }
    void TearDown() override {
        first_.DestroyTrailData();
        second_.DestroyTrailData();
        EXPECT_EQ(PoolInUse(), 0u);
    }

    static unsigned PoolInUse() {
        const CIndexedRAM& pool = *auximilary_data.trails;
        return pool.GetCapacity() - pool.GetFreeCount();
    }

    // A particle at `from` that moves by `move` (world units, the trail's own scale).
    static void Step(PARTICLE_TRAIL& trail, const PARTICLE_TRAIL::Settings& settings, unsigned ms, CPointVector3 from,
                     CPointVector3 move, unsigned life_left = 10000) {
        const CPointVector3 to{from.x + move.x, from.y + move.y, from.z + move.z};
        trail.Update(settings, ms, &from, &to, life_left);
    }
    static void Rest(PARTICLE_TRAIL& trail, const PARTICLE_TRAIL::Settings& settings, unsigned ms,
                     unsigned life_left = 10000) {
        trail.Update(settings, ms, nullptr, nullptr, life_left);
    }

    // The segment vectors from the head to the tail, checked against the links both ways.
    static std::vector<CPointVector3> Vectors(const PARTICLE_TRAIL& trail) {
        std::vector<CPointVector3> out;
        int previous = PARTICLE_TRAIL::kNone;
        for (int index = trail.first; index != PARTICLE_TRAIL::kNone; index = PARTICLE_TRAIL::Segment(index).next) {
            EXPECT_EQ(PARTICLE_TRAIL::Segment(index).previous, previous);
            out.push_back(PARTICLE_TRAIL::Segment(index).vector);
            previous = index;
        }
        EXPECT_EQ(previous, trail.last);
        EXPECT_EQ(static_cast<int>(out.size()), trail.count);
        return out;
    }
    static std::vector<CPointVector3> Kept(const PARTICLE_TRAIL& trail) {
        std::vector<CPointVector3> out;
        for (int index = trail.deleted_first; index != PARTICLE_TRAIL::kNone;
             index = PARTICLE_TRAIL::Segment(index).next) {
            out.push_back(PARTICLE_TRAIL::Segment(index).vector);
        }
        EXPECT_EQ(static_cast<int>(out.size()), trail.deleted_count);
        return out;
    }
    static void ExpectAlongMinusX(const std::vector<CPointVector3>& vectors, const std::vector<float>& lengths) {
        ASSERT_EQ(vectors.size(), lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_NEAR(vectors[i].x, -lengths[i], kTolerance) << "segment " << i;
            EXPECT_EQ(vectors[i].y, 0.0f);
            EXPECT_EQ(vectors[i].z, 0.0f);
        }
    }

    // Shrinking by time not yet begun: the chain only grows and is cut by length.
    static PARTICLE_TRAIL::Settings Growing() {
        PARTICLE_TRAIL::Settings settings;
        settings.minimum_length = 1000.0f;
        return settings;
    }

    // Trails the fixture gives back to the pool at the end.
    PARTICLE_TRAIL first_;
    PARTICLE_TRAIL second_;
};

TEST_F(ParticleTrail, AMoveIsCutIntoSegmentsBehindTheParticleAndOnlyTheHeadGrows) {
    PARTICLE_TRAIL& trail = first_;
    Step(trail, Growing(), 16, {3, 4, 5}, {50, 0, 0});
    ExpectAlongMinusX(Vectors(trail), {10, 20, 20});
    EXPECT_NEAR(trail.length, 50.0f, kTolerance);
    EXPECT_NEAR(trail.end_vector.x, -100.0f, kTolerance);
    EXPECT_EQ(trail.end_vector.y, 0.0f);
    // The tail was the first piece laid, at its full length.
    EXPECT_NEAR(trail.full_tail.x, -20.0f, kTolerance);

    Step(trail, Growing(), 16, {53, 4, 5}, {5, 0, 0});
    ExpectAlongMinusX(Vectors(trail), {15, 20, 20});
    Step(trail, Growing(), 16, {58, 4, 5}, {7, 0, 0});
    ExpectAlongMinusX(Vectors(trail), {2, 20, 20, 20});
    EXPECT_NEAR(trail.length, 62.0f, kTolerance);

    // No move adds nothing; no time does nothing at all.
    Rest(trail, Growing(), 16);
    ExpectAlongMinusX(Vectors(trail), {2, 20, 20, 20});
    PARTICLE_TRAIL::Settings shrinking;
    shrinking.minimum_length = 0.0f;
    const bool was_shrinking = trail.shrinking;
    Step(trail, shrinking, 0, {65, 4, 5}, {100, 0, 0});
    ExpectAlongMinusX(Vectors(trail), {2, 20, 20, 20});
    EXPECT_EQ(trail.shrinking, was_shrinking);
}

TEST_F(ParticleTrail, TheMaximumLengthCutsTheTailAndKeepsItForAContinuousRibbon) {
    for (const bool continuous : {true, false}) {
        SCOPED_TRACE(continuous);
        PARTICLE_TRAIL trail;
        PARTICLE_TRAIL::Settings settings = Growing();
        settings.continuous = continuous;
        Step(trail, settings, 16, {0, 0, 0}, {120, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {20, 20, 20, 20, 20, 20});
        EXPECT_TRUE(Kept(trail).empty());
        // Reaching 140 loses 20 at the tail in the same step.
        Step(trail, settings, 16, {120, 0, 0}, {20, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {20, 20, 20, 20, 20, 20});
        EXPECT_NEAR(trail.length, 120.0f, kTolerance);
        if (continuous) {
            ExpectAlongMinusX(Kept(trail), {20});
        } else {
            EXPECT_TRUE(Kept(trail).empty());
        }
        EXPECT_NEAR(trail.end_vector.x, -20.0f, kTolerance);
        trail.DestroyTrailData();

        // 150 at once is laid as 20 x 7 and 10, less 30 at the tail: one whole piece and half of the next.
        Step(trail, settings, 16, {0, 0, 0}, {150, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {10, 20, 20, 20, 20, 20, 10});
        if (continuous) {
            ExpectAlongMinusX(Kept(trail), {20});
        } else {
            EXPECT_TRUE(Kept(trail).empty());
        }
        EXPECT_NEAR(trail.end_vector.x, -20.0f, kTolerance);
        trail.DestroyTrailData();
        EXPECT_EQ(PoolInUse(), 0u);
    }
}

TEST_F(ParticleTrail, ARestingTrailShrinksAtItsSpeedFromTheSecondStep) {
    PARTICLE_TRAIL& trail = first_;
    const PARTICLE_TRAIL::Settings settings;  // 30 units a second, minimum length 0
    Step(trail, settings, 500, {0, 0, 0}, {0, 50, 0});
    // The first step only starts the shrinking.
    EXPECT_TRUE(trail.shrinking);
    EXPECT_NEAR(trail.length, 50.0f, kTolerance);
    const float expected[] = {35.0f, 20.0f, 5.0f, 0.0f};
    for (const float length : expected) {
        Rest(trail, settings, 500);
        EXPECT_NEAR(trail.length, length, kTolerance);
    }
    EXPECT_EQ(trail.count, 0);
    EXPECT_EQ(trail.first, PARTICLE_TRAIL::kNone);

    // A shortened tail keeps its direction.
    trail.DestroyTrailData();
    Step(trail, settings, 500, {0, 0, 0}, {30, 40, 0});
    Rest(trail, settings, 1000);
    // 20, 20 and a head of 10 less 30: the head and half the middle segment.
    const std::vector<CPointVector3> vectors = Vectors(trail);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_NEAR(vectors[1].x, -0.6f * 10.0f, kTolerance);
    EXPECT_NEAR(vectors[1].y, -0.8f * 10.0f, kTolerance);
}

TEST_F(ParticleTrail, ShrinkingWaitsForTheMinimumLengthOrTheEndOfLife) {
    PARTICLE_TRAIL::Settings settings;
    settings.minimum_length = 40.0f;
    struct Case {
        float move;
        unsigned life_left;
        bool shrinking;
    };
    for (const Case& c : {Case{30, 100, false}, Case{40, 100, true}, Case{30, 2, false}, Case{30, 1, true}}) {
        PARTICLE_TRAIL trail;
        Step(trail, settings, 16, {0, 0, 0}, {c.move, 0, 0}, c.life_left);
        EXPECT_EQ(trail.shrinking, c.shrinking) << c.move << " " << c.life_left;
        trail.DestroyTrailData();
    }
}

TEST_F(ParticleTrail, BadSettingsAndMovesStayBounded) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // A segment length not above 0 counts as 20.
    for (const float segment : {0.0f, -5.0f, kNaN}) {
        PARTICLE_TRAIL trail;
        PARTICLE_TRAIL::Settings settings = Growing();
        settings.segment_length = segment;
        Step(trail, settings, 16, {0, 0, 0}, {50, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {10, 20, 20});
        trail.DestroyTrailData();
    }
    // A move that is not finite adds nothing.
    for (const float x : {kInfinity, kNaN}) {
        PARTICLE_TRAIL trail;
        Step(trail, Growing(), 16, {0, 0, 0}, {x, 0, 0});
        EXPECT_EQ(trail.count, 0);
        EXPECT_EQ(PoolInUse(), 0u);
    }
    // A huge move makes only what the maximum length keeps, and the kept chain only its newest pieces.
    for (const bool continuous : {true, false}) {
        PARTICLE_TRAIL trail;
        PARTICLE_TRAIL::Settings settings = Growing();
        settings.continuous = continuous;
        Step(trail, settings, 16, {0, 0, 0}, {20, 0, 0});
        Step(trail, settings, 16, {20, 0, 0}, {1.0e9f, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {20, 20, 20, 20, 20, 20});
        EXPECT_NEAR(trail.length, 120.0f, 1e-3f);
        EXPECT_EQ(trail.deleted_count, continuous ? PARTICLE_TRAIL::kMaxSegments : 0);
        EXPECT_EQ(PoolInUse(), static_cast<unsigned>(trail.count + trail.deleted_count));
        trail.DestroyTrailData();
    }
    // Tiny segments and no practical maximum: each chain keeps the newest 4096.
    {
        PARTICLE_TRAIL trail;
        PARTICLE_TRAIL::Settings settings = Growing();
        settings.segment_length = 0.001f;
        settings.maximum_length = 1.0e30f;
        for (int i = 0; i < 3; ++i) {
            Step(trail, settings, 16, {0, 0, 0}, {10, 0, 0});
            EXPECT_LE(trail.count, PARTICLE_TRAIL::kMaxSegments);
            EXPECT_LE(trail.deleted_count, PARTICLE_TRAIL::kMaxSegments);
        }
        EXPECT_EQ(trail.count, PARTICLE_TRAIL::kMaxSegments);
        EXPECT_TRUE(trail.VerifyLength());
        trail.DestroyTrailData();
    }
}

TEST_F(ParticleTrail, ALongMoveIsCutByLengthAndTimeAsAShortOneIs) {
    // A head of 10 grows by a move along +x; segment 20, maximum 40. The head's growth g = 10 and the length
    // cut c are taken off the time cut: 70 lays 20 x 4, c = 40, and 65 a second less 50 leaves 15 to cut;
    // 30 lays 20 x 2, c = 0, and 25 a second less 10 leaves the same 15. Both end as 20 and 5.
    struct Case {
        float move;
        float shrink_speed;
    };
    for (const Case& c : {Case{70, 65}, Case{30, 25}}) {
        SCOPED_TRACE(c.move);
        PARTICLE_TRAIL trail;
        PARTICLE_TRAIL::Settings settings;
        settings.maximum_length = 40.0f;
        settings.shrink_speed = c.shrink_speed;
        Step(trail, settings, 16, {0, 0, 0}, {10, 0, 0});
        ASSERT_TRUE(trail.shrinking);
        Step(trail, settings, 1000, {10, 0, 0}, {c.move, 0, 0});
        ExpectAlongMinusX(Vectors(trail), {20, 5});
        EXPECT_NEAR(trail.length, 25.0f, kTolerance);
        EXPECT_TRUE(trail.VerifyLength());
        trail.DestroyTrailData();
    }
    // A chain of several segments was never a lone one: the half-width memo outlasts a long move.
    PARTICLE_TRAIL& trail = first_;
    Step(trail, Growing(), 16, {0, 0, 0}, {50, 0, 0});
    trail.half_width = 4.0f;
    // 1010 from the head's far end: 20 x 50 and a head of 10, of which the newest 120 stay.
    Step(trail, Growing(), 16, {50, 0, 0}, {1000, 0, 0});
    ExpectAlongMinusX(Vectors(trail), {10, 20, 20, 20, 20, 20, 10});
    EXPECT_EQ(trail.half_width, 4.0f);
}

TEST_F(ParticleTrail, ASavedTrailLoadsWithTheSameChainsAndFields) {
    PARTICLE_TRAIL& source = first_;
    Step(source, Growing(), 16, {0, 0, 0}, {0, 0, 120});
    Step(source, Growing(), 16, {0, 0, 120}, {0, 0, 15});
    PARTICLE_TRAIL::Settings settings = Growing();
    settings.maximum_length = 48.0f;
    Step(source, settings, 16, {0, 0, 135}, {0, 7, 0});
    ASSERT_EQ(source.count, 3);
    ASSERT_GE(source.deleted_count, 1);
    source.normal_memory[2] = {0.5f, -0.25f};
    source.half_width = 4.0f;
    source.detach_mark = 9.0f;

    CKyrelStreamMemory stream;
    ASSERT_TRUE(stream.Open(nullptr, 0, kStreamWrite));
    source.SaveToStream(stream);
    // count, length, mark, end vector, normals, kept count, full tail, half width, shrinking, then the vectors.
    const uint32_t expected_bytes =
        4 + 4 + 4 + 12 + 32 + 4 + 12 + 4 + 1 + 12 * static_cast<uint32_t>(source.count + source.deleted_count);
    EXPECT_EQ(stream.GetLength(), expected_bytes);
    stream.ChangeMode(kStreamRead);
    stream.SetPosition(0);
    PARTICLE_TRAIL& loaded = second_;
    loaded.LoadFromStream(stream);

    const std::vector<CPointVector3> a = Vectors(source);
    const std::vector<CPointVector3> b = Vectors(loaded);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i], b[i]);
    }
    const std::vector<CPointVector3> ka = Kept(source);
    const std::vector<CPointVector3> kb = Kept(loaded);
    ASSERT_EQ(ka.size(), kb.size());
    for (size_t i = 0; i < ka.size(); ++i) {
        EXPECT_EQ(ka[i], kb[i]);
    }
    EXPECT_EQ(loaded.length, source.length);
    EXPECT_EQ(loaded.end_vector, source.end_vector);
    EXPECT_EQ(loaded.full_tail, source.full_tail);
    EXPECT_EQ(loaded.normal_memory, source.normal_memory);
    EXPECT_EQ(loaded.half_width, 4.0f);
    EXPECT_EQ(loaded.detach_mark, 9.0f);
    EXPECT_EQ(loaded.shrinking, source.shrinking);
}

TEST_F(ParticleTrail, AStoredCountTheStreamCannotHoldDamagesItAndLoadsNothing) {
    const unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0x7F};  // a count of 2^31 - 1 and nothing behind it
    CKyrelStreamMemory stream;
    ASSERT_TRUE(stream.Open(reinterpret_cast<const char*>(bytes), sizeof bytes, kStreamRead));
    PARTICLE_TRAIL trail;
    trail.LoadFromStream(stream);
    EXPECT_TRUE(stream.IsDamaged());
    EXPECT_EQ(trail.count, 0);
    EXPECT_EQ(PoolInUse(), 0u);
}

TEST_F(ParticleTrail, ThePointListRunsFromTheParticleThroughTheKeptPieces) {
    PARTICLE_TRAIL& trail = first_;
    PARTICLE_TRAIL::Settings settings = Growing();
    settings.maximum_length = 45.0f;
    Step(trail, settings, 16, {0, 0, 0}, {45, 0, 0});   // 5, 20, 20
    Step(trail, settings, 16, {45, 0, 0}, {30, 0, 0});  // 15, 20, 20, 20 less 30: 15, 20, 10 and 20 kept
    ExpectAlongMinusX(Vectors(trail), {15, 20, 10});
    ExpectAlongMinusX(Kept(trail), {20});
    Context context;
    const KYREL_POSITION start{100, 7, 3};
    struct Case {
        bool continuous;
        std::vector<float> x;
    };
    for (const Case& c : {Case{false, {100, 85, 65, 55, 35}}, Case{true, {105, 85, 65, 45, 25}}}) {
        for (const bool is3d : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.continuous << is3d);
            const TRAIL_POINT_LIST list = trail.CreateTrailPath(&context, &start, c.continuous, 20.0f, is3d);
            EXPECT_EQ(list.live_last, 4);
            EXPECT_EQ(list.last, 5);
            for (int i = 1; i <= list.last; ++i) {
                const float x = is3d ? list.Points3D()[i].x : list.Points2D()[i].x;
                const float y = is3d ? list.Points3D()[i].y : list.Points2D()[i].y;
                EXPECT_NEAR(x, c.x[static_cast<size_t>(i - 1)], kTolerance) << i;
                EXPECT_EQ(y, 7.0f);
                if (is3d) {
                    EXPECT_EQ(list.Points3D()[i].z, 3.0f);
                }
            }
        }
    }
}

TEST_F(ParticleTrail, TheHelpersKeepTheChainConsistent) {
    PARTICLE_TRAIL& trail = first_;
    Step(trail, Growing(), 16, {0, 0, 0}, {50, 0, 0});  // 10, 20, 20
    EXPECT_TRUE(trail.VerifyLength());
    // The head folds into the next segment.
    trail.DetachHead();
    ExpectAlongMinusX(Vectors(trail), {30, 20});
    EXPECT_NEAR(trail.length, 50.0f, kTolerance);
    EXPECT_TRUE(trail.VerifyLength());
    trail.length += 1.0f;
    EXPECT_FALSE(trail.VerifyLength());
    trail.length -= 1.0f;

    // Kept pieces along the same direction lengthen the newest; another direction starts a new one.
    const CPointVector3 left{-1, 0, 0};
    const CPointVector3 up{0, 1, 0};
    trail.TailToDeletedHead(&left, 5.0f);
    trail.TailToDeletedHead(&left, 3.0f);
    trail.TailToDeletedHead(&up, 2.0f);
    const std::vector<CPointVector3> kept = Kept(trail);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NEAR(kept[0].y, 2.0f, kTolerance);
    EXPECT_NEAR(kept[1].x, -8.0f, kTolerance);
}

TEST_F(ParticleTrail, UnitingOnTheCameraJoinsRecordsAndFoldsNothingBack) {
    // Three pieces along +x seen straight on; the middle one's leading corners fold back behind its start.
    struct Record : PARTICLE_RECT {};
    auto piece = [](float from, float to) {
        Record r{};
        r.corners[0] = {to, 1, 0};
        r.corners[1] = {to, -1, 0};
        r.corners[2] = {from, -1, 0};
        r.corners[3] = {from, 1, 0};
        return r;
    };
    Record records[3] = {piece(0, 10), piece(10.5f, 5), piece(10, 20)};
    KYREL_MATRIX identity{};
    for (int i = 0; i < 4; ++i) {
        identity.m[5 * i] = 1.0f;
    }
    PARTICLE_TRAIL::UniteOnCamera(&identity, 0, 3, records);
    // The middle record starts where the first ends, and its folded corners lie on its start.
    EXPECT_EQ(records[1].corners[3].x, 10.0f);
    EXPECT_EQ(records[1].corners[2].x, 10.0f);
    EXPECT_EQ(records[1].corners[0].x, 10.0f);
    EXPECT_EQ(records[1].corners[1].x, 10.0f);
    // The last one starts where the middle one now ends and keeps its leading corners.
    EXPECT_EQ(records[2].corners[3].x, 10.0f);
    EXPECT_EQ(records[2].corners[0].x, 20.0f);
}

}  // namespace
}  // namespace Quenvaro
