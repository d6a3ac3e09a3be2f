// Snapshots of an emitter's particles, put aside and given back.

#include "bridge/bridge_dimension.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include "bridge/api_data.h"
#include "bridge/bridge_physics.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/particle_system.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"
#include "support/effect_builder.h"
#include "support/effect_parts.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;

std::vector<uint8_t> SavedParticles(int handle) {
    CKyrelStreamMemory stream;
    stream.Open(nullptr, 0, kStreamWrite);
    GetApiData().GetBridgeEmitter()->GetEmitter(handle)->GetDimensionSystem()->SaveToStream(stream, false);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

int LiveCount(int handle) {
    CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(handle);
    return emitter->GetDimensionSystem()->GetDimension(0)->alive.count;
}

TEST(BridgeDimension, GivesBackTheParticlesAndTheClock) {
    Kyrel_DestroyAll();
    const std::vector<uint8_t> bytes = EffectBuilder().Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    CBridgeDimension& snapshots = *GetApiData().GetBridgeDimension();
    const int kept_count = LiveCount(fountain);
    const double kept_time = Kyrel_GetPosition(fountain);
    ASSERT_GT(kept_count, 0);
    const int snapshot = snapshots.CopyDimensionTo(fountain);
    EXPECT_EQ(snapshot, 1);
    EXPECT_EQ(snapshots.CopyDimensionTo(fountain + 1), KYREL_RESULT_ERROR);

    for (int i = 0; i < 40; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    ASSERT_NE(Kyrel_GetPosition(fountain), kept_time);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, fountain), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(LiveCount(fountain), kept_count);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(fountain), kept_time);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot + 1, fountain), KYREL_RESULT_ERROR);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, 0), KYREL_RESULT_ERROR);

    EXPECT_EQ(snapshots.DestroyDimension(snapshot), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(snapshots.DestroyDimension(snapshot), KYREL_RESULT_ERROR);
    EXPECT_EQ(snapshots.GetDimension(snapshot), nullptr);
    Kyrel_DestroyAll();
}

// A snapshot outlives the emitter it was taken of, and a fresh emitter of the same effect, whose start is still
// pending, takes its particles without losing them to that start.
TEST(BridgeDimension, AFreshEmitterTakesTheParticlesOfOneThatIsGone) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    builder.AddTemplate("other").AddParticleType("second");
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    CBridgeDimension& snapshots = *GetApiData().GetBridgeDimension();
    const int snapshot = snapshots.CopyDimensionTo(fountain);
    const std::vector<uint8_t> kept = SavedParticles(fountain);
    const int kept_count = LiveCount(fountain);
    const double kept_time = Kyrel_GetPosition(fountain);
    ASSERT_GT(kept_count, 0);
    ASSERT_EQ(Kyrel_UnloadEmitter(fountain), KYREL_RESULT_SUCCESS);

    const int fresh = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fresh, 1);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, fresh), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(LiveCount(fresh), kept_count);
    EXPECT_EQ(SavedParticles(fresh), kept);
    EXPECT_DOUBLE_EQ(Kyrel_GetPosition(fresh), kept_time);
    // The restored particles live on under the new emitter.
    EXPECT_TRUE(Kyrel_Update(fresh, 33.0));
    EXPECT_GT(LiveCount(fresh), 0);

    // Particles of other types are refused and leave the emitter as it was.
    const int other = Kyrel_LoadEmitter(file, "other");
    ASSERT_GE(other, 1);
    for (int i = 0; i < 5; ++i) {
        Kyrel_Update(other, 33.0);
    }
    const std::vector<uint8_t> own = SavedParticles(other);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, other), KYREL_RESULT_ERROR);
    EXPECT_EQ(SavedParticles(other), own);
    Kyrel_DestroyAll();
}

// Particles that turn with their emitter come back as they stood, with the emitter at the snapshot's angle.
TEST(BridgeDimension, ATurnSinceTheSnapshotDoesNotTurnTheRestoredParticles) {
    Kyrel_DestroyAll();
    const std::vector<uint8_t> bytes = EffectBuilder().Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int fountain = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(fountain, 1);
    CKyrelEmitter& leaf = *GetApiData().GetBridgeEmitter()->GetEmitter(fountain)->GetEmitter(0);
    leaf.SetEmitterDirectionMode(true);
    // In fixed steps a turn reaches only the particles of the ring, which a restore leaves empty until its end.
    leaf.SetInterpolationMode(false);
    for (int i = 0; i < 20; ++i) {
        Kyrel_Update(fountain, 33.0);
    }
    ASSERT_GT(LiveCount(fountain), 0);
    // The host turns the emitter, and its particles with it, between two updates.
    leaf.SetEmitterDirection(30.0f);
    CBridgeDimension& snapshots = *GetApiData().GetBridgeDimension();
    const std::vector<uint8_t> kept = SavedParticles(fountain);
    const int snapshot = snapshots.CopyDimensionTo(fountain);
    leaf.SetEmitterDirection(90.0f);
    ASSERT_NE(SavedParticles(fountain), kept);

    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, fountain), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(leaf.angle, 30.0f);
    EXPECT_EQ(SavedParticles(fountain), kept);
    EXPECT_TRUE(leaf.GetEmitterDirectionMode());
    Kyrel_DestroyAll();
}

// An obstacle the file made for the particles' events is the same object after a restore, with what the host
// did to it.
TEST(BridgeDimension, TheObstaclesOfTheEventsSurviveARestore) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    builder.Template(0).Is3d().Shape(testing::kPoint).CurrentShape().is_3d = true;
    const testing::ObstacleRecord& ball = testing::AddBall(builder, kObstacleItemSphere, 4.0);
    builder.Template(0).ParticleType(0).events.events.push_back(testing::BounceOff(ball));
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int emitter = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(emitter, 1);
    CBridgeObstacle& obstacles = *GetApiData().GetBridgeObstacle();
    const int handle = obstacles.FindById(ball.id);
    ASSERT_GE(handle, 1);
    CKyrelObstacle* obstacle = obstacles.GetObstacle(handle);
    obstacle->position = {7.0f, 8.0f, 9.0f};

    CBridgeDimension& snapshots = *GetApiData().GetBridgeDimension();
    const int snapshot = snapshots.CopyDimensionTo(emitter);
    EXPECT_EQ(snapshots.CopyDimensionFrom(snapshot, emitter), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(obstacles.GetObstacle(handle), obstacle);
    EXPECT_EQ(obstacle->position.x, 7.0f);
    EXPECT_EQ(obstacle->position.z, 9.0f);
    EXPECT_EQ(obstacle->GetReferences(), 1);
    const CDimension& set =
        *GetApiData().GetBridgeEmitter()->GetEmitter(emitter)->GetDimensionSystem()->GetDimension(0);
    ASSERT_EQ(set.obstacles.size(), 1u);
    EXPECT_EQ(set.obstacles[0].handle, handle);
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
