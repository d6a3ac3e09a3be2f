#include "particles/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "animation/key.h"
#include "animation/key_array.h"
#include "animation/timeline.h"
#include "animation/track.h"
#include "foundation/random.h"
#include "particle_set_fixture.h"
#include "particles/particle_set.h"
#include "particles/render_position.h"

namespace Quenvaro {
namespace {

constexpr double kPiD = 3.141592653589793;
// The fast sine and cosine are good to about 0.0011.
constexpr float kFastTrig = 0.0012f;

// A particle of set `set` with the given heading, elevation and speed, no marks and no copy. The set's
// over-life curves are switched off, so that only the particle's own values move it.
int Particle(CDimension& set, float heading, float elevation, float speed) {
    set.velocity_table = nullptr;
    set.weight_table = nullptr;
    set.spin_table = nullptr;
    set.angular_velocity_table = nullptr;
    set.motion_randomness_table = nullptr;
    const int slot = set.AddNewParticle();
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    p.direction1 = heading;
    p.direction2 = elevation;
    p.speed = speed;
    p.flags = kNoCreatedCopy;
    p.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!set.weight.empty()) {
        set.weight[static_cast<size_t>(slot)] = 0.0f;
    }
    return slot;
}

void ExpectNear(const KYREL_POSITION& got, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

TEST(MotionMaths, DirectionsOfAVectorFollowTheirDefinition) {
    struct Case {
        float a, b, c;
        double heading, elevation;
    };
    // heading = polar angle of (a, b) + pi/2 (an x of 0 counts as 0.01); elevation = acos(|(a, b)| / |v|).
    const Case cases[] = {
        {3.0f, 4.0f, 0.0f, std::atan2(4.0, 3.0) + kPiD / 2, 0.0},
        {1.0f, 0.0f, -1.0f, kPiD / 2, -kPiD / 4},
        {-2.0f, -2.0f, 2.0f * std::sqrt(2.0f), kPiD + kPiD / 4 + kPiD / 2, kPiD / 4},
        {0.0f, 0.0f, 5.0f, kPiD / 2, kPiD / 2},
        // A zero vector has no elevation, and no NaN gets into the particle.
        {0.0f, 0.0f, 0.0f, kPiD / 2, 0.0},
    };
    for (const Case& c : cases) {
        float heading = -1.0f;
        float elevation = -1.0f;
        GetDirections3D(c.a, c.b, c.c, heading, elevation);
        EXPECT_NEAR(heading, c.heading, 1e-5) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(elevation, c.elevation, 1e-5) << c.a << " " << c.b << " " << c.c;
    }
    // Cosines that rounding pushed past the ends still give an angle.
    EXPECT_FLOAT_EQ(ClampedAcos(1.0000001f), 0.0f);
    EXPECT_NEAR(ClampedAcos(-1.0000001f), kPiD, 1e-6);
}

TEST(MotionMaths, FromToRotationTurnsOneUnitVectorOntoTheOther) {
    const float s = 1.0f / std::sqrt(3.0f);
    const float pairs[][2][3] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{s, s, s}, {0, 0, -1}},
        {{0, 1, 0}, {0, 1, 0}},   // parallel: the reflection form
        {{0, 1, 0}, {0, -1, 0}},  // opposite: the reflection form
        {{0, 0, 1}, {0.0f, 0.0006f, -0.99999982f}},
    };
    for (const auto& pair : pairs) {
        float m[3][3];
        FromToRotation(pair[0], pair[1], m);
        for (int i = 0; i < 3; ++i) {
            const float turned = m[i][0] * pair[0][0] + m[i][1] * pair[0][1] + m[i][2] * pair[0][2];
            EXPECT_NEAR(turned, pair[1][i], 1e-5);
            // A rotation keeps lengths: its rows are orthonormal.
            for (int j = 0; j < 3; ++j) {
                const float dot = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5);
            }
        }
    }
}

