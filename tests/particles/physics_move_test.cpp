#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "particle_set_fixture.h"
#include "particles/particle_set.h"
#include "physics_world_fake.h"

namespace Quenvaro {
namespace {

constexpr float kSeconds = 0.1f;
constexpr unsigned kMilliseconds = 100;
constexpr int kSourceType = 0;
constexpr int kPulledType = 1;

// Two particle types placed where they are: type 0 attracts, type 1 is pulled and pushed. Particles stand
// still but for magnets and wind.
struct PhysicsMoveFixture {
    PhysicsMoveFixture() : fixture(2) {
        world.sets = &fixture.sets;
        for (int type = 0; type < 2; ++type) {
            CDimension& set = fixture.Set(type);
            set.velocity_table = nullptr;
            set.weight_table = nullptr;
            set.spin_table = nullptr;
            set.size_table = nullptr;
            set.render_position = &placement;
        }
    }

    CDimension& Pulled() { return fixture.Set(kPulledType); }
    // A particle of the pulled type at `at`, on the alive list.
    int Standing(KYREL_POSITION at) {
        CDimension& set = Pulled();
        const int slot = set.AddNewParticle();
        PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
        p.x = at.x;
        p.y = at.y;
        p.z = at.z;
        p.speed = 0.0f;
        p.flags = kNoCreatedCopy;
        p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        p.life_left = 1000000;
        p.total_life = 1000000;
        set.alive.Push(static_cast<uint32_t>(slot));
        return slot;
    }
    MAGNET_ATTACHED& Magnet(int radius, float centre, float at_radius) {
        if (Pulled().magnet.empty()) {
            Pulled().CreateMagnetArray();
        }
        MAGNET_ATTACHED& magnet = *Pulled().AttachMagnet(testing::PhysicsWorldFake::kEmitterHandle, kSourceType);
        magnet.properties.radius = radius;
        magnet.properties.centre_strength = centre;
        magnet.properties.radius_strength = at_radius;
        return magnet;
    }
    // The particle's magnet aims at `target` of the source type, taken while the source was turned by
    // `angle_then`.
    void Aim(int slot, CPointVector3 target, float angle_then = 0.0f) {
        PARTICLE_MAGNET& state = Pulled().magnet[static_cast<size_t>(slot)];
        state = {};
        state.target_x = target.x;
        state.target_y = target.y;
        state.target_z = target.z;
        state.frame[0] = angle_then;
        state.arrival = PARTICLE_MAGNET::kTravelling;
    }
    void Update() {
        Pulled().StepAliveParticles(kMilliseconds, kSeconds);
        Pulled().ExchangeAliveList();
    }
    CPointVector3 At(int slot) {
        const PARTICLE_MAIN& p = Pulled().main[static_cast<size_t>(slot)];
        return {p.x, p.y, p.z};
    }

