// The obstacle and wind registries seen from inside: what the exports store, copies, the objects an effect
// file's events make, and the particle sets' side of the world.

#include "bridge/bridge_physics.h"

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cmath>
#include <map>
#include <string>

#include "animation/timeline.h"
#include "animation/track.h"
#include "animation/track_kinds.h"
#include "bridge/api_data.h"
#include "effect/effect_file.h"
#include "emitter/kyrel_emitter.h"
#include "particles/particle_system.h"
#include "physics/obstacle_shape.h"
#include "support/effect_builder.h"
#include "support/effect_parts.h"

namespace Quenvaro {
namespace {

using testing::EffectBuilder;
using testing::ObstacleRecord;
using testing::WindRecord;

// Creates obstacles and winds through the exported calls, the registries or an effect file's
// events, then looks at the registry objects behind the handles. The registries are process-wide,
// so each test starts from Kyrel_DestroyAll, either directly or through the fixture's SetUp.
// Effects are built in memory by EffectBuilder and opened from the bytes. EventObjects also sets
// current_kyrel_file, without which CreatePhysicFromEvent makes nothing, and calls EmitterWorld
// directly; the other emitter tests go through a normal load.
constexpr float kTolerance = 1e-5f;

// Gives the live registry, not a copy, so pointers read through it show the effect of the export
// calls at once.
CBridgeObstacle& Obstacles() {
    return *GetApiData().GetBridgeObstacle();
}

CBridgeWind& Winds() {
    return *GetApiData().GetBridgeWind();
}

// Conversion happens when a value comes in. Both create calls run under the turned convention, and
// the stored numbers are then read straight from the objects, with no conversion back.
TEST(BridgePhysics, TheExportsStoreInTheLibrarysAxesAndMarkHostObjects3d) {
    Kyrel_DestroyAll();
    // (x, y, z) becomes (y, -x, z) on the way in.
    ASSERT_EQ(Kyrel_SetAxis(KYREL_AXIS_pYnXpZ), KYREL_RESULT_SUCCESS);
    KYREL_TRIANGLE triangle{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 10.0f}};
    const KYREL_OBSTACLE shape{KYREL_OBSTACLE_TRIANGLES, 0.0f, 1, &triangle};
    const KYREL_POSITION place{1.0f, 2.0f, 3.0f};
    const int obstacle = Kyrel_CreateObstacle(&shape, &place, 0);
    const KYREL_WIND blow{1.0f, 2.0f, 3.0f, 4.0f};
    const int wind = Kyrel_CreateWind(&blow);
    // The convention is global state, so it is put back as soon as the two objects exist.
    Kyrel_SetAxis(KYREL_AXIS_pXpYpZ);

    const CKyrelObstacle* stored = Obstacles().GetObstacle(obstacle);
    ASSERT_NE(stored, nullptr);
    // The place (1, 2, 3) is stored as (2, -1, 3).
    EXPECT_EQ(stored->position.x, 2.0f);
    EXPECT_EQ(stored->position.y, -1.0f);
    EXPECT_EQ(stored->position.z, 3.0f);
    KYREL_TRIANGLE inside{};
    ASSERT_EQ(stored->GetShape()->GetPart(0, &inside), kPartDone);
    // Triangle corners take the same turn as the place: b goes from (4, 5, 6) to (5, -4, 6), and
    // the z of c stays 10.
    EXPECT_EQ(inside.b.x, 5.0f);
    EXPECT_EQ(inside.b.y, -4.0f);
    EXPECT_EQ(inside.c.z, 10.0f);
    // The host's array is its own.
    EXPECT_EQ(triangle.b.x, 4.0f);
    EXPECT_TRUE(stored->Is3d());
    // The host's obstacle stays when nothing refers to it; one made from an effect's event has
    // this flag set.
    EXPECT_FALSE(stored->destroy_when_unreferenced);