TEST(MotionMaths, AMoveTurnsAsARowVectorAndOrbitsAboutItsAxis) {
    // A quarter turn about z; a row vector times its matrix turns the other way: x goes to -y.
    const float h = std::sqrt(0.5f);
    const MotionMatrix m = MotionMatrixOf({0.0f, 0.0f, h, h});
    const CPointVector3 turned = m.TurnRow({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(turned.x, 0.0f, 1e-6);
    EXPECT_NEAR(turned.y, -1.0f, 1e-6);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6);

    // A quarter orbit of (10, 0) in the plane: b' = (c b.x + s b.y, c b.y - s b.x) = (0, -10).
    const CPointVector3 plane = OrbitOffset({10.0f, 0.0f, 0.0f}, static_cast<float>(kPiD / 2), kOrbitAxisZ);
    EXPECT_NEAR(plane.x, -10.0f, 10 * kFastTrig);
    EXPECT_NEAR(plane.y, -10.0f, 10 * kFastTrig);
    EXPECT_EQ(plane.z, 0.0f);
    // About X the (y, z) plane turns and x stays: (5, 10, 0) goes to (5, 0, -10).
    const CPointVector3 p{5.0f, 10.0f, 0.0f};
    const CPointVector3 about_x = OrbitOffset(function_angular_velocity_to[0](p), static_cast<float>(kPiD / 2), 0);
    EXPECT_NEAR(about_x.x, 0.0f, 1e-6);
    EXPECT_NEAR(about_x.y, -10.0f, 10 * kFastTrig);
    EXPECT_NEAR(about_x.z, -10.0f, 10 * kFastTrig);
    for (int axis = 0; axis < kOrbitAxisCount; ++axis) {
        const CPointVector3 back = function_angular_velocity_from[axis](function_angular_velocity_to[axis](p));
        EXPECT_EQ(back, p);
    }
}

TEST(MotionModel, StraightFlightAndWeightFollowTheirClosedForm) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.CreateWeightArray();
    const float seconds = 0.05f;
    const double h = 1.0;
    const int slot = Particle(set, static_cast<float>(h), 0.0f, 120.0f);
    set.weight[static_cast<size_t>(slot)] = 40.0f;

    // In the plane: (sin h, cos h) x speed x seconds, the weight adding to y.
    fixture.owner_template.drawn_in_3d = false;
    ExpectNear(set.GetParticleMove(slot, 0, seconds), std::sin(h) * 6.0, std::cos(h) * 6.0 + 2.0, 0.0, 6 * kFastTrig);
    // A 3-D template turns y over, weight included.
    fixture.owner_template.drawn_in_3d = true;
    ExpectNear(set.GetParticleMove(slot, 0, seconds), std::sin(h) * 6.0, -std::cos(h) * 6.0 - 2.0, 0.0, 6 * kFastTrig);

    // A 3-D particle type flies by heading and elevation: (sin h cos e, sin e, -cos h cos e).
    fixture.Type().flags.shape_3d = true;
    const double e = 0.5;
    set.main[static_cast<size_t>(slot)].direction2 = static_cast<float>(e);
    ExpectNear(set.GetParticleMove(slot, 0, seconds), std::sin(h) * std::cos(e) * 6.0, std::sin(e) * 6.0 - 2.0,
               -std::cos(h) * std::cos(e) * 6.0, 6 * 2 * kFastTrig);

    // Weight after the frame is not turned with the move; before it, it is.
    set.main[static_cast<size_t>(slot)].speed = 0.0f;
    const float half = std::sqrt(0.5f);
    set.main[static_cast<size_t>(slot)].orientation = {0.0f, 0.0f, half, half};
    fixture.Type().weight_before_frame = true;
    ExpectNear(set.GetParticleMove(slot, 0, seconds), -2.0, 0.0, 0.0, 1e-5);
    fixture.Type().weight_before_frame = false;
    ExpectNear(set.GetParticleMove(slot, 0, seconds), 0.0, -2.0, 0.0, 1e-5);
}

TEST(MotionModel, TheFirstDirectionIsTheFlightsAtAThirdOfAUnit) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const double h = 0.7;
    const double e = -0.4;
    const int slot = Particle(set, static_cast<float>(h), static_cast<float>(e), 0.0f);
    KYREL_POSITION direction;
    set.GetParticleDirectionFirst(slot, direction);
    ExpectNear(direction, 0.3 * std::sin(h), 0.3 * std::cos(h), 0.0, 0.3 * kFastTrig);
    fixture.owner_template.drawn_in_3d = true;
    set.GetParticleDirectionFirst(slot, direction);
    ExpectNear(direction, 0.3 * std::sin(h), -0.3 * std::cos(h), 0.0, 0.3 * kFastTrig);
    fixture.Type().flags.shape_3d = true;
    set.GetParticleDirectionFirst(slot, direction);
    ExpectNear(direction, 0.3 * std::sin(h) * std::cos(e), 0.3 * std::sin(e), -0.3 * std::cos(h) * std::cos(e),
               0.6 * kFastTrig);
}

