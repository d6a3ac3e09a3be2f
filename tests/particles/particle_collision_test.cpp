#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "foundation/random.h"
#include "particles/emitter_frame.h"
#include "particles/particle_set.h"
#include "particles/particle_set_fixture.h"
#include "particles/work_context.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"

namespace Quenvaro {
namespace {

// A world holding a few obstacles by handle; a handle it does not hold is an obstacle destroyed meanwhile.
class ObstacleWorld : public EmitterWorld {
public:
    ObstacleWorld() : previous_(GetEmitterWorld()) { SetEmitterWorld(this); }
    ~ObstacleWorld() override { SetEmitterWorld(previous_); }

    CDimensionSystem* FindParticleSets(int) override { return nullptr; }
    void FindParticleTypeById(CDimensionSystem*, unsigned, bool, int&, int&) override {}
    CKyrelObstacle* FindObstacle(int handle) override {
        const auto found = obstacles.find(handle);
        return found != obstacles.end() ? found->second.get() : nullptr;
    }

    void AddSphere(int handle, KYREL_POSITION position, float radius) {
        auto* shape = new CObstacleSphere(radius);
        shape->Recalc();
        obstacles[handle] = std::make_unique<CKyrelObstacle>(&position, shape);
    }

    std::map<int, std::unique_ptr<CKyrelObstacle>> obstacles;

private:
    EmitterWorld* previous_;
};

void Attach(CDimension& set, int handle) {
    PHYSIC_ATTACHED attachment;
    attachment.handle = handle;
    set.obstacles.push_back(attachment);
    set.obstacle_count = static_cast<int>(set.obstacles.size());
}

TEST(ParticleCollision, AnswerIsTheLastObstacleThatReportsAndTheRecordKeepsTheNearestContact) {
    ObstacleWorld world;
    world.AddSphere(1, {0, 0, 0}, 2.0f);  // met at x = -3
    world.AddSphere(2, {5, 0, 0}, 2.0f);  // met at x = 2
    CDimension set;
    Attach(set, 1);
    Attach(set, 7);  // destroyed in mid-play: skipped
    Attach(set, 2);
    const KYREL_POSITION start{-20, 0, 0};
    const KYREL_POSITION move{40, 0, 0};
    const PHYSIC_ATTACHED* hit = set.TestCollision(&start, &move, 1.0f, true);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->handle, 2);
    const COLLISION_INFO& record = GetContext().collision;
    EXPECT_LE(record.hit.x, -3.0f);
    EXPECT_GT(record.hit.x, -3.3f);

    const KYREL_POSITION beside{-20, 10, 0};
    EXPECT_EQ(set.TestCollision(&beside, &move, 1.0f, true), nullptr);
    EXPECT_EQ(GetContext().collision.count, 0);
    EXPECT_EQ(GetContext().collision.fraction, kNoHitFraction);
}

// A live particle of a bare set, as the step hands it over.
PARTICLE_MAIN& Particle(CDimension& set) {
    const int slot = set.AddNewParticle();
    PARTICLE_MAIN& particle = set.main[static_cast<size_t>(slot)];
    particle.total_life &= ~kLifeTouching;
    return particle;
}

TEST(ParticleCollision, StuckParticleTakesTheFirstFreeDirection) {
    ObstacleWorld world;
    world.AddSphere(1, {0, 0, 0}, 10.0f);
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    Attach(set, 1);
    Context& context = GetContext();

    // Touching the ball at its left, with the hit direction leading away: that way is free.
    context.collision.hit = {-10.9f, 0, 0};
    context.collision.direction = {-1, 0, 0};
    PARTICLE_MAIN* particle = &Particle(set);
    KYREL_POSITION direction{0, 2, 0};
    KYREL_POSITION move{0.5f, 0, 0};
    set.RandomMoveInObstacle(particle, 1.0f, direction, false, 2.0f, move);
    EXPECT_FLOAT_EQ(move.x, 0.5f - 1.0f);  // the trial's length 2, over the scale 2
    EXPECT_EQ(particle->total_life & kLifeTouching, 0u);

    // Leading into the ball: blocked at once, then random directions until one leads out.
    context.collision.hit = {-10.9f, 0, 0};
    context.collision.direction = {1, 0, 0};
    particle = &Particle(set);
    const unsigned state = GetRndIndex();
    move = {0, 0, 0};
    set.RandomMoveInObstacle(particle, 1.0f, direction, false, 1.0f, move);
    EXPECT_EQ(particle->total_life & kLifeTouching, 0u);
    EXPECT_NEAR(std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z), 2.0f, 1e-5f);
    EXPECT_LT(move.x, 0.0f);
    EXPECT_EQ(move.z, 0.0f);  // a 2-D template draws in the plane
    // The draws are repeatable and leave the generator where it was.
    EXPECT_EQ(GetRndIndex(), state);
}

TEST(ParticleCollision, ParticleWithNoWayOutKeepsItsTouchingMark) {
    // In the middle of a ball just its own size, every direction is blocked at once.
    ObstacleWorld world;
    world.AddSphere(1, {0, 0, 0}, 1.0f);
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    Attach(set, 1);
    Context& context = GetContext();
    context.collision.hit = {0, 0, 0};
    context.collision.direction = {1, 0, 0};
    PARTICLE_MAIN& particle = Particle(set);
    KYREL_POSITION direction{10, 0, 0};
    KYREL_POSITION move{0.25f, 0.5f, 0};
    const unsigned state = GetRndIndex();
    set.RandomMoveInObstacle(&particle, 1.0f, direction, true, 1.0f, move);
    EXPECT_NE(particle.total_life & kLifeTouching, 0u);
    EXPECT_EQ(move.x, 0.25f);
    EXPECT_EQ(move.y, 0.5f);
    EXPECT_EQ(GetRndIndex(), state);
}

TEST(ParticleCollision, RandomVectorIsRepeatableAndLeavesTheGeneratorAlone) {
    SetRndIndex(12345);
    KYREL_POSITION a{};
    KYREL_POSITION b{};
    CDimension::SelectRandomVector(a, 3, true);
    EXPECT_EQ(GetRndIndex(), 12345u);
    CDimension::SelectRandomVector(b, 3, true);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 1.0f, 1e-6f);
    // The vector is the generator's draws from the state moved by the offset.
    SetRndIndex(12345 + 3);
    const float x = GetRndFloat(-100.0f, 100.0f);
    const float y = GetRndFloat(-100.0f, 100.0f);
    const float z = GetRndFloat(-100.0f, 100.0f);
    const float length = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(a.x, x / length, 1e-6f);
    EXPECT_NEAR(a.z, z / length, 1e-6f);
    SetRndIndex(12345);
    CDimension::SelectRandomVector(a, -1, false);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_NE(a.x, b.x);
}

}  // namespace
}  // namespace Quenvaro