    const CKyrelWind* breeze = Winds().GetWind(wind);
    ASSERT_NE(breeze, nullptr);
    EXPECT_EQ(breeze->direction.x, 2.0f);
    EXPECT_EQ(breeze->direction.y, -1.0f);
    // Only the direction is turned; the strength is a plain number and comes through as 4.
    EXPECT_EQ(breeze->strength, 4.0f);
    EXPECT_TRUE(breeze->Is3d());
}

// Runs once with marked sources and once with unmarked ones. A copy that was simply marked 3D like
// any host object would pass the first round and fail the second.
TEST(BridgePhysics, CopiesTakeTheirSourcesMarkAndShareTheShape) {
    Kyrel_DestroyAll();
    const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 2.0f, 0, nullptr};
    const KYREL_POSITION origin{0.0f, 0.0f, 0.0f};
    const KYREL_WIND blow{0.0f, 1.0f, 0.0f, 1.0f};
    for (const bool host : {true, false}) {
        // Host objects are marked 3D by the exports; objects made for a 2D effect are not.
        const int obstacle =
            host ? Kyrel_CreateObstacle(&ball, &origin, 0) : Obstacles().CreateObstacle(&ball, &origin, 0);
        const int wind = host ? Kyrel_CreateWind(&blow) : Winds().CreateWind(&blow);
        const int obstacle_copy = Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_OBSTACLE, obstacle);
        const int wind_copy = Kyrel_DuplicatePhysicObject(KYREL_PHYSIC_WIND, wind);
        ASSERT_GE(obstacle_copy, 1);
        ASSERT_GE(wind_copy, 1);
        EXPECT_EQ(Obstacles().GetObstacle(obstacle_copy)->Is3d(), host);
        EXPECT_EQ(Winds().GetWind(wind_copy)->Is3d(), host);
        // Compares pointers: the copy holds the very same shape object, not an equal one.
        EXPECT_EQ(Obstacles().GetObstacle(obstacle_copy)->GetShape(), Obstacles().GetObstacle(obstacle)->GetShape());
    }
}

// The two kinds react differently to a host value. A wind loses its timeline and keeps the host's
// numbers, while an obstacle stays animated and its path moves along.
TEST(BridgePhysics, HostValuesOverrideAnAnimatedWindAndMoveAnAnimatedObstaclesPath) {
    Kyrel_DestroyAll();
    const KYREL_WIND blow{0.0f, 1.0f, 0.0f, 1.0f};
    const int wind = Kyrel_CreateWind(&blow);
    // Empty timeline data is enough here, since the test only asks whether it is dropped.
    Winds().GetWind(wind)->CreateTimelineData();
    const KYREL_WIND other{1.0f, 0.0f, 0.0f, 9.0f};
    ASSERT_EQ(Kyrel_SetWindData(wind, &other), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Winds().GetWind(wind)->GetTimelineData(), nullptr);
    EXPECT_EQ(Winds().GetWind(wind)->strength, 9.0f);

    const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 1.0f, 0, nullptr};
    const KYREL_POSITION start{10.0f, 0.0f, 0.0f};
    const int obstacle = Kyrel_CreateObstacle(&ball, &start, 0);
    CKyrelObstacle& moving = *Obstacles().GetObstacle(obstacle);
    moving.CreateTimelineData();
    moving.GetTimelineData()->timeline = std::make_unique<CTimeline>();
    auto track = std::make_unique<CTrackObstacle>(nullptr);
    track->is_3d = true;
    // The path starts where the obstacle stands, at x = 10. If the host's call moved only the
    // obstacle and not the path, the update below would bring it back to 10 instead of leaving it
    // at 13.
    track->PositionChannel()->initial = {10.0, 0.0, 0.0};
    // Ownership passes to the timeline data, so the local track is empty from here on.
    moving.GetTimelineData()->TakeTrack(std::move(track));
    const KYREL_POSITION moved{13.0f, 1.0f, 0.0f};
    ASSERT_EQ(Kyrel_SetObstaclePosition(obstacle, &moved), KYREL_RESULT_SUCCESS);
    // The next animated step starts from the new place, not from the old path.
    moving.UpdatePhysicData();
    EXPECT_EQ(moving.position.x, 13.0f);
    EXPECT_EQ(moving.position.y, 1.0f);
}