TEST(MotionModel, FrameScaleAndShortMoves) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    const int slot = Particle(set, static_cast<float>(kPiD / 2), 0.0f, 100.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];

    // A plane particle turned 90 degrees about the emitter: (1, 0) becomes (0, -1) (the turn is by -A).
    p.emitter_rotation = 90.0f;
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 0.0, -100.0, 0.0, 100 * 2 * kFastTrig);
    p.emitter_rotation = 0.0f;

    // A world-placed particle moves in world units: its move is scaled by the emitter's absolute scale.
    RENDER_POSITION placement{};
    placement.Clear();
    placement.absolute_scale = 3.0f;
    set.render_position = &placement;
    p.total_life |= kLifeWorldPlaced;
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 300.0, 0.0, 0.0, 300 * kFastTrig);

    // A move shorter than 0.1 units is none at all.
    p.total_life &= ~kLifeWorldPlaced;
    p.speed = 0.099f;
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 0.0, 0.0, 0.0, 0.0);
    p.speed = 0.101f;
    EXPECT_GT(set.GetParticleMove(slot, 0, 1.0f).x, 0.1f);
}

TEST(MotionModel, TurningAndOrbiting) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.CreateAngularVelocityArray();
    const int slot = Particle(set, 0.0f, 0.0f, 10.0f);
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(slot)];
    set.angular_velocity[static_cast<size_t>(slot)] = {0.0f, static_cast<float>(kPiD / 2)};

    // Turning: the heading used is h + the turn so far; the stored heading stays.
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 10.0, 0.0, 0.0, 10 * kFastTrig);
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 0.0, -10.0, 0.0, 10 * 2 * kFastTrig);
    EXPECT_EQ(p.direction1, 0.0f);

    // An orbit in degrees: a quarter turn of the particle's place about the emitter, on top of its flight.
    CParticlesLib& type = fixture.Type();
    type.orbit = true;
    type.orbit_in_degrees = true;
    p.speed = 0.0f;
    p.x = 10.0f;
    set.angular_velocity[static_cast<size_t>(slot)] = {0.0f, 90.0f};
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), -10.0, -10.0, 0.0, 10 * 2 * kFastTrig);
    // By length: 10 units on a circle of radius 10 is one radian.
    type.orbit_in_degrees = false;
    set.angular_velocity[static_cast<size_t>(slot)] = {0.0f, 10.0f};
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 10 * std::cos(1.0) - 10, -10 * std::sin(1.0), 0.0,
               10 * 2 * kFastTrig);
    // A particle on the orbit's axis has no circle to go round.
    p.x = 0.0f;
    ExpectNear(set.GetParticleMove(slot, 0, 1.0f), 0.0, 0.0, 0.0, 0.0);
}

TEST(MotionModel, ContinuousSwingGrowsToItsAmplitude) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    set.CreateMotionRandArray();
    const int slot = Particle(set, 0.0f, 0.0f, 100.0f);
    // A timer that does not run out in this test, so that no new swing is drawn.
    set.motion_rand[static_cast<size_t>(slot)] = {0.0f, 15.0f, 15.0f, 1000.0f};
    const unsigned seed = GetRndIndex();
    for (int step = 1; step <= 18; ++step) {
        const KYREL_POSITION move = set.GetParticleMove(slot, 0, 0.1f);
        const float expected = static_cast<float>(std::min(step, 15));
        EXPECT_FLOAT_EQ(set.motion_rand[static_cast<size_t>(slot)].deflection, expected) << step;
        // The heading is deflected by the swing: the move points expected degrees off straight up.
        EXPECT_NEAR(std::atan2(move.x, move.y), expected * kPiD / 180, 2 * kFastTrig) << step;
    }
    EXPECT_FLOAT_EQ(set.motion_rand[static_cast<size_t>(slot)].timer, 1000.0f - 18 * 6.0f);
    EXPECT_EQ(GetRndIndex(), seed);
}

