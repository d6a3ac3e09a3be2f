#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "items/events.h"
#include "particle_set_fixture.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"

namespace Quenvaro {
namespace {

// A world of other emitters found by handle, particle types found by ID, and a file being loaded whose
// physics items are never there.
class EventWorld : public EmitterWorld {
public:
    EventWorld() : previous_(GetEmitterWorld()) { SetEmitterWorld(this); }
    ~EventWorld() override { SetEmitterWorld(previous_); }

    CDimensionSystem* FindParticleSets(int handle) override {
        const auto found = emitters.find(handle);
        return found != emitters.end() ? found->second : nullptr;
    }
    CDimensionSystem* FindMagnetSource(int handle) override { return FindParticleSets(handle); }
    void FindParticleTypeById(CDimensionSystem*, unsigned type_id, bool magnet, int& emitter_handle,
                              int& type_index) override {
        const auto found = types.find({type_id, magnet});
        if (found != types.end()) {
            std::tie(emitter_handle, type_index) = found->second;
        }
    }
    int FindObstacleById(unsigned id) override { return id == kKnownObstacleId ? kKnownObstacle : 0; }
    int CreatePhysicFromEvent(bool obstacle, int operand_index, bool top_3d) override {
        made_from_file.push_back({obstacle, operand_index, top_3d});
        return 0;
    }