// Attaches two obstacles to two particle sets and destroys one of them, so that both the removal
// and the survival of the other are seen in each set.
TEST(BridgePhysics, DestroyingAHeldObstacleDetachesItFromEverySet) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    // A second particle type gives the emitter a second particle set; with one set, a detach that
    // stopped after the first would go unnoticed.
    builder.Template(0).AddParticleType("second");
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int emitter = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(emitter, 1);
    CDimensionSystem* sets = GetApiData().GetBridgeEmitter()->GetEmitter(emitter)->GetDimensionSystem();
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->GetCount(), 2);

    const KYREL_OBSTACLE ball{KYREL_OBSTACLE_SPHERE, 1.0f, 0, nullptr};
    const KYREL_POSITION origin{0.0f, 0.0f, 0.0f};
    const int kept = Kyrel_CreateObstacle(&ball, &origin, 0);
    const int doomed = Kyrel_CreateObstacle(&ball, &origin, 0);
    for (int i = 0; i < 2; ++i) {
        sets->GetDimension(i)->AttachObstacle(kept);
        sets->GetDimension(i)->AttachObstacle(doomed);
    }
    // Each attached set counts as one reference, so two sets make 2.
    EXPECT_EQ(Obstacles().GetObstacle(doomed)->GetReferences(), 2);
    // An explicit destroy does not wait for the references to run out: the obstacle goes although
    // both sets still hold it.
    ASSERT_EQ(Kyrel_DestroyPhysicObject(KYREL_PHYSIC_OBSTACLE, doomed), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Obstacles().GetObstacle(doomed), nullptr);
    for (int i = 0; i < 2; ++i) {
        const CDimension& set = *sets->GetDimension(i);
        ASSERT_EQ(set.obstacles.size(), 1u) << i;
        EXPECT_EQ(set.obstacles[0].handle, kept) << i;
    }
    // Detaching the other obstacle must not touch this one's count.
    EXPECT_EQ(Obstacles().GetObstacle(kept)->GetReferences(), 2);
    Kyrel_DestroyAll();
}

/// An effect with a 3D sphere and a 2D obstacle, a 3D and a 2D wind, and the file opened on it.
class EventObjects : public ::testing::Test {
protected:
    // The records are filled in before Build, which turns them into the file's bytes. Their
    // references are read again for the IDs after further items were added, so the builder has to
    // keep earlier records in place.
    void SetUp() override {
        Kyrel_DestroyAll();
        ObstacleRecord& ball = builder.AddObstacle("ball");
        ball.is_3d = true;
        ball.obstacle_kind = kObstacleItemSphere;
        ball.common.track_3d.is_3d = true;
        // The x scale differs from y and z on purpose, so that the radius shows which one it was
        // taken from.
        ball.common.track_3d.Channel(testing::kKeyScale).initial = {10.0, 4.0, 4.0};
        ball.common.track_3d.Channel(testing::kKeyPosition).initial = {1.0, 2.0, 3.0};
        ObstacleRecord& flat = builder.AddObstacle("flat");
        flat.obstacle_kind = kObstacleItemBox;
        WindRecord& gust = builder.AddWind("gust");
        gust.is_3d = true;
        gust.common.track_3d.is_3d = true;
        gust.common.track_3d.Channel(testing::kKeyScale).initial = {6.0, 6.0, 6.0};
        WindRecord& breeze = builder.AddWind("breeze");
        breeze.common.track_2d.Channel(testing::kKeyScale).initial = {2.0, 2.0, 2.0};
        ids = {{"ball", ball.id}, {"flat", flat.id}, {"gust", gust.id}, {"breeze", breeze.id}};
        bytes = builder.Build();
        const int handle = Kyrel_OpenFileInMemory(bytes.data());
        file = GetApiData().GetBridgeFile()->GetFile(handle);
        ASSERT_NE(file, nullptr);
        world = GetEmitterWorld();
        // Puts the fixture in the state of a load in progress; events are turned into objects only
        // while this is set.
        current_kyrel_file = file;
    }
    void TearDown() override {
        // Cleared before everything is destroyed, so the global does not outlast the file it
        // points to.
        current_kyrel_file = nullptr;
        Kyrel_DestroyAll();
    }

    /// The place of item `name` in the file's physics table.
    int OperandIndex(const std::string& name) {
        // CreatePhysicFromEvent takes a table index, not an ID, so the entry is searched by its
        // first word, which holds the item's ID.
        const uint32_t id = Id(name);
        const auto& entries = file->GetPhysicData().entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first_word == id) {
                return static_cast<int>(i);
            }
        }
        // An unknown item gives -1, an index CreatePhysicFromEvent answers with 0.
        return -1;
    }
    // Throws on a misspelled name, where operator[] would quietly add it with ID 0.
    uint32_t Id(const std::string& name) { return ids.at(name); }

    std::map<std::string, uint32_t> ids;
    EffectBuilder builder;
    // A member rather than a local of SetUp, so the buffer lasts through the test body and
    // TearDown.
    std::vector<uint8_t> bytes;
    CKyrelFile* file = nullptr;
    EmitterWorld* world = nullptr;
};

