#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/particle_set.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"
#include "physics_world_fake.h"

namespace Quenvaro {
namespace {

constexpr int kFlyingType = 0;
constexpr int kSpawnType = 1;
constexpr int kObstacle = 3;
constexpr float kHalfPi = static_cast<float>(kPi / 2.0);

// Two 3-D particle types placed where they are: type 0 flies into obstacles and magnets, type 1 is what they
// give birth to. Curves are off, so particles fly straight at their speed.
struct StepPhysicsFixture {
    StepPhysicsFixture() : fixture(2) {
        world.sets = &fixture.sets;
        fixture.owner_template.drawn_in_3d = true;
        fixture.sets.particle_limit = 100000;
        fixture.sets.frame.is_3d = true;
        for (int type = 0; type < 2; ++type) {
            fixture.Type(type).flags.shape_3d = true;
            CDimension& set = fixture.Set(type);
            set.velocity_table = nullptr;
            set.weight_table = nullptr;
            set.spin_table = nullptr;
            set.size_table = nullptr;
            set.render_position = &placement;
        }
    }

    CDimension& Flying() { return fixture.Set(kFlyingType); }
    CDimension& Spawned() { return fixture.Set(kSpawnType); }
    // A particle of radius 1 at `at` flying along the unit direction (sin h cos e, sin e, -cos h cos e).
    int Fly(KYREL_POSITION at, float heading, float elevation, float speed, int type = kFlyingType) {
        CDimension& set = fixture.Set(type);
        const int slot = set.AddNewParticle();
        PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
        p.x = at.x;
        p.y = at.y;
        p.z = at.z;
        p.size = 20.0f;
        p.size_factor = 1.0f;
        p.direction1 = heading;
        p.direction2 = elevation;
        p.speed = speed;
        p.flags = kNoCreatedCopy;
        p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        p.life_left = 100000000;
        p.total_life = 100000000;
        set.alive.Push(static_cast<uint32_t>(slot));
        return slot;
    }
    PHYSIC_ATTACHED& Sphere(float radius) {
        world.AddObstacle(kObstacle, new CObstacleSphere(radius));
        return *Flying().AttachObstacle(kObstacle);
    }
    // Steps the flying type once by 0.1 s; answers the survivors.
    int Update(int type = kFlyingType) {
        const int survivors = fixture.Set(type).StepAliveParticles(100, 0.1f);
        fixture.Set(type).ExchangeAliveList();
        return survivors;
    }
    PARTICLE_MAIN& Particle(int slot, int type = kFlyingType) {
        return fixture.Set(type).main[static_cast<size_t>(slot)];
    }
    int Events(KYREL_EVENT_ENUM kind, KYREL_EVENT* last = nullptr) {
        int count = 0;
        KYREL_EVENT event{};
        while (fixture.context.GetNextEvent(&event) == -1) {
            if (event.kind == kind) {
                ++count;
                if (last != nullptr) {
                    *last = event;
                }
            }
        }
        return count;
    }