TEST(MotionModel, SwingsHoldAndPauseByTime) {
    testing::ParticleSetFixture fixture;
    CDimension& set = fixture.Set();
    CParticlesLib& type = fixture.Type();
    type.motion_randomness_mode = kSwingByTime;
    type.regular_swing = true;
    type.swing_divisor = 0.0f;
    type.hold_time = 0.32f;
    type.pause_time = 0.17f;
    set.CreateMotionRandArray();
    const int slot = Particle(set, 0.0f, 0.0f, 100.0f);
    PARTICLE_MOTION_RAND& swing = set.motion_rand[static_cast<size_t>(slot)];
    swing = {0.0f, 20.0f, 20.0f, 0.0f};

    // A divisor of 0 swings out at once; the swing then holds for 0.32 s and pauses for 0.17 s.
    const auto deflected = [&] { return std::fabs(set.GetParticleMove(slot, 0, 0.1f).x) > 1.0f; };
    EXPECT_TRUE(deflected());
    EXPECT_FLOAT_EQ(swing.deflection, 20.0f);
    EXPECT_FLOAT_EQ(swing.amplitude, -20.0f);  // a regular swing goes back the other way
    EXPECT_FLOAT_EQ(swing.timer, -0.49f);
    EXPECT_TRUE(deflected());   // -0.39
    EXPECT_TRUE(deflected());   // -0.29
    EXPECT_TRUE(deflected());   // -0.19
    EXPECT_FALSE(deflected());  // -0.09: the pause
    EXPECT_FALSE(deflected());  // 0.01: the swing back starts at the next step
    EXPECT_TRUE(deflected());
    EXPECT_FLOAT_EQ(swing.deflection, -20.0f);
}

TEST(MotionModel, NewSwingsDrawTheirLengthAndSide) {
    CParticlesLib type(nullptr);
    // A regular swing near the middle keeps its side; elsewhere it swings back.
    type.regular_swing = true;
    PARTICLE_MOTION_RAND centred{0.00005f, -8.0f, 8.0f, 0.0f};
    centred.SelectMotionRand(type);
    EXPECT_EQ(centred.deflection, 0.0f);
    EXPECT_FLOAT_EQ(centred.amplitude, -8.0f);
    EXPECT_FLOAT_EQ(centred.timer, 0.8f);
    PARTICLE_MOTION_RAND out{-3.0f, -8.0f, 8.0f, 0.0f};
    out.SelectMotionRand(type);
    EXPECT_FLOAT_EQ(out.amplitude, 8.0f);

    // Otherwise two draws: the timer in [0, 0.1 x amplitude], then the side (negative above 500 of 1000).
    type.regular_swing = false;
    SetRndIndex(12345);
    const float timer = GetRndFloat(0.0f, 0.8f);
    const float side = GetRndFloat(0.0f, 1000.0f);
    SetRndIndex(12345);
    PARTICLE_MOTION_RAND drawn{0.0f, -8.0f, 8.0f, 0.0f};
    drawn.SelectMotionRand(type);
    EXPECT_EQ(drawn.timer, timer);
    EXPECT_FLOAT_EQ(drawn.amplitude, side > 500.0f ? -8.0f : 8.0f);
    // By distance the swing then holds and pauses for the distances.
    type.motion_randomness_mode = kSwingByDistance;
    type.hold_distance = 35.0f;
    type.pause_distance = 5.0f;
    drawn.SelectMotionRand(type);
    EXPECT_FLOAT_EQ(drawn.timer, -40.0f);
}

/// A path type on a 30-frame-a-second timeline: keys at frames 0 and 30, 300 units apart along x.
struct PathFixture {
    explicit PathFixture(int end_mode, int first_frame = 0, int last_frame = 30) {
        CParticlesLib& type = fixture.Type();
        type.type_mode = CParticlesLib::kModePath;
        type.path_end_mode = end_mode;
        type.CreateKeyArrayPath();
        type.path->curved = false;
        for (const auto& [frame, x] : {std::pair{first_frame, 0.0}, std::pair{last_frame, 300.0}}) {
            auto key = std::make_unique<CKeyPosition>();
            key->SetFrame(frame);
            key->value = {x, 0.0, 0.0};
            type.path->Add(std::move(key));
        }
        timeline.settings.frame_rate = 30;
        track = CTrack::CreateTrack(kTrackEmitter, CTrack::kNoResource, &timeline);
        fixture.Bind();
        fixture.sets.frame.track = track.get();
        slot = Particle(fixture.Set(), 0.0f, 0.0f, 100.0f);
        fixture.Set().path[static_cast<size_t>(slot)] = {0.0f, 0.0f, 0.0f, 0.0f, 0, 0};
    }

    /// One step of `ms`, as the per-particle step makes it.
    KYREL_POSITION Step(unsigned ms) {
        PARTICLE_MAIN& p = fixture.Set().main[static_cast<size_t>(slot)];
        p.life_left -= ms;
        KYREL_POSITION move{static_cast<float>(ms), 0.0f, 0.0f};
        fixture.Set().GetParticleMove(slot, 0, ms / 1000.0f, move);
        return move;
    }

    testing::ParticleSetFixture fixture;
    CTimeline timeline;
    std::unique_ptr<CTrack> track;
    int slot = 0;
};

