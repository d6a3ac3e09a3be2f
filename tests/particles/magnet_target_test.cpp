#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/particle_set.h"
#include "physics_world_fake.h"
#include "shapes/shape_base.h"
#include "shapes/shape_holder.h"

namespace Quenvaro {
namespace {

constexpr int kSourceType = 0;
constexpr int kPulledType = 1;

// Type 0 attracts the particles of type 1. The template's shape is a point: the source gives birth at its
// emitter, moved by its creation offset.
struct MagnetTargetFixture {
    MagnetTargetFixture() : fixture(2) {
        world.sets = &fixture.sets;
        fixture.sets.particle_limit = 100;
        // A point shape places at its size less 1500 on either axis: here, at its emitter.
        fixture.compi_system.shape_size_result[0] = 1500.0f;
        fixture.compi_system.shape_size_result[1] = 1500.0f;
        for (int type = 0; type < 2; ++type) {
            fixture.Set(type).render_position = &placement;
        }
        Source().creation_offset = {5.0f, 6.0f, 7.0f};
        Pulled().CreateMagnetArray();
        Pulled().AttachMagnet(testing::PhysicsWorldFake::kEmitterHandle, kSourceType);
    }
    CDimension& Source() { return fixture.Set(kSourceType); }
    CDimension& Pulled() { return fixture.Set(kPulledType); }
    int Events() {
        int count = 0;
        KYREL_EVENT event{};
        while (fixture.context.GetNextEvent(&event) == -1) {
            ++count;
        }
        return count;
    }

    testing::PhysicsWorldFake world;
    testing::ParticleSetFixture fixture;
    RENDER_POSITION placement = testing::PlainPlacement();
};

TEST(MagnetTarget, ANewParticleAimsWhereItsSourceWouldGiveBirthWithoutThatBirthHappening) {
    MagnetTargetFixture f;
    f.Source().creation_events = true;
    const ParamRange directions = f.fixture.compi_system.direction;
    const int slot = f.Pulled().AddNewParticle();
    ASSERT_TRUE(f.Pulled().AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));