// The first argument of CreatePhysicFromEvent chooses obstacle or wind, and the last tells whether
// the top emitter is 3D. A handle of 0 means nothing was made.
TEST_F(EventObjects, AThreeDObstacleItemBecomesAnAnimatedObstacleThatGoesWithItsLastReference) {
    const int index = OperandIndex("ball");
    ASSERT_GE(index, 0);
    // A 2D top emitter takes no 3D item.
    EXPECT_EQ(world->CreatePhysicFromEvent(true, index, false), 0);
    const int handle = world->CreatePhysicFromEvent(true, index, true);
    ASSERT_GE(handle, 1);
    CKyrelObstacle* ball = world->FindObstacle(handle);
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->Is3d());
    EXPECT_TRUE(ball->destroy_when_unreferenced);
    EXPECT_EQ(world->FindObstacleById(Id("ball")), handle);
    ASSERT_NE(ball->GetShape(), nullptr);
    EXPECT_EQ(ball->GetShape()->GetType(), KYREL_OBSTACLE_SPHERE);
    // The radius is half the track's x scale: 10 gives 5, while the y or z scale of 4 would give
    // 2.
    EXPECT_FLOAT_EQ(static_cast<const CObstacleSphere*>(ball->GetShape())->radius, 5.0f);
    // Made at the origin, then placed by its track.
    EXPECT_EQ(ball->position.x, 1.0f);
    EXPECT_EQ(ball->position.z, 3.0f);
    ASSERT_NE(ball->GetTimelineData(), nullptr);
    EXPECT_NE(ball->GetTimelineData()->GetFirstTrack(), nullptr);

    // Two references up and one down leave one, so the obstacle is still there. The second release
    // brings the count to zero, which removes it from the lookups by handle and by ID.
    world->IncPhysicReference(true, handle, nullptr);
    world->IncPhysicReference(true, handle, nullptr);
    world->DecPhysicReference(true, handle, nullptr);
    EXPECT_NE(world->FindObstacle(handle), nullptr);
    world->DecPhysicReference(true, handle, nullptr);
    EXPECT_EQ(world->FindObstacle(handle), nullptr);
    EXPECT_EQ(world->FindObstacleById(Id("ball")), 0);
}

TEST_F(EventObjects, WindsOfEitherDimensionAreMadeForTheirOwnKindOfEmitter) {
    const int gust = world->CreatePhysicFromEvent(false, OperandIndex("gust"), true);
    const int breeze = world->CreatePhysicFromEvent(false, OperandIndex("breeze"), false);
    ASSERT_GE(gust, 1);
    ASSERT_GE(breeze, 1);
    // The same entry was just accepted for a 3D emitter, so the refusal here comes from the
    // dimension alone.
    EXPECT_EQ(world->CreatePhysicFromEvent(false, OperandIndex("gust"), false), 0);
    // GetWind returns the strength, which comes from the track's scale (6 for the gust, 2 for the
    // breeze), and writes the direction here.
    KYREL_POSITION direction;
    // Unturned, a 3D wind blows along +y and a 2D one along -y.
    EXPECT_FLOAT_EQ(world->FindWind(gust)->GetWind(&direction), 6.0f);
    EXPECT_NEAR(direction.y, 1.0f, kTolerance);
    EXPECT_TRUE(world->FindWind(gust)->Is3d());
    EXPECT_FLOAT_EQ(world->FindWind(breeze)->GetWind(&direction), 2.0f);
    EXPECT_NEAR(direction.y, -1.0f, kTolerance);
    EXPECT_NEAR(direction.x, 0.0f, kTolerance);
    EXPECT_FALSE(world->FindWind(breeze)->Is3d());
    EXPECT_EQ(world->FindWindById(Id("breeze")), breeze);
}