    testing::PhysicsWorldFake world;
    testing::ParticleSetFixture fixture;
    RENDER_POSITION placement = testing::PlainPlacement();
};

// Heading pi/2, elevation 0 flies along +x.
constexpr float kAlongX = kHalfPi;

TEST(StepPhysics, ParticlesInAClosedBoxAreAllInsideAfterAThousandSteps) {
    StepPhysicsFixture f;
    KYREL_OBSTACLE box{};
    const KYREL_QUATERNION identity{0.0f, 0.0f, 0.0f, 1.0f};
    Fill_KYREL_OBSTACLE(&box, kObstacleItemBox, true, 100.0f, 100.0f, 100.0f, 0.0f, &identity);
    ASSERT_EQ(box.triangle_count, 12);
    f.world.AddObstacle(kObstacle, new CObstacleTriangle(box.triangle_count, box.triangles));
    f.Flying().AttachObstacle(kObstacle)->factor = 1.0f;

    std::mt19937 draw(8);
    std::uniform_real_distribution<float> place(-45.0f, 45.0f);
    std::uniform_real_distribution<float> heading(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> elevation(-1.5f, 1.5f);
    std::uniform_real_distribution<float> speed(20.0f, 400.0f);
    std::vector<int> slots;
    for (int i = 0; i < 300; ++i) {
        const float x = place(draw);
        const float y = place(draw);
        const float z = place(draw);
        const float h = heading(draw);
        const float e = elevation(draw);
        slots.push_back(f.Fly({x, y, z}, h, e, speed(draw)));
    }
    // Steps up to 40 units long, against walls 50 from the centre.
    for (int step = 0; step < 1000; ++step) {
        ASSERT_EQ(f.Update(), 300) << "step " << step;
    }
    for (int slot : slots) {
        const PARTICLE_MAIN& p = f.Particle(slot);
        SCOPED_TRACE(slot);
        EXPECT_LT(std::fabs(p.x), 50.0f);
        EXPECT_LT(std::fabs(p.y), 50.0f);
        EXPECT_LT(std::fabs(p.z), 50.0f);
    }
}

TEST(StepPhysics, AParticleMeetingASphereBouncesStopsOrDiesAsItsObstacleSays) {
    struct Case {
        const char* name;
        bool destroy;
        bool stop;
        float factor;
        bool lives;
        float speed_after;
        float x_after_next;  // where the next step leaves it: back along -x, or standing
    };
    // A sphere of radius 10 at the origin; a particle of radius 1 from (-20, 0, 0) moves 20 along +x and
    // meets it near x = -11.
    const Case cases[] = {
        {"bounce", false, false, 1.0f, true, 200.0f, -31.0f},
        {"bounce at half the speed", false, false, 0.5f, true, 100.0f, -21.0f},
        {"stop", false, true, 0.0f, true, 0.0f, -11.0f},
        {"destroy", true, false, 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepPhysicsFixture f;
        f.Flying().destruction_events = true;
        PHYSIC_ATTACHED& sphere = f.Sphere(10.0f);
        sphere.destroy = c.destroy;
        sphere.stop = c.stop;
        sphere.factor = c.factor;
        const int slot = f.Fly({-20.0f, 0.0f, 0.0f}, kAlongX, 0.0f, 200.0f);
        EXPECT_EQ(f.Update(), c.lives ? 1 : 0);
        const PARTICLE_MAIN& p = f.Particle(slot);
        if (!c.lives) {
            EXPECT_EQ(p.life_left, 0u);
            ASSERT_EQ(f.Flying().deleted.count, 1);
            // Destroyed by its obstacle, it has had its say: no destruction event.
            EXPECT_EQ(f.Events(KYREL_EVENT_DESTRUCTION), 0);
            EXPECT_EQ(f.Flying().alive_count, 0);
            continue;
        }
        EXPECT_NEAR(p.x, -11.0f, 0.3f);
        EXPECT_EQ(p.speed, c.speed_after);
        EXPECT_EQ(p.IsWorldPlaced(), c.stop);
        EXPECT_EQ(p.IsReleased(), c.stop);
        f.Update();
        EXPECT_NEAR(f.Particle(slot).x, c.x_after_next, 0.3f);
        EXPECT_NEAR(f.Particle(slot).y, 0.0f, 1e-3f);
    }
}

TEST(StepPhysics, AFlatTypeBouncesBackTheWayItCameOffAnObstacle) {
    // A flat type in a template drawn in 3-D flies along (sin h, -cos h): heading 0 falls along -y.
    StepPhysicsFixture f;
    f.fixture.Type(kFlyingType).flags.shape_3d = false;
    f.Sphere(10.0f).factor = 1.0f;
    const int slot = f.Fly({0.0f, 20.0f, 0.0f}, 0.0f, 0.0f, 200.0f);
    f.Update();
    EXPECT_NEAR(f.Particle(slot).y, 11.0f, 0.3f);
    const float at_hit = f.Particle(slot).y;
    f.Update();
    // Straight back up, but for the hundredth of a radian the plane's polar angle gives an upright vector.
    EXPECT_NEAR(f.Particle(slot).x, 0.0f, 0.25f);
    EXPECT_NEAR(f.Particle(slot).y - at_hit, 20.0f, 1e-2f);
}

TEST(StepPhysics, AnAttachedChildMeetsTheObstacleItsParentCarriesItInto) {
    // The parent, of a type without obstacles, flies along +x at 100 units a second with a child at rest
    // beside it; only the child's type meets the sphere, which its own move would never reach.
    StepPhysicsFixture f;
    CDimension& parents = f.Spawned();
    CDimension& children = f.Flying();
    f.Sphere(10.0f).destroy = true;
    const int parent = f.Fly({-30.0f, 0.0f, 0.0f}, kAlongX, 0.0f, 100.0f, kSpawnType);
    const int child = f.Fly({0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
    children.main[static_cast<size_t>(child)].parent = &parents.main[static_cast<size_t>(parent)];
    int steps = 0;
    while (children.main[static_cast<size_t>(child)].life_left != 0 && steps < 10) {
        f.Update(kSpawnType);
        f.Update(kFlyingType);
        ++steps;
    }
    // Ten units a step from -30: the first step only takes the child's place in the world, the second carries
    // it from -20 to -10, past -11, where its sphere of radius 1 meets the ball.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(children.alive_count, 0);
}

TEST(StepPhysics, AnObstacleWithoutBounceReportsOnlyTheFirstContactAndLetsTheParticleThrough) {
    StepPhysicsFixture f;
    PHYSIC_ATTACHED& sphere = f.Sphere(10.0f);
    sphere.report = true;
    const int slot = f.Fly({-20.0f, 0.0f, 0.0f}, kAlongX, 0.0f, 200.0f);
    f.Update();
    KYREL_EVENT event{};
    ASSERT_EQ(f.Events(KYREL_EVENT_COLLISION, &event), 1);
    EXPECT_NEAR(event.second.x, -11.0f, 0.3f);  // the hit point
    EXPECT_NEAR(event.third.x, -1.0f, 1e-4f);   // the way it leaves
    EXPECT_NEAR(f.Particle(slot).x, 0.0f, 1e-4f);
    // Inside and out again: still the same contact, and the mark goes once the particle is clear.
    f.Update();
    EXPECT_EQ(f.Events(KYREL_EVENT_COLLISION), 0);
    f.Update();
    EXPECT_EQ(f.Particle(slot).total_life & kLifeTouching, 0u);
    EXPECT_NEAR(f.Particle(slot).x, 40.0f, 1e-4f);
}

TEST(StepPhysics, ASpawnOnContactCountsOnlyRealBirthsAndGivesBackTheRoomItTook) {
    struct Case {
        const char* name;
        bool refused;
        bool destroy;
        int spawn_type;
        int flying_alive_after;
        int spawned_alive_after;
        int survivors;
    };
    const Case cases[] = {
        // The dying particle makes room in its own set, full at its limit of 1, for the one it spawns.
        {"dies into its own set", false, true, kFlyingType, 1, 0, 1},
        {"dies into its own set, refused", true, true, kFlyingType, 0, 0, 0},
        {"bounces, spawning in another set", false, false, kSpawnType, 1, 1, 1},
        {"bounces, spawning refused", true, false, kSpawnType, 1, 0, 1},
        // What it dies into elsewhere in its emitter lives on, and the emitter must hear of it.
        {"dies into another set", false, true, kSpawnType, 0, 1, 1},
        {"dies into another set, refused", true, true, kSpawnType, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepPhysicsFixture f;
        f.Flying().type_limit = 1;
        PHYSIC_ATTACHED& sphere = f.Sphere(10.0f);
        sphere.destroy = c.destroy;
        sphere.factor = 1.0f;
        sphere.particle_type = c.spawn_type;
        f.Fly({-20.0f, 0.0f, 0.0f}, kAlongX, 0.0f, 200.0f);
        if (c.refused) {
            f.fixture.context.current_zone = &f.fixture.context.birth_never;
        }
        EXPECT_EQ(f.Update(), c.survivors);
        EXPECT_EQ(f.Flying().alive_count, c.flying_alive_after);
        EXPECT_EQ(f.Spawned().alive_count, c.spawned_alive_after);
        EXPECT_EQ(f.fixture.sets.live_count, c.flying_alive_after + c.spawned_alive_after);
        // A refused birth gives its slot back.
        CDimension& target = f.fixture.Set(c.spawn_type);
        EXPECT_EQ(target.GetUsedCount() - target.deleted.count,
                  c.spawn_type == kFlyingType ? c.flying_alive_after : c.spawned_alive_after);
    }
}

TEST(StepPhysics, WhatADeathGivesBirthToInItsEmitterCountsAsASurvivor) {
    // The last particle of an emitter past its end dies and gives birth: the step's count of survivors, by
    // which the emitter decides to stop, must include the newborn.
    struct Case {
        const char* name;
        int target;
        bool refused;
        bool existence_events;
        int survivors;
    };
    const Case cases[] = {
        {"into its own set", kFlyingType, false, false, 1},
        {"into its own set, with existence events", kFlyingType, false, true, 1},
        {"into another set", kSpawnType, false, false, 1},
        {"refused", kFlyingType, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepPhysicsFixture f;
        CDimension& dying = f.Flying();
        dying.death_action.particle_type = c.target;
        dying.death_action.direction_mode = ACTION_EMITTER::kDirectionGiven;
        dying.existence_events = c.existence_events;
        const int slot = f.Fly({0.0f, 0.0f, 0.0f}, kAlongX, 0.0f, 10.0f);
        f.Particle(slot).life_left = 50;
        if (c.refused) {
            f.fixture.context.current_zone = &f.fixture.context.birth_never;
        }
        const int survivors = c.existence_events ? dying.Update(100, 0.1f) : dying.StepAliveParticles(100, 0.1f);
        EXPECT_EQ(survivors, c.survivors);
        EXPECT_EQ(f.fixture.Set(c.target).next_alive.count, c.survivors);
        EXPECT_EQ(f.fixture.sets.live_count, c.survivors);
    }
}

// A magnet of the spawn type's particles at (0, 0, 0) pulling the flying type's particles, which arrive in one
// step.
struct MagnetFixture : StepPhysicsFixture {
    MagnetFixture() {
        Flying().CreateMagnetArray();
        magnet = Flying().AttachMagnet(testing::PhysicsWorldFake::kEmitterHandle, kSpawnType);
        magnet->properties.radius = 1000;
        magnet->properties.centre_strength = 1000.0f;
        magnet->properties.radius_strength = 1000.0f;
        slot = Fly({3.0f, 4.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
        PARTICLE_MAGNET& state = Flying().magnet[static_cast<size_t>(slot)];
        state = {};
        state.frame[3] = 1.0f;
    }
    MAGNET_ATTACHED* magnet = nullptr;
    int slot = -1;
};

TEST(StepPhysics, AnArrivingParticleIsReportedStoppedOrDestroyedAsItsMagnetSays) {
    {
        SCOPED_TRACE("stop");
        MagnetFixture f;
        f.magnet->stop = true;
        f.magnet->report = true;
        EXPECT_EQ(f.Update(), 1);
        const PARTICLE_MAIN& p = f.Particle(f.slot);
        EXPECT_TRUE(p.IsWorldPlaced());
        EXPECT_TRUE(p.IsReleased());
        EXPECT_EQ(p.speed, 0.0f);
        EXPECT_NEAR(p.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
        KYREL_EVENT event{};
        ASSERT_EQ(f.Events(KYREL_EVENT_MAGNET, &event), 1);
        // Where the step's move takes it: the target.
        EXPECT_NEAR(event.second.x, 0.0f, 1e-5f);
        EXPECT_NEAR(event.second.y, 0.0f, 1e-5f);
        // A stopped particle dies with both its report and its death spawn.
        f.Flying().destruction_events = true;
        f.fixture.Kill(f.slot);
        EXPECT_EQ(f.Events(KYREL_EVENT_DESTRUCTION), 1);
    }
    {
        SCOPED_TRACE("destroy");
        MagnetFixture f;
        f.magnet->destroy = true;
        f.Flying().destruction_events = true;
        EXPECT_EQ(f.Update(), 0);
        EXPECT_EQ(f.Particle(f.slot).life_left, 0u);
        EXPECT_EQ(f.Flying().alive_count, 0);
        EXPECT_EQ(f.Events(KYREL_EVENT_DESTRUCTION), 0);
    }
}

TEST(StepPhysics, AnArrivalSpawnsInTheMagnetsOwnSetOnlyWithThatAction) {
    struct Case {
        const char* name;
        bool own_set_action;
        int first_spawn_type;
        int magnet_set_born;
        int flying_set_born;
    };
    const Case cases[] = {
        {"no spawn action", false, -1, 0, 0},
        {"a birth in the magnet's own set", true, -1, 1, 0},
        {"a spawn into the particle's own set", false, kFlyingType, 0, 1},
        {"both", true, kFlyingType, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MagnetFixture f;
        if (c.own_set_action) {
            f.magnet->second_spawn.particle_type = MAGNET_ATTACHED::kSourceSetSpawn;
        }
        f.magnet->particle_type = c.first_spawn_type;
        EXPECT_EQ(f.Update(), 1 + c.flying_set_born);
        EXPECT_EQ(f.Spawned().alive_count, c.magnet_set_born);
        EXPECT_EQ(f.Flying().alive_count, 1 + c.flying_set_born);
    }
}

}  // namespace
}  // namespace Quenvaro
