/*
 * Checks how action records are written, read and converted, and how a particle set keeps the
 * obstacles, winds and magnets attached to it. The record tests need no world: they compare
 * hand-built bytes or host fields with what the records produce. The attachment tests first create
 * a world that registers itself globally, so calls made by the sets land in maps the tests can
 * read. That world is declared before the fixtures and so outlives them, which lets sets still
 * release objects while they are torn down.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "particle_set_fixture.h"
#include "particles/attachments.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "support/test_bytes.h"

namespace Quenvaro {
namespace {

using test_bytes::ByteWriter;

// A world that keeps the references and magnet links the sets hand it, by object.
class CountingWorld : public EmitterWorld {
public:
    // Registers itself on construction and puts the former world back on destruction, so a test
    // cannot leave a dangling global behind. Worlds must therefore end in the reverse order of
    // their creation.
    CountingWorld() : previous_(GetEmitterWorld()) { SetEmitterWorld(this); }
    ~CountingWorld() override { SetEmitterWorld(previous_); }

    // Emitters are found only while a test lists them here; an unknown handle gives null, which
    // stands for an emitter that is not loaded.
    CDimensionSystem* FindParticleSets(int handle) override {
        const auto found = emitters.find(handle);
        return found != emitters.end() ? found->second : nullptr;
    }
    void FindParticleTypeById(CDimensionSystem*, unsigned, bool, int&, int&) override {}
    // The key includes the obstacle flag, so obstacle 5 and wind 5 are counted apart. A missing
    // entry starts at 0, so one release too many shows up as -1.
    void IncPhysicReference(bool obstacle, int handle, CDimensionSystem*) override { ++references[{obstacle, handle}]; }
    void DecPhysicReference(bool obstacle, int handle, CDimensionSystem*) override { --references[{obstacle, handle}]; }
    void DeletePhysicControl(bool obstacle, int handle, CDimensionSystem*) override {
        controls_dropped.push_back({obstacle, handle});
    }
    void ChangeMagnetLinks(int emitter_handle, int delta) override { magnet_links[emitter_handle] += delta; }

    std::map<int, CDimensionSystem*> emitters;
    std::map<std::pair<bool, int>, int> references;
    std::vector<std::pair<bool, int>> controls_dropped;
    std::map<int, int> magnet_links;

private:
    EmitterWorld* previous_;
};

constexpr bool kObstacle = true;
constexpr bool kWind = false;

// Compares the written bytes with a hand-built stream, then reads that stream back. Checking both
// directions against fixed bytes catches a field order that writer and reader got wrong in the
// same way.
TEST(ActionRecords, MagnetRecordStoresEveryPartInOrder) {
    MAGNET_ATTACHED magnet;
    magnet.handle = 12;
    magnet.factor = 0.5f;
    magnet.report = true;
    magnet.stop = true;
    magnet.direction_mode = ACTION_EMITTER::kDirectionReverse;
    magnet.heritable = {{HERITABLE_DATA::kSize, 2.0f}, {HERITABLE_DATA::kVisibility, 0.25f}};
    magnet.emitter = 3;
    magnet.particle_type = 1;
    magnet.limited = false;
    magnet.source_type = 4;
    magnet.properties = MAGNET_PROPERTIES{1, 50, 10.0f, 20.0f};
    magnet.second_spawn.particle_type = MAGNET_ATTACHED::kSourceSetSpawn;
    magnet.second_spawn.direction_mode = ACTION_EMITTER::kDirectionGiven;

    ByteWriter expected;
    expected.I32(12).F32(0.5f);                                                           // handle, factor
    expected.Bool(true).Bool(false).Bool(true);                                           // report, destroy, stop
    // Direction mode 2 comes first, then a count of 2 and two pairs of property and value (1 with
    // 2.0, 7 with 0.25), then emitter 3, type 1 and the limited flag.
    expected.I32(2).I32(2).I32(1).F32(2.0f).I32(7).F32(0.25f).I32(3).I32(1).Bool(false);  // spawn on arrival
    expected.I32(4);                                                                      // source type
    expected.I32(1).I32(50).F32(10.0f).F32(20.0f);                                        // properties
    // Only the mode and type of the second spawn were set, so the rest are defaults: no inherited
    // values, emitter -1 and limited true. The 1000000 is `kSourceSetSpawn`.
    expected.I32(1).I32(0).I32(-1).I32(1000000).Bool(true);                               // second spawn
    EXPECT_EQ(test_bytes::Write(magnet), expected.bytes());

    MAGNET_ATTACHED read;
    const test_bytes::ReadEnd end = test_bytes::Read(expected.bytes(), read);
    EXPECT_FALSE(end.damaged);
    // Ending exactly at the last byte shows that the reader neither skipped nor left over a field.
    EXPECT_EQ(end.position, expected.bytes().size());
    EXPECT_EQ(read.handle, 12);
    EXPECT_EQ(read.Simple(), magnet.Simple());
    EXPECT_EQ(read.Spawn(), magnet.Spawn());
    EXPECT_EQ(read.source_type, 4);
    EXPECT_EQ(read.properties, magnet.properties);
    EXPECT_EQ(read.second_spawn, magnet.second_spawn);
}

TEST(ActionRecords, AnInheritedCountTheStreamCannotHoldIsDamage) {
    // A count of 3 would need 24 bytes of pairs, but only 8 follow it; -1 can be no count at all.
    for (const int count : {-1, 3}) {
        ByteWriter bytes;
        bytes.I32(0).I32(count).I32(0).F32(1.0f);  // at most one entry follows
        ACTION_EMITTER action;
        // An entry is put in beforehand so that the empty list checked below proves old values are
        // dropped when the read fails.
        action.heritable = {{HERITABLE_DATA::kAngle, 1.0f}};
        EXPECT_TRUE(test_bytes::Read(bytes.bytes(), action).damaged) << count;
        EXPECT_TRUE(action.heritable.empty());
    }
}

TEST(ActionRecords, InheritedValuesGoBothWaysThroughTheHostRecord) {
    KYREL_ACTION host{};
    // A negative value marks a property as not inherited, so the record starts with none and the
    // test then switches on two.
    for (float& value : host.inherited) {
        value = -1.0f;
    }
    host.inherited[1] = 1.5f;
    host.inherited[4] = 0.0f;  // 0 counts: it inherits with a factor of 0
    ACTION_EMITTER action;
    action.CreateHeritable(&host);
    // The index in the host array becomes the property: slot 1 gives `kSize` and slot 4 gives
    // `kSpin`, in ascending order.
    const std::vector<HERITABLE_DATA> expected = {{HERITABLE_DATA::kSize, 1.5f}, {HERITABLE_DATA::kSpin, 0.0f}};
    EXPECT_EQ(action.heritable, expected);

    // Starts zeroed, and 0 is a valid factor, so the comparison holds only if `GetHeritable` also
    // writes -1 into the slots that are not inherited.
    KYREL_ACTION back{};
    action.GetHeritable(&back);
    for (int i = 0; i < HERITABLE_DATA::kPropertyCount; ++i) {
        EXPECT_EQ(back.inherited[i], host.inherited[i]) << i;
    }
}

TEST(Attachments, AnObjectIsAttachedOnceAndReleasedWithItsRecord) {
    CountingWorld world;
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();

    PHYSIC_ATTACHED* first = set.AttachObstacle(5);
    first->factor = 0.75f;
    EXPECT_EQ(set.AttachObstacle(5), first);
    // Attaching again returns the existing record with its factor intact instead of resetting it.
    EXPECT_EQ(set.AttachObstacle(5)->factor, 0.75f);
    set.AttachObstacle(6);
    set.AttachWind(5);
    EXPECT_EQ(set.obstacle_count, 2);
    EXPECT_EQ(set.wind_count, 1);
    // Three attach calls for obstacle 5 took one reference, because only a new record takes one.
    EXPECT_EQ((world.references[{kObstacle, 5}]), 1);
    EXPECT_EQ((world.references[{kWind, 5}]), 1);
    // A new record starts with nothing to do.
    const PHYSIC_ATTACHED& fresh = set.obstacles[1];
    EXPECT_EQ(fresh.factor, 0.0f);
    EXPECT_EQ(fresh.Simple(), ACTION_SIMPLE{});
    EXPECT_EQ(fresh.Spawn(), ACTION_EMITTER{});

    // Nothing matches: nothing changes.
    EXPECT_FALSE(set.DetachObstacle(9, true));
    // Handle 6 is attached as an obstacle only, so a search among the winds must not find it.
    EXPECT_FALSE(set.DetachWind(6, true));
    EXPECT_EQ(set.obstacle_count, 2);

    // Without release the emitter only stops driving the object; the reference stays.
    EXPECT_TRUE(set.DetachObstacle(5, false));
    EXPECT_EQ((world.references[{kObstacle, 5}]), 1);
    EXPECT_EQ(world.controls_dropped, (std::vector<std::pair<bool, int>>{{kObstacle, 5}}));
    ASSERT_EQ(set.obstacle_count, 1);
    // The remaining record moves up to index 0, so an index is no lasting name for an attachment.
    EXPECT_EQ(set.obstacles[0].handle, 6);

    // Handle 0 with release drops every reference.
    set.AttachObstacle(7);
    EXPECT_TRUE(set.DetachObstacle(0, true));
    EXPECT_TRUE(set.obstacles.empty());
    EXPECT_EQ(set.obstacle_count, 0);
    // Obstacle 5 is not checked here: it was detached without release earlier and still holds its
    // reference.
    EXPECT_EQ((world.references[{kObstacle, 6}]), 0);
    EXPECT_EQ((world.references[{kObstacle, 7}]), 0);
    EXPECT_EQ((world.references[{kWind, 5}]), 1);

    // Clearing the set lets go of what is left.
    set.Clear();
    EXPECT_EQ((world.references[{kWind, 5}]), 0);
    EXPECT_EQ(set.wind_count, 0);
}

// A world whose objects go with their last reference, and an object that goes leaves every set it is in.
class LeavingWorld : public CountingWorld {
public:
    // Calls back into the set while that set is still releasing the object. The inner detach
    // passes false, so it does not ask for another release and cannot recurse.
    void DecPhysicReference(bool obstacle, int handle, CDimensionSystem* sets) override {
        CountingWorld::DecPhysicReference(obstacle, handle, sets);
        if (set != nullptr) {
            // Adds 1 for each detach that still found a record, so the sum stays 0 only if the set
            // removes a record before it gives up the reference.
            left_behind += obstacle ? set->DetachObstacle(handle, false) : set->DetachWind(handle, false);
        }
    }

    CDimension* set = nullptr;
    int left_behind = 0;
};

TEST(Attachments, AnObjectThatGoesWithItsReleaseFindsItsRecordGone) {
    LeavingWorld world;
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    world.set = &set;
    for (const int handle : {1, 2, 3}) {
        // The factor repeats the handle, so the records that survive a removal can be told apart
        // by value.
        set.AttachObstacle(handle)->factor = static_cast<float>(handle);
        set.AttachWind(handle);
    }

    EXPECT_TRUE(set.DetachObstacle(2, true));
    ASSERT_EQ(set.obstacle_count, 2);
    EXPECT_EQ(set.obstacles[0].factor, 1.0f);
    EXPECT_EQ(set.obstacles[1].factor, 3.0f);
    // Handle 0 releases all three winds in one call, and each release enters the set again, so the
    // loop inside must cope with nested detach calls.
    EXPECT_TRUE(set.DetachWind(0, true));
    EXPECT_TRUE(set.DetachObstacle(0, true));
    EXPECT_EQ(set.obstacle_count, 0);
    EXPECT_EQ(set.wind_count, 0);
    for (const int handle : {1, 2, 3}) {
        EXPECT_EQ((world.references[{kObstacle, handle}]), 0) << handle;
        EXPECT_EQ((world.references[{kWind, handle}]), 0) << handle;
    }
    // Every object found its record already gone, so none was detached a second time.
    EXPECT_EQ(world.left_behind, 0);
    // A nested detach that found a record would have been logged here, since detaching without
    // release drops the control.
    EXPECT_TRUE(world.controls_dropped.empty());
}

TEST(Attachments, MagnetsAreKeptBySourceEmitterAndType) {
    CountingWorld world;
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();

    MAGNET_ATTACHED* a = set.AttachMagnet(3, 0);
    EXPECT_EQ(a->source_type, 0);
    EXPECT_EQ(a->properties, MAGNET_PROPERTIES{});
    // The same emitter and source type give the same record and no further link, which is why
    // emitter 3 counts 2 links after three calls.
    EXPECT_EQ(set.AttachMagnet(3, 0), a);
    set.AttachMagnet(3, 1);
    set.AttachMagnet(4, 0);
    EXPECT_EQ(set.magnet_count, 3);
    EXPECT_EQ(world.magnet_links[3], 2);
    EXPECT_EQ(world.magnet_links[4], 1);

    // The source type picks the magnet; -1 takes the first of the emitter.
    EXPECT_FALSE(set.DetachMagnet(3, 2, true));
    EXPECT_TRUE(set.DetachMagnet(3, 1, true));
    ASSERT_EQ(set.magnet_count, 2);
    EXPECT_EQ(set.magnets[0].source_type, 0);
    EXPECT_EQ(world.magnet_links[3], 1);
    // Emitter 4 has one magnet, of source type 0, and -1 finds it without naming that type.
    EXPECT_TRUE(set.DetachMagnet(4, -1, false));
    EXPECT_EQ(world.magnet_links[4], 1);  // without release the link count stays

    set.AttachMagnet(5, 2);
    // Emitter 0 with type -1 clears the whole list, here the magnets of emitters 3 and 5, and
    // takes back one link for each.
    EXPECT_TRUE(set.DetachMagnet(0, -1, true));
    EXPECT_EQ(set.magnet_count, 0);
    EXPECT_EQ(world.magnet_links[3], 0);
    EXPECT_EQ(world.magnet_links[5], 0);
}

TEST(Attachments, ASpawnTargetIsLookedUpAtEveryUse) {
    CountingWorld world;
    testing::ParticleSetFixture own(2);
    // Three sets against two: type 2 exists only in this emitter, so a lookup that fell back to
    // the own emitter could not pass by chance.
    testing::ParticleSetFixture other(3);

    ACTION_EMITTER action;
    EXPECT_EQ(action.GetDimension(&own.Set()), nullptr);  // no spawn
    // The emitter is still at its default of -1 here, and the next step tries 0, so both values
    // below 1 are covered.
    action.particle_type = 1;
    EXPECT_EQ(action.GetDimension(&own.Set()), &own.Set(1));  // below 1: the own emitter
    action.emitter = 0;
    EXPECT_EQ(action.GetDimension(&own.Set()), &own.Set(1));

    action.emitter = 20;
    action.particle_type = 2;
    EXPECT_EQ(action.GetDimension(&own.Set()), nullptr);  // no such emitter yet
    world.emitters[20] = &other.sets;
    // The same action, unchanged, now finds its target, so the earlier failure was not remembered.
    EXPECT_EQ(action.GetDimension(&own.Set()), &other.Set(2));
    // The other emitter has types 0 to 2, so 3 is the first one past its end.
    action.particle_type = 3;
    EXPECT_EQ(action.GetDimension(&own.Set()), nullptr);  // the emitter lacks the type
    // Back to a type that was found before, so the null that follows can only come from the
    // missing emitter.
    action.particle_type = 2;
    world.emitters.erase(20);  // unloaded since
    EXPECT_EQ(action.GetDimension(&own.Set()), nullptr);
}

}  // namespace
}  // namespace Quenvaro