// Every call is refused for its own reason: a 2D obstacle even for a 2D emitter, an index past the
// table, a negative index, and no file being loaded.
TEST_F(EventObjects, NothingIsMadeOutsideALoadOrForA2dObstacleOrAMissingEntry) {
    EXPECT_EQ(world->CreatePhysicFromEvent(true, OperandIndex("flat"), false), 0);
    EXPECT_EQ(world->CreatePhysicFromEvent(true, 99, true), 0);
    EXPECT_EQ(world->CreatePhysicFromEvent(true, -1, true), 0);
    // The ball's entry is valid and 3D, so only the absent file can cause the next refusal.
    current_kyrel_file = nullptr;
    EXPECT_EQ(world->CreatePhysicFromEvent(true, OperandIndex("ball"), true), 0);
    // The refused calls left no obstacle behind at the first valid handle.
    EXPECT_EQ(Obstacles().GetObstacle(1), nullptr);
}

// Here a normal load makes the obstacle from the bounce event, and each emitter's particle set
// holds one reference. The count runs 1, 2, 1, 0 as two emitters are loaded and unloaded.
TEST(BridgePhysics, AnObstacleAFileMadeForItsEventsGoesWithTheEmitterThatHeldIt) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    // A template of its own 3D shape: one drawn in 3D alone would take none of its file's events.
    builder.Template(0).Is3d().Shape(testing::kPoint).CurrentShape().is_3d = true;
    const ObstacleRecord& ball = testing::AddBall(builder, kObstacleItemSphere, 4.0);
    builder.Template(0).ParticleType(0).events.events.push_back(testing::BounceOff(ball));
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int emitter = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(emitter, 1);

    // The load returns only the emitter's handle, so the obstacle is found by its item's ID.
    const int handle = Obstacles().FindById(ball.id);
    ASSERT_GE(handle, 1);
    // Refers into the first emitter, so it must not be used once that emitter is unloaded below.
    const CDimension& set =
        *GetApiData().GetBridgeEmitter()->GetEmitter(emitter)->GetDimensionSystem()->GetDimension(0);
    ASSERT_EQ(set.obstacles.size(), 1u);
    EXPECT_EQ(set.obstacles[0].handle, handle);
    EXPECT_EQ(Obstacles().GetObstacle(handle)->GetReferences(), 1);
    // A second emitter of the same effect finds the obstacle by its item and shares it.
    const int second = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(second, 1);
    EXPECT_EQ(Obstacles().GetObstacle(handle)->GetReferences(), 2);

    // The emitter whose load made the obstacle goes first; the second one's reference keeps the
    // obstacle alive.
    ASSERT_EQ(Kyrel_UnloadEmitter(emitter), KYREL_RESULT_SUCCESS);
    EXPECT_NE(Obstacles().GetObstacle(handle), nullptr);
    ASSERT_EQ(Kyrel_UnloadEmitter(second), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(Obstacles().GetObstacle(handle), nullptr);
    Kyrel_DestroyAll();
}

TEST(BridgePhysics, MagnetSourcesAndTheirLinkCounts) {
    Kyrel_DestroyAll();
    EffectBuilder builder;
    const std::vector<uint8_t> bytes = builder.Build();
    const int file = Kyrel_OpenFileInMemory(bytes.data());
    const int emitter = Kyrel_LoadEmitter(file, "fountain");
    ASSERT_GE(emitter, 1);
    CKyrelEmitter& live = *GetApiData().GetBridgeEmitter()->GetEmitter(emitter);
    EmitterWorld& world = *GetEmitterWorld();
    EXPECT_EQ(world.FindMagnetSource(emitter), live.GetDimensionSystem());
    EXPECT_EQ(world.FindMagnetSource(emitter + 100), nullptr);
    // The base is read rather than assumed to be zero, so the checks hold whatever count the load
    // left.
    const int before = live.magnet_link_count;
    world.ChangeMagnetLinks(emitter, 2);
    EXPECT_EQ(live.magnet_link_count, before + 2);
    // The count stands at before + 2, so this change would take it to -3; it stops at 0 instead.
    world.ChangeMagnetLinks(emitter, -(before + 5));
    EXPECT_EQ(live.magnet_link_count, 0);
    // An unknown handle must simply be ignored; the check is that the call returns.
    world.ChangeMagnetLinks(emitter + 100, 1);
    Kyrel_DestroyAll();
}

}  // namespace
}  // namespace Quenvaro