    const PARTICLE_MAGNET& state = f.Pulled().magnet[static_cast<size_t>(slot)];
    EXPECT_EQ(state.arrival, PARTICLE_MAGNET::kTravelling);
    EXPECT_EQ(state.target_x, 5.0f);
    EXPECT_EQ(state.target_y, 6.0f);
    EXPECT_EQ(state.target_z, 7.0f);
    // The trial birth leaves nothing behind: no event, no count, no slot held, no setting changed.
    EXPECT_EQ(f.Events(), 0);
    EXPECT_EQ(f.Source().alive_count, 0);
    EXPECT_EQ(f.fixture.sets.live_count, 1);
    EXPECT_EQ(f.fixture.sets.particle_limit, 100);
    EXPECT_EQ(f.Source().GetUsedCount(), f.Source().deleted.count);
    EXPECT_EQ(f.Source().creation_events, true);
    EXPECT_EQ(f.fixture.compi_system.direction.min, directions.min);
    EXPECT_EQ(f.fixture.compi_system.direction.max, directions.max);
    EXPECT_EQ(f.fixture.context.current_zone, &f.fixture.context.birth_always);
    // Many new particles, one slot of the source's, taken and given back each time.
    for (int i = 0; i < 20; ++i) {
        const int next = f.Pulled().AddNewParticle();
        ASSERT_TRUE(f.Pulled().AlignNewParticle(next, 0.0f, 0.0f, 0.0f));
    }
    EXPECT_LE(f.Source().GetUsedCount(), 1);
}

TEST(MagnetTarget, AMagnetAttachedBeforeTheFirstBirthPullsTheParticlesBornAfterIt) {
    MagnetTargetFixture f;
    CDimension& pulled = f.Pulled();
    // Attached while the set held no slot, the magnet found no array of states to make.
    pulled.magnet = {};
    for (int i = 0; i < 30; ++i) {
        const int slot = pulled.AddNewParticle();
        ASSERT_TRUE(pulled.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        ASSERT_EQ(pulled.magnet.size(), static_cast<size_t>(pulled.capacity));
        const PARTICLE_MAGNET& state = pulled.magnet[static_cast<size_t>(slot)];
        EXPECT_EQ(state.arrival, PARTICLE_MAGNET::kTravelling);
        EXPECT_EQ(state.target_x, 5.0f);
        EXPECT_EQ(state.target_y, 6.0f);
        EXPECT_EQ(state.target_z, 7.0f);
    }
}

TEST(MagnetTarget, ARefusedBirthKeepsTheMagnetsAndAPlacedSpawnTakesOneRingEntry) {
    MagnetTargetFixture f;
    CDimension& pulled = f.Pulled();
    f.fixture.context.current_zone = &f.fixture.context.birth_never;
    const int refused = pulled.AddNewParticle();
    EXPECT_FALSE(pulled.AlignNewParticle(refused, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pulled.magnet_count, 1);
    f.fixture.context.current_zone = &f.fixture.context.birth_always;

    // Placed by a spawn into a set with a ring while the emitter runs in interpolation mode.
    pulled.spawn_placement = true;
    f.fixture.sets.frame.interpolation_mode = true;
    const int slot = pulled.AddNewParticle();
    ASSERT_TRUE(pulled.AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pulled.interpolation_count, 1);
    EXPECT_EQ(pulled.main[static_cast<size_t>(slot)].interpolation_index, 0);
}

TEST(MagnetTarget, AMagnetOfKindOneOrTwoHasItsSourceGiveBirthTowardsTheParticleOrAway) {
    struct Case {
        int kind;
        CPointVector3 target;
    };
    // A circle of radius 10 about the source's emitter at the origin; the particle is at (30, 40, 0).
    for (const Case& c : {Case{1, {6.0f, 8.0f, 0.0f}}, Case{2, {-6.0f, -8.0f, 0.0f}}}) {
        SCOPED_TRACE(c.kind);
        MagnetTargetFixture f;
        f.fixture.owner_template.shape_holder->SetEmiterTypeIndex(kCircleShape);
        f.fixture.compi_system.shape_size_result = {10.0f, 10.0f};
        f.fixture.compi_system.direction = {0.0f, 360.0f};
        f.Source().creation_offset = {};
        f.Pulled().magnets[0].properties.kind = c.kind;
        const int slot = f.Pulled().AddNewParticle();
        f.Pulled().main[static_cast<size_t>(slot)].x = 30.0f;
        f.Pulled().main[static_cast<size_t>(slot)].y = 40.0f;
        ASSERT_TRUE(f.Pulled().AlignNewParticle(slot, 0.0f, 0.0f, 0.0f));
        const PARTICLE_MAGNET& state = f.Pulled().magnet[static_cast<size_t>(slot)];
        EXPECT_NEAR(state.target_x, c.target.x, 1e-2f);
        EXPECT_NEAR(state.target_y, c.target.y, 1e-2f);
        EXPECT_NEAR(state.target_z, c.target.z, 1e-2f);
        EXPECT_EQ(f.fixture.compi_system.direction.max, 360.0f);
    }
}

// Type 0 dies into type 1, which starts along the direction its parent moved in.
struct DeathSpawnFixture {
    explicit DeathSpawnFixture(bool still_at_the_end = false) : fixture(2) {
        if (still_at_the_end) {
            // A velocity over life that falls from 1 to 0 at the end (stored as 1600 plus per cent).
            CParamCoefLib& curve = fixture.Type(0).velocity_over_life;
            curve.ClearPoint();
            curve.AddPoint(0.0f, CParamCoefLib::kCoefOffset + 100.0f, 0);
            curve.AddPoint(100.0f, CParamCoefLib::kCoefOffset, 1);
            fixture.Type(0).CompilationParams();
            fixture.Bind();
        }
        fixture.sets.particle_limit = 100;
        for (int type = 0; type < 2; ++type) {
            CDimension& set = fixture.Set(type);
            if (!still_at_the_end || type != 0) {
                set.velocity_table = nullptr;
            }
            set.weight_table = nullptr;
            set.spin_table = nullptr;
            set.size_table = nullptr;
        }
        CDimension& dying = fixture.Set(0);
        dying.death_action.particle_type = 1;
        dying.death_action.direction_mode = ACTION_EMITTER::kDirectionGiven;
    }
    // A particle of type 0 flying along `heading` at `speed` is killed; answers its spawn's heading.
    float SpawnedHeading(float heading, float speed, float& speed_at_death) {
        CDimension& dying = fixture.Set(0);
        const int slot = dying.AddNewParticle();
        dying.main[static_cast<size_t>(slot)].direction1 = heading;
        dying.main[static_cast<size_t>(slot)].speed = speed;
        fixture.Kill(slot);
        speed_at_death = dying.main[static_cast<size_t>(slot)].speed;
        CDimension& born = fixture.Set(1);
        EXPECT_EQ(born.next_alive.count, 1);
        return born.next_alive.count == 1 ? born.main[born.next_alive.entries[0]].direction1 : -1.0f;
    }

    testing::ParticleSetFixture fixture;
};

float Wrapped(float radians) {
    return static_cast<float>(std::remainder(radians, 2.0 * kPi));
}

TEST(DeathSpawn, AParticleThatStandsStillIsSpedUpAtMostEightTimesThenLeavesAlongItsFirstDirection) {
    {
        SCOPED_TRACE("flying");
        DeathSpawnFixture f;
        float speed = 0.0f;
        EXPECT_NEAR(Wrapped(f.SpawnedHeading(1.0f, 50.0f, speed) - 1.0f), 0.0f, 1e-3f);
        EXPECT_EQ(speed, 50.0f);
    }
    {
        SCOPED_TRACE("standing: one raise moves it");
        DeathSpawnFixture f;
        float speed = 0.0f;
        EXPECT_NEAR(Wrapped(f.SpawnedHeading(2.0f, 0.0f, speed) - 2.0f), 0.0f, 1e-3f);
        EXPECT_EQ(speed, 1.0f);
    }
    {
        SCOPED_TRACE("held still by its velocity curve");
        DeathSpawnFixture f(true);
        const CCompilatorArray* velocity = f.fixture.Set(0).velocity_table;
        ASSERT_TRUE(velocity != nullptr && velocity->IsEnabled());
        ASSERT_EQ(velocity->GetYFromArray(f.fixture.Set(0).life_points), 0.0f);
        float speed = 0.0f;
        EXPECT_NEAR(Wrapped(f.SpawnedHeading(-2.5f, 0.0f, speed) + 2.5f), 0.0f, 1e-3f);
        EXPECT_EQ(speed, 8.0f);
    }
}

}  // namespace
}  // namespace Quenvaro