TEST(MotionModel, APathIsFollowedFrameByFrame) {
    PathFixture path(kPathEndDie);
    // The age before the step decides the frame: 10 units a frame, a frame each 1/30 s.
    ExpectNear(path.Step(100), 0.0, 0.0, 0.0, 0.0);    // age 0
    ExpectNear(path.Step(100), 30.0, 0.0, 0.0, 1e-4);  // age 0.1 s, frame 3
    ExpectNear(path.Step(200), 30.0, 0.0, 0.0, 1e-4);  // age 0.2 s, frame 6
    ExpectNear(path.Step(700), 60.0, 0.0, 0.0, 1e-4);  // age 0.4 s, frame 12
    ExpectNear(path.Step(100), 0.0, 0.0, 0.0, 0.0);    // age 1.1 s, frame 33: past the end, and it dies
    EXPECT_EQ(path.fixture.Set().main[static_cast<size_t>(path.slot)].life_left, 1u);
    EXPECT_EQ(path.fixture.Set().path[static_cast<size_t>(path.slot)].start_time, PARTICLE_PATH::kNotOnPath);
}

TEST(MotionModel, APathsFirstMoveIsTheFirstFrameThatMovesIt) {
    // The search steps the age by 1.1 frames, (u32)(1000 / 30 x 1.1) = 36 ms: age 36 ms is frame 1, 10 units on.
    PathFixture path(kPathEndDie);
    CDimension& set = path.fixture.Set();
    PARTICLE_MAIN& p = set.main[static_cast<size_t>(path.slot)];
    p.life_left = 1234;
    set.path[static_cast<size_t>(path.slot)] = {0.5f, 1.0f, 2.0f, 3.0f, 0, 0};
    KYREL_POSITION first;
    set.GetParticleMoveFirst(path.slot, first);
    ExpectNear(first, 10.0 - 1.0, -2.0, -3.0, 1e-4);
    // The search leaves the particle as it found it.
    EXPECT_EQ(p.life_left, 1234u);
    const PARTICLE_PATH& entry = set.path[static_cast<size_t>(path.slot)];
    EXPECT_EQ(entry.start_time, 0.5f);
    EXPECT_EQ(entry.x, 1.0f);
    EXPECT_EQ(entry.y, 2.0f);
    EXPECT_EQ(entry.z, 3.0f);
}

TEST(MotionModel, PathsThatLeadNowhereGiveNoMove) {
    {
        // A path whose keys were all removed.
        PathFixture path(kPathEndLoop);
        path.fixture.Set().path_keys->Clear();
        ExpectNear(path.Step(500), 0.0, 0.0, 0.0, 0.0);
    }
    {
        // A looping path that ends before frame 0 would start again for ever.
        PathFixture path(kPathEndLoop, -10, -5);
        ExpectNear(path.Step(500), 0.0, 0.0, 0.0, 0.0);
    }
    {
        // Aligned to its motion, a looping path shorter than a unit finds no first move, and the search
        // for one must not wrap the path again.
        PathFixture path(kPathEndLoop, 0, 1);
        path.fixture.Type().path->GetPositionKey(1)->value = {0.5, 0.0, 0.0};
        path.fixture.Set().path_keys->GetPositionKey(1)->value = {0.5, 0.0, 0.0};
        path.fixture.Type().flags.align_to_motion = true;
        ExpectNear(path.Step(500), 0.0, 0.0, 0.0, 0.0);
        KYREL_POSITION first;
        path.fixture.Set().GetParticleMoveFirst(path.slot, first);
        EXPECT_LE(first.x * first.x, 1.0f);
    }
}

TEST(MotionModel, ALoopingPathJumpsBackToItsStart) {
    PathFixture path(kPathEndLoop);
    ExpectNear(path.Step(250), 0.0, 0.0, 0.0, 0.0);
    const double moves[] = {70.0, 80.0, 70.0, 80.0};  // frames 7, 15, 22 and 30, the last key's
    for (const double x : moves) {
        ExpectNear(path.Step(250), x, 0.0, 0.0, 1e-4);
    }
    // Age 1.25 s is past the end: the path starts again at the start of the step, and the particle jumps to
    // where the new round has taken it by the end of the step (frame 7) instead of moving there.
    ExpectNear(path.Step(250), 0.0, 0.0, 0.0, 0.0);
    EXPECT_NEAR(path.fixture.Set().main[static_cast<size_t>(path.slot)].x, 70.0f - 300.0f, 1e-4);
    EXPECT_FLOAT_EQ(path.fixture.Set().path[static_cast<size_t>(path.slot)].start_time, 1.25f);
}

}  // namespace
}  // namespace Quenvaro