    testing::PhysicsWorldFake world;
    testing::ParticleSetFixture fixture;
    RENDER_POSITION placement = testing::PlainPlacement();
};

void ExpectNear(const CPointVector3& actual, const CPointVector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MovePhysics, AWindPushesByItsStrengthTimesTheFactorAlongItsDirection) {
    struct Case {
        const char* name;
        KYREL_POSITION direction;
        bool is_3d;
        CPointVector3 pushed_along;
    };
    // A wind made from a 2-D item points y down; the effect it blows through runs with y up.
    const Case cases[] = {
        {"3-D wind", {0.6f, 0.0f, 0.8f}, true, {0.6f, 0.0f, 0.8f}},
        {"3-D wind keeps y", {0.0f, -1.0f, 0.0f}, true, {0.0f, -1.0f, 0.0f}},
        {"2-D wind turns y over", {0.0f, -1.0f, 0.0f}, false, {0.0f, 1.0f, 0.0f}},
        {"2-D wind keeps x", {1.0f, 0.0f, 0.0f}, false, {1.0f, 0.0f, 0.0f}},
    };
    constexpr float kStrength = 50.0f;
    constexpr float kFactor = 0.5f;
    constexpr int kSteps = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsMoveFixture f;
        f.world.AddWind(3, c.direction, kStrength, c.is_3d);
        f.Pulled().AttachWind(3)->factor = kFactor;
        const int slot = f.Standing({10.0f, 20.0f, 30.0f});
        for (int i = 0; i < kSteps; ++i) {
            f.Update();
        }
        const float travelled = kSteps * kStrength * kFactor * kSeconds;
        ExpectNear(f.At(slot),
                   {10.0f + c.pushed_along.x * travelled, 20.0f + c.pushed_along.y * travelled,
                    30.0f + c.pushed_along.z * travelled},
                   1e-3f);
    }
}

TEST(MovePhysics, EachParticleFeelsTheWindOfItsSlotAndWorldPlacedOnesUntilReleased) {
    PhysicsMoveFixture f;
    f.world.AddWind(1, {1.0f, 0.0f, 0.0f}, 10.0f, true);
    f.world.AddWind(2, {0.0f, 1.0f, 0.0f}, 10.0f, true);
    f.world.AddWind(3, {0.0f, 0.0f, 1.0f}, 10.0f, true);
    for (int handle = 1; handle <= 3; ++handle) {
        f.Pulled().AttachWind(handle)->factor = 1.0f;
    }
    std::vector<int> slots;
    slots.reserve(6);
    for (int i = 0; i < 6; ++i) {
        slots.push_back(f.Standing({0.0f, 0.0f, 0.0f}));
    }
    // A world-placed particle's move is in world units: scaled by the emitter's absolute scale. A stopped one
    // (world-placed and released) feels no wind.
    f.placement.absolute_scale = 2.0f;
    f.Pulled().main[static_cast<size_t>(slots[4])].total_life |= kLifeWorldPlaced;
    f.Pulled().main[static_cast<size_t>(slots[5])].total_life |= kLifeWorldPlaced | kLifeReleased;
    f.Update();

    const CPointVector3 along[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(f.At(slots[static_cast<size_t>(i)]), along[slots[static_cast<size_t>(i)] % 3] * 1.0f, 1e-5f);
    }
    ExpectNear(f.At(slots[4]), along[slots[4] % 3] * 2.0f, 1e-5f);
    ExpectNear(f.At(slots[5]), {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST(MovePhysics, AMagnetPullsByTheStrengthAtTheParticlesDistance) {
    struct Case {
        const char* name;
        int radius;
        float centre;
        float at_radius;
        CPointVector3 target;
        float angle_then;
        CPointVector3 moved;
    };
    // From (0, 0, 0), one step of 0.1 s. The pull runs linearly from the centre's strength to the radius's.
    const Case cases[] = {
        {"half the radius", 100, 0.0f, 100.0f, {50.0f, 0.0f, 0.0f}, 0.0f, {5.0f, 0.0f, 0.0f}},
        {"exactly at the radius", 100, 0.0f, 100.0f, {0.0f, 100.0f, 0.0f}, 0.0f, {0.0f, 10.0f, 0.0f}},
        {"beyond the radius", 100, 100.0f, 100.0f, {0.0f, 0.0f, 100.5f}, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"a negative strength pushes away", 9999, -100.0f, -100.0f, {30.0f, 40.0f, 0.0f}, 0.0f, {-6.0f, -8.0f, 0.0f}},
        // The source has turned by 90 degrees since the target was taken: the target turns with it.
        {"the source has turned", 9999, 100.0f, 100.0f, {50.0f, 0.0f, 0.0f}, -90.0f, {0.0f, -10.0f, 0.0f}},
    };
    const Case turned_in_3d{
        "the source has turned in 3-D", 9999, 100.0f, 100.0f, {50.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -10.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsMoveFixture f;
        f.Magnet(c.radius, c.centre, c.at_radius);
        f.fixture.sets.frame.angle = 0.0f;
        const int slot = f.Standing({0.0f, 0.0f, 0.0f});
        f.Aim(slot, c.target, c.angle_then);
        f.Update();
        ExpectNear(f.At(slot), c.moved, 2e-3f);
        EXPECT_EQ(f.Pulled().magnet[static_cast<size_t>(slot)].arrival, PARTICLE_MAGNET::kTravelling);
    }
    {
        // In a template drawn in 3-D the frame is a quaternion: the target was taken unturned, and the source
        // has turned by a quarter about z since, which takes (50, 0, 0), as a row vector times its rotation,
        // to (0, -50, 0).
        SCOPED_TRACE(turned_in_3d.name);
        PhysicsMoveFixture f;
        f.fixture.owner_template.drawn_in_3d = true;
        f.Magnet(turned_in_3d.radius, turned_in_3d.centre, turned_in_3d.at_radius);
        const float half = static_cast<float>(std::sqrt(0.5));
        f.fixture.sets.frame.direction = {0.0f, 0.0f, half, half};
        const int slot = f.Standing({0.0f, 0.0f, 0.0f});
        f.Aim(slot, turned_in_3d.target);
        PARTICLE_MAGNET& state = f.Pulled().magnet[static_cast<size_t>(slot)];
        state.frame[0] = 0.0f;
        state.frame[3] = 1.0f;
        f.Update();
        ExpectNear(f.At(slot), turned_in_3d.moved, 2e-3f);
    }
}

TEST(MovePhysics, APullOfConstantStrengthCoversItsClosedSumAndThenLandsOnTheTarget) {
    PhysicsMoveFixture f;
    f.Magnet(9999, 100.0f, 100.0f);
    const int slot = f.Standing({5.0f, -3.0f, 2.0f});
    const CPointVector3 target{5.0f + 57.0f, -3.0f + 76.0f, 2.0f};  // 95 away along (0.6, 0.8, 0)
    f.Aim(slot, target);
    // 10 units a step, so after k steps the particle is 10 k along the way; the tenth step, with 5 left, lands.
    for (int k = 1; k <= 9; ++k) {
        f.Update();
        SCOPED_TRACE(k);
        ExpectNear(f.At(slot), {5.0f + 6.0f * k, -3.0f + 8.0f * k, 2.0f}, 1e-3f);
    }
    f.Update();
    ExpectNear(f.At(slot), target, 1e-3f);
    EXPECT_EQ(f.Pulled().magnet[static_cast<size_t>(slot)].arrival, PARTICLE_MAGNET::kArrivalHandled);
    // Arrived, the magnet pulls no more.
    f.Update();
    ExpectNear(f.At(slot), target, 1e-3f);
}

TEST(MovePhysics, AnArrivalTakesNoWindAndAMagnetOfRadiusZeroArrivesAtItsCentre) {
    PhysicsMoveFixture f;
    f.world.AddWind(3, {0.0f, 1.0f, 0.0f}, 1000.0f, true);
    f.Pulled().AttachWind(3)->factor = 1.0f;
    // Radius 0: only a particle at the target is in reach, and it takes the centre's strength.
    f.Magnet(0, 100.0f, 100.0f);
    const int slot = f.Standing({4.0f, 4.0f, 4.0f});
    f.Aim(slot, {4.0f, 4.0f, 4.0f});
    f.Update();
    ExpectNear(f.At(slot), {4.0f, 4.0f, 4.0f}, 0.0f);
    EXPECT_EQ(f.Pulled().magnet[static_cast<size_t>(slot)].arrival, PARTICLE_MAGNET::kArrivalHandled);
    // From then on the wind has it.
    f.Update();
    ExpectNear(f.At(slot), {4.0f, 104.0f, 4.0f}, 1e-3f);
}

}  // namespace
}  // namespace Quenvaro