    static constexpr unsigned kKnownObstacleId = 77;
    static constexpr int kKnownObstacle = 9;
    std::map<int, CDimensionSystem*> emitters;
    /// (ID, magnet) -> (emitter handle, particle type).
    std::map<std::pair<unsigned, bool>, std::pair<int, int>> types;
    std::vector<std::tuple<bool, int, bool>> made_from_file;

private:
    EmitterWorld* previous_;
};

EVENT& AddEvent(testing::ParticleSetFixture& fixture, int kind, int action) {
    EVENT& event = *fixture.Type(0).events.Add();
    event.kind = kind;
    event.action = action;
    return event;
}

EVENT& AddSpawn(testing::ParticleSetFixture& fixture, int kind, unsigned target_id) {
    EVENT& event = AddEvent(fixture, kind, kActionBirthInEmitter);
    event.target.id = target_id;
    return event;
}

TEST(FileEvents, TheFirstPassInstallsWhatStaysInTheTemplate) {
    EventWorld world;
    testing::ParticleSetFixture fixture(2);
    AddEvent(fixture, kEventCreation, 0);
    EVENT& death = AddSpawn(fixture, kEventDestruction, 101);  // type 1 of this template
    death.limited = false;
    death.spawn_kind = 2;
    death.heritable[0] = {true, 30.0f};
    AddEvent(fixture, kEventExistence, 0).on = false;
    AddEvent(fixture, kEventMagnet, 0).operands[2].id = 500;
    world.types[{500, true}] = {21, 0};
    fixture.Bind();

    const CDimension& set = fixture.Set();
    EXPECT_TRUE(set.creation_events);
    EXPECT_FALSE(set.destruction_events);
    EXPECT_FALSE(set.existence_events);
    EXPECT_EQ(set.death_action.particle_type, 1);
    EXPECT_LT(set.death_action.emitter, 1);
    EXPECT_EQ(set.death_action.direction_mode, 2);
    EXPECT_FALSE(set.death_action.limited);  // the event's own flag
    EXPECT_EQ(set.death_action.heritable, (std::vector<HERITABLE_DATA>{{HERITABLE_DATA::kAngle, 30.0f}}));
    EXPECT_EQ(set.magnet_count, 0);  // magnets wait for the second pass
}

TEST(FileEvents, A2DTemplateLosesItsEventsOnlyWhenItsTopEmitterWas3DAtItsFirstBinding) {
    struct Case {
        int remembered;
        bool now_3d;
        bool installed;
    } const cases[] = {
        {1, false, false},
        {1, true, false},
        // Converted to 3D since it was bound: a state load or a duplicate keeps what the load gave.
        {0, true, true},
        // Nothing remembered: the emitter's flag as it is.
        {-1, true, false},
        {-1, false, true},
    };
    for (const Case& c : cases) {
        EventWorld world;
        testing::ParticleSetFixture fixture;
        AddEvent(fixture, kEventCreation, 0);
        fixture.sets.frame.events_3d = c.remembered;
        fixture.sets.frame.is_3d = c.now_3d;
        fixture.Bind();
        EXPECT_EQ(fixture.Set().creation_events, c.installed) << c.remembered << " " << c.now_3d;
    }
}

TEST(FileEvents, ObstaclesAndWindsAreFoundByIdOrMadeFromTheFileByTheRememberedFlag) {
    EventWorld world;
    testing::ParticleSetFixture fixture;
    EVENT& known = AddEvent(fixture, kEventCollision, 0);
    known.operands[0] = CTreePath{};
    known.operands[0].id = EventWorld::kKnownObstacleId;
    EVENT& obstacle = AddEvent(fixture, kEventCollision, 0);
    obstacle.operands[0].id = 60;
    obstacle.operands[0].index = 2;
    EVENT& wind = AddEvent(fixture, kEventWind, kActionScaled);
    wind.operands[1].id = 61;
    wind.operands[1].index = 4;
    fixture.sets.frame.events_3d = 0;
    fixture.sets.frame.is_3d = true;  // converted since
    fixture.Bind();
    // The registered obstacle needs no item; the others are asked for as 2D items, as the effect was.
    const std::vector<std::tuple<bool, int, bool>> expected = {{true, 2, false}, {false, 4, false}};
    EXPECT_EQ(world.made_from_file, expected);
    EXPECT_EQ(fixture.Set().obstacle_count, 0);  // nothing was made, so nothing is attached
    EXPECT_EQ(fixture.Set().wind_count, 0);
}

TEST(FileEvents, TheSecondPassReachesOtherEmittersAndMagnets) {
    EventWorld world;
    testing::ParticleSetFixture other(2);
    world.emitters[20] = &other.sets;
    world.emitters[21] = &other.sets;
    testing::ParticleSetFixture fixture(2);
    AddSpawn(fixture, kEventDestruction, 999);
    world.types[{999, false}] = {20, 1};
    EVENT& magnet = AddEvent(fixture, kEventMagnet, 0);
    magnet.operands[2].id = 500;
    world.types[{500, true}] = {21, 0};
    AddEvent(fixture, kEventMagnet, 0).operands[2].id = 501;  // a source no emitter has
    AddSpawn(fixture, kEventDestruction, 101);                // at home: the first pass's
    fixture.Bind();
    CDimension& set = fixture.Set();
    // At home the first pass took the second death spawn; the other emitter waits for the second pass.
    EXPECT_EQ(set.death_action.particle_type, 1);
    EXPECT_LT(set.death_action.emitter, 1);

    set.death_action = ACTION_EMITTER{};
    fixture.sets.frame.top_is_3d = false;
    set.CreateMagnetEvent();
    EXPECT_EQ(set.death_action.emitter, 20);
    EXPECT_EQ(set.death_action.particle_type, 1);
    ASSERT_EQ(set.magnet_count, 1);
    EXPECT_EQ(set.magnets[0].handle, 21);
    EXPECT_EQ(set.magnets[0].source_type, 0);
    EXPECT_TRUE(set.magnets[0].report);

    // After the conversion the second pass leaves a 2D template of a 3D top emitter alone.
    testing::ParticleSetFixture converted(2);
    AddSpawn(converted, kEventDestruction, 999);
    converted.Bind();
    converted.sets.frame.top_is_3d = true;
    converted.Set().CreateMagnetEvent();
    EXPECT_EQ(converted.Set().death_action.particle_type, -1);
}

}  // namespace
}  // namespace Quenvaro
